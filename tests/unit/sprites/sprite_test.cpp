#include <gtest/gtest.h>

#include "platform/core/LUX_Impl.h"
#include "platform/drawing/luxSprite.h"

#include <cmath>

// These tests run without a graphics device: textures count as 1 x 1, so
// texture coordinates equal the texel values, and each draw leaves its
// positions and mask offset in the sprite's quad record.

namespace {

struct Pt {
  float x, y;
};

void ExpectCorners(const luxSprite& s, std::initializer_list<Pt> pts) {
  int i = 0;
  for (const Pt& p : pts) {
    EXPECT_NEAR(p.x, s.Quad().v[i].x, 1e-4) << "corner " << i;
    EXPECT_NEAR(p.y, s.Quad().v[i].y, 1e-4) << "corner " << i;
    ++i;
  }
}

void ExpectTexCoords(const luxSprite& s, std::initializer_list<Pt> pts) {
  int i = 0;
  for (const Pt& p : pts) {
    EXPECT_FLOAT_EQ(p.x, s.Quad().v[i].tx) << "corner " << i;
    EXPECT_FLOAT_EQ(p.y, s.Quad().v[i].ty) << "corner " << i;
    ++i;
  }
}

// A texture handle the platform cannot measure (no device): size 1 x 1.
HTEXTURE FakeTexture(uintptr_t n) { return reinterpret_cast<HTEXTURE>(n); }

}  // namespace

TEST(Sprite, NewSpriteDefaults) {
  luxSprite s(nullptr, 10, 20, 30, 40);
  ExpectTexCoords(s, {{10, 20}, {40, 20}, {40, 60}, {10, 60}});
  for (const luxQuadVertex& v : s.Quad().v) {
    EXPECT_EQ(0xFFFFFFFFu, v.col);
    EXPECT_FLOAT_EQ(0.5f, v.z);
    EXPECT_EQ(0.0f, v.tx2);
  }
  EXPECT_EQ(2, s.GetBlendMode());
  EXPECT_TRUE(s.GetClampMode());
  EXPECT_EQ(nullptr, s.GetMaskTexture());
  EXPECT_EQ(30, s.GetWidth());
  EXPECT_EQ(40, s.GetHeight());
}

TEST(Sprite, DrawingPlacesTheHotSpot) {
  luxSprite s(nullptr, 0, 0, 30, 40);
  s.SetHotSpot(10, 5);
  s.DrawAt(100, 200);
  ExpectCorners(s, {{90, 195}, {120, 195}, {120, 235}, {90, 235}});
  // Unrotated and unscaled, the transformed form places the same corners.
  s.DrawTransformed(100, 200, 0, 1, 1);
  ExpectCorners(s, {{90, 195}, {120, 195}, {120, 235}, {90, 235}});
  // vscale 0 takes hscale.
  s.DrawTransformed(100, 200, 0, 2, 0);
  ExpectCorners(s, {{80, 190}, {140, 190}, {140, 270}, {80, 270}});
  s.DrawTransformed(100, 200, 0, 2, 0.5f);
  ExpectCorners(s, {{80, 197.5f}, {140, 197.5f}, {140, 217.5f}, {80, 217.5f}});
  // A quarter turn about the hot spot: (a, b) -> (-b, a).
  s.DrawTransformed(100, 200, static_cast<float>(M_PI / 2), 1, 1);
  ExpectCorners(s, {{105, 190}, {105, 220}, {65, 220}, {65, 190}});
  s.DrawStretched(1, 2, 11, 22);
  ExpectCorners(s, {{1, 2}, {11, 2}, {11, 22}, {1, 22}});
  s.DrawCorners(0, 0, 5, 1, 6, 7, -1, 8);
  ExpectCorners(s, {{0, 0}, {5, 1}, {6, 7}, {-1, 8}});
}

TEST(Sprite, TransformedBounds) {
  luxSprite s(nullptr, 0, 0, 30, 40);
  s.SetHotSpot(10, 5);
  luxRect r;
  s.GetTransformedBounds(100, 200, static_cast<float>(M_PI / 2), 1, 1, &r);
  EXPECT_NEAR(65, r.x1, 1e-4);
  EXPECT_NEAR(190, r.y1, 1e-4);
  EXPECT_NEAR(105, r.x2, 1e-4);
  EXPECT_NEAR(220, r.y2, 1e-4);
  // Unlike drawing, a vscale of 0 stays 0 here.
  s.GetTransformedBounds(0, 0, 0, 1, 0, &r);
  EXPECT_EQ(0, r.y1);
  EXPECT_EQ(0, r.y2);
}

TEST(Sprite, FlipsSwapCoordinatesAndKeepTheHotSpot) {
  luxSprite s(nullptr, 0, 0, 30, 40);
  s.SetHotSpot(10, 5);
  s.SetFlip(true, false, true);
  ExpectTexCoords(s, {{30, 0}, {0, 0}, {0, 40}, {30, 40}});
  EXPECT_EQ(10, s.GetHotX());
  s.SetFlip(true, false, true);  // again: nothing moves
  EXPECT_EQ(10, s.GetHotX());
  ExpectTexCoords(s, {{30, 0}, {0, 0}, {0, 40}, {30, 40}});
  s.SetFlip(true, true, true);
  ExpectTexCoords(s, {{30, 40}, {0, 40}, {0, 0}, {30, 0}});
  EXPECT_EQ(5, s.GetHotY());
  s.SetFlip(false, false, false);
  ExpectTexCoords(s, {{0, 0}, {30, 0}, {30, 40}, {0, 40}});

  // The hot spot is mirrored when the flag is switched on while already flipped.
  luxSprite t(nullptr, 0, 0, 30, 40);
  t.SetHotSpot(10, 5);
  t.SetFlip(true, false, false);
  EXPECT_EQ(10, t.GetHotX());
  t.SetFlip(true, false, true);
  EXPECT_EQ(20, t.GetHotX());
  t.SetFlip(true, false, false);  // and back when it is switched off
  EXPECT_EQ(10, t.GetHotX());
}

