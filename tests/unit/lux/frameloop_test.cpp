// The frame loop: timing, frames-per-second measurement, exit flag, pacing,
// runner hooks. A scripted clock replaces the system clock so nothing sleeps.
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/LUX_Impl.h"
#include "platform/core/RunnerHooks.h"
#include "platform/os/Events.h"

namespace {

// A clock that advances only when told: each Milliseconds() call returns the
// next scripted value (the last one repeats, with Sleep() moving it on).
class ScriptedClock : public luxClock {
 public:
  uint32_t now = 1000;
  std::deque<uint32_t> script;
  uint32_t sleeps = 0;
  uint32_t Milliseconds() override {
    if (!script.empty()) {
      now = script.front();
      script.pop_front();
    }
    return now;
  }
  void Sleep(uint32_t ms) override {
    ++sleeps;
    now += ms ? ms : 1;
  }
};

struct Recorder {
  static std::vector<float> deltas;
  static std::vector<float> fps;
  static int frames, renders, stopAt;
  static bool OnFrame() {
    LUX* lux = LUX_Impl::Instance();
    deltas.push_back(lux->GetFrameDelta());
    fps.push_back(lux->GetFramesPerSecond());
    ++frames;
    return frames >= stopAt;
  }
  static bool OnRender() {
    ++renders;
    return false;
  }
  static void Reset(int stop) {
    deltas.clear();
    fps.clear();
    frames = renders = 0;
    stopAt = stop;
  }
};
std::vector<float> Recorder::deltas, Recorder::fps;
int Recorder::frames, Recorder::renders, Recorder::stopAt;

struct FrameLoop : ::testing::Test {
  LUX_Impl* lux = nullptr;
  ScriptedClock clock;
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    lux = static_cast<LUX_Impl*>(CreateLuxInterface(LUX_INTERFACE_VERSION));
    lux->System_SetFlag(Windowed, true);
    lux->System_SetFlag(UseSound, false);
    lux->System_SetValue(ScreenWidth, 320);
    lux->System_SetValue(ScreenHeight, 240);
    lux->_SetClock(&clock);
    lux->System_SetCallback(OnFrame, &Recorder::OnFrame);
    lux->System_SetCallback(OnRender, &Recorder::OnRender);
    ASSERT_TRUE(lux->System_Initiate()) << lux->System_GetErrorText();
  }
  void TearDown() override {
    lux->_SetClock(nullptr);
    lux->ReleaseRef();
  }
};

}  // namespace

TEST_F(FrameLoop, StepsAreMeasuredAndLongStepsCountAsTheFixedDelay) {
  // Frame start is 1000 (System_Initiate). Each frame reads the clock twice:
  // the step, then the new frame start.
  struct Case {
    int fps;                      // FramesPerSecond
    std::vector<uint32_t> clock;  // clock readings
    std::vector<float> deltas;    // expected frame deltas
  } cases[] = {
      // No fixed rate: 16 ms, then a 500 ms step that counts as 0.01 s, then 200 ms (kept).
      {0, {1016, 1016, 1516, 1516, 1716, 1716}, {0.016f, 0.01f, 0.2f}},
      // Fixed 50 fps (20 ms): a long step counts as exactly 0.02 s.
      {50, {1020, 1020, 1900, 1900}, {0.02f, 0.02f}},
  };
  for (const Case& c : cases) {
    lux->System_SetValue(FramesPerSecond, c.fps);
    lux->mFrameStart = 1000;
    lux->mFpsWindowStart = 1000;
    clock.script.assign(c.clock.begin(), c.clock.end());
    Recorder::Reset(static_cast<int>(c.deltas.size()));
    float total0 = lux->GetTotalTime();
    ASSERT_TRUE(lux->System_Start());
    ASSERT_EQ(c.deltas.size(), Recorder::deltas.size());
    float sum = 0;
    for (size_t i = 0; i < c.deltas.size(); ++i) {
      EXPECT_FLOAT_EQ(c.deltas[i], Recorder::deltas[i]) << "fps " << c.fps << " frame " << i;
      sum += c.deltas[i];
    }
    EXPECT_NEAR(sum, lux->GetTotalTime() - total0, 1e-5);
  }
}

