// The renderer's batching, blend, clipping and texture rules, checked against a
// recording fake of the GL layer.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/gpu/Renderer.h"
#include "support/RecordingGpuBackend.h"

using lux::gpu::BlendFactor;
using lux::gpu::PrimKind;
using lux::gpu::Renderer;
using lux::gpu::RendererConfig;
using lux::test::RecordingGpuBackend;

namespace {

class RendererTest : public ::testing::Test {
 protected:
  void SetUp() override { Make(RendererConfig{}); }
  void Make(const RendererConfig& cfg) {
    r.reset();
    dev = std::make_unique<RecordingGpuBackend>();
    r = std::make_unique<Renderer>(*dev, cfg, [this](const std::string& e) { errors.push_back(e); });
  }
  luxQuadRecord Quad(luxTexture* tex = nullptr, int blend = 2) {
    luxQuadRecord q;
    const float xy[4][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i) {
      q.v[i].x = xy[i][0];
      q.v[i].y = xy[i][1];
      q.v[i].col = 0xFFFFFFFF;
      q.v[i].tx = q.v[i].tx2 = uv[i][0];
      q.v[i].ty = q.v[i].ty2 = uv[i][1];
    }
    q.tex = tex;
    q.blend = blend;
    return q;
  }
  luxTexture* Tex(int w = 16, int h = 16) { return r->CreateTexture(w, h); }
  void Begin() {
    ASSERT_TRUE(r->BeginScene(nullptr));
    dev->ResetCounts();
  }

  std::unique_ptr<RecordingGpuBackend> dev;
  std::unique_ptr<Renderer> r;
  std::vector<std::string> errors;
};

TEST_F(RendererTest, DrawingOutsideASceneIsIgnored) {
  r->DrawQuad(Quad());
  r->DrawLine(0, 0, 1, 1, 0xFFFFFFFF, 0.5f);
  int max = -1;
  EXPECT_EQ(r->OpenBatch(4, nullptr, nullptr, 2, &max), nullptr);
  EXPECT_EQ(max, 0);
  r->EndScene();
  EXPECT_TRUE(dev->draws.empty());
}

TEST_F(RendererTest, BeginTwiceIsRefused) {
  ASSERT_TRUE(r->BeginScene(nullptr));
  EXPECT_FALSE(r->BeginScene(nullptr));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "Gfx_BeginScene: Scene is already being rendered");
  EXPECT_TRUE(r->EndScene());
  EXPECT_TRUE(r->BeginScene(nullptr));
}

TEST_F(RendererTest, QuadsOfOneStateShareOneDrawCall) {
  luxTexture* t = Tex();
  Begin();
  for (int i = 0; i < 500; ++i) r->DrawQuad(Quad(t));
  r->EndScene();
  ASSERT_EQ(dev->draws.size(), 1u);
  EXPECT_EQ(dev->draws[0].kind, PrimKind::Quads);
  EXPECT_EQ(dev->draws[0].count, 500);
  EXPECT_EQ(dev->draws[0].tex0, t->id);
}

// Each row: what the second quad changes against the first; every change starts a
// new batch (two draw calls).
TEST_F(RendererTest, QuadBatchFlushesOnEveryStateChange) {
  luxTexture* a = Tex();
  luxTexture* b = Tex();
  luxTexture* m1 = Tex();
  luxTexture* m2 = Tex();
  struct Case {
    const char* what;
    void (*change)(luxQuadRecord&, luxTexture*, luxTexture*);
  } cases[] = {
      {"texture", [](luxQuadRecord& q, luxTexture*, luxTexture*) { q.tex = nullptr; }},
      {"mask", [](luxQuadRecord& q, luxTexture*, luxTexture* m2) { q.tex2 = m2; }},
      {"blend", [](luxQuadRecord& q, luxTexture*, luxTexture*) { q.blend = 3; }},
      {"stencil", [](luxQuadRecord& q, luxTexture*, luxTexture*) { q.stencilMode = 1; }},
      {"clamp", [](luxQuadRecord& q, luxTexture*, luxTexture*) { q.clampTextures = false; }},
  };
  for (const Case& c : cases) {
    Begin();
    luxQuadRecord first = Quad(a);
    first.tex2 = m1;
    luxQuadRecord second = first;
    c.change(second, b, m2);
    r->DrawQuad(first);
    r->DrawQuad(second);
    r->EndScene();
    EXPECT_EQ(dev->draws.size(), 2u) << c.what;
  }
}

