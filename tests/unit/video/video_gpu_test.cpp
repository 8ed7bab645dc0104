// Video pictures converted on the graphics device (SDL's offscreen driver on
// Mesa) give the very pixels of the CPU conversion: every chroma layout, pictures
// that start inside a chroma sample, planes stored bottom-up, the colour key on
// each channel, soft edges and the alpha taken from a frame's right half; a
// texture converted into again and again keeps up, and the screen's drawing
// around a conversion is as it was. Frames written by the CPU into the place the
// device copies them from reach the texture, with and without buffer storage.
#include <gtest/gtest.h>

#include <SDL.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "media/video/VideoPicture.h"
#include "platform/gpu/GlBackend.h"
#include "platform/gpu/Renderer.h"
#include "support/OffscreenGl.h"
#include "support/QuadRecord.h"

using lux::gpu::GlBackend;
using lux::gpu::Renderer;
using lux::video::EChroma;
using lux::video::SPlane;
using SOLVFramework::SVideoPictureOptions;

namespace {

constexpr int kW = 96, kH = 64;

// Planes of a coded frame: random values, with a band of keyed colours (pure
// and nearly pure green, red and blue) so that every branch of the key is met.
struct SFrame {
  int width, height;
  EChroma chroma;
  bool bottomUp;  // rows stored from the bottom, as the decoder does (negative strides)
  std::vector<uint8_t> data[3];
  SPlane planes[3];

  SFrame(const SFrame&) = delete;
  SFrame(int w, int h, EChroma c, bool upsideDown, unsigned seed)
      : width(w), height(h), chroma(c), bottomUp(upsideDown) {
    const int sx = c == EChroma::k444 ? 0 : 1, sy = c == EChroma::k420 ? 1 : 0;
    const int pw[3] = {w, (w + sx) >> sx, (w + sx) >> sx}, ph[3] = {h, (h + sy) >> sy, (h + sy) >> sy};
    std::mt19937 random(seed);
    for (int i = 0; i < 3; ++i) {
      data[i].resize(static_cast<size_t>(pw[i]) * ph[i]);
      for (uint8_t& v : data[i]) v = static_cast<uint8_t>(random());
    }
    // Keyed colours in the top rows: (Y', Cb, Cr) of green, red, blue and near them.
    const uint8_t keyed[][3] = {{145, 54, 34}, {81, 90, 240}, {41, 240, 110}, {150, 60, 40}, {120, 70, 70}};
    for (int r = 0; r < ph[1] / 3; ++r)
      for (int col = 0; col < pw[1]; ++col) {
        const uint8_t* k = keyed[(r + col) % 5];
        data[1][static_cast<size_t>(r) * pw[1] + col] = k[1];
        data[2][static_cast<size_t>(r) * pw[2] + col] = k[2];
        for (int ly = r << sy; ly < ((r + 1) << sy) && ly < h; ++ly)
          for (int lx = col << sx; lx < ((col + 1) << sx) && lx < w; ++lx)
            data[0][static_cast<size_t>(ly) * pw[0] + lx] = static_cast<uint8_t>(k[0] + (lx & 3));
      }
    for (int i = 0; i < 3; ++i) {
      if (!bottomUp) {
        planes[i] = {data[i].data(), pw[i]};
        continue;
      }
      // The same picture, stored with its last row first.
      std::vector<uint8_t> flipped(data[i].size());
      for (int r = 0; r < ph[i]; ++r)
        std::copy(data[i].begin() + static_cast<long>(r) * pw[i], data[i].begin() + static_cast<long>(r + 1) * pw[i],
                  flipped.begin() + static_cast<long>(ph[i] - 1 - r) * pw[i]);
      data[i] = std::move(flipped);
      planes[i] = {data[i].data() + static_cast<size_t>(ph[i] - 1) * pw[i], -pw[i]};
    }
  }
};

class VideoGpuTest : public ::testing::Test {
 public:
  static void SetUpTestSuite() { sGl.Open("video pixels", kW, kH); }
  static void TearDownTestSuite() { sGl.Close(); }
  void SetUp() override {
    if (!sGl.backend) GTEST_SKIP() << "OpenGL 3.3 not available: " << sGl.skip;
    // The device's program, which a software rasterizer leaves to the CPU.
    sGl.backend->SetConvertsVideo(true);
    lux::gpu::RendererConfig cfg;
    cfg.screenW = kW;
    cfg.screenH = kH;
    r = std::make_unique<Renderer>(*sGl.backend, cfg, [this](const std::string& e) { errors.push_back(e); });
  }
  void TearDown() override {
    r.reset();
    if (sGl.backend) sGl.backend->ConfigureStream(true);
    if (sGl.backend) sGl.backend->SetConvertsVideo(!GlBackend::IsSoftwareRasterizer(sGl.backend->RendererName()));
    EXPECT_TRUE(errors.empty()) << errors.front();
  }

