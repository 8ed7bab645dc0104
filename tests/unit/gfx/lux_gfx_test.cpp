// The graphics operations of the platform object over a recording device: state
// codes that follow the quads drawn, the restore callback, drawing without a
// device.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/LUX_Gfx.h"
#include "platform/core/LUX_GfxState.h"
#include "platform/core/LUX_Impl.h"
#include "platform/core/RunnerHooks.h"
#include "support/RecordingGpuBackend.h"
#include "support/RecordingPlatform.h"

namespace {

using lux::test::gDevice;

int gRestores = 0;
bool CountRestore() {
  ++gRestores;
  return true;
}

struct LuxGfx : ::testing::Test {
  LUX_Impl* lux = nullptr;
  void SetUp() override { lux = lux::test::MakeRecordingPlatform(&lux::test::MakeRecordingBackend, 160, 120); }
  void TearDown() override {
    if (lux) lux->ReleaseRef();
    luxGfxState::sBackendFactory = nullptr;
    gDevice = nullptr;
  }
};

TEST_F(LuxGfx, NothingHappensWithoutADevice) {
  EXPECT_FALSE(lux->Gfx_BeginScene(nullptr));
  EXPECT_EQ(nullptr, lux->Gfx_CreateTexture(4, 4));
  EXPECT_STREQ("Can't create texture", lux->System_GetErrorText());
  int max = 7;
  EXPECT_EQ(nullptr, lux->Gfx_OpenBatch(LUX_PRIM_QUADS, nullptr, nullptr, 2, &max));
  EXPECT_EQ(0, max);
  EXPECT_FALSE(lux->Gfx_IsDeviceLost());
}

TEST_F(LuxGfx, QuadsSetClampAndStencilStates) {
  ASSERT_TRUE(lux->System_Initiate()) << lux->System_GetErrorText();
  ASSERT_NE(gDevice, nullptr);
  EXPECT_TRUE(gDevice->clears > 0);  // the start clears the screen
  lux->System_SetFlag(StencilTest, true);
  EXPECT_TRUE(gDevice->stencilTest);
  ASSERT_TRUE(lux->Gfx_BeginScene(nullptr));
  gDevice->ResetCounts();
  luxQuadRecord q;
  q.clampTextures = true;
  q.stencilMode = 1;
  lux->Gfx_DrawQuad(q);
  q.clampTextures = false;
  lux->Gfx_DrawQuad(q);
  EXPECT_FALSE(lux->System_GetFlag(ClampTextures));
  // The platform's stencil value follows the quad: setting 0 after a quad of mode
  // 1 applies again.
  q.stencilMode = 0;
  lux->Gfx_DrawQuad(q);
  lux->System_SetValue(StencilMode, 1);
  EXPECT_EQ(1, gDevice->stencilMode);
  lux->Gfx_PresentScene();
  EXPECT_EQ(3u, gDevice->draws.size());
  EXPECT_EQ(1, gDevice->presents);
}

TEST_F(LuxGfx, RestoreCallsTheRestoreCallback) {
  lux->System_SetCallback(OnGfxRestore, &CountRestore);
  ASSERT_TRUE(lux->System_Initiate()) << lux->System_GetErrorText();
  gRestores = 0;
  EXPECT_TRUE(lux->_GfxRestore());
  EXPECT_EQ(1, gRestores);
}

TEST_F(LuxGfx, ScreenshotReadsTheBackBuffer) {
  ASSERT_TRUE(lux->System_Initiate()) << lux->System_GetErrorText();
  std::vector<uint8_t> px;
  int w = 0, h = 0;
  ASSERT_TRUE(lux->_GfxReadBackBuffer(px, w, h));
  EXPECT_EQ(160, w);
  EXPECT_EQ(120, h);
  EXPECT_EQ(px.size(), 160u * 120u * 4u);
}

// In the loop, a frame is shown at the start of the next frame's scene, so the
// next update runs while the device draws it; the explicit call shows it before
// long work; the loop's last frame is shown when the loop ends; a scene drawn
// outside the loop is shown at once. Each frame exactly once.
struct LoopPresents {
  static inline LUX_Impl* lux = nullptr;
  static inline int frame = 0;
  static inline std::vector<std::string> seen;
  static void Note(const char* what) {
    seen.push_back(std::to_string(frame) + " " + what + " " + std::to_string(gDevice->presents));
  }
  static bool OnFrame() {
    Note("update");
    if (frame == 2) {
      luxGfxPresentPendingFrame();
      luxGfxPresentPendingFrame();
      Note("asked");
    }
    return false;
  }
  static bool OnRender() {
    EXPECT_TRUE(lux->Gfx_BeginScene(nullptr));
    Note("begun");
    lux->Gfx_ClearScreen(0xFF000000u);
    lux->Gfx_PresentScene();
    Note("ended");
    ++frame;
    return false;
  }
};

TEST_F(LuxGfx, FramesOfTheLoopArePresentedOnceAtTheNextSceneOrWhenAsked) {
  LoopPresents::lux = lux;
  LoopPresents::frame = 0;
  LoopPresents::seen.clear();
  lux->System_SetCallback(OnFrame, &LoopPresents::OnFrame);
  lux->System_SetCallback(OnRender, &LoopPresents::OnRender);
  ASSERT_TRUE(lux->System_Initiate()) << lux->System_GetErrorText();
  ASSERT_EQ(0, gDevice->presents);
  luxRunnerHooks hooks;
  hooks.fixedStep = 0.01f;
  hooks.stopAfterFrames = 4;
  hooks.beforePresent = [&](uint64_t) { LoopPresents::Note("hook"); };
  luxSetRunnerHooks(&hooks);
  lux->System_Start();
  luxSetRunnerHooks(nullptr);
  const std::vector<std::string> expected = {
      "0 update 0", "0 begun 0", "0 hook 0",  "0 ended 0",               //
      "1 update 0", "1 begun 1", "1 hook 1",  "1 ended 1",               //
      "2 update 1", "2 asked 2", "2 begun 2", "2 hook 2",  "2 ended 2",  //
      "3 update 2", "3 begun 3", "3 hook 3",  "3 ended 3",
  };
  EXPECT_EQ(expected, LoopPresents::seen);
  EXPECT_EQ(4, gDevice->presents);  // the last frame, when the loop ended
  EXPECT_EQ(4, gDevice->flushes);
  // Outside the loop a scene is shown at once.
  ASSERT_TRUE(lux->Gfx_BeginScene(nullptr));
  lux->Gfx_PresentScene();
  EXPECT_EQ(5, gDevice->presents);
  luxGfxPresentPendingFrame();
  EXPECT_EQ(5, gDevice->presents);
}

// The runner's phase marks: after the update, then around the start of the
// frame's scene on the screen, whose present shows the frame before (a scene on
// a render target is not marked), then before the frame's own present.
struct PhaseMarks {
  static inline LUX_Impl* lux = nullptr;
  static inline HTARGET target = nullptr;
  static inline std::vector<std::string> seen;
  static void Note(const std::string& what, uint64_t frame) {
    seen.push_back(std::to_string(frame) + " " + what + " " + std::to_string(gDevice->presents));
  }
  static bool OnFrame() { return false; }
  static bool OnRender() {
    EXPECT_TRUE(lux->Gfx_BeginScene(target));
    lux->Gfx_PresentScene();
    EXPECT_TRUE(lux->Gfx_BeginScene(nullptr));
    lux->Gfx_ClearScreen(0xFF000000u);
    lux->Gfx_PresentScene();
    return false;
  }
};

TEST_F(LuxGfx, RunnerHooksMarkTheUpdateAndThePresentOfTheFrameBefore) {
  PhaseMarks::lux = lux;
  PhaseMarks::seen.clear();
  lux->System_SetCallback(OnFrame, &PhaseMarks::OnFrame);
  lux->System_SetCallback(OnRender, &PhaseMarks::OnRender);
  ASSERT_TRUE(lux->System_Initiate()) << lux->System_GetErrorText();
  PhaseMarks::target = lux->Gfx_CreateRenderTarget(16, 16, false);
  ASSERT_NE(nullptr, PhaseMarks::target);
  luxRunnerHooks hooks;
  hooks.fixedStep = 0.01f;
  hooks.stopAfterFrames = 3;
  hooks.beforeFrame = [](uint64_t f) { PhaseMarks::Note("frame", f); };
  hooks.afterUpdate = [](uint64_t f) { PhaseMarks::Note("updated", f); };
  hooks.beforeScene = [](uint64_t f) { PhaseMarks::Note("scene-asked", f); };
  hooks.sceneBegun = [](uint64_t f) { PhaseMarks::Note("scene-begun", f); };
  hooks.beforePresent = [](uint64_t f) { PhaseMarks::Note("drawn", f); };
  luxSetRunnerHooks(&hooks);
  lux->System_Start();
  luxSetRunnerHooks(nullptr);
  const std::vector<std::string> expected = {
      "0 frame 0", "0 updated 0", "0 scene-asked 0", "0 scene-begun 0", "0 drawn 0",  //
      "1 frame 0", "1 updated 0", "1 scene-asked 0", "1 scene-begun 1", "1 drawn 1",  //
      "2 frame 1", "2 updated 1", "2 scene-asked 1", "2 scene-begun 2", "2 drawn 2",
  };
  EXPECT_EQ(expected, PhaseMarks::seen);
  // Outside the loop nothing is marked.
  const size_t marks = PhaseMarks::seen.size();
  luxSetRunnerHooks(&hooks);
  ASSERT_TRUE(lux->Gfx_BeginScene(nullptr));
  lux->Gfx_PresentScene();
  luxSetRunnerHooks(nullptr);
  EXPECT_EQ(marks, PhaseMarks::seen.size());
  lux->Gfx_FreeRenderTarget(PhaseMarks::target);
}

}  // namespace
