// Drawing on a real OpenGL context (SDL's offscreen driver on Mesa), checked by
// reading back the screen's pixels: clearing, blend modes, clipping, texture and
// render-target orientation, masks and stencil. Every case runs twice: drawn
// straight into the window's framebuffer and through the off-screen buffer.

#include <gtest/gtest.h>

#include <SDL.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/gpu/GlBackend.h"
#include "platform/gpu/Renderer.h"
#include "support/OffscreenGl.h"
#include "support/QuadRecord.h"

using lux::gpu::GlBackend;
using lux::gpu::Renderer;
using lux::gpu::RendererConfig;

namespace {

constexpr int kW = 128, kH = 96;

struct Rgb {
  int r, g, b;
};

class GlPixelsTest : public ::testing::TestWithParam<bool> {
 public:
  static void SetUpTestSuite() { sGl.Open("gl pixels", kW, kH); }
  static void TearDownTestSuite() { sGl.Close(); }
  void SetUp() override {
    if (!sGl.backend) GTEST_SKIP() << "OpenGL 3.3 not available: " << sGl.skip;
    sGl.backend->AllowWindowFramebuffer(GetParam());
    RendererConfig cfg;
    cfg.screenW = kW;
    cfg.screenH = kH;
    r = std::make_unique<Renderer>(*sGl.backend, cfg, [this](const std::string& e) { errors.push_back(e); });
    // The window (as the game's) has what drawing into it needs.
    ASSERT_EQ(sGl.backend->DrawsIntoWindow(), GetParam());
  }
  void TearDown() override {
    r.reset();
    if (sGl.backend) sGl.backend->AllowWindowFramebuffer(true);
  }

  static luxQuadRecord Quad(float x, float y, float w, float h, uint32_t color, luxTexture* tex = nullptr,
                            int blend = 2) {
    return testsupport::QuadRecord(x, y, w, h, color, tex, blend);
  }
  // Presents the frame and reads the screen back.
  void Read() {
    int w = 0, h = 0;
    ASSERT_TRUE(r->ReadBackBuffer(pixels, w, h));
    ASSERT_EQ(w, kW);
    ASSERT_EQ(h, kH);
  }
  Rgb At(int x, int y) const {
    const uint8_t* p = &pixels[(static_cast<size_t>(y) * kW + x) * 4];
    return {p[2], p[1], p[0]};
  }
  void ExpectPixel(int x, int y, Rgb want, int tol = 3) const {
    const Rgb got = At(x, y);
    EXPECT_NEAR(got.r, want.r, tol) << "at " << x << "," << y;
    EXPECT_NEAR(got.g, want.g, tol) << "at " << x << "," << y;
    EXPECT_NEAR(got.b, want.b, tol) << "at " << x << "," << y;
  }

  // Side by side in one frame, so each quad switches the fragment program and the
  // next one must still get the frame's matrices: texture 0x204060, vertex colour
  // 0x402010, mask opaque (a transparent mask texel hides the quad).
  void DrawAndCheckEveryStageCombination() {
    const uint32_t texel = 0xFF204060u, opaque = 0xFFFFFFFFu, clear = 0x00FFFFFFu;
    luxTexture* t = r->CreateTextureFromPixels(1, 1, &texel, false, false);
    luxTexture* m = r->CreateTextureFromPixels(1, 1, &opaque, false, false);
    luxTexture* hidden = r->CreateTextureFromPixels(1, 1, &clear, false, false);
    ASSERT_TRUE(t && m && hidden);
    struct Case {
      luxTexture *tex, *mask;
      int blend;  // 2 modulate, 3 colour add (both alpha blended)
      Rgb want;
    } cases[] = {
        {nullptr, nullptr, 2, {0x40, 0x20, 0x10}},
        {nullptr, m, 2, {0x40, 0x20, 0x10}},
        {t, nullptr, 2, {0x20 * 0x40 / 255, 0x40 * 0x20 / 255, 0x60 * 0x10 / 255}},
        {t, m, 2, {0x20 * 0x40 / 255, 0x40 * 0x20 / 255, 0x60 * 0x10 / 255}},
        {t, nullptr, 3, {0x60, 0x60, 0x70}},
        {t, m, 3, {0x60, 0x60, 0x70}},
        {t, hidden, 3, {0, 0, 0}},
        {nullptr, nullptr, 3, {0x40, 0x20, 0x10}},
    };
    const int n = static_cast<int>(sizeof cases / sizeof cases[0]), w = kW / n;
    ASSERT_TRUE(r->BeginScene(nullptr));
    r->ClearScreen(0);
    for (int i = 0; i < n; ++i) {
      luxQuadRecord q =
          Quad(static_cast<float>(i * w), 0, static_cast<float>(w), kH, 0xFF402010u, cases[i].tex, cases[i].blend);
      q.tex2 = cases[i].mask;
      r->DrawQuad(q);
    }
    r->EndScene();
    Read();
    for (int i = 0; i < n; ++i) {
      SCOPED_TRACE(i);
      ExpectPixel(i * w + w / 2, kH / 2, cases[i].want, 4);
      ExpectPixel(i * w + w / 2, 2, cases[i].want, 4);
    }
  }

