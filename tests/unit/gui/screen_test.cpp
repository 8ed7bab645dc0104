// Screens: fades, the finish notice, the screen stack of the controller.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Orrery/Engine/AnimExEntity.h"
#include "Orrery/Engine/Animation.h"
#include "framework/EntityManager.h"
#include "gui/ButtonEntity.h"
#include "platform/drawing/luxSprite.h"
#include "platform/resources/ResourceManager.h"
#include "screens/ScreenController.h"
#include "script/ScriptHost.h"
#include "support/FakeGuiInput.h"
#include "support/FakeResourceBackend.h"
#include "support/ScriptValues.h"

using Orrery::CScreenController;
using Orrery::CScreenEx;

namespace {

// Records each delegate notice as text with the screen's name, in arrival order, so a test can
// compare the whole sequence at once.
struct Recorder : Orrery::CScreenExDelegate {
  std::vector<std::string> events;
  void ScreenDidFinish(CScreenEx* s) override { events.push_back("finish " + s->GetName()); }
  void ScreenWillBeDestroyed(CScreenEx* s) override { events.push_back("destroyed " + s->GetName()); }
};

// Each test owns its own entity manager and fake input, so screens and entities made in one test
// are not seen by the next.
struct ScreenFixture : ::testing::Test {
  CEntityManager list;
  FakeGuiInput input;
  // The zero-length Update runs one pass of the manager without advancing any fade or timer before
  // the screen is handed back.
  CScreenEx* Make(const std::string& name) {
    auto* s = new CScreenEx(name);
    list.Update(0);
    return s;
  }
  // Compares pointers only and never dereferences them, so it can be asked about a screen that has
  // already been deleted.
  bool Alive(const SOLVFramework::CEntity* e) {
    for (auto* x : list.GetEntities())
      if (x == e) return true;
    return false;
  }
};

// Worked numbers: each step adds 0.1 s × 2 = 0.2 to the opacity. Four steps reach 0.8, so the
// screen is still showing; the fifth reaches 1.0 and the show ends.
TEST_F(ScreenFixture, FadeInWithSpeedTwoTakesFiveSteps) {
  CScreenEx* s = Make("A");
  s->SetOpacity(0);
  s->SetFadeSpeedMultiplier(2.0f);
  s->ScreenShow();
  for (int i = 0; i < 4; ++i) list.Update(0.1f);
  EXPECT_TRUE(s->IsShowing());
  EXPECT_LT(s->GetOpacity(), 1.0f);
  list.Update(0.1f);
  EXPECT_FLOAT_EQ(1.0f, s->GetOpacity());
  EXPECT_FALSE(s->IsShowing());
}

// The child is paused as soon as the hide starts, before any update runs.
TEST_F(ScreenFixture, HideEndsHiddenAndPausedWithChildrenStopped) {
  CScreenEx* s = Make("A");
  auto* child = new SOLVFramework::CEntity();
  list.AddEntity(child);
  child->AttachTo(s);
  s->ScreenHide();
  EXPECT_TRUE(child->GetOwnPaused());
  // The cap of 10 steps makes a hide that never ends fail the test instead of hanging it.
  for (int i = 0; i < 10 && s->IsHiding(); ++i) list.Update(0.25f);
  EXPECT_TRUE(s->GetOwnHidden());
  EXPECT_TRUE(s->GetOwnPaused());
  EXPECT_FALSE(s->IsDestroyed());
}

// A screen that is already hidden and paused must still be removed by a later ScreenDestroy within
// three steps.
TEST_F(ScreenFixture, DestroyAfterACompletedHideStillDestroys) {
  CScreenEx* s = Make("A");
  s->ScreenHide();
  for (int i = 0; i < 10; ++i) list.Update(0.25f);
  ASSERT_TRUE(s->GetOwnPaused());
  s->ScreenDestroy();
  for (int i = 0; i < 3; ++i) list.Update(0.25f);
  EXPECT_FALSE(Alive(s));
}

// Worked numbers: one 0.1 s step at the default speed moves the screen's own opacity from 0.5 to
// 0.6. The drawn opacity multiplies in the parent's 0.5, giving 0.3, so the fade never reads the
// inherited value.
TEST_F(ScreenFixture, FadeWorksOnTheScreensOwnOpacity) {
  auto* parent = new SOLVFramework::CEntity();
  list.AddEntity(parent);
  parent->SetOpacity(0.5f);
  CScreenEx* s = Make("A");
  s->AttachTo(parent);
  s->SetOpacity(0.5f);
  s->ScreenShow();
  list.Update(0.1f);
  EXPECT_FLOAT_EQ(0.6f, s->GetOpacity());
  EXPECT_FLOAT_EQ(0.3f, s->GetScrOpacity());
}

// The show interrupts the destroying fade-out after 0.25 s. The screen survives, but the destroy
// flag stays set, so the next completed hide deletes it.
TEST_F(ScreenFixture, ShowAgainBeforeTheFadeOutEndsKeepsTheDestroyFlag) {
  CScreenEx* s = Make("A");
  s->ScreenDestroy();
  list.Update(0.25f);
  s->ScreenShow();
  for (int i = 0; i < 5; ++i) list.Update(0.25f);
  EXPECT_TRUE(Alive(s));
  EXPECT_TRUE(s->IsDestroy());
  s->ScreenHide();
  for (int i = 0; i < 6; ++i) list.Update(0.25f);
  EXPECT_FALSE(Alive(s));
}

// Two Finish calls give one finish notice. The destroyed notice comes from the deletion during the
// updates, after the finish notice.
TEST_F(ScreenFixture, OneFinishNoticeThenDestroyedFromDeletion) {
  Recorder rec;
  CScreenEx* a = Make("A");
  a->SetDelegate(&rec);
  a->Finish();
  a->Finish();
  a->ScreenDestroy();
  for (int i = 0; i < 3; ++i) list.Update(1.0f);
  EXPECT_EQ((std::vector<std::string>{"finish A", "destroyed A"}), rec.events);

  // A plain Destroy: the finish notice still comes first, given while the screen is whole.
  rec.events.clear();
  CScreenEx* b = Make("B");
  b->SetDelegate(&rec);
  // Destroy without any fade still gives the finish notice before the destroyed notice.
  b->Destroy();
  list.Update(0);
  EXPECT_EQ((std::vector<std::string>{"finish B", "destroyed B"}), rec.events);

  // No delegate: no notice, no fault.
  CScreenEx* c = Make("C");
  // The screen has no delegate set, and the test only checks that deletion goes through.
  c->Destroy();
  list.Update(0);
}

// Worked numbers: the 2 s timer must not fire in the 4 s of steps while the screen is hiding and
// hidden. Once shown, 1.5 s more is enough to fire it once, so at most the 1 s of fade-out counts
// towards the timer and the paused time does not.
TEST_F(ScreenFixture, ScreenTimerRunsOnlyWhileTheScreenRuns) {
  CScreenEx* s = Make("A");
  int fired = 0;
  s->GetTimer().Add([&] { ++fired; }, 2.0f, "test", false, 0, -1, false);
  s->ScreenHide();
  for (int i = 0; i < 8; ++i) list.Update(0.5f);  // hidden and paused after 1 s
  EXPECT_EQ(0, fired);
  s->ScreenShow();
  for (int i = 0; i < 3; ++i) list.Update(0.5f);
  EXPECT_EQ(1, fired);
}

// Each SetCurrentScreen of a new screen pushes it and moves focus to it.
TEST_F(ScreenFixture, ScreenStackTable) {
  CScreenController controller;
  CScreenEx* a = Make("A");
  CScreenEx* b = Make("B");
  CScreenEx* c = Make("C");
  controller.SetCurrentScreen(a);
  controller.SetCurrentScreen(b);
  controller.SetCurrentScreen(c);
  EXPECT_TRUE(c->HasFocus());
  EXPECT_FALSE(b->HasFocus());
  // Setting the screen that is already current pushes no duplicate entry.
  controller.SetCurrentScreen(c);  // the current one: nothing changes
  EXPECT_EQ(3u, controller.GetScreenStack().size());

  // Deleting the top screen pops it and gives the current place and focus back to the screen
  // beneath.
  c->Destroy();
  list.Update(0);
  EXPECT_EQ(b, controller.GetCurrentScreen());
  EXPECT_TRUE(b->HasFocus());

  // Deleting a screen below the top removes only its entry; the current screen stays.
  a->Destroy();
  list.Update(0);
  EXPECT_EQ(b, controller.GetCurrentScreen());
  EXPECT_EQ(std::vector<CScreenEx*>{b}, controller.GetScreenStack());

  b->Destroy();
  list.Update(0);
  EXPECT_EQ(nullptr, controller.GetCurrentScreen());
  EXPECT_TRUE(controller.GetScreenStack().empty());
}

// A screen pushed twice is removed from every place it holds on the stack when it is deleted.
TEST_F(ScreenFixture, ScreenOnTheStackTwiceLeavesWithBothEntries) {
  CScreenController controller;
  CScreenEx* a = Make("A");
  CScreenEx* b = Make("B");
  controller.SetCurrentScreen(a);
  controller.SetCurrentScreen(b);
  controller.SetCurrentScreen(a);
  EXPECT_EQ((std::vector<CScreenEx*>{a, b, a}), controller.GetScreenStack());
  a->Destroy();
  list.Update(0);
  EXPECT_EQ(b, controller.GetCurrentScreen());
  EXPECT_EQ(std::vector<CScreenEx*>{b}, controller.GetScreenStack());

  // Setting no current screen takes focus away but leaves the stack as it is.
  controller.SetCurrentScreen(nullptr);
  EXPECT_FALSE(b->HasFocus());
  EXPECT_EQ(1u, controller.GetScreenStack().size());
}

// The controller sets itself as the delegate of each screen it is given, and its destructor clears
// that link.
TEST_F(ScreenFixture, ControllerGoneLeavesNoDelegateBehind) {
  CScreenEx* a = Make("A");
  {
    CScreenController controller;
    controller.SetCurrentScreen(a);
    EXPECT_EQ(&controller, a->GetDelegate());
  }
  EXPECT_EQ(nullptr, a->GetDelegate());
  a->Destroy();
  list.Update(0);  // no call into the gone controller (the sanitizer build checks)
}

// The application's tear-down: the screens are deleted without notices after
// the controller let go of them; the controller never reads them again.
TEST_F(ScreenFixture, ControllerThatForgotItsScreensOutlivesThem) {
  // ForgetScreens empties the stack, clears the current screen and clears each screen's delegate,
  // so later deletions send the controller nothing.
  CScreenController controller;
  CScreenEx* a = Make("A");
  CScreenEx* b = Make("B");
  controller.SetCurrentScreen(a);
  controller.SetCurrentScreen(b);
  controller.ForgetScreens();
  EXPECT_TRUE(controller.GetScreenStack().empty());
  EXPECT_EQ(nullptr, controller.GetCurrentScreen());
  EXPECT_EQ(nullptr, a->GetDelegate());
  EXPECT_EQ(nullptr, b->GetDelegate());
  a->Destroy();
  b->Destroy();
  list.Update(0);  // deleted; the controller's end reads none of them (the sanitizer build checks)
}

// The script host is a single shared instance whose globals live on between tests, so each script
// sets the globals it later reads.
TEST_F(ScreenFixture, ScriptFinishNoticeAndErrorsAreReported) {
  CScriptHost& host = CScriptHost::Instance();
  CScreenController controller;
  // The controller, as delegate, passes the finish notice on to the script's global
  // ScreenDidFinish with the screen.
  host.DoString("finished = nil function ScreenDidFinish(s) finished = s:GetName() end");
  CScreenEx* a = Make("Title");
  controller.SetCurrentScreen(a);
  a->Finish();
  host.DoString("__ok = (finished == 'Title')");
  lua_State* L = host.GetState();
  lua_getglobal(L, "__ok");
  EXPECT_TRUE(lua_toboolean(L, -1));
  lua_pop(L, 1);

  host.DoString("function ScreenDidFinish(s) error('boom') end");
  // The error count is a running total kept by the shared host, so only the difference from this
  // baseline is checked.
  const unsigned long errors = host.ErrorCount();
  CScreenEx* b = Make("B");
  controller.SetCurrentScreen(b);
  b->Finish();
  EXPECT_EQ(errors + 1, host.ErrorCount());

  // With the function removed, finishing a screen adds no error.
  host.DoString("ScreenDidFinish = nil");
  CScreenEx* c = Make("C");
  controller.SetCurrentScreen(c);
  c->Finish();
  EXPECT_EQ(errors + 1, host.ErrorCount());
}

// The hover callbacks of a screen's buttons: called with the button's name when
// the script defines them, their errors reported, nothing said when they are missing.
TEST_F(ScreenFixture, ButtonHoverCallbacksReportTheirErrors) {
  CScriptHost& host = CScriptHost::Instance();
  CScreenEx* s = Make("Hover");
  // The function name is paired with the member that should call it, so both hover callbacks go
  // through the same three checks: called, failing, and missing.
  const struct {
    const char* function;
    void (CScreenEx::*call)(const std::string&);
  } callbacks[] = {{"ScreenButtonMouseEnter", &CScreenEx::ButtonMouseEnter},
                   {"ScreenButtonMouseLeave", &CScreenEx::ButtonMouseLeave}};
  for (const auto& c : callbacks) {
    const std::string name = c.function;
    host.DoString("heard = nil function " + name + "(button) heard = button end");
    (s->*c.call)("play");
    host.DoString("__ok = (heard == 'play')");
    lua_State* L = host.GetState();
    lua_getglobal(L, "__ok");
    EXPECT_TRUE(lua_toboolean(L, -1)) << name;
    lua_pop(L, 1);
    const unsigned long errors = host.ErrorCount();
    host.DoString("function " + name + "(button) error('boom') end");
    (s->*c.call)("play");
    EXPECT_EQ(errors + 1, host.ErrorCount()) << name;
    host.DoString(name + " = nil");
    (s->*c.call)("play");
    EXPECT_EQ(errors + 1, host.ErrorCount()) << name;
  }
}

// The life token reports whether the entity's animation still exists once the entity itself is
// gone.
TEST_F(ScreenFixture, CreateAnimationsEntityOwnsItsPictureAndItsTexture) {
  FakeResourceBackend fake;
  Orrery::CResourceManager& resources = *Orrery::CResourceManager::Instance();
  CScreenEx* s = Make("s");
  Orrery::CAnimExEntity* e = s->CreateAnimation("pictures/shell.png");
  EXPECT_EQ(s, e->GetParent());
  EXPECT_TRUE(e->OwnsAnimation());
  auto life = e->GetAnimation()->GetLifeToken();
  // The texture is held while the entity can draw it.
  EXPECT_EQ(1, resources.GetTextureRefCount("pictures/shell.png"));
  list.Update(0);
  s->Destroy();  // the entity goes with its screen, and its picture with it
  list.Update(0);
  list.Update(0);
  EXPECT_FALSE(life->alive);
  // Requires the texture's reference count to fall below 1 once the screen and the entity are
  // deleted.
  EXPECT_GT(1, resources.GetTextureRefCount("pictures/shell.png"));
}

// An entity already added to the manager is refused and stays unparented. A fresh entity is
// attached and left pending for the manager's next pass.
TEST_F(ScreenFixture, AttachElementRefusesAnEntityAlreadyInTheEngine) {
  CScreenEx* s = Make("A");
  auto* inside = new SOLVFramework::CEntity();
  list.AddEntity(inside);
  EXPECT_FALSE(s->AttachElement(inside));
  EXPECT_EQ(nullptr, inside->GetParent());
  auto* fresh = new SOLVFramework::CEntity();
  EXPECT_TRUE(s->AttachElement(fresh));
  EXPECT_EQ(s, fresh->GetParent());
  EXPECT_TRUE(list.IsPending(fresh));
}

}  // namespace

