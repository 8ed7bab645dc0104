// The entity list: three-phase update, deferred deletion, render order, focus
// stack, names and the hierarchy dump.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "Orrery/Engine/AutoRegisterEntity.h"
#include "framework/Entity.h"
#include "framework/EntityManager.h"

using SOLVFramework::CEntity;

namespace {

struct Journal {
  std::vector<std::string> lines;
};

class Recorder : public CEntity {
 public:
  Recorder(Journal* j, const char* name) : journal(j) { SetName(name); }
  void Update(float) override {
    journal->lines.push_back("update:" + GetName());
    if (onUpdate) onUpdate();
  }
  void Render() override { journal->lines.push_back("render:" + GetName()); }
  void OnFocusGained() override {
    journal->lines.push_back("gained:" + GetName());
    if (onGained) onGained();
  }
  void OnFocusLost() override {
    journal->lines.push_back("lost:" + GetName());
    if (onLost) onLost();
  }
  ~Recorder() override { journal->lines.push_back("deleted:" + GetName()); }
  Journal* journal;
  std::function<void()> onUpdate, onGained, onLost;
};

// Runs onBeforeDelete in its last notices.
class Deleting : public Recorder {
 public:
  using Recorder::Recorder;
  void OnBeforeDelete() override {
    if (onBeforeDelete) onBeforeDelete();
  }
  std::function<void()> onBeforeDelete;
};

class EntityList : public ::testing::Test {
 protected:
  Journal j;
  CEntityManager list;
  Recorder* Make(const char* name) {
    auto* r = new Recorder(&j, name);
    list.AddEntity(r);
    return r;
  }
  std::vector<std::string> Take() {
    std::vector<std::string> out;
    out.swap(j.lines);
    return out;
  }
};

TEST_F(EntityList, EmptyListDoesNothing) {
  list.Update(0.1f);
  list.Render();
  std::vector<std::string> lines;
  list.DumpHierarchy(lines);
  EXPECT_EQ(std::vector<std::string>{"<STRONG>Entity Hierarchy:</STRONG>\n\n"}, lines);
}

TEST_F(EntityList, CreatedDuringUpdateJoinsAtEndAndUpdatesNextFrame) {
  Recorder* a = Make("a");
  list.Update(0);  // a taken in
  Take();
  Recorder* b = nullptr;
  a->onUpdate = [&] {
    if (!b) b = Make("b");
  };
  list.Update(0);
  EXPECT_EQ(std::vector<std::string>{"update:a"}, Take());
  EXPECT_FALSE(list.IsPending(b));
  EXPECT_EQ(b, list.GetEntities().back());
  list.Render();  // b's render state was set when it was taken in
  EXPECT_EQ((std::vector<std::string>{"render:a", "render:b"}), Take());
  list.Update(0);
  EXPECT_EQ((std::vector<std::string>{"update:a", "update:b"}), Take());
}

TEST_F(EntityList, DestroyedEntityIsNotDrawnAndIsDeletedNextUpdate) {
  Recorder* a = Make("a");
  Make("b");
  list.Update(0);
  Take();
  a->Destroy();
  list.Render();
  EXPECT_EQ(std::vector<std::string>{"render:b"}, Take());
  list.Update(0);
  EXPECT_EQ((std::vector<std::string>{"deleted:a", "update:b"}), Take());
  EXPECT_EQ(1u, list.GetEntities().size());
  EXPECT_EQ(1u, list.GetRenderList().size());
}

// The list looks for dead entities only after a Destroy; each moment a Destroy
// can happen must still get the entity deleted at the next update.
TEST_F(EntityList, DeadEntitiesAreDeletedWhateverMomentTheyWereDestroyed) {
  struct Case {
    const char* what;
    std::function<void(Recorder* first, Recorder* second)> arrange;
  };
  const Case cases[] = {
      {"destroyed while still queued",
       [this](Recorder*, Recorder*) {
         Recorder* late = Make("victim");
         late->Destroy();
         list.Update(0);  // the walk runs before it is taken in
       }},
      {"destroyed by another entity's update",
       [this](Recorder* first, Recorder* second) {
         second->SetName("victim");
         first->onUpdate = [second, first] {
           second->Destroy();
           first->onUpdate = nullptr;
         };
         list.Update(0);
       }},
      {"destroyed by a destructor during the walk",
       [this](Recorder* first, Recorder*) {
         // The killer's deletion (after first in the list) destroys first, which
         // the walk has passed already.
         struct Killer : Recorder {
           using Recorder::Recorder;
           Recorder* target = nullptr;
           ~Killer() override { target->Destroy(); }
         };
         first->SetName("victim");
         auto* killer = new Killer(&j, "killer");
         killer->target = first;
         list.AddEntity(killer);
         list.Update(0);
         killer->Destroy();
         list.Update(0);
       }},
  };
  for (const Case& c : cases) {
    Recorder* first = Make("first");
    Recorder* second = Make("second");
    list.Update(0);
    c.arrange(first, second);
    Take();
    for (int frame = 0; frame < 2; ++frame) list.Update(0);
    const std::vector<std::string> lines = Take();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "deleted:victim"), lines.end()) << c.what;
    for (CEntity* e : list.GetEntities()) EXPECT_NE(e->GetName(), "victim") << c.what;
    for (CEntity* e : list.GetEntities()) e->Destroy();
    list.Update(0);
    Take();
  }
}