  static lux::test::OffscreenGl sGl;
  std::unique_ptr<Renderer> r;
  std::vector<std::string> errors;
  std::vector<uint8_t> pixels;
};

lux::test::OffscreenGl GlPixelsTest::sGl;

TEST_P(GlPixelsTest, ClearsToOpaqueBlackAndToAColour) {
  ASSERT_TRUE(r->BeginScene(nullptr));
  r->ClearScreen(0xFF3366CCu);
  r->EndScene();
  Read();
  ExpectPixel(0, 0, {0x33, 0x66, 0xCC});
  ExpectPixel(kW - 1, kH - 1, {0x33, 0x66, 0xCC});
  ASSERT_TRUE(r->BeginScene(nullptr));
  r->ClearScreen(0);
  r->EndScene();
  Read();
  ExpectPixel(kW / 2, kH / 2, {0, 0, 0});
  EXPECT_EQ(pixels[3], 255);  // opaque
}

TEST_P(GlPixelsTest, BlendModesInBothForms) {
  // Background grey 0x40; a red quad of alpha 0x80 drawn over it in each mode.
  struct Case {
    int blend;
    Rgb want;
  } cases[] = {
      {2, {0x40 + (0xFF - 0x40) / 2, 0x20, 0x20}},  // alpha blend
      {0, {0xC0, 0x40, 0x40}},                      // additive: src * a + dst
      {0x8 | 0x20 | 0x8000, {0xFF, 0x40, 0x40}},    // custom one, one
      {0x8 | 0x10 | 0x10000, {0x40, 0x00, 0x00}},   // custom zero, source colour
      // Colour add on an untextured quad: the vertex colour, blended.
      {1 | 2, {0x40 + (0xFF - 0x40) / 2, 0x20, 0x20}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(r->BeginScene(nullptr));
    r->ClearScreen(0xFF404040u);
    r->DrawQuad(Quad(0, 0, kW, kH, 0x80FF0000u, nullptr, c.blend));
    r->EndScene();
    Read();
    SCOPED_TRACE(c.blend);
    ExpectPixel(kW / 2, kH / 2, c.want, 4);
  }
}

TEST_P(GlPixelsTest, ClipRectRestrictsDrawing) {
  ASSERT_TRUE(r->BeginScene(nullptr));
  r->ClearScreen(0);
  r->SetClipRect(10, 20, 30, 40);
  r->DrawQuad(Quad(0, 0, kW, kH, 0xFF00FF00u));
  r->SetClipRect(0, 0, 0, 0);
  r->DrawQuad(Quad(100, 80, 4, 4, 0xFFFFFFFFu));
  r->EndScene();
  Read();
  ExpectPixel(10, 20, {0, 255, 0});
  ExpectPixel(39, 59, {0, 255, 0});
  ExpectPixel(9, 20, {0, 0, 0});
  ExpectPixel(40, 30, {0, 0, 0});
  ExpectPixel(20, 60, {0, 0, 0});
  ExpectPixel(101, 81, {255, 255, 255});  // the whole screen again
  // Game coordinates inside the clip stay where they were.
  ASSERT_TRUE(r->BeginScene(nullptr));
  r->ClearScreen(0);
  r->SetClipRect(10, 20, 30, 40);
  r->DrawQuad(Quad(12, 22, 2, 2, 0xFFFF0000u));
  r->EndScene();
  Read();
  ExpectPixel(12, 22, {255, 0, 0});
  ExpectPixel(14, 24, {0, 0, 0});
}

TEST_P(GlPixelsTest, TextureIsDrawnTheRightWayUp) {
  // Top row red, bottom row blue.
  const uint32_t px[4] = {0xFFFF0000u, 0xFFFF0000u, 0xFF0000FFu, 0xFF0000FFu};
  luxTexture* t = r->CreateTextureFromPixels(2, 2, px, false, false);
  ASSERT_NE(t, nullptr);
  r->SetTextureFilter(false);
  ASSERT_TRUE(r->BeginScene(nullptr));
  r->ClearScreen(0);
  r->DrawQuad(Quad(0, 0, 64, 64, 0xFFFFFFFFu, t));
  r->EndScene();
  Read();
  ExpectPixel(32, 8, {255, 0, 0});
  ExpectPixel(32, 56, {0, 0, 255});
}

TEST_P(GlPixelsTest, TexturesKeepEveryBitOfTheirPixels) {
  // Whatever form the device keeps a texture in, its pixels read back and draw
  // as they were given, 8 bits a channel, alpha included.
  const uint32_t px[8] = {0x01234567u, 0x89ABCDEFu, 0xFEDCBA98u, 0x76543210u,
                          0xFF00FF00u, 0x00FF00FFu, 0x807F8081u, 0xFFFFFFFFu};
  luxTexture* t = r->CreateTextureFromPixels(4, 2, px, false, false);
  ASSERT_NE(t, nullptr);
  const uint32_t* back = r->LockTexture(t, true, 0, 0, 0, 0);
  ASSERT_NE(back, nullptr);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(px[i], back[(i / 4) * t->width + i % 4]) << i;
  r->UnlockTexture(t);
  // Drawn without blending (source factor one, destination zero) and filtering.
  r->SetTextureFilter(false);
  ASSERT_TRUE(r->BeginScene(nullptr));
  r->ClearScreen(0);
  r->DrawQuad(Quad(0, 0, 64, 32, 0xFFFFFFFFu, t, 0x8 | 0x20 | 0x4000));
  r->EndScene();
  Read();
  for (int i = 0; i < 8; ++i) {
    const uint32_t c = px[i];
    if ((c >> 24) == 0) continue;  // the alpha test keeps it out
    ExpectPixel(8 + 16 * (i % 4), 8 + 16 * (i / 4),
                {static_cast<int>((c >> 16) & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>(c & 0xFF)}, 1);
  }
}

TEST_P(GlPixelsTest, RenderTargetDrawnAsTextureTheRightWayUp) {
  luxRenderTarget* rt = r->CreateRenderTarget(32, 32, false);
  ASSERT_NE(rt, nullptr);
  ASSERT_TRUE(r->BeginScene(rt));
  r->ClearScreen(0xFF000000u);
  r->DrawQuad(Quad(0, 0, 32, 16, 0xFFFF0000u));   // top half red
  r->DrawQuad(Quad(0, 16, 32, 16, 0xFF0000FFu));  // bottom half blue
  EXPECT_FALSE(r->EndScene());

  // Its pixels read back through a lock are the right way up too.
  const uint32_t* lp = r->LockTexture(r->GetTargetTexture(rt), true, 0, 0, 0, 0);
  ASSERT_NE(lp, nullptr);
  EXPECT_EQ(lp[2 * 32 + 5] & 0xFFFFFFu, 0xFF0000u);
  EXPECT_EQ(lp[30 * 32 + 5] & 0xFFFFFFu, 0x0000FFu);
  r->UnlockTexture(r->GetTargetTexture(rt));

  ASSERT_TRUE(r->BeginScene(nullptr));
  r->ClearScreen(0);
  r->DrawQuad(Quad(10, 10, 64, 64, 0xFFFFFFFFu, r->GetTargetTexture(rt)));
  EXPECT_TRUE(r->EndScene());
  Read();
  ExpectPixel(40, 20, {255, 0, 0});
  ExpectPixel(40, 66, {0, 0, 255});
  ExpectPixel(5, 5, {0, 0, 0});
  r->FreeRenderTarget(rt);
}

TEST_P(GlPixelsTest, MaskHidesWhereItsAlphaIsZero) {
  const uint32_t mask[2] = {0x00FFFFFFu, 0xFFFFFFFFu};  // left transparent, right opaque
  luxTexture* m = r->CreateTextureFromPixels(2, 1, mask, false, false);
  // Same size as the mask, so mask texels follow the picture's one to one.
  const uint32_t white[2] = {0xFFFFFFFFu, 0xFFFFFFFFu};
  luxTexture* t = r->CreateTextureFromPixels(2, 1, white, false, false);
  ASSERT_TRUE(m && t);
  ASSERT_TRUE(r->BeginScene(nullptr));
  r->ClearScreen(0);
  luxQuadRecord q = Quad(0, 0, 64, 32, 0xFF00FF00u, t);
  q.tex2 = m;
  r->DrawQuad(q);
  r->EndScene();
  Read();
  ExpectPixel(10, 16, {0, 0, 0});
  ExpectPixel(50, 16, {0, 255, 0});
}

TEST_P(GlPixelsTest, EveryStageCombinationInOneFrame) { DrawAndCheckEveryStageCombination(); }

TEST_P(GlPixelsTest, UntexturedQuadKeepsItsColourWhateverItsTextureCoordinates) {
  // An untextured draw's texture coordinates are whatever its record holds; its
  // program reads them (so that every program reads the same inputs) but they must
  // never change the colour: opaque colours come out bit for bit.
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  const float coords[][2] = {{0.0f, 1.0f}, {-1e30f, -5.0f}, {1e30f, 7.0f}, {inf, -inf}, {nan, nan}, {0.25f, nan}};
  const uint32_t colours[] = {0xFF402010u, 0xFFFFFFFFu, 0xFF01FE7Fu};
  const int n = static_cast<int>(sizeof coords / sizeof coords[0]), w = kW / n, h = kH / 3;
  ASSERT_TRUE(r->BeginScene(nullptr));
  r->ClearScreen(0);
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < 3; ++k) {
      luxQuadRecord q = Quad(static_cast<float>(i * w), static_cast<float>(k * h), static_cast<float>(w),
                             static_cast<float>(h), colours[k]);
      for (luxQuadVertex& v : q.v) {
        v.tx = coords[i][0];
        v.ty = coords[i][1];
      }
      r->DrawQuad(q);
    }
  r->EndScene();
  Read();
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < 3; ++k) {
      SCOPED_TRACE(i);
      const uint32_t c = colours[k];
      ExpectPixel(i * w + w / 2, k * h + h / 2,
                  {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)}, 0);
    }
}

