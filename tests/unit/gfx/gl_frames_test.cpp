// Frames handed to a real OpenGL device whose swap returns before its frame is
// drawn (SDL's offscreen driver on Mesa): the game must not run ahead of it.

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/gpu/GlBackend.h"
#include "platform/gpu/Renderer.h"
#include "support/QuadRecord.h"

using lux::gpu::GlBackend;
using lux::gpu::Renderer;
using lux::gpu::RendererConfig;

namespace {

constexpr int kFrameW = 256, kFrameH = 192;

// After each present at most kMaxFramesInFlight frames are still being drawn, and
// the vertex ring that starts small holds those and the frame being written, no
// more. (Before, the ring grew to its largest, 32 MB, as the game ran a dozen
// frames ahead of the screen.) Frames of much blending and little to submit
// (1,000 quads of 32 x 32 pixels, 4,000 vertices), drawn by one raster thread,
// so that they are submitted far faster than they are drawn; the three ways of
// streaming vertices.
TEST(GlFramesTest, PresentsWaitWhileTheDeviceHoldsTooManyFrames) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("LP_NUM_THREADS", "1", 1);  // read as the software driver starts
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  GlBackend::PrepareContextAttributes();
  SDL_Window* window = SDL_CreateWindow("gl frames", 0, 0, kFrameW, kFrameH, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  ASSERT_NE(window, nullptr) << SDL_GetError();
  std::string error;
  std::unique_ptr<GlBackend> backend = GlBackend::Create(window, error);
  unsetenv("LP_NUM_THREADS");
  if (backend) {
    constexpr int kFrames = 8, kQuads = 1000, kFrameVertices = 4 * kQuads;
    struct Case {
      const char* name;
      bool persistent;
      int first;
    } cases[] = {
        {"ring as a start makes it", true, GlBackend::kRingFirstVertices},
        {"ring at its largest", true, 2 * GlBackend::kDrawMaxVertices},
        {"mapped per draw", false, GlBackend::kRingFirstVertices},
    };
    RendererConfig cfg;
    cfg.screenW = kFrameW;
    cfg.screenH = kFrameH;
    Renderer r(*backend, cfg, nullptr);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      backend->ConfigureStream(c.persistent, c.first, 2 * GlBackend::kDrawMaxVertices);
      for (int frame = 0; frame < kFrames; ++frame) {
        ASSERT_TRUE(r.BeginScene(nullptr));  // presents the frame before
        EXPECT_LE(backend->FramesInFlight(), GlBackend::kMaxFramesInFlight) << "frame " << frame;
        r.ClearScreen(0);
        for (int i = 0; i < kQuads; ++i)
          r.DrawQuad(testsupport::QuadRecord(static_cast<float>(i * 97 % (kFrameW - 32)),
                                             static_cast<float>(i * 61 % (kFrameH - 32)), 32, 32, 0x10020202u, nullptr,
                                             2));
        r.EndScene();
        r.SubmitFrame();
      }
      r.PresentPending();
      EXPECT_LE(backend->FramesInFlight(), GlBackend::kMaxFramesInFlight);
      if (c.first == GlBackend::kRingFirstVertices && backend->StreamIsPersistent()) {
        // The frames in flight and the one written (a draw never split over the
        // ring's end), in the ring's doublings from its first size.
        int enough = GlBackend::kRingFirstVertices;
        while (enough < (GlBackend::kMaxFramesInFlight + 1) * kFrameVertices + 4000) enough *= 2;
        EXPECT_LE(backend->StreamCapacity(), enough);
      }
    }
  }
  backend.reset();
  SDL_DestroyWindow(window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  if (!error.empty()) GTEST_SKIP() << "OpenGL 3.3 not available: " << error;
}

}  // namespace
