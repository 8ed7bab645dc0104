#include <gtest/gtest.h>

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
