// N sprites drawn through the platform on the real OpenGL device (the offscreen
// video driver unless SDL_VIDEODRIVER says otherwise): from one texture, from
// eight textures grouped by texture, and from eight textures taken in turn (the
// worst case for batching). "Time" is the wall time of a frame (begin, N
// sprites, present, and a wait for the GPU); the counter gives the draw calls
// per frame.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include <SDL.h>

#include "bench/BenchPlatform.h"
#include "platform/core/LUX_GfxState.h"
#include "platform/core/LUX_Impl.h"
#include "platform/drawing/luxSprite.h"
#include "platform/gpu/GlBackend.h"
#include "platform/os/Window.h"
#include "platform/pictures/TextureLoad.h"

namespace {

using namespace lux::gpu;

// The real device, counting its draw calls; Present waits until the GPU is done.
class CountingGl final : public IGpuBackend {
 public:
  // Takes ownership of the OpenGL backend; every override below forwards to it unchanged, except
  // Draw, Present and SetVSync.
  explicit CountingGl(std::unique_ptr<GlBackend> gl) : mGl(std::move(gl)) {}
  GpuTexture CreateTexture(int w, int h, const uint32_t* argb, bool m, bool rgb) override {
    return mGl->CreateTexture(w, h, argb, m, rgb);
  }
  void UpdateTexture(GpuTexture t, int x, int y, int w, int h, const uint32_t* p, int pitch) override {
    mGl->UpdateTexture(t, x, y, w, h, p, pitch);
  }
  bool ReadTexture(GpuTexture t, int w, int h, uint32_t* p) override { return mGl->ReadTexture(t, w, h, p); }
  void DeleteTexture(GpuTexture t) override { mGl->DeleteTexture(t); }
  int MaxTextureSize() override { return mGl->MaxTextureSize(); }
  GpuFramebuffer CreateFramebuffer(GpuTexture t, int w, int h, bool d) override {
    return mGl->CreateFramebuffer(t, w, h, d);
  }
  void DeleteFramebuffer(GpuFramebuffer f) override { mGl->DeleteFramebuffer(f); }
  void BindFramebuffer(GpuFramebuffer f) override { mGl->BindFramebuffer(f); }
  void SetBlendFactors(BlendFactor s, BlendFactor d) override { mGl->SetBlendFactors(s, d); }
  void SetColorAdd(bool a) override { mGl->SetColorAdd(a); }
  void SetDepthWrite(bool on) override { mGl->SetDepthWrite(on); }
  void SetDepthTest(bool on) override { mGl->SetDepthTest(on); }
  void SetStencilTest(bool on) override { mGl->SetStencilTest(on); }
  void SetStencilMode(int m) override { mGl->SetStencilMode(m); }
  void SetTextureFilter(bool l) override { mGl->SetTextureFilter(l); }
  void SetTextureClamp(bool c) override { mGl->SetTextureClamp(c); }
  void BindTexture(int s, GpuTexture t) override { mGl->BindTexture(s, t); }
  void SetViewport(int x, int y, int w, int h) override { mGl->SetViewport(x, y, w, h); }
  void SetProjection(const Matrix4& m) override { mGl->SetProjection(m); }
  void SetView(const Matrix4& m) override { mGl->SetView(m); }
  // Each call is counted before it is forwarded, so draws gives how many batches the platform
  // sent, whatever the vertex count.
  void Draw(PrimKind k, const luxQuadVertex* v, int n) override {
    ++draws;
    mGl->Draw(k, v, n);
  }
  void Clear(int f, uint32_t c, float d, int s) override { mGl->Clear(f, c, d, s); }
  bool ReadPixels(int x, int y, int w, int h, uint32_t* p) override { return mGl->ReadPixels(x, y, w, h, p); }
  void Flush() override { mGl->Flush(); }
  // Reading one pixel back cannot complete before the frame's drawing does, so the measured frame
  // time includes the GPU's work and not just the command submission.
  void Present() override {
    uint32_t px = 0;
    mGl->ReadPixels(0, 0, 1, 1, &px);  // waits for the frame's drawing
    mGl->Present();
  }
  bool ResizeBackBuffer(int w, int h) override { return mGl->ResizeBackBuffer(w, h); }
  // VSync is always turned off, whatever is asked, so presenting never waits for the display's
  // refresh and frame times are not capped by it.
  void SetVSync(bool on) override {
    mGl->SetVSync(false);
    (void)on;
  }

  // Public so DrawSprites can reset it before the timed loop and read it afterwards.
  long draws = 0;

