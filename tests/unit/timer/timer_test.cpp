// Timers and timed actions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Orrery/Core/Timer/Timer.h"

using Orrery::Timer;

namespace {

TEST(Timer, OneShotWithDelayZeroRunsInFirstPassAndLeavesInTheNext) {
  Timer t;
  int runs = 0;
  t.Add([&] { ++runs; }, 0.0f);
  t.Update(0.016f);
  EXPECT_EQ(1, runs);
  EXPECT_EQ(1u, t.GetActionCount());
  t.Update(0.016f);
  EXPECT_EQ(1, runs);
  EXPECT_EQ(0u, t.GetActionCount());
}

TEST(Timer, DelayOfOneSecondAtSixteenMillisecondsRunsInPass64) {
  Timer t;
  int ranAt = 0;
  int pass = 0;
  t.Add([&] { ranAt = pass; }, 1.0f);
  for (pass = 1; pass <= 70; ++pass) t.Update(0.016f);
  EXPECT_EQ(64, ranAt);
}

TEST(Timer, ActionAddedDuringAPassWaitsForTheNext) {
  Timer t;
  std::vector<std::string> log;
  t.Add(
      [&] {
        log.push_back("first");
        t.Add([&] { log.push_back("second"); }, 0.0f);
      },
      0.0f);
  t.Update(0.1f);
  EXPECT_EQ(std::vector<std::string>{"first"}, log);
  t.Update(0.1f);
  EXPECT_EQ((std::vector<std::string>{"first", "second"}), log);
}

// Clear from a callback empties the list at once; the actions later in the
// same pass are still updated in it: one that is due runs, one that is not
// never runs; both are gone after the pass.
TEST(Timer, ClearFromACallbackStillRunsActionsDueLaterInTheSamePass) {
  Timer t;
  std::vector<std::string> log;
  t.Add(
      [&] {
        log.push_back("a");
        t.Clear();
        EXPECT_EQ(0u, t.GetActionCount());
      },
      0.0f);
  t.Add([&] { log.push_back("b"); }, 0.0f);
  t.Add([&] { log.push_back("later"); }, 0.5f);
  t.Update(0.1f);
  EXPECT_EQ((std::vector<std::string>{"a", "b"}), log);
  EXPECT_EQ(0u, t.GetActionCount());
  for (int i = 0; i < 10; ++i) t.Update(0.1f);
  EXPECT_EQ((std::vector<std::string>{"a", "b"}), log);
}

TEST(Timer, RepeatingActionRunsEveryIntervalUntilCleared) {
  Timer t;
  int runs = 0;
  t.Add([&] { ++runs; }, 0.0f, "", true, 0.25f);
  for (int i = 0; i < 40; ++i) t.Update(0.1f);
  // A cycle of five passes: the run, three passes counting 0.25 down below zero,
  // one pass re-arming.
  EXPECT_EQ(8, runs);
  t.Clear();
  const int before = runs;
  t.Update(0.1f);
  EXPECT_EQ(before, runs);
}

TEST(Timer, UnlimitedActiveTimeRunsEveryPass) {
  Timer t;
  int runs = 0;
  t.Add([&] { ++runs; }, 0.0f, "", false, 0.0f, Orrery::IAction::kUnlimited);
  for (int i = 0; i < 10; ++i) t.Update(0.5f);
  EXPECT_EQ(10, runs);
}

TEST(Timer, ActiveTimeRunsWhileTimeRemains) {
  Timer t;
  int runs = 0;
  t.Add([&] { ++runs; }, 0.0f, "", false, 0.0f, 0.25f);
  for (int i = 0; i < 10; ++i) t.Update(0.1f);
  EXPECT_EQ(3, runs);  // 0.25 -> 0.15 -> 0.05 -> -0.05
}

TEST(Timer, PausedOwnerFreezesActions) {
  Timer t;
  int runs = 0;
  t.Add([&] { ++runs; }, 0.3f);
  t.Update(0.2f);
  t.SetPaused(true);
  for (int i = 0; i < 5; ++i)
    if (!t.IsPaused()) t.Update(0.2f);  // the owner's contract
  t.SetPaused(false);
  EXPECT_EQ(0, runs);
  t.Update(0.2f);  // delay 0.1 -> -0.1
  t.Update(0.2f);
  EXPECT_EQ(1, runs);
}

TEST(Timer, DestroyingTheTimerRemovesEveryAction) {
  int runs = 0;
  std::shared_ptr<Orrery::IAction> kept;
  {
    Timer t;
    kept = t.Add([&] { ++runs; }, 1.0f);
  }
  EXPECT_TRUE(kept->IsRemoved());
  kept->Remove();  // a second remove does nothing
  EXPECT_EQ(0, runs);
}

TEST(Timer, ClearOnEmptyTimerAndReturnedHandleOutlivesRemoval) {
  Timer t;
  t.Clear();
  int runs = 0;
  auto handle = t.Add([&] { ++runs; }, 0.0f);
  t.Update(0.1f);
  t.Update(0.1f);
  EXPECT_EQ(0u, t.GetActionCount());
  EXPECT_TRUE(handle->IsRemoved());
  EXPECT_EQ(1, runs);
}

TEST(Timer, TimeDependentActionGetsTheStep) {
  Timer t;
  float total = 0;
  int calls = 0;
  t.Add(
      [&](float dt) {
        total += dt;
        ++calls;
      },
      0.3f, 0.0f, "");
  for (int i = 0; i < 10; ++i) t.Update(0.1f);
  EXPECT_EQ(4, calls);  // duration 0.3: runs while duration left >= 0
  EXPECT_NEAR(0.4f, total, 1e-5);
}

}  // namespace