TEST_F(RendererTest, FullBatchesFlushAtTheirCapacity) {
  // Parts far bigger than these scenes, which a part would otherwise end first.
  RendererConfig config;
  config.minPartVertices = 1 << 20;
  Make(config);
  Begin();
  for (int i = 0; i < 2001; ++i) r->DrawLine(0, 0, 1, 1, 0xFFFFFFFF, 0.5f);
  r->EndScene();
  ASSERT_EQ(dev->draws.size(), 2u);
  EXPECT_EQ(dev->draws[0].count, 2000);
  EXPECT_EQ(dev->draws[1].count, 1);

  Begin();
  for (int i = 0; i < 1001; ++i) r->DrawQuad(Quad());
  r->EndScene();
  ASSERT_EQ(dev->draws.size(), 2u);
  EXPECT_EQ(dev->draws[0].count, 1000);

  Begin();
  luxTripleRecord t;
  for (int i = 0; i < 1334; ++i) r->DrawTriangle(t);
  r->EndScene();
  ASSERT_EQ(dev->draws.size(), 2u);
  EXPECT_EQ(dev->draws[0].count, 1333);
  EXPECT_EQ(dev->draws[1].count, 1);
}

TEST_F(RendererTest, LinesAfterAMaskedQuadUnbindBothTextures) {
  luxTexture* t = Tex();
  luxTexture* m = Tex();
  Begin();
  luxQuadRecord q = Quad(t);
  q.tex2 = m;
  r->DrawQuad(q);
  r->DrawLine(0, 0, 5, 5, 0xFFFFFFFF, 0.5f);
  r->EndScene();
  ASSERT_EQ(dev->draws.size(), 2u);
  EXPECT_EQ(dev->draws[0].kind, PrimKind::Quads);
  EXPECT_EQ(dev->draws[1].kind, PrimKind::Lines);
  EXPECT_EQ(dev->draws[1].tex0, 0u);
  EXPECT_EQ(dev->draws[1].tex1, 0u);
}

TEST_F(RendererTest, ClampFlagFollowsTheLastQuad) {
  Begin();
  luxQuadRecord q = Quad();
  r->DrawQuad(q);
  EXPECT_TRUE(r->ClampTextures());
  q.clampTextures = false;
  r->DrawQuad(q);
  EXPECT_FALSE(r->ClampTextures());
  EXPECT_FALSE(dev->clamp);
  r->EndScene();
  EXPECT_EQ(dev->draws.size(), 2u);
}

TEST_F(RendererTest, OpenBatchReportsCapacityAndComparesBothTextures) {
  luxTexture* t = Tex();
  luxTexture* m1 = Tex();
  luxTexture* m2 = Tex();
  Begin();
  int max = 0;
  ASSERT_NE(r->OpenBatch(3, t, m1, 2, &max), nullptr);
  EXPECT_EQ(max, 1333);
  r->CloseBatch(1);
  luxQuadVertex* v = r->OpenBatch(4, t, m1, 2, &max);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(max, 1000);
  r->CloseBatch(1);
  // Same picture, another mask: the new mask must be bound.
  ASSERT_NE(r->OpenBatch(4, t, m2, 2, &max), nullptr);
  r->CloseBatch(1);
  EXPECT_EQ(dev->bound[1], m2->id);
  ASSERT_NE(r->OpenBatch(2, nullptr, nullptr, 2, &max), nullptr);
  EXPECT_EQ(max, 2000);
  // A count beyond the capacity never reads past the vertex array.
  r->CloseBatch(100000);
  r->EndScene();
  ASSERT_EQ(dev->draws.size(), 4u);
  EXPECT_EQ(dev->draws[0].kind, PrimKind::Triangles);
  EXPECT_EQ(dev->draws[2].tex1, m2->id);
  EXPECT_EQ(dev->draws[3].count, 2000);
}