TEST_F(FrameLoop, FixedDelayFollowsFramesPerSecond) {
  struct {
    int fps;
    uint32_t delay;
  } cases[] = {{60, 16}, {50, 20}, {0, 0}, {-1, 0}, {-5, 0}, {1000, 1}};
  for (auto& c : cases) {
    lux->System_SetValue(FramesPerSecond, c.fps);
    EXPECT_EQ(c.delay, lux->mFixedDelay) << c.fps;
    EXPECT_EQ(c.fps, lux->System_GetValue(FramesPerSecond));
  }
}

TEST_F(FrameLoop, FramesPerSecondIsMeasuredOverHalfSecondWindows) {
  // 10 frames of 50 ms: after the 10th frame 500 ms have passed -> 20 fps.
  lux->mFrameStart = lux->mFpsWindowStart = 1000;
  for (uint32_t t = 1050; t <= 1550; t += 50) {
    clock.script.push_back(t);
    clock.script.push_back(t);
  }
  Recorder::Reset(11);
  ASSERT_TRUE(lux->System_Start());
  EXPECT_FLOAT_EQ(0.0f, Recorder::fps[8]);
  EXPECT_FLOAT_EQ(20.0f, Recorder::fps[9]);
}

TEST_F(FrameLoop, ExitFlagEndsTheLoopAfterThatFrameWithoutRendering) {
  Recorder::Reset(3);
  ASSERT_TRUE(lux->System_Start());
  EXPECT_EQ(3, Recorder::frames);
  EXPECT_EQ(2, Recorder::renders);  // the frame that asked to end is not rendered
  EXPECT_FALSE(lux->System_IsActive());
  // A second loop runs again.
  Recorder::Reset(2);
  ASSERT_TRUE(lux->System_Start());
  EXPECT_EQ(2, Recorder::frames);
}

TEST_F(FrameLoop, FrameInputIsClearedAfterEachFrame) {
  struct Hooks {
    static bool Frame() {
      LUX* l = LUX_Impl::Instance();
      ++Recorder::frames;
      if (Recorder::frames == 1) {
        EXPECT_TRUE(l->Input_KeyDown('A'));
        EXPECT_EQ('A', l->Input_GetKey());
      } else {
        EXPECT_FALSE(l->Input_KeyDown('A'));
        EXPECT_EQ(0, l->Input_GetKey());
        InputEvent e;
        EXPECT_FALSE(l->Input_PopEvent(&e));
      }
      return Recorder::frames >= 2;
    }
  };
  lux->System_SetCallback(OnFrame, &Hooks::Frame);
  luxRunnerHooks hooks;
  hooks.beforeFrame = [](uint64_t frame) {
    if (frame == 0) luxInject::KeyPress('A');
  };
  lux->_SetRunnerHooks(&hooks);
  Recorder::Reset(2);
  ASSERT_TRUE(lux->System_Start());
  EXPECT_EQ(2, Recorder::frames);
  lux->_SetRunnerHooks(nullptr);
}

TEST_F(FrameLoop, StartRefusesWithoutFrameFunction) {
  lux->System_SetCallback(OnFrame, nullptr);
  EXPECT_FALSE(lux->System_Start());
  EXPECT_STREQ("System_Start: No frame function defined", lux->System_GetErrorText());
}

TEST(FrameLoopNoWindow, StartRefusesBeforeInitiate) {
  LUX* lux = CreateLuxInterface(LUX_INTERFACE_VERSION);
  lux->System_SetCallback(OnFrame, &Recorder::OnFrame);
  EXPECT_FALSE(lux->System_Start());
  EXPECT_STREQ("System_Start: System_Initiate wasn't called", lux->System_GetErrorText());
  lux->ReleaseRef();
}

