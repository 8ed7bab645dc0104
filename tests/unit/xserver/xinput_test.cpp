// Real input under an X server: xdotool's mouse and key events reach the
// platform's queue as the same events that the runner injects.
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/core/LUX_Impl.h"
#include "platform/core/RunnerHooks.h"
#include "support/XServer.h"

namespace {

using testsupport::OnPath;
using testsupport::Spawn;
using testsupport::Xserver;

struct Seen {
  int type, key, character;
  float x, y;
  bool operator==(const Seen& o) const {
    return type == o.type && key == o.key && character == o.character && x == o.x && y == o.y;
  }
};

// The real-input run goes through two steps, each started only when the
// platform has seen the previous one arrive:
//   1. xdotool finds the window, focuses it and moves the pointer into it;
//   2. once the window has the keyboard focus and the pointer's move has been
//      seen, xdotool clicks and presses a key.
std::vector<Seen> gSeen;
std::chrono::steady_clock::time_point gDeadline;
bool gRealInput = false;
bool gPointerArrived = false;
pid_t gClicker = -1;

bool CollectFrame() {
  InputEvent e;
  while (LUX_Impl::Instance()->Input_PopEvent(&e)) {
    if (e.type == INPUT_MOUSEMOVE) {
      if (e.x == 10 && e.y == 20) gPointerArrived = true;
      continue;
    }
    gSeen.push_back({e.type, e.key, e.character, e.x, e.y});
  }
  if (gRealInput && gClicker < 0 && gPointerArrived && SDL_GetKeyboardFocus() != nullptr)
    gClicker = Spawn({"xdotool", "click", "1", "key", "a"});
  const bool done = gSeen.size() >= 4 && gSeen.back().type == INPUT_KEYUP;
  // The deadline only ends a run whose input never comes (the test then fails).
  return done || std::chrono::steady_clock::now() > gDeadline;
}

int Wait(pid_t pid) { return testsupport::WaitFor(pid); }

}  // namespace

TEST(XInput, XdotoolEventsMatchInjectedOnes) {
  if (!OnPath("Xvfb") || !OnPath("xdotool")) GTEST_SKIP() << "Xvfb or xdotool missing";
  Xserver x;
  ASSERT_TRUE(x.StartForSdl());

  LUX_Impl* lux = static_cast<LUX_Impl*>(CreateLuxInterface(LUX_INTERFACE_VERSION));
  lux->System_SetFlag(Windowed, true);
  lux->System_SetValue(ScreenWidth, 320);
  lux->System_SetValue(ScreenHeight, 240);
  lux->System_SetText(WindowTitle, "lux-xinput-test");
  ASSERT_TRUE(lux->System_Initiate()) << lux->System_GetErrorText();
  lux->System_SetFlag(KeepRunning, true);
  lux->System_SetCallback(OnFrame, &CollectFrame);

  gSeen.clear();
  gRealInput = true;
  gPointerArrived = false;
  gClicker = -1;
  pid_t mover = Spawn({"xdotool", "search", "--sync", "--name", "lux-xinput-test", "windowfocus", "--sync", "%1",
                       "mousemove", "--window", "%1", "--sync", "10", "20"});
  ASSERT_GT(mover, 0);
  gDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  ASSERT_TRUE(lux->System_Start());
  EXPECT_EQ(0, Wait(mover));
  EXPECT_TRUE(gPointerArrived) << "the pointer's move never arrived";
  ASSERT_GT(gClicker, 0) << "the window never had the focus and the pointer";
  EXPECT_EQ(0, Wait(gClicker));
  gRealInput = false;
  std::vector<Seen> real = gSeen;

  // The same input through the runner's injection.
  gSeen.clear();
  luxInject::MouseMove(10, 20);
  luxInject::Click(LUX_LBUTTON, 10, 20);
  luxInject::KeyPress('A');
  gDeadline = std::chrono::steady_clock::now();
  ASSERT_TRUE(lux->System_Start());
  std::vector<Seen> injected = gSeen;

  lux->ReleaseRef();
  x.Stop();

  ASSERT_EQ(4u, injected.size());
  ASSERT_EQ(injected.size(), real.size());
  for (size_t i = 0; i < real.size(); ++i)
    EXPECT_TRUE(injected[i] == real[i]) << "event " << i << ": real type " << real[i].type << " key " << real[i].key
                                        << " char " << real[i].character << " at " << real[i].x << "," << real[i].y;
}
