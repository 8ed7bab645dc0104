#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <tuple>

#include "platform/gpu/DisplayGeometry.h"

using namespace lux::gpu;

namespace {

TEST(DisplayGeometry, DesktopScaledCases) {
  struct Case {
    bool scaled;
    int W, H, DW, DH, CW, CH;
    float s;
    int offX, offY, ex, ey, modeW, modeH;
  } cases[] = {
      {false, 800, 600, 1920, 1080, -1, -1, 1.0f, 0, 0, 0, 0, 800, 600},
      {true, 1024, 768, 1920, 1080, 1024, 768, 1.40625f, 240, 0, 0, 0, 1920, 1080},
      {true, 1024, 768, 1280, 1024, 1024, 768, 1.25f, 0, 32, 0, 0, 1280, 1024},
      // Wide screen with a 1024-pixel content area inside 1366.
      {true, 1366, 768, 1366, 768, 1024, 768, 1.0f, 0, 0, 171, 0, 1366, 768},
  };
  for (const Case& c : cases) {
    const DisplayGeometry g = ComputeDisplayGeometry(c.scaled, c.W, c.H, c.DW, c.DH, c.CW, c.CH);
    EXPECT_FLOAT_EQ(g.scale, c.s);
    EXPECT_EQ(g.offX, c.offX);
    EXPECT_EQ(g.offY, c.offY);
    EXPECT_EQ(g.marginX, c.ex);
    EXPECT_EQ(g.marginY, c.ey);
    EXPECT_EQ(g.modeWidth, c.modeW);
    EXPECT_EQ(g.modeHeight, c.modeH);
  }
}

TEST(DisplayGeometry, WholeScreenClip) {
  const DisplayGeometry w = ComputeDisplayGeometry(false, 800, 600, 0, 0, -1, -1);
  ClipResult c = ComputeClip(w, 800, 600, 0, 0, 0, 0);
  EXPECT_EQ(c.vx, 0);
  EXPECT_EQ(c.vy, 0);
  EXPECT_EQ(c.vw, 800);
  EXPECT_EQ(c.vh, 600);

  const DisplayGeometry d = ComputeDisplayGeometry(true, 1024, 768, 1920, 1080, 1024, 768);
  c = ComputeClip(d, 1024, 768, 0, 0, 0, 0);
  EXPECT_EQ(c.vx, 240);
  EXPECT_EQ(c.vy, 0);
  EXPECT_EQ(c.vw, 1440);
  EXPECT_EQ(c.vh, 1080);
  EXPECT_EQ(c.px, 0);
  EXPECT_EQ(c.pw, 1440);
}

TEST(DisplayGeometry, ClipPartlyLeftOfContentIsCut) {
  const DisplayGeometry d = ComputeDisplayGeometry(true, 1024, 768, 1920, 1080, 1024, 768);
  const ClipResult c = ComputeClip(d, 1024, 768, -100, 0, 200, 100);
  EXPECT_EQ(c.vx, 240);
  EXPECT_EQ(c.vw, 140);  // 281 pixels wide, starting at 99.375 before the cut
  // The projection keeps the game-to-pixel mapping of the visible part (to the
  // truncation of its pixel steps).
  EXPECT_EQ(c.px, 0);
  EXPECT_NEAR(c.pw, c.vw, 1);
  // Entirely outside: nothing left.
  const ClipResult out = ComputeClip(d, 1024, 768, 2000, 0, 10, 10);
  EXPECT_EQ(out.vw, 0);
}

TEST(DisplayGeometry, ClipInsideARenderTargetIsUnscaled) {
  const DisplayGeometry d = ComputeDisplayGeometry(true, 1024, 768, 1920, 1080, 1024, 768);
  const ClipResult c = ComputeClip(d, 1024, 768, 10, 20, 300, 400, 256, 256);
  EXPECT_EQ(c.vx, 10);
  EXPECT_EQ(c.vy, 20);
  EXPECT_EQ(c.vw, 246);
  EXPECT_EQ(c.vh, 236);
}

// Scripts give clipping rectangles of any ints (a size that reaches past the
// int range with its corner, the whole range): the viewport is the part of the
// content area the rectangle covers, and no sum or product overflows (the
// sanitizer build reports one).
TEST(DisplayGeometry, ClipOfAnyIntsStaysInTheContentArea) {
  constexpr int kMin = std::numeric_limits<int>::min(), kMax = std::numeric_limits<int>::max();
  const int values[] = {kMin, kMin + 1, -65536, -1, 0, 1, 100, 65536, kMax - 1, kMax};
  struct SSurface {
    int screenW;
    DisplayGeometry g;
    int surfaceW, surfaceH;
    int left, top, width, height;  // the content area in surface pixels
  };
  const SSurface surfaces[] = {
      {1024, ComputeDisplayGeometry(false, 1024, 768, 0, 0, -1, -1), 0, 0, 0, 0, 1024, 768},
      {1024, ComputeDisplayGeometry(true, 1024, 768, 1920, 1080, 1024, 768), 0, 0, 240, 0, 1440, 1080},
      {1366, ComputeDisplayGeometry(true, 1366, 768, 1366, 768, 1024, 768), 0, 0, 171, 0, 1024, 768},
      {1024, ComputeDisplayGeometry(true, 1024, 768, 1920, 1080, 1024, 768), 256, 128, 0, 0, 256, 128},
  };
  int checked = 0;
  for (const SSurface& s : surfaces)
    for (int x : values)
      for (int y : values)
        for (int w : values)
          for (int h : values) {
            const ClipResult c = ComputeClip(s.g, s.screenW, 768, x, y, w, h, s.surfaceW, s.surfaceH);
            const std::string at = ::testing::PrintToString(std::make_tuple(x, y, w, h, s.surfaceW));
            ASSERT_GE(c.vw, 0) << at;
            ASSERT_GE(c.vh, 0) << at;
            ASSERT_GE(c.vx, s.left) << at;
            ASSERT_GE(c.vy, s.top) << at;
            ASSERT_LE(static_cast<long long>(c.vx) + c.vw, s.left + s.width) << at;
            ASSERT_LE(static_cast<long long>(c.vy) + c.vh, s.top + s.height) << at;
            const Matrix4 p = MakeProjection(c.px, c.py, c.pw, c.ph, c.ox, c.oy, s.g.scale, -s.g.scale);
            for (float v : p.m) ASSERT_TRUE(std::isfinite(v)) << at;
            ++checked;
          }
  EXPECT_EQ(4 * 10 * 10 * 10 * 10, checked);
  // A rectangle reaching past the int range covers what it covers in range:
  // from x 100 to the right edge, the whole height.
  const DisplayGeometry plain = ComputeDisplayGeometry(false, 1024, 768, 0, 0, -1, -1);
  const ClipResult wide = ComputeClip(plain, 1024, 768, 100, kMin, kMax, kMax);
  EXPECT_EQ(100, wide.vx);
  EXPECT_EQ(924, wide.vw);
  EXPECT_EQ(0, wide.vy);
  EXPECT_EQ(0, wide.vh);  // it ends at -1: above the screen
  const ClipResult tall = ComputeClip(plain, 1024, 768, 100, -1000, 50, kMax);
  EXPECT_EQ(0, tall.vy);
  EXPECT_EQ(768, tall.vh);
  EXPECT_EQ(50, tall.vw);
}

TEST(DisplayGeometry, ProjectionMapsGamePixelsToClipSpace) {
  const Matrix4 p = MakeProjection(0, 0, 800, 600, 0, 0, 1, -1);
  auto apply = [&](float x, float y) {
    return std::pair<float, float>(x * p.m[0] + y * p.m[4] + p.m[12], x * p.m[1] + y * p.m[5] + p.m[13]);
  };
  auto a = apply(0, 0);
  EXPECT_FLOAT_EQ(a.first, -1);
  EXPECT_FLOAT_EQ(a.second, 1);  // top-left
  auto b = apply(800, 600);
  EXPECT_FLOAT_EQ(b.first, 1);
  EXPECT_FLOAT_EQ(b.second, -1);  // bottom-right
}

TEST(DisplayGeometry, ViewTransform) {
  const Matrix4 id = MakeViewTransform(5, 6, 7, 8, 1, 2, 0);
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(id.m[i], Matrix4::Identity().m[i]);
  // Scale by 2 about (100, 100) and move by (10, 0): (110, 100) -> (130, 100).
  const Matrix4 v = MakeViewTransform(100, 100, 10, 0, 0, 2, 2);
  const float x = 110 * v.m[0] + 100 * v.m[4] + v.m[12];
  const float y = 110 * v.m[1] + 100 * v.m[5] + v.m[13];
  EXPECT_FLOAT_EQ(x, 130);
  EXPECT_FLOAT_EQ(y, 100);
}

}  // namespace