TEST_F(RendererTest, IndexedMeshSplitsIntoFullBatchesAndRefusesBadIndices) {
  luxIndexedMesh mesh;
  mesh.vertices.resize(3);
  for (int i = 0; i < 4000 * 3; ++i) mesh.indices.push_back(static_cast<uint16_t>(i % 3));
  Begin();
  r->DrawIndexedMesh(mesh);
  r->EndScene();
  ASSERT_EQ(dev->draws.size(), 4u);
  EXPECT_EQ(dev->draws[0].count, 1333);
  EXPECT_EQ(dev->draws[1].count, 1333);
  EXPECT_EQ(dev->draws[2].count, 1333);
  EXPECT_EQ(dev->draws[3].count, 1);

  luxIndexedMesh bad;
  bad.vertices.resize(3);
  bad.indices = {0, 1};  // not a multiple of three
  Begin();
  r->DrawIndexedMesh(bad);
  bad.indices = {0, 1, 3};  // names no vertex
  r->DrawIndexedMesh(bad);
  r->EndScene();
  EXPECT_TRUE(dev->draws.empty());
}

TEST_F(RendererTest, MaskCoordinatesFollowTheTextureTexels) {
  luxTexture* t = Tex(64, 32);
  luxTexture* m = Tex(64, 32);
  Begin();
  luxQuadRecord q = Quad(t);
  q.tex2 = m;
  r->DrawQuad(q);
  // Same size and span, scale 1: the mask coordinates are unchanged.
  luxTexture* bigMask = Tex(128, 64);
  luxQuadRecord q2 = Quad(t);
  q2.tex2 = bigMask;
  q2.maskOffsetX = 0.25f;
  r->DrawQuad(q2);
  r->EndScene();
  ASSERT_EQ(dev->draws.size(), 2u);
  EXPECT_FLOAT_EQ(dev->draws[0].vertices[2].tx2, 1.0f);
  EXPECT_FLOAT_EQ(dev->draws[0].vertices[2].ty2, 1.0f);
  // A mask twice the size covers half its span, moved by the offset.
  EXPECT_FLOAT_EQ(dev->draws[1].vertices[2].tx2, 0.5f - 0.25f);
  EXPECT_FLOAT_EQ(dev->draws[1].vertices[2].ty2, 0.5f);
}

TEST_F(RendererTest, BlendModesSetFactorsInBothForms) {
  struct Case {
    int mode;
    BlendFactor src, dst;
    bool colorAdd, depthWrite;
  } cases[] = {
      {2, BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha, false, false},
      {0, BlendFactor::SrcAlpha, BlendFactor::One, false, false},
      {1 | 2 | 4, BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha, true, true},
      {0x8 | 0x20 | 0x8000, BlendFactor::One, BlendFactor::One, false, false},
      {0x8, BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha, false, false},
      {0x8 | 0x4000, BlendFactor::SrcAlpha, BlendFactor::Zero, false, false},
      // The first set bit of each group wins.
      {0x8 | 0x1000 | 0x10 | 0x400000 | 0x8000, BlendFactor::Zero, BlendFactor::One, false, false},
      // Back to the standard form after a custom zero destination.
      {2, BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha, false, false},
      {0, BlendFactor::SrcAlpha, BlendFactor::One, false, false},
  };
  Begin();
  for (const Case& c : cases) {
    r->DrawQuad(Quad(nullptr, c.mode));
    EXPECT_EQ(dev->src, c.src) << std::hex << c.mode;
    EXPECT_EQ(dev->dst, c.dst) << std::hex << c.mode;
    EXPECT_EQ(dev->colorAdd, c.colorAdd) << std::hex << c.mode;
    EXPECT_EQ(dev->depthWrite, c.depthWrite) << std::hex << c.mode;
  }
  r->EndScene();
}