TEST_F(FrameLoop, FixedStepRunsAreDeterministicAndCountFrames) {
  luxRunnerHooks hooks;
  hooks.fixedStep = 0.25f;  // longer than 0.2 s, still taken as it is
  hooks.stopAfterFrames = 4;
  std::vector<uint64_t> seen;
  hooks.afterFrame = [&](uint64_t f) { seen.push_back(f); };
  lux->_SetRunnerHooks(&hooks);
  Recorder::Reset(100);
  const uint32_t sleepsBefore = clock.sleeps;
  ASSERT_TRUE(lux->System_Start());
  lux->_SetRunnerHooks(nullptr);
  EXPECT_EQ(4, Recorder::frames);
  EXPECT_EQ((std::vector<uint64_t>{0, 1, 2, 3}), seen);
  EXPECT_FLOAT_EQ(1.0f, lux->GetTotalTime());
  EXPECT_FLOAT_EQ(4.0f, Recorder::fps[3]);  // 2 frames per 500 simulated ms
  EXPECT_EQ(4u, lux->_FrameCounter());
  EXPECT_EQ(sleepsBefore, clock.sleeps);
}

TEST(FramePacing, AverageRisesTowardsTheWorkTimeAndSetsTheWait) {
  FrameTimeAverager a;
  uint32_t wait = 0;
  for (int i = 0; i < 2000; ++i) wait = a.Update(20, 0);
  EXPECT_NEAR(20.0f, a.average, 0.01f);
  EXPECT_EQ(19u, wait);  // approached from below: the truncated average stays 19
  // Just above 20 the average sinks slowly (gain 0.001): 20 / (1 - (1000 mod 20) / 1000) = 20.
  a.average = 20.5f;
  EXPECT_EQ(20u, a.Update(20, 0));
  // With a fixed delay of 16 ms the wait is what lies beyond it.
  EXPECT_EQ(4u, a.Update(20, 16));
  // A sudden slow frame pulls the average up fast (gain 0.4).
  FrameTimeAverager b;
  b.average = 20.0f;
  b.Update(40, 0);
  EXPECT_FLOAT_EQ(28.0f, b.average);
  // A small improvement pulls it down slowly (gain 0.001).
  b.average = 20.0f;
  b.Update(18, 0);
  EXPECT_NEAR(19.998f, b.average, 1e-4);
  // 1000 mod g stretches the period: g = 30 -> 30 / (1 - 10/1000) = 30.30 -> 30; g = 300 -> 300/0.9 = 333.
  FrameTimeAverager c;
  c.average = 300.0f;
  EXPECT_EQ(333u, c.Update(300, 0));
  FrameTimeAverager zero;
  EXPECT_EQ(0u, zero.Update(0, 16));
}

namespace {
int gFocusLost = 0, gFocusGain = 0, gInner = 0;
bool FocusLost() {
  ++gFocusLost;
  return false;
}
bool FocusGain() {
  ++gFocusGain;
  return false;
}

// A clock that gives the window its focus back after some sleeps.
class RefocusClock : public ScriptedClock {
 public:
  LUX_Impl* lux = nullptr;
  void Sleep(uint32_t ms) override {
    ScriptedClock::Sleep(ms);
    if (sleeps == 5) {
      lux::os::OsEvent ev;
      ev.type = lux::os::OsEventType::FocusGained;
      lux->_HandleOsEvent(ev);
    }
  }
};
}  // namespace

TEST_F(FrameLoop, InactiveWindowRunsNoFramesUnlessKeepRunning) {
  RefocusClock refocus;
  refocus.lux = lux;
  lux->_SetClock(&refocus);
  lux->System_SetCallback(OnFocusLost, &FocusLost);
  lux->System_SetCallback(OnFocusGain, &FocusGain);
  gFocusLost = gFocusGain = 0;
  struct F {
    static bool Frame() {
      ++Recorder::frames;
      if (Recorder::frames == 1) {
        lux::os::OsEvent ev;
        ev.type = lux::os::OsEventType::FocusLost;
        LUX_Impl::Instance()->_HandleOsEvent(ev);
        EXPECT_FALSE(LUX_Impl::Instance()->System_IsActive());
      }
      return Recorder::frames >= 2;
    }
  };
  lux->System_SetCallback(OnFrame, &F::Frame);
  Recorder::Reset(2);
  ASSERT_TRUE(lux->System_Start());
  EXPECT_EQ(2, Recorder::frames);
  EXPECT_EQ(1, gFocusLost);
  EXPECT_EQ(1, gFocusGain);
  EXPECT_GE(refocus.sleeps, 5u);  // slept 1 ms per pass while inactive
  // With KeepRunning, frames go on while inactive.
  lux->System_SetFlag(KeepRunning, true);
  refocus.sleeps = 100;  // no refocus
  Recorder::Reset(2);
  ASSERT_TRUE(lux->System_Start());
  EXPECT_EQ(2, Recorder::frames);
  EXPECT_EQ(2, gFocusLost);
  lux->_SetClock(&clock);
}

