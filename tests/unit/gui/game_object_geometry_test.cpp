// Game objects' coordinate conversions and the overlap of their pictures.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "Orrery/Engine/Animation.h"
#include "Orrery/Engine/GameObjectBase.h"
#include "Orrery/Engine/GameObjectGeometry.h"
#include "framework/EntityManager.h"
#include "platform/pictures/TextureLoad.h"
#include "platform/resources/ResourceManager.h"
#include "support/FakeResourceBackend.h"

using namespace Orrery;

namespace {

struct GeometryFixture : ::testing::Test {
  FakeResourceBackend fake;
  CResourceManager resources;
  CEntityManager list;
  std::vector<HTEXTURE> textures;
  ~GeometryFixture() override {
    for (HTEXTURE t : textures) ForgetTextureAlpha(t);
  }
  // A 10 x 10 object at (x, y), hot spot in the middle, every texel of the given alpha.
  CGameObjectBase* Make(float x, float y, uint8_t alpha) {
    CResourceManager::TextureHandle handle = resources.CreateTexture(10, 10);
    SetTextureAlpha(handle.Get(), 10, 10, std::vector<uint8_t>(100, alpha));
    textures.push_back(handle.Get());
    auto* picture = new CAnimation(handle, 1, 0, 0, 0, 10, 10);
    picture->SetHotSpot(5, 5);
    return new CGameObjectBase("o", picture, x, y, 0, 0, 1, 1);
  }
};

TEST_F(GeometryFixture, ConversionsRoundTripAndScaleZeroGivesThePointBack) {
  CGameObjectBase* o = Make(300, 200, 255);
  o->SetAngle(0.7f);
  o->SetScaleX(2.0f);
  o->SetScaleY(0.5f);
  const luxVector p(13.0f, -4.0f);
  const luxVector back = ScreenToLocal(*o, LocalToScreen(*o, p));
  EXPECT_NEAR(p.x, back.x, 1e-3f);
  EXPECT_NEAR(p.y, back.y, 1e-3f);
  const luxVector texel = ScreenToTexture(*o, TextureToScreen(*o, luxVector(2, 9)));
  EXPECT_NEAR(2.0f, texel.x, 1e-3f);
  EXPECT_NEAR(9.0f, texel.y, 1e-3f);
  o->SetScaleX(0.0f);
  const luxVector same = ScreenToLocal(*o, luxVector(7, 8));
  EXPECT_EQ(7.0f, same.x);
  EXPECT_EQ(8.0f, same.y);
}

TEST_F(GeometryFixture, IntersectTable) {
  CGameObjectBase* a = Make(100, 100, 255);
  CGameObjectBase* near = Make(105, 103, 255);
  CGameObjectBase* far = Make(400, 100, 255);
  CGameObjectBase* clear = Make(102, 100, 0);
  const unsigned long before = IntersectTexelReads();
  EXPECT_FALSE(IsIntersect(*a, *far, 0));
  EXPECT_EQ(before, IntersectTexelReads());  // rejected by the rectangles alone
  EXPECT_TRUE(IsIntersect(*a, *near, 0));
  EXPECT_FALSE(IsIntersect(*a, *clear, 0));
  EXPECT_FALSE(IsIntersect(*a, *near, 255));  // no alpha above the threshold
  near->SetScaleY(0.0f);
  EXPECT_FALSE(IsIntersect(*a, *near, 0));
  // Source rectangles a script made huge, placed at the int range's ends or
  // NaN: the scan covers the part on the picture alone (before, a loop of up
  // to 2^62 pixels and sums past the int range).
  const float kNaN = std::numeric_limits<float>::quiet_NaN();
  const float rects[][4] = {{-2.0e9f, -2.0e9f, 4.0e9f, 4.0e9f},
                            {2.0e9f, 2.0e9f, 2.0e9f, 2.0e9f},
                            {0, 0, 3.0e38f, 3.0e38f},
                            {kNaN, kNaN, kNaN, kNaN}};
  for (const auto& r : rects) {
    CGameObjectBase* huge = Make(103, 100, 255);
    huge->GetAnimation()->SetTextureRect(r[0], r[1], r[2], r[3]);
    const unsigned long reads = IntersectTexelReads();
    IsIntersect(*a, *huge, 0);
    IsIntersect(*huge, *a, 0);
    EXPECT_LE(IntersectTexelReads() - reads, 400u) << r[0] << " " << r[2];
  }
}

TEST_F(GeometryFixture, RenderPutsEveryCornerColourBack) {
  CGameObjectBase* o = Make(100, 100, 255);
  o->GetAnimation()->SetVertexColor(0xFF102030u, 2);
  o->SetOpacity(0.5f);
  o->Render();
  EXPECT_EQ(0xFF102030u, o->GetAnimation()->GetColor(2));
  EXPECT_EQ(0xFFFFFFFFu, o->GetAnimation()->GetColor(0));
}

}  // namespace
