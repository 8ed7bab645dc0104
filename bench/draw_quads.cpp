// Frame time and draw calls per frame for N textured quads drawn through the
// platform (LUX::Gfx_DrawQuad) on the real OpenGL device (SDL's offscreen driver
// unless SDL_VIDEODRIVER says otherwise):
//   one_texture        every quad from the same texture
//   textures_grouped   8 textures, quads in runs of one texture
//   textures_alternate 8 textures, every quad another texture than the one before
// BM_BatchOnly_* measure the engine's own cost (batching and state tracking) over
// a device that does nothing, without the rasterizer.
// Run: build/bin/bench_draw_quads [--benchmark_filter=...]

#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/core/LUX.h"
#include "platform/core/LUX_GfxState.h"
#include "platform/core/LUX_Impl.h"
#include "platform/gpu/GlBackend.h"
#include "platform/gpu/Renderer.h"
#include "platform/os/Window.h"

namespace {

// Forwards to the GL device and counts its draw calls.
class CountingBackend final : public lux::gpu::IGpuBackend {
 public:
  // Takes ownership of the GL device; every method below passes its call straight through, and
  // only Draw also adds to the count.
  explicit CountingBackend(std::unique_ptr<lux::gpu::IGpuBackend> inner) : mInner(std::move(inner)) {}
  // Never reset, so it accumulates over every frame of every benchmark that uses this device;
  // DrawQuads takes a before-and-after difference for each frame.
  long draws = 0;

  lux::gpu::GpuTexture CreateTexture(int w, int h, const uint32_t* p, bool m, bool rgb) override {
    return mInner->CreateTexture(w, h, p, m, rgb);
  }
  void UpdateTexture(lux::gpu::GpuTexture t, int x, int y, int w, int h, const uint32_t* p, int pitch) override {
    mInner->UpdateTexture(t, x, y, w, h, p, pitch);
  }
  bool ReadTexture(lux::gpu::GpuTexture t, int w, int h, uint32_t* p) override {
    return mInner->ReadTexture(t, w, h, p);
  }
  void DeleteTexture(lux::gpu::GpuTexture t) override { mInner->DeleteTexture(t); }
  int MaxTextureSize() override { return mInner->MaxTextureSize(); }
  lux::gpu::GpuFramebuffer CreateFramebuffer(lux::gpu::GpuTexture t, int w, int h, bool d) override {
    return mInner->CreateFramebuffer(t, w, h, d);
  }
  void DeleteFramebuffer(lux::gpu::GpuFramebuffer f) override { mInner->DeleteFramebuffer(f); }
  void BindFramebuffer(lux::gpu::GpuFramebuffer f) override { mInner->BindFramebuffer(f); }
  void SetBlendFactors(lux::gpu::BlendFactor s, lux::gpu::BlendFactor d) override { mInner->SetBlendFactors(s, d); }
  void SetColorAdd(bool a) override { mInner->SetColorAdd(a); }
  void SetDepthWrite(bool o) override { mInner->SetDepthWrite(o); }
  void SetDepthTest(bool o) override { mInner->SetDepthTest(o); }
  void SetStencilTest(bool o) override { mInner->SetStencilTest(o); }
  void SetStencilMode(int m) override { mInner->SetStencilMode(m); }
  void SetTextureFilter(bool l) override { mInner->SetTextureFilter(l); }
  void SetTextureClamp(bool c) override { mInner->SetTextureClamp(c); }
  void BindTexture(int s, lux::gpu::GpuTexture t) override { mInner->BindTexture(s, t); }
  void SetViewport(int x, int y, int w, int h) override { mInner->SetViewport(x, y, w, h); }
  void SetProjection(const lux::gpu::Matrix4& m) override { mInner->SetProjection(m); }
  void SetView(const lux::gpu::Matrix4& m) override { mInner->SetView(m); }
  // Counted before forwarding, so each call counts once however many vertices it carries: the
  // count is of device draw calls, not of quads.
  void Draw(lux::gpu::PrimKind k, const luxQuadVertex* v, int n) override {
    ++draws;
    mInner->Draw(k, v, n);
  }
  void Clear(int f, uint32_t c, float d, int s) override { mInner->Clear(f, c, d, s); }
  bool ReadPixels(int x, int y, int w, int h, uint32_t* p) override { return mInner->ReadPixels(x, y, w, h, p); }
  void Flush() override { mInner->Flush(); }
  void Present() override { mInner->Present(); }
  bool ResizeBackBuffer(int w, int h) override { return mInner->ResizeBackBuffer(w, h); }
  void SetVSync(bool o) override { mInner->SetVSync(o); }