TEST_P(GlPixelsTest, EveryProgramIsWarmedWithinTheFirstFramesAndDrawingIsUnchanged) {
  // The presents after the first warm the programs up one at a time, in the
  // middle of the frame loop (the next scene's start shows the frame before): the
  // frames drawn meanwhile come out the same, and by the eighth every program the
  // renderer can pick has been linked and drawn with. Every other frame blends
  // translucent textures over grey (a red texel of alpha 0x80 through a mask of
  // alpha 0x80, alpha and additive), where a blend or texture state left behind
  // by a warm-up would show.
  const uint32_t red = 0x80FF0000u, half = 0x80FFFFFFu;
  luxTexture* t = r->CreateTextureFromPixels(1, 1, &red, false, false);
  luxTexture* m = r->CreateTextureFromPixels(1, 1, &half, false, false);
  ASSERT_TRUE(t && m);
  auto translucent = [&] {
    ASSERT_TRUE(r->BeginScene(nullptr));
    r->ClearScreen(0xFF404040u);
    luxQuadRecord masked = Quad(0, 0, kW / 2, kH, 0xFFFFFFFFu, t, 2);
    masked.tex2 = m;
    r->DrawQuad(masked);
    r->DrawQuad(Quad(kW / 2, 0, kW / 2, kH, 0xFFFFFFFFu, t, 0));
    r->EndScene();
    Read();
    ExpectPixel(kW / 4, kH / 2, {0x40 + (0xFF - 0x40) / 4, 0x30, 0x30}, 4);  // alpha 0x40
    ExpectPixel(3 * kW / 4, kH / 2, {0xC0, 0x40, 0x40}, 4);                  // red * 0x80 + grey
    r->SubmitFrame();
  };
  for (int frame = 0; frame < 8; frame += 2) {
    SCOPED_TRACE(frame);
    DrawAndCheckEveryStageCombination();
    r->SubmitFrame();
    translucent();
  }
  r->PresentPending();
  EXPECT_TRUE(sGl.backend->ProgramsWarm());
  DrawAndCheckEveryStageCombination();
  translucent();
}

