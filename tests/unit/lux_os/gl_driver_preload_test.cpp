// The GL driver is loaded ahead, on a worker's own connection, only where the
// window will use the X server: SDL's video driver unset or "x11" (in any
// letter case), and a display named.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/os/GlDriverPreload.h"
#include "platform/os/SharedLibrary.h"
#include "platform/os/Threads.h"
#include "support/LogRowCapture.h"

namespace {

TEST(GlDriverPreload, OnlyUnderXWithADisplay) {
  struct Case {
    const char* videoDriver;
    const char* display;
    bool preload;
  } cases[] = {
      {nullptr, ":0", true},      {"", ":1", true},           {"x11", ":0", true},    {"X11", "host:0.0", true},
      {"offscreen", ":0", false}, {"wayland", ":0", false},   {"dummy", ":0", false}, {nullptr, nullptr, false},
      {"x11", "", false},         {"x11-other", ":0", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.videoDriver ? c.videoDriver : "(unset)") + ", " + (c.display ? c.display : "(unset)"));
    EXPECT_EQ(lux::os::ShouldPreloadGlDriver(c.videoDriver, c.display), c.preload);
  }
}

TEST(GlDriverPreload, FinishingWithoutAStartReturnsAtOnce) {
  // Not under X here (the tests run with the offscreen driver or no display):
  // nothing starts, and the calls that end the preload do nothing.
  const lux::os::GlDriverPreloadState before = lux::os::GlDriverPreloadStatus();
  if (before.started) GTEST_SKIP() << "a preload was started in this process";
  lux::os::ReleaseGlDriverPreload();
  lux::os::FinishGlDriverPreload();
  EXPECT_FALSE(lux::os::GlDriverLoading());
  const lux::os::GlDriverPreloadState after = lux::os::GlDriverPreloadStatus();
  EXPECT_FALSE(after.started);
  EXPECT_FALSE(after.loaded);
}

// Before: under an address-space limit the worker's std::thread threw in the
// game's constructor (an abort). Without a thread the window's creation loads
// the driver itself: nothing counts as started or loading, the calls that end
// the preload return at once, and a Warning row says so. (The decision needs a
// display named: a number that no server has; the worker would only try to
// connect to it.)
TEST(GlDriverPreload, WithoutAThreadTheWindowLoadsTheDriver) {
  // Nothing is preloaded where the X library is missing: no thread to refuse.
  std::string noX;
  if (!lux::os::CSharedLibrary().Open("libX11.so.6", noX)) GTEST_SKIP() << "no X library here: " << noX;
  const char* display = std::getenv("DISPLAY");
  const std::string savedDisplay = display ? display : "";
  const char* video = std::getenv("SDL_VIDEODRIVER");
  const std::string savedVideo = video ? video : "";
  setenv("DISPLAY", ":4719", 1);
  unsetenv("SDL_VIDEODRIVER");
  testsupport::LogRowCapture rows;
  lux::os::LimitThreadStartsForTests(0);
  lux::os::StartGlDriverPreload();
  lux::os::LimitThreadStartsForTests(-1);
  const bool loading = lux::os::GlDriverLoading();
  const lux::os::GlDriverPreloadState state = lux::os::GlDriverPreloadStatus();
  // Once a process: a later call, with threads to be had, starts nothing either.
  lux::os::StartGlDriverPreload();
  const lux::os::GlDriverPreloadState later = lux::os::GlDriverPreloadStatus();
  lux::os::FinishGlDriverPreload();  // returns at once
  if (display)
    setenv("DISPLAY", savedDisplay.c_str(), 1);
  else
    unsetenv("DISPLAY");
  if (video) setenv("SDL_VIDEODRIVER", savedVideo.c_str(), 1);
  testsupport::ExpectThreadRefusedRow(rows.Taken(), "GL driver", "it is loaded when the window is made");
  EXPECT_FALSE(loading);
  EXPECT_FALSE(state.started);
  EXPECT_FALSE(later.started);
}

}  // namespace
