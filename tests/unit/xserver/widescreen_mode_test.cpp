// The game manager's "IsWidescreenModeSupported" under a real X server: a wide
// display size for the scaled full-screen mode, and a display that offers it.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>

#include "Orrery/Engine/Application.h"
#include "platform/core/LUX_Impl.h"
#include "src/Base/GameManager/GameManager.h"
#include "support/XServer.h"

namespace {

class DeviceSizeApp : public Orrery::CApplication {
 public:
  // The scaled mode's display size, as the application chose it and handed it
  // to the platform.
  void SetDeviceSize(int w, int h) {
    mDeviceWidth = static_cast<float>(w);
    mDeviceHeight = static_cast<float>(h);
    mLux->System_SetValue(DesktopWidth, w);
    mLux->System_SetValue(DesktopHeight, h);
  }
};

}  // namespace

TEST(WidescreenMode, WideAndOfferedByTheDisplay) {
  if (!testsupport::OnPath("Xvfb")) GTEST_SKIP() << "Xvfb missing";
  // The X server lists one display mode: its screen's size.
  testsupport::Xserver x;
  ASSERT_TRUE(x.StartForSdl("1366x768x24"));
  struct Case {
    const char* what;
    int w, h;
    bool markedUnavailable;  // after a mode switch the device could not make
    bool supported;
  } cases[] = {
      {"a wide size the display offers", 1366, 768, false, true},
      {"a wide size the display does not offer", 1280, 720, false, false},
      {"an offered size no longer usable", 1366, 768, true, false},
      {"a size that is not wide", 1024, 768, false, false},
  };
  for (const Case& c : cases) {
    DeviceSizeApp app;
    app.SetDeviceSize(c.w, c.h);
    LUX_Impl::Instance()->mModeAvailable[2] = !c.markedUnavailable;
    EXPECT_EQ(c.supported, CGameManager::Instance().IsWidescreenModeSupported()) << c.what;
    LUX_Impl::Instance()->mModeAvailable[2] = true;
  }
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