TEST_P(GlPixelsTest, StencilModesMaskLaterDrawing) {
  r->SetStencilTest(true);
  ASSERT_TRUE(r->BeginScene(nullptr));
  r->ClearScreen(0);  // stencil cleared to 1
  // Mode 2 writes 0 where the quad is drawn.
  luxQuadRecord cut = Quad(0, 0, 32, kH, 0xFF000000u);
  cut.stencilMode = 2;
  r->DrawQuad(cut);
  // Mode 0 draws only where the stencil is 1.
  luxQuadRecord fill = Quad(0, 0, kW, kH, 0xFFFFFF00u);
  fill.stencilMode = 0;
  r->DrawQuad(fill);
  r->EndScene();
  r->SetStencilTest(false);
  Read();
  ExpectPixel(10, 10, {0, 0, 0});
  ExpectPixel(100, 10, {255, 255, 0});
}

TEST_P(GlPixelsTest, EachFrameStartsWithClearedDepthAndStencil) {
  // The first frame leaves depth and stencil written where its left half is; the
  // second clears the screen and draws a quad that passes only where they hold
  // the cleared values (depth 1, stencil 1): it must cover the whole screen.
  struct Case {
    const char* name;
    bool depth;  // else stencil
  } cases[] = {{"depth", true}, {"stencil", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.depth)
      r->SetZBuffer(true);
    else
      r->SetStencilTest(true);
    ASSERT_TRUE(r->BeginScene(nullptr));
    r->ClearScreen(0);
    luxQuadRecord writer = Quad(0, 0, kW / 2, kH, 0xFF0000FFu, nullptr, LUX_BLEND_DEFAULT | LUX_BLEND_ZWRITE);
    for (auto& v : writer.v) v.z = 0.1f;
    if (!c.depth) writer.stencilMode = 2;  // stencil 0 where drawn
    r->DrawQuad(writer);
    r->EndScene();
    r->Present();
    ASSERT_TRUE(r->BeginScene(nullptr));
    r->ClearScreen(0);
    luxQuadRecord q = Quad(0, 0, kW, kH, 0xFFFFFFFFu);
    for (auto& v : q.v) v.z = 0.5f;  // behind the first frame's depth
    q.stencilMode = 0;               // only where the stencil is 1
    r->DrawQuad(q);
    r->EndScene();
    if (c.depth)
      r->SetZBuffer(false);
    else
      r->SetStencilTest(false);
    Read();
    ExpectPixel(kW / 4, kH / 2, {255, 255, 255});
    ExpectPixel(3 * kW / 4, kH / 2, {255, 255, 255});
  }
}