TEST_F(RendererTest, OnlyChangedBlendStatesAreSent) {
  Begin();
  r->DrawQuad(Quad(nullptr, 2));
  dev->ResetCounts();
  r->DrawQuad(Quad(nullptr, 2 | 4));  // depth write only
  EXPECT_EQ(dev->Calls("SetDepthWrite"), 1);
  EXPECT_EQ(dev->Calls("SetBlendFactors"), 0);
  EXPECT_EQ(dev->Calls("SetColorAdd"), 0);
  r->EndScene();
}

TEST_F(RendererTest, StencilModeAppliesOnlyOnChange) {
  Begin();
  luxQuadRecord q = Quad();
  q.stencilMode = 2;
  r->DrawQuad(q);
  r->DrawQuad(q);
  EXPECT_EQ(dev->Calls("SetStencilMode"), 1);
  EXPECT_EQ(dev->stencilMode, 2);
  // A value outside 0..4 is recorded but changes no state.
  r->SetStencilMode(9);
  EXPECT_EQ(r->StencilMode(), 9);
  EXPECT_EQ(dev->Calls("SetStencilMode"), 1);
  r->EndScene();
}

TEST_F(RendererTest, ClearBuffersDropsDepthWithoutADepthBuffer) {
  luxRenderTarget* plain = r->CreateRenderTarget(32, 32, false);
  luxRenderTarget* deep = r->CreateRenderTarget(32, 32, true);
  ASSERT_TRUE(plain && deep);
  ASSERT_TRUE(r->BeginScene(plain));
  r->ClearScreen(0);
  EXPECT_EQ(dev->lastClearFlags, LUX_CLEAR_COLOR);
  r->EndScene();
  ASSERT_TRUE(r->BeginScene(deep));
  r->ClearScreen(0);
  EXPECT_EQ(dev->lastClearFlags, 7);
  r->EndScene();
  ASSERT_TRUE(r->BeginScene(nullptr));
  r->ClearBuffers(0, 1, 1, 7);
  EXPECT_EQ(dev->lastClearFlags, 7);
  r->EndScene();
}

TEST_F(RendererTest, ClipRectSetsViewportInDesktopScaledMode) {
  RendererConfig cfg;
  cfg.screenW = 1024;
  cfg.screenH = 768;
  cfg.desktopW = 1920;
  cfg.desktopH = 1080;
  cfg.desktopScaled = true;
  Make(cfg);
  r->ClearScreen(0);
  EXPECT_EQ(dev->viewport[0], 240);
  EXPECT_EQ(dev->viewport[1], 0);
  EXPECT_EQ(dev->viewport[2], 1440);
  EXPECT_EQ(dev->viewport[3], 1080);
  r->SetClipRect(100, 100, 200, 100);
  EXPECT_EQ(dev->viewport[0], 240 + 140);
  EXPECT_EQ(dev->viewport[2], 281);
}