 private:
  std::unique_ptr<lux::gpu::IGpuBackend> mInner;
};

// Not owned here: the object belongs to whoever holds the pointer that MakeCountingGl returned. It
// stays null if the factory never ran or GL creation failed, and DrawQuads then reports zero draw
// calls.
CountingBackend* gCounter = nullptr;

// Installed as the platform's device factory. It builds the GL device on the window of the running
// LUX_Impl instance, so it can only succeed once that instance has a window. On failure it returns
// null and leaves gCounter unchanged.
std::unique_ptr<lux::gpu::IGpuBackend> MakeCountingGl() {
  std::string err;
  LUX_Impl* lux = LUX_Impl::Instance();
  auto gl = lux::gpu::GlBackend::Create(static_cast<SDL_Window*>(lux->_Window()->Native()), err);
  if (!gl) return nullptr;
  auto counting = std::make_unique<CountingBackend>(std::move(gl));
  gCounter = counting.get();
  return counting;
}

// Built once, on first use through GetPlatform, and shared by all three DrawQuads benchmarks. When
// ok is false, each of them skips with an error instead of drawing.
struct Platform {
  LUX* lux = nullptr;
  std::vector<HTEXTURE> textures;
  bool ok = false;

  Platform() {
    // The offscreen driver is chosen only when the caller has not named one, so a run can still be
    // pointed at a real display.
    if (!getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    // Set before the interface is created and initiated, so that the device made during start-up
    // is the counting one.
    luxGfxState::sBackendFactory = &MakeCountingGl;
    lux = CreateLuxInterface(LUX_INTERFACE_VERSION);
    lux->System_SetFlag(Windowed, true);
    lux->System_SetFlag(UseSound, false);
    lux->System_SetValue(ScreenWidth, 1024);
    lux->System_SetValue(ScreenHeight, 768);
    ok = lux->System_Initiate();
    if (!ok) return;
    // Eight 64 x 64 textures of different colours.
    std::vector<uint32_t> px(64 * 64);
    for (int t = 0; t < 8; ++t) {
      HTEXTURE tex = lux->Gfx_CreateTexture(64, 64);
      // If the lock gives no pixels, the texture is still kept and used, just without this fill.
      if (uint32_t* p = lux->Gfx_LockTexture(tex, false, 0, 0, 0, 0)) {
        // The colour steps by 0x1F1F1F per texture: t = 0 gives 0x1F1F1F, and t = 7 gives 0x1F1F1F
        // × 8 = 0xF8F8F8. The low byte is ORed with i & 0xFF, so it repeats every 256 pixels, that
        // is every 4 rows of 64.
        for (int i = 0; i < 64 * 64; ++i) p[i] = 0xFF000000u | (0x1F1F1Fu * (t + 1)) | (i & 0xFF);
        lux->Gfx_UnlockTexture(tex);
      }
      textures.push_back(tex);
    }
  }
  // Runs at static destruction, after every benchmark. Clearing the factory means a platform
  // started later does not pick up the counting GL device.
  ~Platform() {
    if (lux) lux->ReleaseRef();
    luxGfxState::sBackendFactory = nullptr;
  }
};

Platform& GetPlatform() {
  static Platform p;
  return p;
}

// mode 0: one texture; 1: eight grouped in runs; 2: eight alternating.
void DrawQuads(benchmark::State& state, int mode) {
  Platform& p = GetPlatform();
  if (!p.ok) {
    state.SkipWithError("no graphics device");
    return;
  }
  // The quad count comes from Arg: 1000 or 10000.
  const int n = static_cast<int>(state.range(0));
  luxQuadRecord q;
  q.blend = 2;
  const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int i = 0; i < 4; ++i) {
    q.v[i].col = 0xFFFFFFFFu;
    q.v[i].z = 0.5f;
    q.v[i].tx = uv[i][0];
    q.v[i].ty = uv[i][1];
  }
  // The length of a run of one texture in mode 1. For n = 1000, run = 125, so the texture changes
  // at i = 125, 250, … and there are 8 runs. When n < 8, run is 1 and mode 1 behaves like mode 2.
  const int run = n / 8 > 0 ? n / 8 : 1;
  long draws = 0, frames = 0;
  for (auto _ : state) {
    // Read at the start of each frame, so the difference below holds only this frame's draw calls.
    const long before = gCounter ? gCounter->draws : 0;
    p.lux->Gfx_BeginScene(nullptr);
    p.lux->Gfx_ClearScreen(0);
    for (int i = 0; i < n; ++i) {
      // The multipliers 37 and 53 scatter the quads across the screen; i = 1 lands at (37, 53). At
      // most x + 24 = 1023 and y + 24 = 763, so every 24-pixel quad fits inside 1024 × 768.
      const float x = static_cast<float>((i * 37) % 1000), y = static_cast<float>((i * 53) % 740);
      q.v[0].x = x;
      q.v[0].y = y;
      q.v[1].x = x + 24;
      q.v[1].y = y;
      q.v[2].x = x + 24;
      q.v[2].y = y + 24;
      q.v[3].x = x;
      q.v[3].y = y + 24;
      q.tex = mode == 0 ? p.textures[0] : mode == 1 ? p.textures[(i / run) % 8] : p.textures[i % 8];
      p.lux->Gfx_DrawQuad(q);
    }
    // The count is read after the present, so any draw issued while presenting is counted toward
    // this frame.
    p.lux->Gfx_PresentScene();
    draws += (gCounter ? gCounter->draws : 0) - before;
    ++frames;
  }
  // The frames check guards against dividing by zero when the loop did not run.
  state.counters["draw_calls_per_frame"] = frames ? static_cast<double>(draws) / frames : 0;
  state.counters["quads"] = n;
}

// A device that only counts draw calls.
class NullBackend final : public lux::gpu::IGpuBackend {
 public:
  long draws = 0;
  // Textures and framebuffers take handles from one shared counter, so the first handle is 1 and
  // none is 0.
  lux::gpu::GpuTexture CreateTexture(int, int, const uint32_t*, bool, bool) override { return ++mNext; }
  void UpdateTexture(lux::gpu::GpuTexture, int, int, int, int, const uint32_t*, int) override {}
  bool ReadTexture(lux::gpu::GpuTexture, int, int, uint32_t*) override { return false; }
  void DeleteTexture(lux::gpu::GpuTexture) override {}
  int MaxTextureSize() override { return 8192; }
  lux::gpu::GpuFramebuffer CreateFramebuffer(lux::gpu::GpuTexture, int, int, bool) override { return ++mNext; }
  void DeleteFramebuffer(lux::gpu::GpuFramebuffer) override {}
  void BindFramebuffer(lux::gpu::GpuFramebuffer) override {}
  void SetBlendFactors(lux::gpu::BlendFactor, lux::gpu::BlendFactor) override {}
  void SetColorAdd(bool) override {}
  void SetDepthWrite(bool) override {}
  void SetDepthTest(bool) override {}
  void SetStencilTest(bool) override {}
  void SetStencilMode(int) override {}
  void SetTextureFilter(bool) override {}
  void SetTextureClamp(bool) override {}
  void BindTexture(int, lux::gpu::GpuTexture) override {}
  void SetViewport(int, int, int, int) override {}
  void SetProjection(const lux::gpu::Matrix4&) override {}
  void SetView(const lux::gpu::Matrix4&) override {}
  void Draw(lux::gpu::PrimKind, const luxQuadVertex* v, int n) override {
    ++draws;
    // Uses the vertex pointer so the compiler cannot treat the renderer's vertex preparation as
    // unused.
    benchmark::DoNotOptimize(v);
  }
  void Clear(int, uint32_t, float, int) override {}
  bool ReadPixels(int, int, int, int, uint32_t*) override { return false; }
  void Present() override {}
  bool ResizeBackBuffer(int, int) override { return true; }
  void SetVSync(bool) override {}