TEST_P(GlPixelsTest, DesktopScaledPictureIsCentred) {
  RendererConfig cfg;
  cfg.screenW = 64;
  cfg.screenH = 48;
  cfg.desktopW = kW;
  cfg.desktopH = kH + 20;
  cfg.desktopScaled = true;
  r = std::make_unique<Renderer>(*sGl.backend, cfg, [](const std::string&) {});
  ASSERT_TRUE(r->BeginScene(nullptr));
  r->ClearScreen(0xFF0000FFu);
  r->DrawQuad(Quad(0, 0, 64, 48, 0xFFFFFFFFu));
  r->EndScene();
  int w = 0, h = 0;
  ASSERT_TRUE(r->ReadBackBuffer(pixels, w, h));
  ASSERT_EQ(w, kW);
  ASSERT_EQ(h, kH + 20);
  // Scale 2, picture 128 x 96 centred with 10-pixel strips above and below.
  auto at = [&](int x, int y) { return pixels[(static_cast<size_t>(y) * w + x) * 4 + 1]; };
  EXPECT_EQ(at(64, 5), 0);     // strip: blue (no green)
  EXPECT_EQ(at(64, 11), 255);  // picture: white
  EXPECT_EQ(at(64, 104), 255);
  EXPECT_EQ(at(64, 110), 0);
}