TEST(Sprite, SourceRectKeepsFlips) {
  luxSprite s(nullptr, 0, 0, 30, 40);
  s.SetFlip(true, false);
  s.SetSourceRect(100, 50, 10, 20);
  ExpectTexCoords(s, {{110, 50}, {100, 50}, {100, 70}, {110, 70}});
  EXPECT_EQ(10, s.GetWidth());
  EXPECT_EQ(20, s.GetHeight());
  bool fx = false, fy = true;
  s.GetFlip(&fx, &fy);
  EXPECT_TRUE(fx);
  EXPECT_FALSE(fy);
}

TEST(Sprite, CornerColoursAndIndexesOutsideTheRange) {
  luxSprite s(nullptr, 0, 0, 1, 1);
  s.SetVertexColor(0x11223344u, -1);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(0x11223344u, s.GetColor(i));
  s.SetVertexColor(0xAABBCCDDu, 2);
  EXPECT_EQ(0xAABBCCDDu, s.GetColor(2));
  EXPECT_EQ(0x11223344u, s.GetColor(3));
  for (int bad : {-2, 4, 100, -100}) {
    s.SetVertexColor(0x0u, bad);  // does nothing
    EXPECT_EQ(0u, s.GetColor(bad));
  }
  for (int i = 0; i < 4; ++i) EXPECT_NE(0u, s.GetColor(i));
  s.SetColorText("0x80FF0000");
  EXPECT_EQ(0x80FF0000u, s.GetColor(0));
  s.SetColorText("255");
  EXPECT_EQ(0x000000FFu, s.GetColor(3));  // blue with alpha 0
  s.SetVertexZ(0.25f);
  for (const luxQuadVertex& v : s.Quad().v) EXPECT_FLOAT_EQ(0.25f, v.z);
}

TEST(Sprite, MaskOffsetForms) {
  luxSprite s(nullptr, 0, 0, 30, 40);
  s.SetHotSpot(10, 5);
  s.SetMaskTexture(FakeTexture(0x100), 2, 3, 30, 40);
  EXPECT_FLOAT_EQ(2, s.Quad().v[0].tx2);
  EXPECT_FLOAT_EQ(32, s.Quad().v[2].tx2);
  EXPECT_FLOAT_EQ(43, s.Quad().v[2].ty2);
  s.SetMaskOffset(8, 6);
  s.SetMaskHotSpot(3, 1);
  s.SetMaskScale(2, 4);

  s.DrawAt(0, 0);  // plain: (offset / scale - hot) / mask size
  EXPECT_FLOAT_EQ(8.0f / 2 - 3, s.Quad().maskOffsetX);
  EXPECT_FLOAT_EQ(6.0f / 4 - 1, s.Quad().maskOffsetY);

  s.DrawTransformed(0, 0, static_cast<float>(M_PI / 2), 3, 3);  // plain, then rotated
  EXPECT_NEAR(-(6.0f / 4 - 1), s.Quad().maskOffsetX, 1e-5);
  EXPECT_NEAR(8.0f / 2 - 3, s.Quad().maskOffsetY, 1e-5);

  s.DrawCorners(0, 0, 1, 0, 1, 1, 0, 1);  // offset - hot, no scale
  EXPECT_FLOAT_EQ(5, s.Quad().maskOffsetX);
  EXPECT_FLOAT_EQ(5, s.Quad().maskOffsetY);

  s.DrawStretched(0, 0, 60, 20);  // texels of the source per drawn pixel: kx 0.5, ky 2
  EXPECT_FLOAT_EQ(0.5f * (8 - 3 / 0.5f), s.Quad().maskOffsetX);
  EXPECT_FLOAT_EQ(2.0f * (6 - 1 / 2.0f), s.Quad().maskOffsetY);

  // Removing the mask: the offset is no longer recomputed.
  s.SetMaskTexture(nullptr, 0, 0, 0, 0);
  EXPECT_EQ(nullptr, s.GetMaskTexture());
  float before = s.Quad().maskOffsetX;
  s.DrawAt(5, 5);
  EXPECT_EQ(before, s.Quad().maskOffsetX);
  float ox = -1, oy = -1;
  s.GetMaskOffset(&ox, &oy);
  EXPECT_EQ(0, ox);
  EXPECT_EQ(0, oy);
}

TEST(Sprite, CopiesShareTheTextureAndHoldThePlatform) {
  luxSprite* a = new luxSprite(FakeTexture(0x200), 1, 2, 3, 4);
  a->SetHotSpot(1, 1);
  luxSprite b(*a);
  delete a;
  EXPECT_EQ(FakeTexture(0x200), b.GetTexture());
  EXPECT_EQ(1, b.GetHotX());
  EXPECT_NE(nullptr, LUX_Impl::Instance());  // b still holds a reference
  b.DrawAt(0, 0);
}

TEST(Sprite, InitQuadKeepsTheBlendMode) {
  luxQuadRecord q;
  q.blend = 7;
  q.tex = FakeTexture(8);
  q.maskScaleX = 3;
  q.v[1].col = 5;
  InitQuad(q);
  EXPECT_EQ(7, q.blend);
  EXPECT_EQ(nullptr, q.tex);
  EXPECT_EQ(1.0f, q.maskScaleX);
  EXPECT_EQ(0u, q.v[1].col);
  EXPECT_TRUE(q.clampTextures);
}