namespace {

// Deriving from the media-child interface is what makes Stop pause this entity while leaving a
// plain child running.
struct MediaChild : SOLVFramework::CEntity, Orrery::IScreenMediaChild {};

// A screen's buttons fire only while the screen lives and no screen above it
// covers them with its rectangle: never during its fade-out to destruction,
// also when they sit deeper in its tree.
TEST_F(ScreenFixture, ButtonsFireOnlyOnALiveUncoveredScreen) {
  CScriptHost& host = CScriptHost::Instance();
  // Each action appends its own letter to the same string, so the test can read which buttons
  // fired and in what order.
  host.DoString("fired = '' function OnNear() fired = fired .. 'N' end function OnDeep() fired = fired .. 'D' end");
  luxSprite picture{nullptr, 0, 0, 40, 20};
  CScreenEx* lower = Make("Lower");
  lower->SetLayer(1);
  auto* group = new SOLVFramework::CEntity();
  list.AddEntity(group);
  group->AttachTo(lower);
  auto button = [&](const char* name, SOLVFramework::CEntity* parent, float x, const char* action) {
    // Both buttons report to the lower screen as their listener, whatever entity they are attached
    // to.
    auto* b = new Orrery::CButtonEntity(&picture, &picture, &picture, name, lower);
    b->SetRect(0, 0, 40, 20);
    b->UseRectTestpointOnly(true);
    b->AttachTo(parent);
    b->SetXY(x, 100);
    b->SetAction(action);
  };
  button("Near", lower, 100, "OnNear");
  button("Deep", group, 200, "OnDeep");
  list.Update(0);
  // Press and release fall in separate frames, with the input's frame ended after each one.
  auto click = [&](float x) {
    input.Move(x, 100);
    input.Press();
    list.Update(0.016f);
    input.EndFrame();
    input.Release();
    list.Update(0.016f);
    input.EndFrame();
  };
  auto fired = [&] { return testsupport::ScriptText("fired"); };

  CScreenEx* upper = Make("Upper");  // above, its rectangle over the whole picture
  upper->SetLayer(2);
  // Placed at 512,384, the 1024 × 768 rectangle covers 0..1024 × 0..768, which includes both
  // buttons at y 100.
  upper->SetRect(0, 0, 1024, 768);
  upper->SetXY(512, 384);
  click(100);
  click(200);
  EXPECT_EQ("", fired());
  upper->Destroy();
  list.Update(0);
  click(100);
  click(200);
  EXPECT_EQ("ND", fired());

  // The clicks that follow come while the screen is fading out to be destroyed, and they must add
  // nothing to the string.
  lower->ScreenDestroy();  // fading out: its buttons are stopped
  click(100);
  click(200);
  for (int i = 0; i < 100 && Alive(lower); ++i) list.Update(0.1f);
  EXPECT_FALSE(Alive(lower));
  click(100);
  click(200);
  EXPECT_EQ("ND", fired());
}

// Stop and Go change only the media child. ScreenHide pauses every child.
TEST_F(ScreenFixture, StopTouchesOnlyMediaChildrenHideStopsAll) {
  CScreenEx* s = Make("A");
  auto* text = new SOLVFramework::CEntity();
  auto* sound = new MediaChild();
  list.AddEntity(text);
  list.AddEntity(sound);
  text->AttachTo(s);
  sound->AttachTo(s);
  s->Stop();
  EXPECT_FALSE(text->GetOwnPaused());
  EXPECT_TRUE(sound->GetOwnPaused());
  s->Go();
  EXPECT_FALSE(sound->GetOwnPaused());
  s->ScreenHide();
  EXPECT_TRUE(text->GetOwnPaused());
  EXPECT_TRUE(sound->GetOwnPaused());
}

}  // namespace