TEST_F(FrameLoop, NestedLoopEndsOnlyItselfAndKeepsTheActiveFlag) {
  struct F {
    static bool Inner() { return ++gInner >= 2; }
    static bool Outer() {
      ++Recorder::frames;
      if (Recorder::frames == 1) {
        LUX* l = LUX_Impl::Instance();
        l->System_SetCallback(OnFrame, &Inner);
        l->System_Start();
        EXPECT_TRUE(l->System_IsActive());
        l->System_SetCallback(OnFrame, &Outer);
      }
      return Recorder::frames >= 3;
    }
  };
  gInner = 0;
  lux->System_SetCallback(OnFrame, &F::Outer);
  Recorder::Reset(3);
  ASSERT_TRUE(lux->System_Start());
  EXPECT_EQ(2, gInner);
  EXPECT_EQ(3, Recorder::frames);
  EXPECT_FALSE(lux->System_IsActive());
}

namespace {
// The game's side of an exit request: the close box sets the exit flag and keeps
// the window (the frame that sees the flag ends the loop).
bool gExitFlag = false;
int gExitRequests = 0;
bool ExitByFlag() {
  ++gExitRequests;
  gExitFlag = true;
  return false;
}

// A clock that sends an event after a few sleeps of an inactive window, and
// gives the window its focus back after many more (only a loop that ignored
// the request gets that far).
class RequestClock : public ScriptedClock {
 public:
  LUX_Impl* lux = nullptr;
  lux::os::OsEventType request = lux::os::OsEventType::CloseRequest;
  void Sleep(uint32_t ms) override {
    ScriptedClock::Sleep(ms);
    lux::os::OsEvent ev;
    if (sleeps == 3) {
      ev.type = request;
      lux->_HandleOsEvent(ev);
    } else if (sleeps == 1000) {
      ev.type = lux::os::OsEventType::FocusGained;
      lux->_HandleOsEvent(ev);
    }
  }
};
}  // namespace

TEST_F(FrameLoop, AnExitRequestWhileInactiveEndsTheLoop) {
  // The close box and the quit signal (SIGTERM, SIGINT) while another window
  // has the focus and the game lets its frames stop: the next frame runs at
  // once, sees the exit flag and ends the loop.
  for (lux::os::OsEventType request : {lux::os::OsEventType::CloseRequest, lux::os::OsEventType::Quit}) {
    RequestClock requests;
    requests.lux = lux;
    requests.request = request;
    lux->_SetClock(&requests);
    lux->System_SetCallback(OnExit, &ExitByFlag);
    lux->System_SetFlag(KeepRunning, false);
    gExitFlag = false;
    gExitRequests = 0;
    struct F {
      static bool Frame() {
        if (++Recorder::frames == 1) {
          lux::os::OsEvent ev;
          ev.type = lux::os::OsEventType::FocusLost;
          LUX_Impl::Instance()->_HandleOsEvent(ev);
        }
        return gExitFlag || Recorder::frames >= 3;
      }
    };
    lux->System_SetCallback(OnFrame, &F::Frame);
    Recorder::Reset(3);
    ASSERT_TRUE(lux->System_Start());
    EXPECT_EQ(1, gExitRequests);
    EXPECT_EQ(2, Recorder::frames) << "the frame after the request ends the loop";
    EXPECT_LT(requests.sleeps, 1000u) << "the loop waited for the focus to come back";
    lux->System_SetCallback(OnExit, nullptr);
    lux->_SetClock(&clock);
  }
}