TEST_P(GlPixelsTest, WindowShowsTheBackBufferPixelForPixel) {
  // A picture with a different colour in every pixel, drawn in a frame that
  // leaves the clip, the stencil test and the depth test on: the window gets the
  // back buffer exactly (its rows from the bottom), and the next frame draws with
  // the same states as before.
  std::vector<uint32_t> px(static_cast<size_t>(kW) * kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      px[static_cast<size_t>(y) * kW + x] = 0xFF000000u | (x * 2) << 16 | (y * 2) << 8 | 0x40;
  luxTexture* t = r->CreateTextureFromPixels(kW, kH, px.data(), false, false);
  ASSERT_NE(t, nullptr);
  r->SetTextureFilter(false);
  r->SetZBuffer(true);
  r->SetStencilTest(true);
  ASSERT_TRUE(r->BeginScene(nullptr));
  r->ClearScreen(0);
  r->DrawQuad(Quad(0, 0, kW, kH, 0xFFFFFFFFu, t));
  r->SetClipRect(10, 20, 30, 40);
  r->EndScene();
  Read();
  const std::vector<uint8_t> back = pixels;

  sGl.backend->DrawBackBufferToWindow(kW, kH);
  std::vector<uint8_t> window(back.size());
  GLint drawn = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &drawn);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, kW, kH, GL_BGRA, GL_UNSIGNED_BYTE, window.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(drawn));
  int wrong = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      for (int c = 0; c < 3; ++c)
        wrong += window[(static_cast<size_t>(kH - 1 - y) * kW + x) * 4 + c] !=
                 back[(static_cast<size_t>(y) * kW + x) * 4 + c];
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(back[(static_cast<size_t>(5) * kW + 7) * 4 + 2], 14);  // the picture itself: red = 2x

  // Next frame: a half-transparent quad over the whole screen, clipped, where the
  // stencil (cleared to 1 and not written) lets it through.
  ASSERT_TRUE(r->BeginScene(nullptr));
  luxQuadRecord q = Quad(0, 0, kW, kH, 0x80FFFFFFu);
  q.stencilMode = 0;
  r->DrawQuad(q);
  r->EndScene();
  r->SetStencilTest(false);
  r->SetZBuffer(false);
  Read();
  auto picture = [&](int x, int y) {
    const uint32_t c = px[static_cast<size_t>(y) * kW + x];
    return Rgb{static_cast<int>(c >> 16 & 0xFF), static_cast<int>(c >> 8 & 0xFF), static_cast<int>(c & 0xFF)};
  };
  const Rgb in = picture(11, 21);
  ExpectPixel(11, 21, {(in.r + 255) / 2, (in.g + 255) / 2, (in.b + 255) / 2});
  ExpectPixel(9, 21, picture(9, 21));  // outside the clip
  EXPECT_TRUE(errors.empty());
}