 private:
  std::unique_ptr<GlBackend> mGl;
};

// Not owning; set by MakeDevice when the platform builds its backend, and left null if that fails,
// which DrawSprites checks before running.
CountingGl* gDevice = nullptr;

// Installed as the platform's backend factory: wraps a GlBackend on the platform's SDL window in
// the counting device; on failure returns nullptr and the error text is dropped.
std::unique_ptr<IGpuBackend> MakeDevice() {
  LUX_Impl* lux = LUX_Impl::Instance();
  std::string error;
  auto gl = GlBackend::Create(static_cast<SDL_Window*>(lux->_Window()->Native()), error);
  if (!gl) return nullptr;
  auto dev = std::make_unique<CountingGl>(std::move(gl));
  gDevice = dev.get();
  return dev;
}

// Started once per process; the factory must be set before StartBenchPlatform so the device the
// platform creates is the counting one.
LUX* Platform() {
  static LUX* lux = [] {
    luxGfxState::sBackendFactory = &MakeDevice;
    return StartBenchPlatform();
  }();
  return lux;
}

// A solid 64 x 64 texture of one colour.
HTEXTURE MakeTexture(uint32_t colour) {
  DecodedPicture p;
  p.width = p.height = 64;
  p.pixels.assign(64 * 64, colour);
  return CreateTextureFromPicture(p);
}

// grouped: the sprites of one texture follow each other (as a scene sorted by
// texture); otherwise the textures alternate from sprite to sprite.
void DrawSprites(benchmark::State& state, int textureCount, bool grouped) {
  LUX* lux = Platform();
  if (!lux || !gDevice) {
    state.SkipWithError("no graphics device");
    return;
  }
  const int n = static_cast<int>(state.range(0));
  std::vector<HTEXTURE> textures;
  // Distinct opaque colours per texture: i = 0 gives 0xFF2040F0, i = 1 gives 0xFF4081E0; bits past
  // the low 24 fall into the top byte, which the OR keeps at FF.
  for (int i = 0; i < textureCount; ++i) textures.push_back(MakeTexture(0xFF000000u | (0x2040F0u * (i + 1))));
  std::vector<std::unique_ptr<luxSprite>> sprites;
  std::vector<float> pos;
  uint32_t seed = 1;
  // A fixed-seed linear congruential generator: every benchmark places its sprites at the same
  // positions, in [0, m) as whole numbers.
  auto rnd = [&seed](int m) {
    seed = seed * 214013u + 2531011u;
    return static_cast<float>((seed >> 16) % m);
  };
  for (int i = 0; i < n; ++i) {
    // Grouped splits the range into equal runs: with n = 1000 and 8 textures, sprites 0 to 124 use
    // texture 0, 125 to 249 texture 1; alternating gives 0, 1, ..., 7, 0, ...
    int t = grouped ? i * textureCount / n : i % textureCount;
    sprites.push_back(std::make_unique<luxSprite>(textures[t], 0, 0, 32, 32));
    // Each sprite is the 32 x 32 top-left corner of its texture, placed about its centre.
    sprites.back()->SetHotSpot(16, 16);
    pos.push_back(rnd(1024));
    pos.push_back(rnd(768));
  }
  // Reset here so draws made while setting up do not count toward the per-frame figure.
  gDevice->draws = 0;
  long frames = 0;
  for (auto _ : state) {
    lux->Gfx_BeginScene(nullptr);
    lux->Gfx_ClearScreen(0);
    for (int i = 0; i < n; ++i)
      sprites[i]->DrawTransformed(pos[2 * i], pos[2 * i + 1], static_cast<float>(i % 7) * 0.1f, 1.0f, 0.0f);
    lux->Gfx_PresentScene();
    ++frames;
  }
  state.counters["draw_calls/frame"] = static_cast<double>(gDevice->draws) / static_cast<double>(frames);
  // Sprites go before the textures they use are freed.
  sprites.clear();
  for (HTEXTURE t : textures) lux->Gfx_FreeTexture(t);
}

void BM_SpritesOneTexture(benchmark::State& state) { DrawSprites(state, 1, true); }
void BM_SpritesEightTexturesGrouped(benchmark::State& state) { DrawSprites(state, 8, true); }
void BM_SpritesEightTexturesAlternating(benchmark::State& state) { DrawSprites(state, 8, false); }

// Each variant runs at 1000 and 10000 sprites, with frame times reported in milliseconds.
BENCHMARK(BM_SpritesOneTexture)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpritesEightTexturesGrouped)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpritesEightTexturesAlternating)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
