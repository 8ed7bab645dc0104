/*
 * Exercises luxAnimation without a graphics device. The tests check frame stepping and carried
 * time, each play mode's behaviour at the ends, stopping and resuming, frame placement in a grid
 * over the picture's original width, flips, repair of bad frame counts and rates, and time limits
 * on huge steps. Play followed by a first Advance only starts the clock; later Advance calls move
 * whole frames and keep the remainder.
 */
#include <gtest/gtest.h>

#include "platform/drawing/luxAnimation.h"

#include <chrono>

namespace {

// The frame's top-left texel (textures count as 1 x 1 without a device).
std::pair<float, float> FramePos(const luxAnimation& a) { return {a.Quad().v[0].tx, a.Quad().v[0].ty}; }

// Returns steps + 1 frames: the starting frame, then the frame after each step.
std::vector<int> PlayFrames(luxAnimation& a, int steps, float dt) {
  std::vector<int> frames{a.GetFrame()};
  for (int i = 0; i < steps; ++i) {
    a.Advance(dt);
    frames.push_back(a.GetFrame());
  }
  return frames;
}

}  // namespace

TEST(Animation, StepsAtTheRateAndCarriesTheRest) {
  luxAnimation a(nullptr, 10, 10.0f, 0, 0, 10, 10);
  a.SetOrigWidth(1000);
  a.Play();
  a.Advance(0.5f);  // only starts the clock
  EXPECT_EQ(0, a.GetFrame());
  // At 10 fps one frame lasts 0.1 s, so 0.35 s advances three frames and carries 0.05 s.
  a.Advance(0.35f);
  EXPECT_EQ(3, a.GetFrame());
  EXPECT_NEAR(0.05f, a.GetElapsed(), 1e-5);
}

TEST(Animation, ModesAtTheEnds) {
  struct Case {
    int mode;
    int frames;
    std::vector<int> expected;
    bool playingAfter;
  } cases[] = {
      {0, 3, {0, 1, 2, 2, 2}, false},      {4, 3, {0, 1, 2, 0, 1}, true},    {2, 4, {0, 1, 2, 3, 2, 1, 0, 0}, false},
      {6, 3, {0, 1, 2, 1, 0, 1, 2}, true}, {1, 3, {2, 1, 0, 0}, false},      {5, 3, {2, 1, 0, 2, 1}, true},
      {3, 3, {2, 1, 0, 1, 2, 2}, false},   {7, 3, {2, 1, 0, 1, 2, 1}, true},
  };
  // In these cases, adding 1 to a mode starts at the last frame and runs backward, adding 2
  // bounces at an end, and adding 4 repeats instead of stopping.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    luxAnimation a(nullptr, c.frames, 1.0f, 0, 0, 10, 10);
    a.SetOrigWidth(100);
    a.SetMode(c.mode);
    a.Play();
    // Starts the clock, so each later 1.0 s step at 1 fps moves exactly one frame.
    a.Advance(0);
    EXPECT_EQ(c.expected, PlayFrames(a, static_cast<int>(c.expected.size()) - 1, 1.0f));
    EXPECT_EQ(c.playingAfter, a.IsPlaying());
  }
}

TEST(Animation, StoppedAnimationWaitsForResume) {
  luxAnimation a(nullptr, 3, 1.0f, 0, 0, 10, 10);
  a.SetMode(0);
  a.Play();
  a.Advance(0);
  // Ten frames' worth of time runs past the last of three frames, so mode 0 halts on frame 2.
  a.Advance(10.0f);
  EXPECT_EQ(2, a.GetFrame());
  EXPECT_FALSE(a.IsPlaying());
  EXPECT_LT(a.GetElapsed(), 1.0f);  // the rest is drained
  // While stopped, elapsed time does not move the frame.
  a.Advance(5.0f);
  EXPECT_EQ(2, a.GetFrame());
  a.Resume();
  a.Advance(1.0f);
  EXPECT_FALSE(a.IsPlaying());  // past the last frame again: stops at once
}