// The update visits the entities that are active; a flag changed by an update
// takes effect in that same frame for the entities after it, as the list order
// says, and from the next frame for those before it.
TEST_F(EntityList, OnlyActiveEntitiesUpdateAndFlagChangesKeepTheListOrder) {
  Recorder* a = Make("a");
  Recorder* b = Make("b");
  Recorder* c = Make("c");
  Recorder* d = Make("d");
  b->SetActive(false);
  c->SetActive(false);
  list.Update(0);  // taken in
  Take();
  list.Update(0);
  EXPECT_EQ((std::vector<std::string>{"update:a", "update:d"}), Take());

  a->onUpdate = [&] { c->SetActive(true); };  // after a: this frame
  list.Update(0);
  EXPECT_EQ((std::vector<std::string>{"update:a", "update:c", "update:d"}), Take());

  a->onUpdate = nullptr;
  d->onUpdate = [&] { b->SetActive(true); };  // before d: from the next frame
  list.Update(0);
  EXPECT_EQ((std::vector<std::string>{"update:a", "update:c", "update:d"}), Take());
  d->onUpdate = nullptr;
  list.Update(0);
  EXPECT_EQ((std::vector<std::string>{"update:a", "update:b", "update:c", "update:d"}), Take());

  a->onUpdate = [&] { c->SetActive(false); };  // after a: skipped this frame
  list.Update(0);
  EXPECT_EQ((std::vector<std::string>{"update:a", "update:b", "update:d"}), Take());

  // Joining and leaving entities are found too.
  a->onUpdate = nullptr;
  b->Destroy();
  Make("e");
  list.Update(0);
  EXPECT_EQ((std::vector<std::string>{"deleted:b", "update:a", "update:d"}), Take());
  list.Update(0);
  EXPECT_EQ((std::vector<std::string>{"update:a", "update:d", "update:e"}), Take());
}

TEST_F(EntityList, EntityDestroyedOrPausedEarlierInTheFrameIsSkipped) {
  Recorder* a = Make("a");
  Recorder* b = Make("b");
  Recorder* c = Make("c");
  list.Update(0);
  Take();
  a->onUpdate = [&] {
    b->Destroy();
    c->Stop();
  };
  list.Update(0);
  EXPECT_EQ(std::vector<std::string>{"update:a"}, Take());
}

TEST_F(EntityList, RenderOrderLayerThenScreenDepth) {
  Recorder* x = Make("x");
  Recorder* y = Make("y");
  Recorder* z = Make("z");
  x->SetLayer(2);
  x->SetZ(0);
  y->SetLayer(1);
  y->SetZ(5);
  z->SetLayer(1);
  z->SetZ(3);
  list.Update(0);
  Take();
  list.Render();
  EXPECT_EQ((std::vector<std::string>{"render:z", "render:y", "render:x"}), Take());
}

