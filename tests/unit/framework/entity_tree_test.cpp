// The entity tree: composed screen values, inherited flags, layers, destruction.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Orrery/Engine/AutoRegisterEntity.h"
#include "framework/AnimationEffector.h"
#include "framework/Entity.h"
#include "framework/EntityManager.h"

using SOLVFramework::CEntity;

namespace {

// A quarter turn in radians. It is used for the parent's angle below, so cos is 0 and sin is 1 and
// the rotated child positions come out as whole numbers.
constexpr float kPi = 3.14159265358979f;

// Records the notifications an entity receives.
class Probe : public CEntity {
 public:
  std::vector<std::string>* log = nullptr;
  std::string tag;
  // Logs only when a log is set. The entry is the tag, then the destroyed entity's name, e.g.
  // "top:childDestroyed:parent".
  void OnChildDestroyed(CEntity* d) override {
    if (log) log->push_back(tag + ":childDestroyed:" + d->GetName());
    CEntity::OnChildDestroyed(d);
  }
  void OnPositionChanged() override {
    ++positionChanges;
    CEntity::OnPositionChanged();
  }
  void OnScaleChanged() override {
    ++scaleChanges;
    CEntity::OnScaleChanged();
  }
  int positionChanges = 0;
  int scaleChanges = 0;
};

// Entities are owned by the list once added. Tests that delete one themselves first call
// RemovePending so the list does not delete it a second time.
class EntityTree : public ::testing::Test {
 protected:
  CEntityManager list;
  // Entities made here are queued so the list deletes them.
  template <class T = Probe>
  T* Make(const char* name = "") {
    // Default-constructed and queued as pending. Tests that need the entities in the list's live
    // set call list.Update(0) first.
    T* e = new T();
    e->SetName(name);
    list.AddEntity(e);
    return e;
  }
};

TEST_F(EntityTree, NewEntityDefaults) {
  CEntity* e = Make();
  EXPECT_EQ(1.0f, e->GetOpacity());
  EXPECT_EQ(1.0f, e->GetScaleX());
  EXPECT_EQ(1.0f, e->GetScaleY());
  EXPECT_TRUE(e->IsAlive());
  EXPECT_TRUE(e->IsVisible());
  EXPECT_TRUE(e->IsActive());
  EXPECT_FALSE(e->IsHidden());
  EXPECT_FALSE(e->IsPaused());
  EXPECT_EQ(0.0f, e->GetLayer());
  EXPECT_EQ(0.0f, e->GetZ());
  EXPECT_EQ(nullptr, e->GetParent());
  EXPECT_EQ("", e->GetName());
}

// Parent scale (2,3), then a quarter turn, then the offset (100,100). Child (10,0) scales to
// (20,0), rotates to (0,20) and lands at (100,120). Child (0,10) scales to (0,30), rotates to
// (-30,0) and lands at (70,100).
TEST_F(EntityTree, ScreenPositionThroughRotatedScaledParent) {
  CEntity* parent = Make();
  parent->SetXY(100, 100);
  parent->SetAngle(kPi / 2);
  parent->SetScaleX(2);
  parent->SetScaleY(3);
  CEntity* child = Make();
  child->AttachTo(parent);
  child->SetXY(10, 0);
  EXPECT_NEAR(100.0f, child->GetScrX(), 1e-4);
  EXPECT_NEAR(120.0f, child->GetScrY(), 1e-4);
  child->SetXY(0, 10);
  EXPECT_NEAR(70.0f, child->GetScrX(), 1e-4);
  EXPECT_NEAR(100.0f, child->GetScrY(), 1e-4);
  // Unrotated: scales and positions only.
  EXPECT_NEAR(100.0f, child->GetScrXUnrotated(), 1e-4);
  EXPECT_NEAR(130.0f, child->GetScrYUnrotated(), 1e-4);
}

// Composition rule: depth and angle add, scale and opacity multiply. So z is 2+3=5, angle is
// 0.25+0.5=0.75, scale is 2*3=6 and 0.5*4=2, and opacity is 0.5*0.5=0.25. The max screen scale is
// the larger of 6 and 2.
TEST_F(EntityTree, ScreenValuesCompose) {
  CEntity* root = Make();
  root->SetZ(2);
  root->SetAngle(0.5f);
  root->SetScaleX(2);
  root->SetScaleY(0.5f);
  root->SetOpacity(0.5f);
  CEntity* child = Make();
  child->AttachTo(root);
  child->SetZ(3);
  child->SetAngle(0.25f);
  child->SetScaleX(3);
  child->SetScaleY(4);
  child->SetOpacity(0.5f);
  EXPECT_FLOAT_EQ(5.0f, child->GetScrZ());
  EXPECT_FLOAT_EQ(0.75f, child->GetScrAngle());
  EXPECT_FLOAT_EQ(6.0f, child->GetScrScaleX());
  EXPECT_FLOAT_EQ(2.0f, child->GetScrScaleY());
  EXPECT_FLOAT_EQ(0.25f, child->GetScrOpacity());
  EXPECT_FLOAT_EQ(6.0f, child->GetMaxScrScale());
  EXPECT_FLOAT_EQ(2.0f, root->GetScrZ());  // a root's screen values are its own
}

TEST_F(EntityTree, ScreenValuesFollowEveryChangeUpTheChain) {
  // Composed values are kept between changes: read the grandchild's after each
  // change anywhere up its chain and compare with a tree built afresh with the
  // same local values.
  struct Locals {
    float x, y, angle, scale, opacity;
  };
  // Builds three entities from the locals. When attached, each one hangs under the one before it.
  // Returns the leaf, whose screen values are the expected ones.
  auto build = [this](const Locals(&l)[3], bool attached) {
    CEntity* chain[3];
    for (int i = 0; i < 3; ++i) {
      chain[i] = Make();
      chain[i]->SetXY(l[i].x, l[i].y);
      chain[i]->SetAngle(l[i].angle);
      chain[i]->SetScale(l[i].scale);
      chain[i]->SetOpacity(l[i].opacity);
      if (i > 0 && attached) chain[i]->AttachTo(chain[i - 1]);
    }
    return chain[2];
  };
  Locals l[3] = {{100, 50, 0.3f, 2, 0.5f}, {10, 0, 0.2f, 1.5f, 0.8f}, {5, 5, 0.1f, 1, 1}};
  CEntity* root = Make();
  CEntity* mid = Make();
  CEntity* leaf = Make();
  mid->AttachTo(root);
  leaf->AttachTo(mid);
  auto apply = [&](CEntity* e, const Locals& v) {
    e->SetXY(v.x, v.y);
    e->SetAngle(v.angle);
    e->SetScale(v.scale);
    e->SetOpacity(v.opacity);
  };
  apply(root, l[0]);
  apply(mid, l[1]);
  apply(leaf, l[2]);
  // Compares the leaf's kept screen values with a fresh chain. If a change upstream did not
  // invalidate what the leaf kept, got and want differ.
  auto same = [&](const char* what) {
    SCOPED_TRACE(what);
    // The leaf's values first: building the fresh tree is itself a change.
    const float got[6] = {leaf->GetScrX(),      leaf->GetScrY(),       leaf->GetScrAngle(),
                          leaf->GetScrScaleX(), leaf->GetScrOpacity(), leaf->GetScrXUnrotated()};
    const CEntity* fresh = build(l, true);
    const float want[6] = {fresh->GetScrX(),      fresh->GetScrY(),       fresh->GetScrAngle(),
                           fresh->GetScrScaleX(), fresh->GetScrOpacity(), fresh->GetScrXUnrotated()};
    for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(want[i], got[i]) << "value " << i;
    // Fills the leaf's kept values again, so the next change has something stale to invalidate.
    leaf->GetScrX();  // kept again before the next change
  };
  same("start");
  // The assignment inside the call updates both the entity and the expected locals, keeping them
  // in step.
  root->SetX(l[0].x = 300);
  same("root x");
  root->SetAngle(l[0].angle = -1.0f);
  same("root angle");
  // Two scale changes come before the next read. Both axes end at 3, the value build later passes
  // to SetScale.
  mid->SetScaleY(3);
  mid->SetScaleX(l[1].scale = 3);
  same("middle scale");
  root->SetOpacity(l[0].opacity = 0.25f);
  same("root opacity");
  // The screen point is turned into local x and y through the root's transform. Those locals are
  // read back so the fresh chain is built from the same values.
  mid->SetScrXY(400, 300);  // through the root's screen values
  l[1].x = mid->GetX();
  l[1].y = mid->GetY();
  same("middle screen position");
  // Detached, the leaf's screen values are its own; attached elsewhere, the new chain's.
  leaf->Detach();
  // Once detached, the leaf's screen values equal its locals exactly, so EXPECT_EQ is used rather
  // than a float tolerance.
  EXPECT_EQ(l[2].x, leaf->GetScrX());
  EXPECT_EQ(l[2].angle, leaf->GetScrAngle());
  leaf->AttachTo(mid);
  same("attached again");
  // Releasing ownership first avoids a second deletion when the list is destroyed.
  list.RemovePending(root);
  delete root;  // an owner deleting the root leaves the middle entity a root
  EXPECT_EQ(mid->GetX(), mid->GetScrX());
  EXPECT_EQ(nullptr, mid->GetParent());
}

// SetScrXY must invert the whole chain: two rotations, uneven scale on the root and both offsets.
// The result is checked by reading the screen position back. SetScrX then changes only screen x
// and keeps screen y at 123.
TEST_F(EntityTree, SetScrXYRoundTripsUnderAnyParent) {
  CEntity* root = Make();
  root->SetXY(40, -20);
  root->SetAngle(1.1f);
  root->SetScaleX(1.5f);
  root->SetScaleY(0.75f);
  CEntity* mid = Make();
  mid->AttachTo(root);
  mid->SetXY(7, 9);
  mid->SetAngle(-0.4f);
  mid->SetScale(2.0f);
  CEntity* leaf = Make();
  leaf->AttachTo(mid);
  leaf->SetScrXY(321, 123);
  EXPECT_NEAR(321.0f, leaf->GetScrX(), 1e-3);
  EXPECT_NEAR(123.0f, leaf->GetScrY(), 1e-3);
  leaf->SetScrX(5);
  EXPECT_NEAR(5.0f, leaf->GetScrX(), 1e-3);
  EXPECT_NEAR(123.0f, leaf->GetScrY(), 1e-3);
}

// With parent scale x at 0, every local x maps to the same screen x, so no local x can reach 50
// and x keeps 3. Scale y is still 1, so local y becomes 60. Dividing scale or opacity by the
// parent's 0 is skipped in the same way.
TEST_F(EntityTree, ZeroParentScaleOrOpacityLeavesValueUnchanged) {
  CEntity* parent = Make();
  parent->SetScaleX(0);
  parent->SetOpacity(0);
  CEntity* child = Make();
  child->AttachTo(parent);
  child->SetXY(3, 4);
  child->SetScaleX(2);
  child->SetOpacity(0.7f);
  child->SetScrXY(50, 60);
  EXPECT_EQ(3.0f, child->GetX());  // x axis has no solution
  EXPECT_FLOAT_EQ(60.0f, child->GetY());
  child->SetScrScaleX(5);
  EXPECT_EQ(2.0f, child->GetScaleX());
  child->SetScrOpacity(0.3f);
  EXPECT_FLOAT_EQ(0.7f, child->GetOpacity());
  EXPECT_TRUE(std::isfinite(child->GetScrX()));
}

// SetOpacity clamps to [0,1]. SetScrOpacity divides by the parent's 0.5, so 0.6 becomes 1.2 with
// no clamp. Then 0.5 times the parent's 0.5 gives 0.25.
TEST_F(EntityTree, OpacityClampsAndScreenOpacityDivides) {
  CEntity* parent = Make();
  parent->SetOpacity(0.5f);
  CEntity* child = Make();
  child->AttachTo(parent);
  child->SetOpacity(1.5f);
  EXPECT_EQ(1.0f, child->GetOpacity());
  child->SetOpacity(-0.2f);
  EXPECT_EQ(0.0f, child->GetOpacity());
  child->SetScrOpacity(0.6f);
  EXPECT_FLOAT_EQ(1.2f, child->GetOpacity());  // not clamped after the division
  child->SetOpacity(0.5f);
  EXPECT_FLOAT_EQ(0.25f, child->GetScrOpacity());
}

TEST_F(EntityTree, GetScaleIsTheLargerLocalScale) {
  CEntity* e = Make();
  e->SetScaleX(0.5f);
  e->SetScaleY(2);
  EXPECT_EQ(2.0f, e->GetScale());
}

// A layer of 0 means "inherit": the nearest non-zero layer up the chain wins. For example, (7,3,0)
// gives 3 from the middle entity, while (7,0,0) reaches 7 at the root.
TEST_F(EntityTree, EffectiveLayer) {
  struct Case {
    float root, mid, leaf, expected;
  } cases[] = {{0, 0, 5, 5}, {7, 0, 0, 7}, {7, 3, 0, 3}, {0, 0, 0, 0}};
  for (const Case& c : cases) {
    CEntity* root = Make();
    CEntity* mid = Make();
    CEntity* leaf = Make();
    mid->AttachTo(root);
    leaf->AttachTo(mid);
    root->SetLayer(c.root);
    mid->SetLayer(c.mid);
    leaf->SetLayer(c.leaf);
    EXPECT_EQ(c.expected, leaf->GetLayer()) << c.root << "," << c.mid << "," << c.leaf;
  }
}

TEST_F(EntityTree, HideAndStopAreInheritedVisibleAndActiveAreNot) {
  CEntity* parent = Make();
  CEntity* child = Make();
  child->AttachTo(parent);
  list.Update(0);  // take both in

  // Hide takes the whole subtree out of the render list, and Show puts both back.
  parent->Hide();
  EXPECT_TRUE(child->IsHidden());
  EXPECT_FALSE(child->IsVisible());
  EXPECT_TRUE(list.GetRenderList().empty());
  parent->Show();
  EXPECT_EQ(2u, list.GetRenderList().size());

  // SetVisible affects only the parent itself, so the child stays drawn alone.
  parent->SetVisible(false);
  EXPECT_TRUE(child->IsVisible());
  EXPECT_EQ(std::vector<CEntity*>{child}, list.GetRenderList());
  parent->SetVisible(true);

  // Stop pauses the subtree, while SetActive below affects only the parent. Go undoes the Stop
  // first so the two checks do not mix.
  parent->Stop();
  EXPECT_TRUE(child->IsPaused());
  EXPECT_FALSE(child->IsActive());
  parent->Go();
  parent->SetActive(false);
  EXPECT_FALSE(parent->IsActive());
  EXPECT_TRUE(child->IsActive());
}

// Show restores a child only if it is not hidden itself. The render list then holds the parent and
// a, but not b.
TEST_F(EntityTree, ShowKeepsChildrenThatAreHiddenThemselves) {
  CEntity* parent = Make();
  CEntity* a = Make();
  CEntity* b = Make();
  a->AttachTo(parent);
  b->AttachTo(parent);
  list.Update(0);
  b->Hide();
  parent->Hide();
  parent->Show();
  auto rl = list.GetRenderList();
  EXPECT_EQ(2u, rl.size());
  EXPECT_EQ(rl.end(), std::find(rl.begin(), rl.end(), b));
}

// AttachTo(nullptr) keeps the current parent rather than detaching. Moving to p2 appends c after
// the child p2 already had, and the full name follows the new parent.
TEST_F(EntityTree, AttachToMovesBetweenParentsAndNullKeepsParent) {
  CEntity* p1 = Make("p1");
  CEntity* p2 = Make("p2");
  CEntity* other = Make("o");
  CEntity* c = Make("c");
  other->AttachTo(p2);
  c->AttachTo(p1);
  c->AttachTo(nullptr);
  EXPECT_EQ(p1, c->GetParent());
  c->AttachTo(p2);
  EXPECT_FALSE(p1->HasChilds());
  EXPECT_EQ(c, p2->GetChildren().back());
  EXPECT_EQ("p2.c", c->GetFullName());
}

// Attaching to itself or to a descendant would form a cycle. The call returns false and leaves the
// tree as it was.
TEST_F(EntityTree, AttachToSelfOrDescendantIsRefused) {
  CEntity* a = Make("a");
  CEntity* b = Make("b");
  CEntity* c = Make("c");
  b->AttachTo(a);
  c->AttachTo(b);
  EXPECT_FALSE(a->AttachTo(a));
  EXPECT_FALSE(a->AttachTo(c));
  EXPECT_EQ(nullptr, a->GetParent());
  EXPECT_EQ(b, c->GetParent());
  EXPECT_EQ("a.b.c", c->GetFullName());
  EXPECT_TRUE(c->AttachTo(a));  // moving down the tree is fine
}

// Detach does not put the child back in the render list even though it has left the hidden parent.
// It returns only after an explicit UpdateRenderState.
TEST_F(EntityTree, DetachUnderHiddenParentStaysOutOfRenderList) {
  CEntity* parent = Make();
  CEntity* child = Make();
  child->AttachTo(parent);
  list.Update(0);
  parent->Hide();
  child->Detach();
  EXPECT_TRUE(list.GetRenderList().empty());
  child->UpdateRenderState();
  EXPECT_EQ(std::vector<CEntity*>{child}, list.GetRenderList());
}

// Names are joined with '.' even when a part is empty, so an unnamed root gives ".b".
TEST_F(EntityTree, FullNameJoinsEmptyNames) {
  CEntity* root = Make("");
  CEntity* b = Make("b");
  b->AttachTo(root);
  EXPECT_EQ(".b", b->GetFullName());
}

// Destroy marks the whole subtree dead and tells each ancestor once per destroyed entity, parent
// first. Deletion waits for the list's update, so the tree links stay in place.
TEST_F(EntityTree, DestroyReachesSubtreeAndNotifiesAncestors) {
  std::vector<std::string> log;
  Probe* top = Make("top");
  top->log = &log;
  top->tag = "top";
  Probe* parent = Make("parent");
  parent->AttachTo(top);
  Probe* child = Make("child");
  child->AttachTo(parent);
  parent->Destroy();
  EXPECT_TRUE(top->IsAlive());
  EXPECT_FALSE(parent->IsAlive());
  EXPECT_FALSE(child->IsAlive());
  EXPECT_EQ((std::vector<std::string>{"top:childDestroyed:parent", "top:childDestroyed:child"}), log);
  EXPECT_EQ(parent, child->GetParent());  // children stay attached
}

// Unlike Destroy, DestroyChildren detaches at once, walking from the last child to the first.
TEST_F(EntityTree, DestroyChildrenBackToFront) {
  std::vector<std::string> log;
  Probe* p = Make("p");
  p->log = &log;
  p->tag = "p";
  for (const char* n : {"A", "B", "C"}) Make(n)->AttachTo(p);
  p->DestroyChildren();
  EXPECT_FALSE(p->HasChilds());
  EXPECT_EQ((std::vector<std::string>{"p:childDestroyed:C", "p:childDestroyed:B", "p:childDestroyed:A"}), log);
}

// Only CAnimationEffector children are destroyed and removed. The plain child stays alive and
// attached.
TEST_F(EntityTree, DestroyEffectorsLeavesOtherChildren) {
  CEntity* p = Make();
  CEntity* plain = Make();
  plain->AttachTo(p);
  auto* e1 = Make<SOLVFramework::CAnimationEffector>();
  auto* e2 = Make<SOLVFramework::CAnimationEffector>();
  e1->AttachTo(p);
  e2->AttachTo(p);
  p->DestroyEffectors();
  EXPECT_EQ(std::list<CEntity*>{plain}, p->GetChildren());
  EXPECT_TRUE(plain->IsAlive());
  EXPECT_FALSE(e1->IsAlive());
  EXPECT_FALSE(e2->IsAlive());
  EXPECT_FALSE(e1->IsVisible());  // effectors are never drawn
}

// The child counts its parent's setter notices. SetXY plus SetScrZ give 2 position notices, SetZ
// gives none, and SetScale plus SetScrScale give 2 scale notices.
TEST_F(EntityTree, NotificationsFollowSetters) {
  Probe* p = Make();
  Probe* c = Make();
  c->AttachTo(p);
  p->SetXY(1, 2);
  p->SetScrZ(4);  // SetScrZ notifies, SetZ does not
  p->SetZ(5);
  EXPECT_EQ(2, c->positionChanges);
  p->SetScale(2);
  p->SetScrScale(3);
  EXPECT_EQ(2, c->scaleChanges);
}

// SetZ and SetLayer mark the order dirty even when the value does not change (0 is the default).
// Render clears the mark. Angle and opacity leave it clean.
TEST_F(EntityTree, DepthAndLayerSettersMarkRenderOrderDirty) {
  CEntity* e = Make();
  list.Update(0);
  list.Render();
  EXPECT_FALSE(list.IsRenderOrderDirty());
  e->SetZ(0);
  EXPECT_TRUE(list.IsRenderOrderDirty());
  list.Render();
  e->SetLayer(0);
  EXPECT_TRUE(list.IsRenderOrderDirty());
  list.Render();
  e->SetAngle(1);
  e->SetOpacity(0.5f);
  EXPECT_FALSE(list.IsRenderOrderDirty());
}

// The entities are made without an AddEntity call. The count falls back to before only once local
// is gone, which shows local deleted both, pending or live.
TEST_F(EntityTree, LiveCounterCountsPendingAndLive) {
  const int before = SOLVFramework::CCountBase::GetLiveCount();
  {
    CEntityManager local;
    new Orrery::CAutoRegisterEntity();
    new Orrery::CAutoRegisterEntity();
    EXPECT_EQ(before + 2, SOLVFramework::CCountBase::GetLiveCount());
    local.Update(0);
    EXPECT_EQ(before + 2, SOLVFramework::CCountBase::GetLiveCount());
  }
  EXPECT_EQ(before, SOLVFramework::CCountBase::GetLiveCount());
}

}  // namespace
