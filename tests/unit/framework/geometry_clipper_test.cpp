// 2D geometry functions, the render clipper's rectangle and the render context.
#include <gtest/gtest.h>

#include "Orrery/Engine/Geometry2D.h"
#include "Orrery/Engine/RenderClipper.h"
#include "Orrery/Engine/RenderContext.h"

using namespace Orrery;

namespace {

constexpr float kPiF = 3.14159265358979f;

// Each call composes after the previous one, so points pass through the steps in call order. (9,8)
// is moved to (1,0), scaled to (2,0), turned a quarter turn to (0,2), then moved to (100,102).
// (8,8) collapses to the origin before the last translate.
TEST(Geometry2D, TransformChainMapsInOrder) {
  Transform2D t;
  t.SetIdentity();
  t.Translate(-8, -8);
  t.Scale(2, 2);
  t.Rotate(kPiF / 2);
  t.Translate(100, 100);
  luxVector p = t.ApplyToPoint(8, 8);
  EXPECT_NEAR(100.0f, p.x, 1e-4);
  EXPECT_NEAR(100.0f, p.y, 1e-4);
  p = t.ApplyToPoint(9, 8);
  EXPECT_NEAR(100.0f, p.x, 1e-4);
  EXPECT_NEAR(102.0f, p.y, 1e-4);
  luxQuadRecord q;
  q.v[0].x = 9;
  q.v[0].y = 8;
  q.v[0].z = 0.5f;
  // Apply moves the quad's x and y through the same chain but keeps z at 0.5.
  t.Apply(q);
  EXPECT_NEAR(102.0f, q.v[0].y, 1e-4);
  EXPECT_EQ(0.5f, q.v[0].z);
}

TEST(Geometry2D, RectangleFunctions) {
  // Rectangles are x, y, width, height: the overlap runs from 5 to 10 on each axis. kNoRect leaves
  // the other rectangle unchanged in both intersection and union.
  EXPECT_EQ(SRect2D(5, 5, 5, 5), RectIntersection(SRect2D(0, 0, 10, 10), SRect2D(5, 5, 10, 10)));
  EXPECT_TRUE(IsNoRect(RectIntersection(SRect2D(0, 0, 10, 10), SRect2D(20, 20, 5, 5))));
  EXPECT_EQ(SRect2D(1, 2, 3, 4), RectIntersection(kNoRect, SRect2D(1, 2, 3, 4)));
  EXPECT_EQ(SRect2D(0, 0, 25, 25), RectUnion(SRect2D(0, 0, 10, 10), SRect2D(20, 20, 5, 5)));
  EXPECT_EQ(SRect2D(1, 2, 3, 4), RectUnion(SRect2D(1, 2, 3, 4), kNoRect));
  EXPECT_TRUE(RectsIntersect(SRect2D(0, 0, 10, 10), SRect2D(5, 5, 10, 10)));
  EXPECT_FALSE(RectsIntersect(SRect2D(0, 0, 10, 10), SRect2D(20, 20, 1, 1)));
  luxVector p(11, 10);
  // A quarter turn about (10,10) takes the offset (1,0) to (0,1), giving (10,11).
  RotatePointAround(p, luxVector(10, 10), kPiF / 2);
  EXPECT_NEAR(10.0f, p.x, 1e-5);
  EXPECT_NEAR(11.0f, p.y, 1e-5);
}

TEST(RenderClipper, NewClipperIsDisabledAndClean) {
  CRenderClipper c;
  EXPECT_FALSE(c.IsClippingEnabled());
  EXPECT_TRUE(c.GetClippingRect().clean);
  // -1 marks that no visible rect has been set.
  EXPECT_EQ(-1.0f, c.GetVisibleWidth());
}

TEST(RenderClipper, PlatformRectangleTruncates) {
  CRenderClipper c;
  // The platform values drop the fractions: 100.9 becomes 100, not 101.
  c.SetClippingRect(10.7f, 20.2f, 100.9f, 50.5f);
  EXPECT_TRUE(c.IsClippingEnabled());
  int x, y, w, h;
  c.GetPlatformClip(x, y, w, h);
  EXPECT_EQ(10, x);
  EXPECT_EQ(20, y);
  EXPECT_EQ(100, w);
  EXPECT_EQ(50, h);
  c.ResetClippingRect();
  EXPECT_FALSE(c.IsClippingEnabled());
  EXPECT_FLOAT_EQ(10.7f, c.GetClippingRect().x1);  // the rectangle stays
}

TEST(RenderClipper, AssignFromDisabledDisables) {
  CRenderClipper a, b;
  b.SetClippingRect(1, 2, 3, 4);
  b.SetVisibleRect(7, 8);
  // Assigning from a disabled clipper disables this one and cleans its rectangle, but the visible
  // rect stays.
  b.AssignClippingRect(&a);
  EXPECT_FALSE(b.IsClippingEnabled());
  EXPECT_TRUE(b.GetClippingRect().clean);
  EXPECT_EQ(7.0f, b.GetVisibleWidth());  // not copied
}

TEST(RenderClipper, VisibleRectClipsAroundTheCentreScaled) {
  CRenderClipper none;  // no visible rect: nothing changes
  none.ClipToVisibleRect(100, 100, 1, 1);
  EXPECT_FALSE(none.IsClippingEnabled());
  CRenderClipper flat;  // a size of 0 counts as none
  flat.SetVisibleRect(10, 0);
  flat.ClipToVisibleRect(100, 100, 1, 1);
  EXPECT_FALSE(flat.IsClippingEnabled());

  CRenderClipper c;
  c.SetVisibleRect(10, 20);
  // The visible size works as a half-extent scaled per axis around the centre: 10*2 gives x 80 and
  // width 40, and 20*0.5 gives y 40 and height 20.
  c.ClipToVisibleRect(100, 50, 2, 0.5f);
  EXPECT_TRUE(c.IsClippingEnabled());
  int x, y, w, h;
  c.GetPlatformClip(x, y, w, h);
  EXPECT_EQ(80, x);
  EXPECT_EQ(40, y);
  EXPECT_EQ(40, w);
  EXPECT_EQ(20, h);
}

TEST(RenderContext, StampCountsFramesWithoutWrapping) {
  CRenderContext ctx;
  EXPECT_EQ(0, ctx.GetFrameStamp());
  for (int i = 0; i < 1000; ++i) ctx.AdvanceFrame();
  EXPECT_EQ(1000, ctx.GetFrameStamp());
  ctx.AdvanceFrame();
  // The stamp never wraps: a cached transform keyed by it is never taken for
  // one built 1000 frames ago.
  EXPECT_EQ(1001, ctx.GetFrameStamp());
}

}  // namespace