TEST_F(EntityList, ChildWithLayerZeroSortsByItsParentsLayerAndItsScreenDepth) {
  Recorder* parent = Make("parent");
  parent->SetLayer(5);
  parent->SetZ(10);
  Recorder* child = Make("child");
  child->AttachTo(parent);
  child->SetZ(-20);  // screen depth -10: before the parent
  Recorder* other = Make("other");
  other->SetLayer(5);
  other->SetZ(0);
  Recorder* low = Make("low");
  low->SetLayer(1);
  low->SetZ(100);
  list.Update(0);
  Take();
  list.Render();
  EXPECT_EQ((std::vector<std::string>{"render:low", "render:child", "render:other", "render:parent"}), Take());
  parent->SetZ(-50);  // children move with the parent at the next sort
  list.Render();
  EXPECT_EQ((std::vector<std::string>{"render:low", "render:child", "render:parent", "render:other"}), Take());
}

TEST_F(EntityList, FocusStackNotifications) {
  Recorder* a = Make("a");
  Recorder* b = Make("b");
  list.PushFocus(a);
  list.PushFocus(b);
  list.PopFocus(b);
  EXPECT_EQ((std::vector<std::string>{"gained:a", "lost:a", "gained:b", "lost:b", "gained:a"}), Take());
  EXPECT_EQ(a, list.GetFocus());
}

TEST_F(EntityList, PopOfNonTopRemovesItQuietly) {
  Recorder* a = Make("a");
  Recorder* b = Make("b");
  list.PushFocus(a);
  list.PushFocus(b);
  Take();
  list.PopFocus(a);
  EXPECT_EQ(std::vector<std::string>{"lost:a"}, Take());
  EXPECT_EQ(b, list.GetFocus());
  EXPECT_EQ(1u, list.GetFocusStack().size());
}

TEST_F(EntityList, RepushMovesToTopAndNullIsIgnored) {
  Recorder* a = Make("a");
  Recorder* b = Make("b");
  list.PushFocus(a);
  list.PushFocus(b);
  list.PushFocus(a);
  EXPECT_EQ(2u, list.GetFocusStack().size());
  EXPECT_EQ(a, list.GetFocus());
  list.PushFocus(nullptr);
  list.PopFocus(nullptr);
  EXPECT_EQ(a, list.GetFocus());
  // Deleting a after it was pushed twice leaves no stale entry behind.
  list.Update(0);  // taken in
  a->Destroy();
  list.Update(0);  // deleted
  EXPECT_EQ(std::vector<CEntity*>{b}, std::vector<CEntity*>(list.GetFocusStack().begin(), list.GetFocusStack().end()));
}

TEST_F(EntityList, DestroyingTheFocusTopGivesFocusBelowWithoutLost) {
  Recorder* a = Make("a");
  Recorder* b = Make("b");
  list.PushFocus(a);
  list.PushFocus(b);
  list.Update(0);
  Take();
  b->Destroy();
  list.Update(0);
  // The gain is told once the deletions are over: no script runs while the
  // walk holds the entity it deletes.
  EXPECT_EQ((std::vector<std::string>{"deleted:b", "gained:a", "update:a"}), Take());
}