TEST(Animation, FrameLayoutInTheGrid) {
  // A picture 256 wide with frames 100 wide: two columns.
  luxAnimation a(nullptr, 8, 1.0f, 5, 7, 100, 50);
  a.SetOrigWidth(256);
  a.SetFrame(1);
  EXPECT_EQ(std::make_pair(105.0f, 7.0f), FramePos(a));
  a.SetFrame(2);
  // Frame 2 begins the second row: x returns to 5 and y is 7 + 50.
  EXPECT_EQ(std::make_pair(5.0f, 57.0f), FramePos(a));
  a.SetFrame(5);
  // Frame 5 is row 2, column 1: (5 + 100, 7 + 2 * 50).
  EXPECT_EQ(std::make_pair(105.0f, 107.0f), FramePos(a));
  // Out-of-range frames wrap around: -1 becomes the last frame, 7, and 8 becomes 0.
  a.SetFrame(-1);
  EXPECT_EQ(7, a.GetFrame());
  a.SetFrame(8);
  EXPECT_EQ(0, a.GetFrame());
  // Frames wider than the picture are stacked.
  luxAnimation tall(nullptr, 4, 1.0f, 0, 0, 300, 20);
  tall.SetOrigWidth(256);
  tall.SetFrame(3);
  // With one frame per row, frame 3 sits at y 3 * 20 = 60.
  EXPECT_EQ(std::make_pair(0.0f, 60.0f), FramePos(tall));
  // The frame rectangle itself stays that of frame 0.
  float x, y, w, h;
  a.GetSourceRect(&x, &y, &w, &h);
  EXPECT_EQ(5, x);
  EXPECT_EQ(7, y);
}

TEST(Animation, TextureRectKeepsTheFrameAndFlips) {
  luxAnimation a(nullptr, 4, 1.0f, 0, 0, 10, 10);
  a.SetOrigWidth(100);
  a.SetFrame(2);
  a.SetFlip(true, false);
  // The new rectangle sets the origin to (0, 30) and the frame size to 20 x 10, and frame 2 is
  // placed again, at x 2 * 20 = 40.
  a.SetTextureRect(0, 30, 20, 10);
  EXPECT_EQ(2, a.GetFrame());
  // Frame 2 at x 40, flipped: vertex 0 shows the right edge.
  EXPECT_EQ(60.0f, a.Quad().v[0].tx);
  EXPECT_EQ(40.0f, a.Quad().v[1].tx);
  EXPECT_EQ(30.0f, a.Quad().v[0].ty);
}

TEST(Animation, BadCountsAndRatesAreMended) {
  luxAnimation zero(nullptr, 0, 10.0f, 0, 0, 10, 10);
  // A frame count of 0 is raised to 1, so advancing stays on frame 0.
  EXPECT_EQ(1, zero.GetFrames());
  zero.Play();
  zero.Advance(0);
  zero.Advance(1.0f);
  EXPECT_EQ(0, zero.GetFrame());
  zero.SetFrames(-3);
  EXPECT_EQ(1, zero.GetFrames());

  // A zero, negative or NaN rate becomes speed 0, and the frame never moves.
  for (float fps : {0.0f, -5.0f, std::nanf("")}) {
    luxAnimation still(nullptr, 4, fps, 0, 0, 10, 10);
    still.Play();
    still.Advance(0);
    still.Advance(100.0f);
    EXPECT_EQ(0, still.GetFrame());
    EXPECT_EQ(0.0f, still.GetSpeed());
  }

  luxAnimation nan(nullptr, 4, 10.0f, 0, 0, 10, 10);
  nan.SetOrigWidth(100);
  nan.Play();
  nan.Advance(0);
  // The NaN step is ignored, so 0.1 s at 10 fps afterwards moves exactly one frame.
  nan.Advance(std::nanf(""));
  nan.Advance(0.1f);
  EXPECT_EQ(1, nan.GetFrame());
}

TEST(Animation, HugeStepsEndQuicklyAndMatchSmallSteps) {
  for (int mode : {4, 5, 6, 7}) {
    SCOPED_TRACE(mode);
    luxAnimation small(nullptr, 5, 4.0f, 0, 0, 10, 10), big(nullptr, 5, 4.0f, 0, 0, 10, 10);
    for (luxAnimation* a : {&small, &big}) {
      a->SetOrigWidth(100);
      a->SetMode(mode);
      a->Play();
      a->Advance(0);
    }
    // 1003 quarter-second steps at 4 fps make 1003 frames; one step of the same total must land on
    // the same frame in every looping mode.
    for (int i = 0; i < 1003; ++i) small.Advance(0.25f);
    big.Advance(0.25f * 1003);
    EXPECT_EQ(small.GetFrame(), big.GetFrame());
  }
  luxAnimation a(nullptr, 5, 1000.0f, 0, 0, 10, 10);
  a.Play();
  a.Advance(0);
  auto start = std::chrono::steady_clock::now();
  // This is about 1e12 frames in one call; it must return quickly, checked by the time limit
  // below, and leave the animation playing.
  a.Advance(1e9f);
  EXPECT_TRUE(a.IsPlaying());
  // A script's rate of 1e30 over a frame count near the int range: a frame
  // time the time left cannot lose, every update of the game.
  luxAnimation fast(nullptr, 2147483647, 1e30f, 0, 0, 10, 10);
  fast.SetMode(4);
  fast.Play();
  fast.Advance(0);
  for (int i = 0; i < 200; ++i) fast.Advance(0.05f);
  EXPECT_TRUE(fast.IsPlaying());
  // The time limit covers both huge-step calls.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}