// A frame with what can land differently in the window's framebuffer (rows the
// other way up): filtered textures at fractional places, a rotated view, a clip
// rectangle, lines, a stencil mask, a render target and a mask texture.
void DrawMixedFrame(Renderer& r, std::vector<luxTexture*>& made) {
  uint32_t grad[64];
  for (int i = 0; i < 64; ++i) grad[i] = 0xFF000000u | (static_cast<uint32_t>(i * 4) << 16) | ((i % 8) * 32u);
  luxTexture* t = r.CreateTextureFromPixels(8, 8, grad, false, false);
  const uint32_t maskPx[2] = {0x00FFFFFFu, 0xFFFFFFFFu};
  luxTexture* m = r.CreateTextureFromPixels(2, 1, maskPx, false, false);
  luxRenderTarget* rt = r.CreateRenderTarget(16, 16, false);
  made = {t, m};
  r.BeginScene(rt);
  r.ClearScreen(0xFF102030u);
  r.DrawQuad(GlPixelsTest::Quad(2.5f, 3.25f, 9.5f, 7.75f, 0xFFFF8040u));
  r.EndScene();
  r.SetStencilTest(true);
  r.BeginScene(nullptr);
  r.ClearScreen(0xFF203040u);
  r.DrawQuad(GlPixelsTest::Quad(3.5f, 2.5f, 40.25f, 30.5f, 0xC0FFFFFFu, t));
  r.DrawLine(0.5f, 90.5f, 120.5f, 40.5f, 0xFFFFFF00u, 0.5f);
  r.SetViewTransform(64, 48, 0, 0, 0.3f, 1.1f, 0.9f);
  luxQuadRecord cut = GlPixelsTest::Quad(50.5f, 30.5f, 30, 20.5f, 0xFF000000u);
  cut.stencilMode = 2;
  r.DrawQuad(cut);
  r.SetViewTransform(0, 0, 0, 0, 0, 1, 0);
  luxQuadRecord fill = GlPixelsTest::Quad(40.5f, 20.5f, 60, 50, 0x80FF00FFu, t);
  fill.stencilMode = 0;
  r.DrawQuad(fill);
  r.SetStencilTest(false);
  r.SetClipRect(10, 60, 50, 20);
  luxQuadRecord masked = GlPixelsTest::Quad(0.5f, 55.5f, 90, 40, 0xFF40FF80u, t);
  masked.tex2 = m;
  r.DrawQuad(masked);
  r.SetClipRect(0, 0, 0, 0);
  r.DrawQuad(GlPixelsTest::Quad(96.5f, 60.5f, 24, 24, 0xFFFFFFFFu, r.GetTargetTexture(rt)));
  r.EndScene();
  r.FreeRenderTarget(rt);
}

TEST_P(GlPixelsTest, SameFrameInTheWindowAndOffScreen) {
  std::vector<luxTexture*> made;
  DrawMixedFrame(*r, made);
  for (luxTexture* t : made) r->FreeTexture(t);
  Read();
  const std::vector<uint8_t> first = pixels;
  // The other path, with a renderer of its own.
  r.reset();
  sGl.backend->AllowWindowFramebuffer(!GetParam());
  r = std::make_unique<Renderer>(*sGl.backend, RendererConfig{kW, kH, kW, kH}, [](const std::string&) {});
  ASSERT_NE(sGl.backend->DrawsIntoWindow(), GetParam());
  DrawMixedFrame(*r, made);
  Read();
  size_t differ = 0;
  for (size_t i = 0; i < pixels.size(); ++i) differ += pixels[i] != first[i];
  EXPECT_EQ(differ, 0u);
}

TEST_P(GlPixelsTest, TheFrameOnShowIsReadAfterItsPresent) {
  // A screenshot taken after the frame went to the window, before the next one
  // is drawn, reads the frame on show, presented at once or as a pending frame.
  for (bool pending : {false, true}) {
    ASSERT_TRUE(r->BeginScene(nullptr));
    r->ClearScreen(pending ? 0xFF0000FFu : 0xFF00FF00u);
    r->DrawQuad(Quad(0, 0, 16, 8, 0xFFFF0000u));
    ASSERT_TRUE(r->EndScene());
    if (pending) {
      r->SubmitFrame();
      // While the frame waits for its swap, the next update may draw into a
      // render target: the waiting frame is left as it was.
      luxRenderTarget* rt = r->CreateRenderTarget(16, 16, true);
      ASSERT_NE(rt, nullptr);
      ASSERT_TRUE(r->BeginScene(rt));
      r->ClearScreen(0xFFFFFFFFu);
      r->DrawQuad(Quad(0, 0, 16, 16, 0xFF00FF00u));
      EXPECT_FALSE(r->EndScene());
      EXPECT_TRUE(r->HasPendingFrame());
      r->FreeRenderTarget(rt);
      Read();  // still pending: in the back buffer
      ExpectPixel(4, 4, {255, 0, 0});
      ExpectPixel(64, 64, {0, 0, 255});
      ASSERT_TRUE(r->PresentPending());
    } else {
      r->Present();
    }
    Read();
    ExpectPixel(4, 4, {255, 0, 0});
    ExpectPixel(4, 12, pending ? Rgb{0, 0, 255} : Rgb{0, 255, 0});
    ExpectPixel(kW - 1, kH - 1, pending ? Rgb{0, 0, 255} : Rgb{0, 255, 0});
  }
}