TEST_F(RendererTest, TexturesRecordedAndSurfaceSizes) {
  luxTexture* t = Tex(300, 200);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(r->GetTextureWidth(t, true), 300);
  EXPECT_EQ(r->GetTextureHeight(t, false), 200);
  EXPECT_EQ(r->GetTextureSize(t, false), 300 * 200 * 4);
  std::vector<uint32_t> px(8 * 4, 0xFF00FF00u);
  luxTexture* p = r->CreateTextureFromPixels(8, 4, px.data(), false, false, 6, 3);
  EXPECT_EQ(r->GetTextureWidth(p, true), 6);
  EXPECT_EQ(r->GetTextureWidth(p, false), 8);
  EXPECT_EQ(r->GetTextureSize(p, true), 18);

  luxRenderTarget* rt = r->CreateRenderTarget(64, 32, false);
  luxTexture* rtTex = r->GetTargetTexture(rt);
  ASSERT_NE(rtTex, nullptr);
  EXPECT_EQ(r->GetTextureWidth(rtTex, true), 0);  // render targets are not listed
  EXPECT_EQ(r->GetTextureWidth(rtTex, false), 64);
  EXPECT_EQ(r->GetTargetTexture(nullptr), nullptr);
  // Freeing a target's texture directly leaves the target intact.
  r->FreeTexture(rtTex);
  EXPECT_EQ(r->GetTargetTexture(rt), rtTex);

  EXPECT_EQ(r->CreateTexture(0, 5), nullptr);
  EXPECT_EQ(r->CreateTexture(100000, 5), nullptr);
  EXPECT_EQ(errors.back(), "Can't create texture");
  r->FreeTexture(nullptr);
  EXPECT_EQ(r->GetTextureWidth(nullptr, false), 0);
}

TEST_F(RendererTest, LockWithAndWithoutWriteBack) {
  std::vector<uint32_t> px(4 * 4, 0xFF000000u);
  luxTexture* t = r->CreateTextureFromPixels(4, 4, px.data(), false, false);
  const auto id = t->id;

  uint32_t* p = r->LockTexture(t, false, 1, 2, 2, 1);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(*p, 0xFF000000u);  // read back on the first lock
  p[0] = 0xFFFF0000u;
  p[1] = 0xFF00FF00u;
  EXPECT_EQ(r->LockTexture(t, true, 0, 0, 0, 0), nullptr);  // already locked
  r->UnlockTexture(t);
  EXPECT_EQ(dev->textures[id].pixels[2 * 4 + 1], 0xFFFF0000u);
  EXPECT_EQ(dev->textures[id].pixels[2 * 4 + 2], 0xFF00FF00u);

  // Read only: changes stay on the CPU side.
  dev->ResetCounts();
  uint32_t* q = r->LockTexture(t, true, 0, 0, 0, 0);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q[2 * 4 + 1], 0xFFFF0000u);
  q[0] = 0x12345678u;
  r->UnlockTexture(t);
  EXPECT_EQ(dev->Calls("UpdateTexture"), 0);
  EXPECT_EQ(dev->textures[id].pixels[0], 0xFF000000u);
  EXPECT_EQ(dev->Calls("ReadTexture"), 1);
  // A texture that was read keeps its copy for the next read.
  ASSERT_NE(r->LockTexture(t, true, 0, 0, 0, 0), nullptr);
  r->UnlockTexture(t);
  EXPECT_EQ(dev->Calls("ReadTexture"), 1);

  EXPECT_EQ(r->LockTexture(t, true, 3, 3, 2, 2), nullptr);  // outside the surface
  EXPECT_EQ(errors.back(), "Can't lock texture");
}

TEST_F(RendererTest, FreeingABoundTextureDrawsItsQuadsFirst) {
  luxTexture* t = Tex();
  const auto id = t->id;
  Begin();
  r->DrawQuad(Quad(t));
  r->FreeTexture(t);
  ASSERT_EQ(dev->draws.size(), 1u);
  EXPECT_EQ(dev->draws[0].tex0, id);
  r->DrawQuad(Quad(nullptr));
  r->EndScene();
  EXPECT_EQ(dev->draws.size(), 2u);
}

constexpr int RoundUp(int n, int m) { return (n + m - 1) / m * m; }

