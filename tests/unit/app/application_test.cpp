/*
 * Checks two numeric paths of the engine: sizes handed to the platform as integers, and the
 * frame-rate statistics.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Orrery/Engine/Application.h"
#include "framework/Engine.h"

// Sizes round to the nearest integer (767.6 gives 768) and are clamped to ±1000000; NaN gives 0.
TEST(Engine, SizesReachThePlatformAsCheckedIntegers) {
  struct {
    float in;
    int out;
  } cases[] = {
      {1024.0f, 1024},
      {767.6f, 768},
      {-1.0f, -1},
      {0.0f, 0},
      {1e9f, 1000000},
      {-1e9f, -1000000},
      {std::numeric_limits<float>::quiet_NaN(), 0},
      {std::numeric_limits<float>::infinity(), 1000000},
  };
  for (const auto& c : cases) EXPECT_EQ(c.out, SOLVFramework::ToPlatformInt(c.in)) << c.in;
}

// Five frames over 0.5 s give an average of 10 fps; the slowest, 0.25 s, is 4 fps and the fastest,
// 0.0625 s, is 16 fps. Nothing is published before 0.5 s has passed.
TEST(Application, FrameStatisticsPublishEveryHalfSecond) {
  Orrery::CApplication app;                                        // not initialised: the statistics need no platform
  for (int i = 0; i < 4; ++i) app.UpdateFrameStatistics(0.0625f);  // 16 fps, 0.25 s
  EXPECT_EQ(0.0f, app.GetAverageFps());
  app.UpdateFrameStatistics(0.25f);  // 4 fps, 0.5 s in all
  EXPECT_NEAR(4.0f, app.GetMinFps(), 1e-3);
  EXPECT_NEAR(16.0f, app.GetMaxFps(), 1e-3);
  EXPECT_NEAR(10.0f, app.GetAverageFps(), 1e-3);
  // Steps without a rate are ignored.
  app.UpdateFrameStatistics(0.0f);
  app.UpdateFrameStatistics(-1.0f);
  app.UpdateFrameStatistics(std::numeric_limits<float>::quiet_NaN());
  EXPECT_NEAR(10.0f, app.GetAverageFps(), 1e-3);
}