  // The texture's pixels, read back from the device.
  std::vector<uint32_t> Pixels(luxTexture* t) {
    const int w = r->GetTextureWidth(t, false), h = r->GetTextureHeight(t, false);
    const uint32_t* bits = r->LockTexture(t, true, 0, 0, 0, 0);
    std::vector<uint32_t> out;
    if (bits) out.assign(bits, bits + static_cast<size_t>(w) * h);
    r->UnlockTexture(t);
    return out;
  }

  // Converts the picture on the device into a texture w x h of transparent
  // black; true when every pixel is the CPU's (the texture's other pixels stay).
  void ExpectSamePixels(const SFrame& f, int x, int y, int w, int h, const SVideoPictureOptions& o,
                        const std::string& what, luxTexture* into = nullptr) {
    SCOPED_TRACE(what);
    const int tw = w + 2, th = h + 1;
    luxTexture* t = into ? into : r->CreateTexture(tw, th);
    ASSERT_NE(t, nullptr);
    const int stride = r->GetTextureWidth(t, false);
    ASSERT_TRUE(r->WriteVideoPicture(t, SOLVFramework::DescribeVideoPicture(f.planes, f.chroma, x, y, w, h, o)));
    std::vector<uint32_t> want(static_cast<size_t>(stride) * r->GetTextureHeight(t, false), 0u);
    if (into) want = Pixels(t);  // read first: then only the picture's pixels are compared
    SOLVFramework::ConvertVideoPicture(f.planes, f.chroma, x, y, w, h, o, want.data(), stride);
    const std::vector<uint32_t> got = Pixels(t);
    ASSERT_EQ(got.size(), want.size());
    int wrong = 0;
    for (size_t i = 0; i < got.size() && wrong < 5; ++i)
      if (got[i] != want[i]) {
        ++wrong;
        ADD_FAILURE() << "pixel " << i % stride << "," << i / stride << ": device " << std::hex << got[i] << ", CPU "
                      << want[i];
      }
    if (!into) r->FreeTexture(t);
  }

