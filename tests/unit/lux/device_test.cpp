// The platform with its graphics device on the SDL offscreen driver:
// screenshots of the back buffer and switching window modes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/core/LUX_Impl.h"
#include "platform/core/RunnerHooks.h"
#include "platform/os/Window.h"
#include "support/FileText.h"

namespace fs = std::filesystem;

namespace {

using testsupport::ReadFile;

struct Device : ::testing::Test {
  LUX_Impl* lux = nullptr;
  fs::path dir;
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    char tmpl[] = "/tmp/lux_device_XXXXXX";
    dir = mkdtemp(tmpl);
    lux = static_cast<LUX_Impl*>(CreateLuxInterface(LUX_INTERFACE_VERSION));
    lux->_SetAppFolder(dir.string());
    lux->System_SetFlag(Windowed, true);
    lux->System_SetFlag(UseSound, false);
    lux->System_SetValue(ScreenWidth, 64);
    lux->System_SetValue(ScreenHeight, 48);
    ASSERT_TRUE(lux->System_Initiate()) << lux->System_GetErrorText();
  }
  void TearDown() override {
    lux->ReleaseRef();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  void DrawFrame(uint32_t colour) {
    ASSERT_TRUE(lux->Gfx_BeginScene());
    lux->Gfx_ClearScreen(colour);
    lux->Gfx_PresentScene();
  }
};

uint32_t gClear = 0;
bool RenderClear() {
  LUX* l = LUX_Impl::Instance();
  if (l->Gfx_BeginScene()) {
    l->Gfx_ClearScreen(gClear);
    l->Gfx_PresentScene();
  }
  return false;
}
int gFrames = 0;
bool TwoFrames() { return ++gFrames >= 3; }

}  // namespace

TEST_F(Device, ScreenshotsAreNumberedAndNeverOverwrite) {
  ASSERT_TRUE(lux->_GfxHasDevice());
  // Shots are taken from the back buffer of a finished frame.
  luxRunnerHooks hooks;
  hooks.fixedStep = 0.01f;
  int shots = 0;
  hooks.beforePresent = [&](uint64_t) {
    if (shots++ < 2) lux->System_SaveScreenshot();
  };
  lux->_SetRunnerHooks(&hooks);
  gClear = 0xFF3366CC;
  gFrames = 0;
  lux->System_SetCallback(OnFrame, &TwoFrames);
  lux->System_SetCallback(OnRender, &RenderClear);
  ASSERT_TRUE(lux->System_Start());
  lux->_SetRunnerHooks(nullptr);
  ASSERT_TRUE(fs::exists(dir / "shot000.bmp"));
  ASSERT_TRUE(fs::exists(dir / "shot001.bmp"));
  const std::string bmp = ReadFile(dir / "shot000.bmp");
  ASSERT_EQ(54u + 64 * 3 * 48, bmp.size());
  // A pixel of the clear colour (B, G, R).
  EXPECT_NEAR(0xCC, static_cast<uint8_t>(bmp[54]), 2);
  EXPECT_NEAR(0x66, static_cast<uint8_t>(bmp[55]), 2);
  EXPECT_NEAR(0x33, static_cast<uint8_t>(bmp[56]), 2);
  // A gap in the numbering: shot000 and shot002 exist, so the count (2) names
  // an existing file; it is kept and the next free number is used.
  fs::remove(dir / "shot001.bmp");
  std::ofstream(dir / "shot002.bmp") << "keep";
  lux->System_SaveScreenshot();
  EXPECT_EQ("keep", ReadFile(dir / "shot002.bmp"));
  EXPECT_TRUE(fs::exists(dir / "shot003.bmp"));
}

TEST_F(Device, ModeSwitchRoundTripKeepsTheSizes) {
  const bool fullAvailable = lux->System_IsModeAvailable(false, false);
  const bool toggled = lux->System_ToggleWindowed();
  EXPECT_TRUE(toggled);
  EXPECT_EQ(!fullAvailable, lux->System_GetFlag(Windowed));  // refused when the mode does not exist
  EXPECT_TRUE(lux->System_ToggleWindowed());
  EXPECT_TRUE(lux->System_GetFlag(Windowed));
  EXPECT_EQ(64, lux->System_GetValue(ScreenWidth));
  EXPECT_TRUE(lux->_GfxHasDevice());
  DrawFrame(0xFF000000);
}

TEST(DeviceModes, LeavingTheWindowTakesAFullScreenKindTheDisplayOffers) {
  // SDL's offscreen driver offers one display mode, 1024x768.
  struct Case {
    const char* what;
    int screenW, screenH, desktopW, desktopH;
    bool scaled;                      // DesktopScaled before the switch
    bool windowedAfter, scaledAfter;  // the flags after it
  } cases[] = {
      {"the game's size is no mode: desktop scaled", 64, 48, 1024, 768, false, false, true},
      {"the scaled mode's size is no mode: the game's size", 1024, 768, 1366, 768, true, false, false},
      {"both are modes: the kind the flags chose", 1024, 768, 1024, 768, false, false, false},
      {"neither is a mode: the window stays", 64, 48, 800, 600, false, true, false},
  };
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  for (const Case& c : cases) {
    auto* lux = static_cast<LUX_Impl*>(CreateLuxInterface(LUX_INTERFACE_VERSION));
    lux->System_SetFlag(Windowed, true);
    lux->System_SetFlag(UseSound, false);
    lux->System_SetFlag(DesktopScaled, c.scaled);
    lux->System_SetValue(ScreenWidth, c.screenW);
    lux->System_SetValue(ScreenHeight, c.screenH);
    lux->System_SetValue(DesktopWidth, c.desktopW);
    lux->System_SetValue(DesktopHeight, c.desktopH);
    ASSERT_TRUE(lux->System_Initiate()) << lux->System_GetErrorText();
    EXPECT_TRUE(lux->System_ToggleWindowed()) << c.what;
    EXPECT_EQ(c.windowedAfter, lux->System_GetFlag(Windowed)) << c.what;
    EXPECT_EQ(c.scaledAfter, lux->System_GetFlag(DesktopScaled)) << c.what;
    if (c.windowedAfter) {
      EXPECT_STREQ("----WARNING: Can't find appropriate full screen video mode", lux->System_GetErrorText()) << c.what;
    }
    // Back to the window, at the game's size.
    lux->System_SetFlag(Windowed, true);
    EXPECT_TRUE(lux->System_GetFlag(Windowed)) << c.what;
    int w = 0, h = 0;
    lux->_Window()->GetClientSize(w, h);
    EXPECT_EQ(c.screenW, w) << c.what;
    EXPECT_EQ(c.screenH, h) << c.what;
    lux->ReleaseRef();
  }
}
