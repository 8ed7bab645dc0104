/*
 * Checks the value types in luxTypes.h: how luxRect grows from points and where its edges count,
 * luxVector angles, rotation, normalising and arithmetic, the accuracy of FastInvSqrt, and how
 * luxFloatColor packs into a 32-bit ARGB word. Each test builds its values directly and needs no
 * device or platform object.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/luxTypes.h"

namespace {

const float kPi = 3.14159265358979f;

TEST(LuxRect, GrowsFromCleanAndExcludesFarEdges) {
  luxRect r;
  EXPECT_TRUE(r.clean);
  r.AddPoint(5, 7);
  EXPECT_FALSE(r.clean);
  EXPECT_EQ(r.x1, 5);
  EXPECT_EQ(r.y1, 7);
  EXPECT_EQ(r.x2, 5);
  EXPECT_EQ(r.y2, 7);
  // A rectangle of one point has no area, and the far edges are excluded, so even that point is
  // outside.
  EXPECT_FALSE(r.ContainsPoint(5, 7));
  r.AddPoint(1, 10);
  r.AddPoint(8, 2);
  EXPECT_EQ(r.x1, 1);
  EXPECT_EQ(r.y1, 2);
  EXPECT_EQ(r.x2, 8);
  EXPECT_EQ(r.y2, 10);
  EXPECT_TRUE(r.ContainsPoint(1, 2));
  EXPECT_FALSE(r.ContainsPoint(8, 5));
  EXPECT_FALSE(r.ContainsPoint(5, 10));
  // After Reset the next point starts fresh bounds instead of widening the old ones.
  r.Reset();
  r.AddPoint(100, 100);
  EXPECT_EQ(r.x1, 100);
  EXPECT_EQ(r.x2, 100);
}

TEST(LuxRect, OverlapsExcludesTouchingEdges) {
  struct Case {
    luxRect a, b;
    bool overlaps;
  } cases[] = {
      {{0, 0, 10, 10}, {10, 0, 20, 10}, false},     {{0, 0, 10, 10}, {9, 0, 20, 10}, true},
      {{0, 0, 10, 10}, {0, 10, 10, 20}, false},     {{0, 0, 10, 10}, {2, 2, 3, 3}, true},
      {{0, 0, 10, 10}, {-5, -5, 0.5f, 0.5f}, true},
  };
  // Each case is checked both ways, so Overlaps must be symmetric. Rectangles that only share an
  // edge at 10 do not overlap.
  for (const auto& c : cases) {
    EXPECT_EQ(c.a.Overlaps(c.b), c.overlaps);
    EXPECT_EQ(c.b.Overlaps(c.a), c.overlaps);
  }
}

TEST(LuxVector, AnglesRotationAndUnit) {
  EXPECT_NEAR(luxVector(1, 0).Angle(luxVector(0, 1)), kPi / 2, 1e-6);
  // Angle is signed: turning clockwise gives a negative result.
  EXPECT_NEAR(luxVector(1, 0).Angle(luxVector(0, -1)), -kPi / 2, 1e-6);
  EXPECT_NEAR(luxVector(0, 1).Angle(), kPi / 2, 1e-6);

  luxVector v(1, 0);
  luxVector& same = v.Rotate(kPi / 2);
  EXPECT_EQ(&same, &v);
  EXPECT_NEAR(v.x, 0, 1e-6);
  EXPECT_NEAR(v.y, 1, 1e-6);

  luxVector u(3, 4);
  u.MakeUnit();
  // The exact unit vector is (0.6, 0.8); the tolerance covers the approximate step.
  EXPECT_NEAR(u.x, 0.5991f, 2e-4);
  EXPECT_NEAR(u.y, 0.7988f, 2e-4);
  EXPECT_LT(u.Length(), 1.0f);  // the fast step is slightly low near exact squares
  luxVector zero;
  zero.MakeUnit();
  EXPECT_EQ(zero, luxVector(0, 0));

  EXPECT_EQ(luxVector(1, 2) + luxVector(3, 4), luxVector(4, 6));
  EXPECT_EQ(luxVector(1, 2) - luxVector(3, 4), luxVector(-2, -2));
  EXPECT_EQ(-luxVector(1, 2), luxVector(-1, -2));
  EXPECT_EQ(luxVector(1, 2) * 2, luxVector(2, 4));
  EXPECT_EQ(luxVector(2, 4) / 2, luxVector(1, 2));
  EXPECT_FLOAT_EQ(luxVector(1, 2).DotProduct(luxVector(3, 4)), 11);
  EXPECT_FLOAT_EQ(luxVector(3, 4).Length(), 5);
}

TEST(LuxVector, FastInvSqrtWithinItsPrecision) {
  for (float s : {0.01f, 0.5f, 1.0f, 2.0f, 25.0f, 1e4f, 1e8f}) {
    const float exact = 1.0f / std::sqrt(s);
    // The tolerance is relative. For s = 25 the exact value is 0.2, so ±0.00036 is allowed.
    EXPECT_NEAR(FastInvSqrt(s), exact, exact * 0.0018f) << s;
  }
}

TEST(LuxFloatColor, ToHardwareTruncatesAndSpills) {
  // Each channel is multiplied by 255 and truncated: 0.5 gives 127.5, stored as 0x7F.
  EXPECT_EQ(luxFloatColor(1, 0.5f, 0, 1).ColorToHW(), 0xFFFF7F00u);
  EXPECT_EQ(luxFloatColor(0, 0, 0, 0).ColorToHW(), 0u);
  // Blue above 1 spills into green rather than being clamped.
  EXPECT_EQ(luxFloatColor(0, 0, 2, 0).ColorToHW(), 0x000001FEu);
  luxFloatColor c(0.1f, 0.2f, 0.3f, 0.4f);
  c += luxFloatColor(0.1f, 0.1f, 0.1f, 0.1f);
  // c is now (0.2, 0.3, 0.4, 0.5); doubling gives r = 0.4 and a = 1.0.
  luxFloatColor d = c * 2;
  EXPECT_FLOAT_EQ(d.r, 0.4f);
  EXPECT_FLOAT_EQ(d.a, 1.0f);
  EXPECT_EQ(luxARGB(0x12, 0x34, 0x56, 0x78), 0x12345678u);
  EXPECT_EQ(luxGetA(0x12345678u), 0x12u);
  EXPECT_EQ(luxSetA(0x12345678u, 0xFF), 0xFF345678u);
}

}  // namespace