  static lux::test::OffscreenGl sGl;
  std::unique_ptr<Renderer> r;
  std::vector<std::string> errors;
};

lux::test::OffscreenGl VideoGpuTest::sGl;

TEST_F(VideoGpuTest, EveryLayoutAndOptionGivesTheCpuPixels) {
  SVideoPictureOptions plain;
  SVideoPictureOptions green = plain, red = plain, blue = plain, soft = plain, keyedSoft = plain;
  green.key.on = true;
  red.key = green.key;
  red.key.channel = 0;
  red.key.low = 20;
  red.key.boost = 40;
  red.key.high = 120;
  blue.key = green.key;
  blue.key.channel = 2;
  soft.softEdges = true;
  soft.softX = 7;
  soft.softY = 5;
  keyedSoft = soft;
  keyedSoft.key = green.key;
  SVideoPictureOptions alpha = plain, alphaKeyed = green;
  alpha.alphaOffset = alphaKeyed.alphaOffset = 20;
  alphaKeyed.softEdges = true;
  struct SCase {
    const char* what;
    EChroma chroma;
    bool bottomUp;
    int x, y, w, h;
    const SVideoPictureOptions* options;
  } cases[] = {
      {"4:2:0", EChroma::k420, false, 0, 0, 48, 32, &plain},
      {"4:2:0 from an odd column and row", EChroma::k420, false, 3, 1, 37, 23, &plain},
      {"4:2:0 stored bottom-up", EChroma::k420, true, 1, 3, 40, 26, &plain},
      {"4:2:2", EChroma::k422, false, 1, 1, 41, 25, &plain},
      {"4:4:4", EChroma::k444, true, 2, 5, 33, 21, &plain},
      {"green key", EChroma::k420, false, 0, 0, 48, 32, &green},
      {"red key, own thresholds", EChroma::k422, false, 1, 0, 45, 30, &red},
      {"blue key", EChroma::k444, false, 0, 1, 47, 29, &blue},
      {"soft edges", EChroma::k420, false, 1, 1, 44, 30, &soft},
      {"key and soft edges", EChroma::k420, true, 0, 0, 48, 32, &keyedSoft},
      {"alpha from the right half", EChroma::k420, false, 1, 1, 20, 28, &alpha},
      {"alpha, key and soft edges", EChroma::k420, false, 0, 0, 20, 30, &alphaKeyed},
  };
  const SFrame frames[] = {
      {50, 36, EChroma::k420, false, 1}, {50, 36, EChroma::k420, true, 2},  {50, 36, EChroma::k422, false, 3},
      {50, 36, EChroma::k444, true, 4},  {50, 36, EChroma::k422, false, 5}, {50, 36, EChroma::k444, false, 6},
  };
  // Through the buffer mapped for good, and where the driver lacks it.
  for (bool persistent : {true, false}) {
    sGl.backend->ConfigureStream(persistent);
    for (const SCase& c : cases) {
      const SFrame* frame = nullptr;
      for (const SFrame& f : frames)
        if (f.chroma == c.chroma && f.bottomUp == c.bottomUp) frame = &f;
      ASSERT_NE(frame, nullptr) << c.what;
      ExpectSamePixels(*frame, c.x, c.y, c.w, c.h, *c.options,
                       std::string(c.what) + (persistent ? "" : ", without buffer storage"));
    }
  }
}

TEST_F(VideoGpuTest, OneTextureConvertedIntoFrameAfterFrameShowsTheLastPicture) {
  luxTexture* t = r->CreateTexture(40, 30);
  ASSERT_NE(t, nullptr);
  SVideoPictureOptions plain;
  for (unsigned frame = 0; frame < 7; ++frame) {
    const SFrame f(40, 30, EChroma::k420, true, 100 + frame);
    ExpectSamePixels(f, 0, 0, 40, 30, plain, "frame " + std::to_string(frame), t);
  }
  // A picture of another size in the same texture: the planes are made anew.
  const SFrame smaller(24, 16, EChroma::k444, false, 7);
  ExpectSamePixels(smaller, 0, 0, 24, 16, plain, "a smaller picture", t);
  r->FreeTexture(t);
}

TEST_F(VideoGpuTest, ConversionInTheMiddleOfAFrameLeavesTheScreenAsItWas) {
  // Left half: a quad drawn before the conversion; right half: the converted
  // texture drawn after it, with a clip rectangle that the conversion must keep.
  SFrame flat(16, 16, EChroma::k420, false, 9);
  const uint8_t grey[] = {126, 128, 128};
  for (int i = 0; i < 3; ++i) std::fill(flat.data[i].begin(), flat.data[i].end(), grey[i]);
  luxTexture* t = r->CreateTexture(16, 16);
  ASSERT_NE(t, nullptr);
  ASSERT_TRUE(r->BeginScene(nullptr));
  r->ClearScreen(0xFF000000u);
  r->SetClipRect(0, 0, kW, kH - 8);
  r->DrawQuad(testsupport::QuadRecord(0, 0, kW / 2, kH, 0xFF2040C0u));
  ASSERT_TRUE(r->WriteVideoPicture(
      t, SOLVFramework::DescribeVideoPicture(flat.planes, flat.chroma, 0, 0, 16, 16, SVideoPictureOptions())));
  r->DrawQuad(testsupport::QuadRecord(kW / 2, 0, kW / 2, kH, 0xFFFFFFFFu, t));
  r->EndScene();
  std::vector<uint8_t> px;
  int w = 0, h = 0;
  ASSERT_TRUE(r->ReadBackBuffer(px, w, h));
  auto at = [&](int x, int y) {
    const uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
    return (p[2] << 16) | (p[1] << 8) | p[0];
  };
  EXPECT_EQ(at(10, 10), 0x2040C0);
  EXPECT_EQ(at(3 * kW / 4, 10), 0x808080);
  EXPECT_EQ(at(3 * kW / 4, kH - 4), 0x000000);  // outside the clip rectangle
  EXPECT_EQ(at(10, kH - 4), 0x000000);
  r->FreeTexture(t);
}

TEST_F(VideoGpuTest, FramesWrittenForTheDeviceToCopyReachTheTexture) {
  for (bool persistent : {true, false}) {
    SCOPED_TRACE(persistent ? "buffer mapped for good" : "without buffer storage");
    sGl.backend->ConfigureStream(persistent);
    luxTexture* t = r->CreateTexture(20, 10);
    ASSERT_NE(t, nullptr);
    // Frames smaller than the texture: the pixels outside stay as they were.
    for (uint32_t frame = 1; frame <= 5; ++frame) {
      int pitch = 0;
      uint32_t* px = r->BeginFrameWrite(t, 18, 9, &pitch);
      ASSERT_NE(px, nullptr);
      EXPECT_GE(pitch, 18);
      EXPECT_EQ(r->LockTexture(t, true, 0, 0, 0, 0), nullptr);  // not while it is written
      EXPECT_EQ(r->BeginFrameWrite(t, 18, 9, &pitch), nullptr);
      for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 18; ++x) px[y * pitch + x] = 0xFF000000u | (frame << 16) | (y << 8) | x;
      r->EndFrameWrite(t);
    }
    errors.clear();  // the refused lock reported itself
    const std::vector<uint32_t> got = Pixels(t);
    ASSERT_EQ(got.size(), 200u);
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 20; ++x) {
        const uint32_t want = x < 18 && y < 9 ? 0xFF050000u | (y << 8) | x : 0u;
        ASSERT_EQ(got[y * 20 + x], want) << x << "," << y;
      }
    // Drawn, it shows the last frame.
    ASSERT_TRUE(r->BeginScene(nullptr));
    r->ClearScreen(0xFF000000u);
    r->SetTextureFilter(false);
    r->DrawQuad(testsupport::QuadRecord(0, 0, 20, 10, 0xFFFFFFFFu, t));
    r->EndScene();
    std::vector<uint8_t> screen;
    int w = 0, h = 0;
    ASSERT_TRUE(r->ReadBackBuffer(screen, w, h));
    const uint8_t* p = &screen[(static_cast<size_t>(4) * w + 7) * 4];
    EXPECT_EQ(p[2], 5);
    EXPECT_EQ(p[1], 4);
    EXPECT_EQ(p[0], 7);
    r->FreeTexture(t);
  }
}

