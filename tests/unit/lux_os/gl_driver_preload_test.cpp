// The GL driver is loaded ahead, on a worker's own connection, only where the
// window will use the X server: SDL's video driver unset or "x11" (in any
// letter case), and a display named.
#include <gtest/gtest.h>

#include <string>

#include "platform/os/GlDriverPreload.h"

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

}  // namespace
