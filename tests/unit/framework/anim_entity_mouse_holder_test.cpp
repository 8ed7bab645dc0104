// The animation entity's colour and ownership rules; the mouse holder's lifetime.
#include <gtest/gtest.h>

#include "Orrery/Engine/MouseHolder.h"
#include "framework/AnimEntity.h"
#include "framework/EntityManager.h"
#include "platform/drawing/luxAnimation.h"

using SOLVFramework::CAnimEntity;

namespace {

TEST(AnimEntity, AlphaIsScaledByOpacityAndTruncated) {
  const uint32_t c = 0x80FF2010u;
  EXPECT_EQ(0x40FF2010u, CAnimEntity::DrawColor(c, 0.5f));
  EXPECT_EQ(0x7FFF2010u, CAnimEntity::DrawColor(c, 0.999f));
  EXPECT_EQ(0x20FF2010u, CAnimEntity::DrawColor(c, 0.25f));
  // Opacity outside 0..1 never wraps the alpha byte.
  EXPECT_EQ(0xFFFFFFFFu, CAnimEntity::DrawColor(0xFFFFFFFFu, 1.7f));
  EXPECT_EQ(0x00FFFFFFu, CAnimEntity::DrawColor(0xFFFFFFFFu, -3.0f));
}

TEST(AnimEntity, ReplacingDeletesOnlyOwnedAnimations) {
  CEntityManager list;
  auto* e = new CAnimEntity();
  list.AddEntity(e);
  luxAnimation borrowed(nullptr, 1, 0.0f, 0, 0, 8, 8);
  borrowed.SetVertexColor(0xFF112233u, -1);
  e->SetAnimationCopy(borrowed);
  EXPECT_TRUE(e->OwnsAnimation());
  EXPECT_NE(&borrowed, e->GetAnimation());
  EXPECT_EQ(0xFF112233u, e->GetColor());
  e->SetAnimation(&borrowed);  // deletes the owned copy (checked by the sanitizer build)
  EXPECT_FALSE(e->OwnsAnimation());
  EXPECT_EQ(&borrowed, e->GetAnimation());
  e->SetAnimation(nullptr);  // the borrowed one is left alone
  EXPECT_EQ(0xFF112233u, borrowed.GetColor(0));
  e->Update(0.1f);  // without an animation: nothing
}

TEST(MouseHolder, DeletedHolderLeavesNoDanglingInstance) {
  CEntityManager list;
  Orrery::CMouseHolder* holder = Orrery::CMouseHolder::Instance();
  EXPECT_EQ(holder, Orrery::CMouseHolder::Instance());
  EXPECT_FALSE(holder->IsVisible());
  list.Update(0);
  EXPECT_TRUE(list.GetRenderList().empty());  // never drawn
  holder->Destroy();
  list.Update(0);
  EXPECT_EQ(nullptr, Orrery::CMouseHolder::Existing());
  Orrery::CMouseHolder* again = Orrery::CMouseHolder::Instance();
  ASSERT_NE(nullptr, again);
  EXPECT_TRUE(again->IsAlive());
}

}  // namespace
