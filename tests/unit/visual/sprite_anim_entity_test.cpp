// Sprite entities ("Sprite") and animation entities ("AnimEntity") through the
// script surface: factories, defaults, colours, ownership of their pictures.
#include <gtest/gtest.h>

#include "Orrery/Engine/AnimExEntity.h"
#include "Orrery/Engine/SpriteExEntity.h"
#include "VisualTestSupport.h"
#include "platform/drawing/luxAnimation.h"
#include "script/ScriptLuabind.h"

using Orrery::CAnimExEntity;
using Orrery::CSpriteExEntity;

namespace {

class Entities : public visualtest::ScriptTest {
 protected:
  void TearDown() override {
    Run("e, s, a = nil, nil, nil");
    ScriptTest::TearDown();
  }
  template <class T>
  T* Global(const char* name) {
    return luabind::object_cast<T*>(luabind::globals(host.GetState())[name]);
  }
};

TEST_F(Entities, SpriteFactoryQueuesAnInactiveEntityWithoutSprite) {
  ASSERT_TRUE(Run("e = CreateSpriteEntity()"));
  auto* e = Global<CSpriteExEntity>("e");
  ASSERT_NE(nullptr, e);
  EXPECT_TRUE(list.IsPending(e));
  EXPECT_FALSE(e->GetOwnActive());  // nothing to advance
  EXPECT_EQ(0xFFFFFFFFu, e->GetColor());
  EXPECT_EQ(nullptr, e->GetSprite());
  // Without a sprite the sprite operations change nothing and the rectangle reads 0.
  ASSERT_TRUE(Run("e:SetHotSpot(1, 2); e:SetColor('0xFF00FF00'); e:SetTextureRect(Rect(1, 2, 3, 4))"));
  EXPECT_EQ(0, Number("e:GetTextureRect().x2"));
  list.Update(0);
  e->Render();  // draws nothing
  EXPECT_EQ(0u, NewErrors());
}

TEST_F(Entities, SpriteRectangleRoundTripAndReplacement) {
  ASSERT_TRUE(Run("e = CreateSpriteEntity(); e:SetSprite('')"));
  auto* e = Global<CSpriteExEntity>("e");
  luxSprite* first = e->GetSprite();
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(1, first->GetWidth());
  EXPECT_EQ(0, first->GetHotX());
  auto token = first->GetLifeToken();
  ASSERT_TRUE(Run("e:SetTextureRect(Rect(10, 20, 30, 40)); r = e:GetTextureRect()"));
  EXPECT_EQ("10 20 30 40", String("r.x1 .. ' ' .. r.y1 .. ' ' .. r.x2 .. ' ' .. r.y2"));
  ASSERT_TRUE(Run("e:SetSprite('')"));
  EXPECT_FALSE(token->alive);  // the first sprite was deleted
  // Numbers set the draw colour; colour strings the sprite's own vertex colours.
  ASSERT_TRUE(Run("e:SetColor(2147549184); e:SetColor('0xFF0000FF')"));  // 0x80010000
  EXPECT_EQ(0x80010000u, e->GetColor());
  EXPECT_EQ(0xFF0000FFu, e->GetSprite()->GetColor(0));
  e->GetSprite()->SetVertexColor(0xFF102030u, 2);
  e->Render();  // the draw colour is only lent to the vertices: every corner keeps its own
  EXPECT_EQ(0xFF0000FFu, e->GetSprite()->GetColor(3));
  EXPECT_EQ(0xFF102030u, e->GetSprite()->GetColor(2));
  EXPECT_EQ(0u, NewErrors());
}

TEST_F(Entities, ConstructedEntitiesStayOutOfTheEngine) {
  ASSERT_TRUE(Run("s = Sprite(); s:SetSprite(''); a = AnimEntity()"));
  list.Update(0);
  EXPECT_TRUE(list.GetPending().empty());
  EXPECT_TRUE(list.GetEntities().empty());
  EXPECT_TRUE(list.GetRenderList().empty());               // not drawn while not placed
  ASSERT_TRUE(Run("s = nil; a = nil; collectgarbage()"));  // the script's own objects
  EXPECT_EQ(0u, NewErrors());
}

TEST_F(Entities, AnimationEntitySurface) {
  ASSERT_TRUE(Run("a = CreateAnimationEntity()"));
  auto* a = Global<CAnimExEntity>("a");
  ASSERT_NE(nullptr, a);
  EXPECT_EQ("nil", String("a:GetAnimation()"));
  // Without an animation these change nothing and fail nowhere.
  ASSERT_TRUE(
      Run("a:SetHotSpot(1, 1); a:Play(); a:SetFrame(3); a:SetFlip(true, true, true);"
          "a:SetBlendMode(0); a:SetMode(1); a:SetAnimRef('NoSuchAnimation')"));
  luxAnimation picture(nullptr, 4, 10.0f, 0, 0, 8, 8);
  a->SetAnimationCopy(picture);
  ASSERT_TRUE(Run("a:SetColor('0x80FFFFFF')"));
  EXPECT_EQ(0x80FFFFFFu, a->GetColor());  // drawn in it from the next frame
  EXPECT_EQ(0x80FFFFFFu, a->GetAnimation()->GetColor(2));
  // The restore colour stays the animation's own from when it was set: after a
  // draw its corners hold that again.
  EXPECT_EQ(0xFFFFFFFFu, a->GetRestoreColor());
  a->Render();
  EXPECT_EQ(0xFFFFFFFFu, a->GetAnimation()->GetColor(0));
  // The two spellings of position and depth are one operation.
  ASSERT_TRUE(Run("a:SetXY(10, 20)"));
  const float x1 = a->GetX(), y1 = a->GetY();
  ASSERT_TRUE(Run("a:SetPosXY(0, 0); a:SetPosXY(10, 20); a:SetZ(3)"));
  EXPECT_EQ(x1, a->GetX());
  EXPECT_EQ(y1, a->GetY());
  EXPECT_EQ(3, a->GetZ());
  ASSERT_TRUE(Run("a:SetPosZ(4); a:SetScaleXY(2, 0.5)"));
  EXPECT_EQ(4, a->GetZ());
  EXPECT_EQ(2, a->GetScaleX());
  EXPECT_EQ(0.5, a->GetScaleY());
  // The entity's animation, held by a script, outlives nothing: a use after the
  // entity is gone is a script error, not a crash.
  ASSERT_TRUE(Run("anim = a:GetAnimation(); a:Destroy()"));
  list.Update(0);
  list.Update(0);
  const unsigned long before = host.ErrorCount();
  EXPECT_FALSE(Run("anim:SetFrame(1)"));
  EXPECT_EQ(before + 1, host.ErrorCount());
  Run("anim = nil");
}

}  // namespace
