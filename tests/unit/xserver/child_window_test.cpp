// The platform inside another program's window under a real X server: each
// System_Start runs one frame and returns to the host, the window's events are
// taken between the host's calls (the parent's resize reaches the logical
// screen), a click gives the child the keyboard, and the keyboard focus moving
// in and out of the child neither stops the frames nor counts as the game
// gaining or losing its activation.
#include <gtest/gtest.h>

#include <SDL.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>

#include "platform/core/LUX_Impl.h"
#include "support/XServer.h"

namespace {

int gFrames = 0;
int gFocusCalls = 0;

// Ends a loop that does not return by itself after a few frames, so that a
// platform that runs a child's frames on and on fails the count instead of
// never returning.
bool CountFrame() { return ++gFrames >= 5; }
// A focus change the platform takes for the game's own also lets the next
// frame run (as an exit request does), so that a platform waiting for the focus
// to come back fails the count instead of never returning.
bool CountFocus() {
  ++gFocusCalls;
  LUX_Impl::Instance()->mExitPending = true;
  return false;
}

// The host's loop: one System_Start per pass until `done` holds (or a minute
// passed). False also when a call did not run exactly one frame.
template <typename Condition>
bool HostLoopUntil(LUX_Impl* lux, Condition done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    gFrames = 0;
    if (!lux->System_Start()) return false;
    if (gFrames != 1) {
      ADD_FAILURE() << "one call ran " << gFrames << " frames";
      return false;
    }
  }
  return true;
}

}  // namespace

TEST(ChildWindow, OneFramePerCallWithTheWindowsEventsTakenBetweenCalls) {
  if (!testsupport::OnPath("Xvfb") || !testsupport::OnPath("xdotool")) GTEST_SKIP() << "Xvfb or xdotool missing";
  testsupport::Xserver x;
  ASSERT_TRUE(x.StartForSdl("640x480x24"));

  // The host program's window.
  Display* d = XOpenDisplay(x.display.c_str());
  ASSERT_NE(nullptr, d);
  const ::Window parent = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 400, 300, 0, 0, 0);
  XMapWindow(d, parent);
  XSync(d, False);

  LUX_Impl* lux = static_cast<LUX_Impl*>(CreateLuxInterface(LUX_INTERFACE_VERSION));
  lux->System_SetWindowHandle(ParentWindow, reinterpret_cast<luxWindowHandle>(parent));
  lux->System_SetValue(ScreenWidth, 200);
  lux->System_SetValue(ScreenHeight, 150);
  lux->System_SetText(WindowTitle, "lux-child-window-test");
  ASSERT_TRUE(lux->System_Initiate()) << lux->System_GetErrorText();
  lux->System_SetCallback(OnFrame, &CountFrame);
  lux->System_SetCallback(OnFocusLost, &CountFocus);
  lux->System_SetCallback(OnFocusGain, &CountFocus);

  int calls = 0;
  ASSERT_TRUE(HostLoopUntil(lux, [&] { return ++calls > 3; }));

  // The host resizes its window: the child follows, and its new client size
  // becomes the logical screen.
  XResizeWindow(d, parent, 320, 240);
  XSync(d, False);
  EXPECT_TRUE(HostLoopUntil(
      lux, [&] { return lux->System_GetValue(ScreenWidth) == 320 && lux->System_GetValue(ScreenHeight) == 240; }))
      << "the logical screen is " << lux->System_GetValue(ScreenWidth) << "x" << lux->System_GetValue(ScreenHeight);

  // The host takes the keyboard (a window shown where no window manager runs
  // is given it at once), a click in the child gives it to the child, and the
  // host takes it back.
  const auto hostTakesTheKeyboard = [&] {
    XSetInputFocus(d, parent, RevertToParent, CurrentTime);
    XSync(d, False);
    return HostLoopUntil(lux, [] { return SDL_GetKeyboardFocus() == nullptr; });
  };
  ASSERT_TRUE(hostTakesTheKeyboard()) << "the focus never left";
  const pid_t clicker = testsupport::Spawn({"xdotool", "mousemove", "--sync", "50", "40", "click", "1"});
  ASSERT_GT(clicker, 0);
  EXPECT_TRUE(HostLoopUntil(lux, [] { return SDL_GetKeyboardFocus() != nullptr; })) << "a click gave no focus";
  EXPECT_EQ(0, testsupport::WaitFor(clicker));
  EXPECT_TRUE(hostTakesTheKeyboard()) << "the focus never left";
  calls = 0;
  EXPECT_TRUE(HostLoopUntil(lux, [&] { return ++calls > 3; }));
  EXPECT_EQ(0, gFocusCalls);

  lux->ReleaseRef();
  XCloseDisplay(d);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