 private:
  lux::gpu::GpuTexture mNext = 0;
};

// A fresh Renderer drives the NullBackend directly for each benchmark run, bypassing LUX and the
// platform.
void BatchOnly(benchmark::State& state, bool alternate) {
  NullBackend dev;
  lux::gpu::RendererConfig cfg;
  cfg.screenW = 1024;
  cfg.screenH = 768;
  lux::gpu::Renderer r(dev, cfg, nullptr);
  std::vector<luxTexture*> tex;
  for (int t = 0; t < 8; ++t) tex.push_back(r.CreateTexture(64, 64));
  const int n = static_cast<int>(state.range(0));
  luxQuadRecord q;
  long draws = 0, frames = 0;
  for (auto _ : state) {
    const long before = dev.draws;
    r.BeginScene(nullptr);
    for (int i = 0; i < n; ++i) {
      // Only vertex 0's x changes per quad, enough to make each record differ. The texture alone
      // decides whether consecutive quads can share a draw call.
      q.v[0].x = static_cast<float>(i % 1000);
      q.tex = alternate ? tex[i % 8] : tex[0];
      r.DrawQuad(q);
    }
    // EndScene plays the role that Gfx_PresentScene plays in DrawQuads: draws it issues are
    // counted toward this frame.
    r.EndScene();
    draws += dev.draws - before;
    ++frames;
  }
  state.counters["draw_calls_per_frame"] = static_cast<double>(draws) / static_cast<double>(frames);
  // Counts quads as items, so the library also reports quads per second.
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_BatchOnly_OneTexture(benchmark::State& s) { BatchOnly(s, false); }
void BM_BatchOnly_TexturesAlternate(benchmark::State& s) { BatchOnly(s, true); }
// 10000 quads per frame, timed in microseconds, since this device does no rasterizing.
BENCHMARK(BM_BatchOnly_OneTexture)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BatchOnly_TexturesAlternate)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_OneTexture(benchmark::State& s) { DrawQuads(s, 0); }
void BM_TexturesGrouped(benchmark::State& s) { DrawQuads(s, 1); }
void BM_TexturesAlternate(benchmark::State& s) { DrawQuads(s, 2); }

// UseRealTime times iterations by wall clock instead of this thread's CPU time, so time spent
// waiting inside the driver counts too.
BENCHMARK(BM_OneTexture)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TexturesGrouped)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TexturesAlternate)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