// Focus notices that move the focus again, and entities that go while they
// are pushed or on top: the stack holds each entity once, never one that is
// gone, and a notice goes only to an entity still where it says.
TEST_F(EntityList, FocusNoticesThatMoveTheFocus) {
  struct Case {
    const char* name;
    // Sets the notices up on a (the top) and b (pushed over it), pushes b.
    std::function<void(CEntityManager&, Recorder*, Recorder*)> run;
    std::vector<std::string> stack;  // bottom to top afterwards
  };
  const std::vector<Case> cases = {
      {"a's lost notice pushes b",
       [](CEntityManager& l, Recorder* a, Recorder* b) {
         a->onLost = [&l, b] { l.PushFocus(b); };
         l.PushFocus(b);
       },
       {"a", "b"}},
      {"a's lost notice pops b",
       [](CEntityManager& l, Recorder* a, Recorder* b) {
         a->onLost = [&l, b] { l.PopFocus(b); };
         l.PushFocus(b);
       },
       {"a"}},
      {"a's lost notice pushes a again",
       [](CEntityManager& l, Recorder* a, Recorder* b) {
         a->onLost = [&l, a] { l.PushFocus(a); };
         l.PushFocus(b);
       },
       {"b", "a"}},
      {"b's gain notice pushes a",
       [](CEntityManager& l, Recorder* a, Recorder* b) {
         b->onGained = [&l, a] { l.PushFocus(a); };
         l.PushFocus(b);
       },
       {"b", "a"}},
      {"a's lost notice deletes b (its other owner)",
       [](CEntityManager& l, Recorder* a, Recorder* b) {
         l.RemovePending(b);
         a->onLost = [b] { delete b; };
         l.PushFocus(b);
       },
       {"a"}},
  };
  for (const Case& c : cases) {
    Journal journal;  // outlives the list, which deletes what it holds
    CEntityManager own;
    auto* a = new Recorder(&journal, "a");
    auto* b = new Recorder(&journal, "b");
    own.AddEntity(a);
    own.AddEntity(b);
    own.PushFocus(a);
    c.run(own, a, b);
    a->onLost = nullptr;
    a->onGained = nullptr;
    std::vector<std::string> stack;
    for (CEntity* e : own.GetFocusStack()) stack.push_back(e->GetName());
    EXPECT_EQ(c.stack, stack) << c.name;
    const auto once = std::count(stack.begin(), stack.end(), "b");
    EXPECT_LE(once, 1) << c.name;
  }
}

// An entity that another owner deletes while it is the top: its destructor
// tells nobody (a script told then could reach the entity half destroyed);
// the entity below gets the focus at the next update.
TEST_F(EntityList, TopDeletedByAnotherOwnerGivesFocusAtTheNextUpdate) {
  Recorder* a = Make("a");
  auto* b = new Recorder(&j, "b");
  list.PushFocus(a);
  list.PushFocus(b);
  Take();
  const Orrery::SLifeRef life = b->GetLifeRef();
  delete b;
  EXPECT_FALSE(life.IsAlive());
  EXPECT_EQ((std::vector<std::string>{"deleted:b"}), Take());
  EXPECT_EQ(a, list.GetFocus());
  list.Update(0);
  EXPECT_EQ((std::vector<std::string>{"gained:a"}), Take());
}

// During its last notices an entity is whole but takes the focus no more;
// from its teardown on it reads as deleted.
TEST_F(EntityList, EntityBeingDeletedTakesNoFocus) {
  Recorder* a = Make("a");
  auto* b = new Deleting(&j, "b");
  list.AddEntity(b);
  list.PushFocus(a);
  b->onBeforeDelete = [this, b] {
    EXPECT_TRUE(b->IsBeingDeleted());
    EXPECT_FALSE(b->IsLifeEnded());
    EXPECT_FALSE(list.PushFocus(b));
  };
  list.Update(0);
  b->Destroy();
  list.Update(0);
  EXPECT_EQ(a, list.GetFocus());
  EXPECT_EQ(1u, list.GetFocusStack().size());
}

// The end of a list: every entity's last notices, the entities they make in
// the next round, up to the bound.
TEST_F(EntityList, DeleteAllInRounds) {
  Journal journal;
  CEntityManager own;
  int made = 0;
  std::function<void()> makeAnother;
  makeAnother = [&] {
    auto* e = new Deleting(&journal, "made");
    e->onBeforeDelete = makeAnother;
    own.AddEntity(e);
    ++made;
  };
  makeAnother();
  own.Update(0);
  EXPECT_FALSE(own.DeleteAll(3));
  EXPECT_EQ(4, made);  // the first, and one per round
  auto* quiet = new Deleting(&journal, "quiet");
  own.AddEntity(quiet);
  makeAnother = nullptr;
  EXPECT_TRUE(own.DeleteAll(3));
  EXPECT_TRUE(own.GetEntities().empty());
  EXPECT_TRUE(own.GetPending().empty());
}