// Every draw's vertices reach it as they were written, while the stream is
// written again and again within a frame: a ring at its largest (draws wait for
// the oldest ones), a ring that grows from the size a start makes to its largest
// during the frame (and then waits), and the buffer mapped per draw. 40 draws of
// 1000 quads a frame (160,000 vertices, more than the smallest largest ring
// holds), each quad one pixel, added to what is there in a colour of its own: a
// region written again before its draw has read it (the driver may draw later, on
// a thread of its own) changes the sums. Two frames, with a present between them;
// frames this big reach the device in parts as they are drawn.
TEST_P(GlPixelsTest, StreamedVerticesReachTheirDrawsWhileTheStreamIsReused) {
  struct Case {
    const char* name;
    bool persistent;
    int first, max;
  } cases[] = {
      {"ring at its largest", true, 2 * GlBackend::kDrawMaxVertices, 2 * GlBackend::kDrawMaxVertices},
      {"growing ring", true, GlBackend::kRingFirstVertices, 2 * GlBackend::kDrawMaxVertices},
      {"mapped per draw", false, GlBackend::kRingFirstVertices, 2 * GlBackend::kDrawMaxVertices},
  };
  const bool ringAvailable = GlBackend::HasBufferStorage();
  constexpr int kQuads = 40000, kPixels = kW * kH;
  // Channels below 64: the four quads a pixel gets at most add up without clamping.
  auto color = [](int quad, int frame) {
    const uint32_t h = (static_cast<uint32_t>(quad) * 2654435761u + static_cast<uint32_t>(frame) * 40503u) >> 8;
    return 0xFF000000u | (h & 0x3F3F3Fu);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sGl.backend->ConfigureStream(c.persistent, c.first, c.max);
    EXPECT_EQ(sGl.backend->StreamIsPersistent(), c.persistent && ringAvailable);
    for (int frame = 0; frame < 2; ++frame) {
      ASSERT_TRUE(r->BeginScene(nullptr));
      r->ClearScreen(0);
      std::vector<Rgb> want(kPixels, Rgb{0, 0, 0});
      for (int i = 0; i < kQuads; ++i) {
        const uint32_t col = color(i, frame);
        r->DrawQuad(Quad(static_cast<float>(i % kW), static_cast<float>(i / kW % kH), 1, 1, col, nullptr, 0));
        Rgb& w = want[i % kPixels];
        w.r += (col >> 16) & 0xFF;
        w.g += (col >> 8) & 0xFF;
        w.b += col & 0xFF;
      }
      r->EndScene();
      Read();
      r->SubmitFrame();
      int wrong = 0, first = -1;
      for (int k = 0; k < kPixels; ++k) {
        const Rgb got = At(k % kW, k / kW);
        if (std::abs(got.r - want[k].r) > 1 || std::abs(got.g - want[k].g) > 1 || std::abs(got.b - want[k].b) > 1) {
          if (first < 0) first = k;
          ++wrong;
        }
      }
      EXPECT_EQ(wrong, 0) << "frame " << frame << ", first wrong pixel " << first;
    }
    if (c.persistent && ringAvailable) {
      EXPECT_EQ(sGl.backend->StreamCapacity(), c.max);
    }
  }
  sGl.backend->ConfigureStream(true);
}

INSTANTIATE_TEST_SUITE_P(ScreenPaths, GlPixelsTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Window" : "Offscreen"; });

}  // namespace