// A frame written in the game's update (a video's frame) makes no fence until the
// next present: a fence made there makes a threaded driver (Mesa's GL thread)
// catch up, and that thread, copying into a texture the frame before draws, waits
// until that frame is drawn. The fence after the copy is made at the present.
namespace fences {
int gMade = 0;
GLsync (*gReal)(GLenum, GLbitfield) = nullptr;
GLsync Counted(GLenum condition, GLbitfield flags) {
  ++gMade;
  return gReal(condition, flags);
}
}  // namespace fences

TEST_F(VideoGpuTest, AFrameWrittenBeforeThePresentIsFencedAtThePresent) {
  sGl.backend->ConfigureStream(true);
  luxTexture* t = r->CreateTexture(20, 10);
  ASSERT_NE(t, nullptr);
  ASSERT_TRUE(r->BeginScene(nullptr));
  r->ClearScreen(0xFF000000u);
  r->EndScene();
  r->SubmitFrame();
  ASSERT_TRUE(r->PresentPending());  // its fence: the driver's entry is resolved
  fences::gReal = epoxy_glFenceSync;
  epoxy_glFenceSync = &fences::Counted;
  for (uint32_t frame = 1; frame <= 3; ++frame) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    fences::gMade = 0;
    int pitch = 0;
    uint32_t* px = r->BeginFrameWrite(t, 20, 10, &pitch);
    ASSERT_NE(px, nullptr);
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 20; ++x) px[y * pitch + x] = 0xFF000000u | (frame << 16) | (y << 8) | x;
    r->EndFrameWrite(t);
    EXPECT_EQ(fences::gMade, 0);
    ASSERT_TRUE(r->BeginScene(nullptr));
    r->ClearScreen(0xFF000000u);
    r->SetTextureFilter(false);
    r->DrawQuad(testsupport::QuadRecord(0, 0, 20, 10, 0xFFFFFFFFu, t));
    r->EndScene();
    r->SubmitFrame();
    std::vector<uint8_t> screen;
    int w = 0, h = 0;
    ASSERT_TRUE(r->ReadBackBuffer(screen, w, h));
    const uint8_t* p = &screen[(static_cast<size_t>(4) * w + 7) * 4];
    EXPECT_EQ(p[2], frame);
    EXPECT_EQ(p[1], 4);
    EXPECT_EQ(p[0], 7);
    ASSERT_TRUE(r->PresentPending());
    EXPECT_GE(fences::gMade, 2);  // the frame's, and the copy's
  }
  epoxy_glFenceSync = fences::gReal;
  r->FreeTexture(t);
}

TEST(VideoDevice, SoftwareRasterizersLeaveTheConversionToTheCpu) {
  for (const char* name : {"llvmpipe (LLVM 15.0.6, 256 bits)", "softpipe", "Software Rasterizer"})
    EXPECT_TRUE(GlBackend::IsSoftwareRasterizer(name)) << name;
  for (const char* name : {"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)",
                           "Mesa Intel(R) UHD Graphics 620", "NVIDIA GeForce GTX 1060/PCIe/SSE2", ""})
    EXPECT_FALSE(GlBackend::IsSoftwareRasterizer(name)) << name;
}

}  // namespace