// A walk over the children skips a child deleted by an earlier child's call.
TEST_F(EntityList, WalkOverLiveChildrenSkipsTheDeleted) {
  Recorder* parent = Make("parent");
  Recorder* first = Make("first");
  auto* later = new Recorder(&j, "later");  // another owner's
  Recorder* last = Make("last");
  first->AttachTo(parent);
  later->AttachTo(parent);
  last->AttachTo(parent);
  Take();
  std::vector<std::string> walked;
  parent->ForEachLiveChild([&](CEntity* child) {
    walked.push_back(child->GetName());
    if (child == first) delete later;
  });
  EXPECT_EQ((std::vector<std::string>{"first", "last"}), walked);
}

TEST_F(EntityList, FindByFullName) {
  Recorder* p = Make("parent");
  Recorder* c = Make("child");
  c->AttachTo(p);
  EXPECT_EQ(nullptr, list.FindEntityByName("parent"));  // pending entities are not searched
  list.Update(0);
  EXPECT_EQ(nullptr, list.FindEntityByName(""));
  EXPECT_EQ(p, list.FindEntityByName("parent"));
  EXPECT_EQ(nullptr, list.FindEntityByName("child"));
  EXPECT_EQ(c, list.FindEntityByName("parent.child"));
  list.DestroyEntityByName("parent.child");
  EXPECT_FALSE(c->IsAlive());
}

TEST_F(EntityList, RemovePendingReleasesOwnership) {
  Recorder* a = Make("a");
  list.RemovePending(a);
  EXPECT_TRUE(list.GetPending().empty());
  delete a;
}

TEST_F(EntityList, MassDeletionKeepsRenderListConsistent) {
  std::vector<Recorder*> all;
  for (int i = 0; i < 200; ++i) {
    all.push_back(Make("e"));
    all.back()->SetZ(static_cast<float>(i % 7));
  }
  list.Update(0);
  for (int i = 0; i < 200; i += 2) all[i]->Destroy();
  list.Update(0);
  EXPECT_EQ(100u, list.GetEntities().size());
  auto rl = list.GetRenderList();
  EXPECT_EQ(100u, rl.size());
  list.Render();
  rl = list.GetRenderList();
  for (size_t i = 1; i < rl.size(); ++i) EXPECT_LE(rl[i - 1]->GetScrZ(), rl[i]->GetScrZ());
}

TEST_F(EntityList, HierarchyDumpLineAndHighlights) {
  Recorder* root = Make("areazoom");
  Recorder* child = Make("");
  child->AttachTo(root);
  child->SetXY(3, 4);
  child->SetOpacity(0.5f);
  list.Update(0);
  std::vector<std::string> lines;
  list.DumpHierarchy(lines);
  ASSERT_EQ(3u, lines.size());
  EXPECT_EQ(
      "<em style=\"background-color:#ffff88\">area</em><em style=\"background-color:#ffaaff\">zoom</em>"
      "<FONT color=\"RoyalBlue\"> [(anonymous namespace)::Recorder]</FONT>"
      "<FONT color=\"DarkCyan\"> Layer: 0, scrZ: 0, scrX: 0, scrY: 0 IsVisible: true, opacity: 1</FONT>\n",
      lines[1]);
  EXPECT_EQ(
      ". .  [anonimous]<FONT color=\"RoyalBlue\"> [(anonymous namespace)::Recorder]</FONT>"
      "<FONT color=\"DarkCyan\"> Layer: 0, scrZ: 0, scrX: 3, scrY: 4 IsVisible: true, opacity: 0.5</FONT>\n",
      lines[2]);
}

TEST_F(EntityList, DumpEscapesScriptNames) {
  Make("<b>&");
  list.Update(0);
  std::vector<std::string> lines;
  list.DumpHierarchy(lines);
  EXPECT_EQ(0u, lines[1].find("&lt;b&gt;&amp;<FONT"));
}

TEST_F(EntityList, ShutdownDeletesLiveAndPending) {
  const int before = SOLVFramework::CCountBase::GetLiveCount();
  {
    CEntityManager local;
    auto* p = new Orrery::CAutoRegisterEntity();
    local.Update(0);
    auto* c = new Orrery::CAutoRegisterEntity();
    c->AttachTo(p);
    p->Destroy();
  }
  EXPECT_EQ(before, SOLVFramework::CCountBase::GetLiveCount());
}

}  // namespace