// A big frame on the screen reaches the device in parts while it is drawn (a
// software rasterizer starts on the first ones); the parts follow the frame before
// in number (fewer after a frame of small triangles, in the pixels they cover on
// the display), the first one smaller where the machine wants it, every draw is
// handed over by the frame's end, and small frames and drawing into a render
// target go in one piece.
TEST_F(RendererTest, BigFramesAreHandedToTheDeviceInParts) {
  float side = 10.0f;  // of the quads and triangles drawn
  bool triangles = false;
  auto frame = [&](luxRenderTarget* target, int quads) {
    ASSERT_TRUE(r->BeginScene(target));
    dev->ResetCounts();
    dev->flushes = 0;
    for (int i = 0; i < quads; ++i) {
      luxQuadRecord q = Quad();
      for (luxQuadVertex& v : q.v) v.x *= side / 10.0f, v.y *= side / 10.0f;
      if (!triangles) {
        r->DrawQuad(q);
        continue;
      }
      luxTripleRecord t;  // half the quad, counted as two for the parts
      for (int k = 0; k < 3; ++k) t.v[k] = q.v[k];
      r->DrawTriangle(t);
      r->DrawTriangle(t);
    }
    if (r->EndScene()) r->SubmitFrame();
  };
  const int big = 30 * lux::gpu::kMaxQuads;  // 30 draws
  struct Case {
    const char* name;
    luxRenderTarget* (*target)(Renderer&);
    int quadsBefore, quads;
    int minFlushes, maxFlushes;
    int minPartVertices = Renderer::kMinPartVertices;
    float side = 10.0f;  // 100 pixels a quad, 25 a vertex
    int sortBoundParts = Renderer::kSortBoundFrameParts;
    bool triangles = false;
    int desktopW = 800;  // of an 800 x 600 screen, scaled to it when wider
    int firstPartShare = 1;
    int firstPartVertices = 0;  // when set, what the frame's first part holds
  } cases[] = {
      {"first frame: parts of the smallest size", nullptr, 0, big, 10, 30},
      {"as many parts as wanted after a frame like it, the first one smaller", nullptr, big, big,
       Renderer::kFrameParts, Renderer::kFrameParts + 1, Renderer::kMinPartVertices, 10.0f,
       Renderer::kSortBoundFrameParts, false, 800, Renderer::kFirstPartShare,
       RoundUp(big * 4 / Renderer::kFrameParts / Renderer::kFirstPartShare, 4)},
      {"as many parts as wanted, the first one as big as the others", nullptr, big, big, Renderer::kFrameParts,
       Renderer::kFrameParts + 1, Renderer::kMinPartVertices, 10.0f, Renderer::kSortBoundFrameParts, false, 800, 1,
       RoundUp(big * 4 / Renderer::kFrameParts, lux::gpu::kMaxQuads * 4)},
      {"a small frame after a big one", nullptr, big, 10, 1, 1},
      {"a render target", [](Renderer& r) { return r.CreateRenderTarget(64, 64, false); }, big, big, 0, 0},
      {"parts of at least a frame's vertices: at once", nullptr, big, big, 1, 1, big * 4 + 1},
      {"parts of at least half a frame's vertices", nullptr, big, big, 2, 2, big * 2 + 4},
      {"after a frame of small quads: their fewer parts, the first one as big", nullptr, big, big,
       Renderer::kSortBoundFrameParts, Renderer::kSortBoundFrameParts + 1, Renderer::kMinPartVertices, 4.0f,
       Renderer::kSortBoundFrameParts, false, 800, Renderer::kFirstPartShare, big * 4 / Renderer::kSortBoundFrameParts},
      {"small quads where their parts are as many", nullptr, big, big, Renderer::kFrameParts,
       Renderer::kFrameParts + 1, Renderer::kMinPartVertices, 4.0f, Renderer::kFrameParts},
      {"quads just big enough for all the parts", nullptr, big, big, Renderer::kFrameParts,
       Renderer::kFrameParts + 1, Renderer::kMinPartVertices, 6.0f},
      {"small quads twice as big on the display", nullptr, big, big, Renderer::kFrameParts,
       Renderer::kFrameParts + 1, Renderer::kMinPartVertices, 4.0f, Renderer::kSortBoundFrameParts, false, 1600},
      {"small triangles: their fewer parts", nullptr, big, big, Renderer::kSortBoundFrameParts,
       Renderer::kSortBoundFrameParts + 2, Renderer::kMinPartVertices, 4.0f, Renderer::kSortBoundFrameParts, true},
      {"big triangles keep all the parts", nullptr, big, big, Renderer::kFrameParts, Renderer::kFrameParts + 2,
       Renderer::kMinPartVertices, 10.0f, Renderer::kSortBoundFrameParts, true, 800, Renderer::kFirstPartShare,
       RoundUp(big * 2 * 3 / Renderer::kFrameParts / Renderer::kFirstPartShare, 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RendererConfig config;
    config.minPartVertices = c.minPartVertices;
    config.sortBoundFrameParts = c.sortBoundParts;
    config.firstPartShare = c.firstPartShare;
    config.desktopScaled = c.desktopW != config.screenW;
    config.desktopW = c.desktopW;
    config.desktopH = c.desktopW * config.screenH / config.screenW;
    side = c.side;
    triangles = c.triangles;
    Make(config);
    if (c.quadsBefore) frame(nullptr, c.quadsBefore);
    frame(c.target ? c.target(*r) : nullptr, c.quads);
    EXPECT_GE(dev->flushes, c.minFlushes);
    EXPECT_LE(dev->flushes, c.maxFlushes);
    int prims = 0;
    for (const auto& d : dev->draws) prims += d.count;
    EXPECT_EQ(prims, c.triangles ? 2 * c.quads : c.quads);
    if (!c.target) {
      ASSERT_FALSE(dev->flushedAfterDraws.empty());
      EXPECT_EQ(dev->flushedAfterDraws.back(), dev->draws.size());  // nothing left behind
    }
    if (c.firstPartVertices) {
      // The first part ends where it reaches its share, not at the next full
      // batch: the rasterizer waits for it alone.
      ASSERT_FALSE(dev->flushedAfterDraws.empty());
      size_t first = 0;
      for (size_t d = 0; d < dev->flushedAfterDraws[0]; ++d) first += dev->draws[d].vertices.size();
      EXPECT_EQ(first, static_cast<size_t>(c.firstPartVertices));
    }
  }
}

// With few processors a frame goes in parts only when it is big enough that
// sorting it is the long work, a frame of small triangles in as many parts as
// others, and the first part is as big as the others; with more, in fewer parts,
// the first one smaller.
TEST(RendererParts, PartsFollowTheProcessorsTheProcessMayUse) {
  const struct {
    unsigned processors;
    int minPartVertices, sortBoundParts, firstPartShare;
  } cases[] = {{1, Renderer::kFewProcessorsMinPartVertices, Renderer::kFrameParts, 1},
               {2, Renderer::kFewProcessorsMinPartVertices, Renderer::kFrameParts, 1},
               {3, Renderer::kFewProcessorsMinPartVertices, Renderer::kFrameParts, 1},
               {4, Renderer::kMinPartVertices, Renderer::kSortBoundFrameParts, Renderer::kFirstPartShare},
               {64, Renderer::kMinPartVertices, Renderer::kSortBoundFrameParts, Renderer::kFirstPartShare}};
  for (const auto& c : cases) {
    RendererConfig config;
    Renderer::ChooseFrameParts(config, c.processors);
    EXPECT_EQ(config.minPartVertices, c.minPartVertices) << c.processors;
    EXPECT_EQ(config.sortBoundFrameParts, c.sortBoundParts) << c.processors;
    EXPECT_EQ(config.firstPartShare, c.firstPartShare) << c.processors;
  }
}

TEST_F(RendererTest, RenderTargetSceneAndBackToScreen) {
  luxRenderTarget* rt = r->CreateRenderTarget(64, 32, false);
  ASSERT_TRUE(r->BeginScene(rt));
  EXPECT_EQ(dev->framebuffer, rt->fb);
  EXPECT_EQ(dev->viewport[2], 64);
  EXPECT_EQ(dev->viewport[3], 32);
  EXPECT_FALSE(r->EndScene());  // not presented
  ASSERT_TRUE(r->BeginScene(nullptr));
  EXPECT_EQ(dev->framebuffer, 0u);
  EXPECT_EQ(dev->viewport[2], 800);
  EXPECT_TRUE(r->EndScene());
  r->FreeRenderTarget(rt);
  r->FreeRenderTarget(rt);  // unknown now: ignored
  EXPECT_FALSE(r->BeginScene(rt));
}

}  // namespace

// A texture freed while something still names it (a stale number a script
// gave) draws as no texture; its memory is never read.
TEST_F(RendererTest, AFreedTextureDrawsAsNoTexture) {
  luxTexture* live = Tex();
  luxTexture* gone = Tex();
  const auto liveId = live->id;
  r->FreeTexture(gone);
  Begin();
  r->DrawQuad(Quad(gone));
  r->DrawQuad(Quad(live));
  r->EndScene();
  ASSERT_EQ(dev->draws.size(), 2u);
  EXPECT_EQ(dev->draws[0].tex0, 0u);
  EXPECT_EQ(dev->draws[1].tex0, liveId);
  EXPECT_FALSE(r->IsTexture(gone));
}

// A frame ended with SubmitFrame is flushed and kept pending: it is shown once,
// by whichever comes first of the next scene on the screen, a screen clear, a
// mode change or PresentPending, never by a render-target scene, and never once
// the renderer is gone.
TEST_F(RendererTest, APendingFrameIsPresentedExactlyOnce) {
  struct Case {
    const char* name;
    void (*show)(Renderer&);
  };
  const Case cases[] = {
      {"next scene on the screen",
       [](Renderer& r) {
         EXPECT_TRUE(r.BeginScene(nullptr));
         r.EndScene();
       }},
      {"screen clear", [](Renderer& r) { r.ClearScreen(0); }},
      {"mode change", [](Renderer& r) { EXPECT_TRUE(r.Restore(r.Config())); }},
      {"explicit call", [](Renderer& r) { EXPECT_TRUE(r.PresentPending()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Make(RendererConfig{});
    ASSERT_TRUE(r->BeginScene(nullptr));
    r->DrawQuad(Quad());
    ASSERT_TRUE(r->EndScene());
    r->SubmitFrame();
    EXPECT_EQ(dev->flushes, 1);
    EXPECT_EQ(dev->presents, 0);
    EXPECT_TRUE(r->HasPendingFrame());
    c.show(*r);
    EXPECT_EQ(dev->presents, 1);
    EXPECT_FALSE(r->HasPendingFrame());
    // Everything after it finds nothing left to show.
    EXPECT_FALSE(r->PresentPending());
    ASSERT_TRUE(r->BeginScene(nullptr));
    r->EndScene();
    ASSERT_TRUE(r->Restore(r->Config()));
    EXPECT_EQ(dev->presents, 1);
  }
  // Drawing into a render target leaves the back buffer, and the frame, alone;
  // a frame still pending when the device goes is dropped.
  Make(RendererConfig{});
  luxRenderTarget* target = r->CreateRenderTarget(32, 32, false);
  ASSERT_NE(target, nullptr);
  ASSERT_TRUE(r->BeginScene(nullptr));
  ASSERT_TRUE(r->EndScene());
  r->SubmitFrame();
  ASSERT_TRUE(r->BeginScene(target));
  r->ClearScreen(0);
  EXPECT_FALSE(r->EndScene());
  EXPECT_TRUE(r->HasPendingFrame());
  r.reset();
  EXPECT_EQ(dev->presents, 0);
}
