// The control base: the hover rule, clicks, key equivalents, actions and attributes.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <luabind/luabind.hpp>
#include <luabind/object.hpp>
#include "framework/EntityManager.h"
#include "gui/GUIControl.h"
#include "script/CheckedPointer.h"
#include "script/ScriptHost.h"
#include "support/FakeGuiInput.h"

using Orrery::CGUIControl;

namespace {

class ProbeControl : public CGUIControl {
 public:
  void OnMouseOver(bool over) override { (over ? enters : leaves)++; }
  int enters = 0, leaves = 0;
};

struct ControlFixture : ::testing::Test {
  CEntityManager list;
  FakeGuiInput input;
  CScriptHost& host = CScriptHost::Instance();

  ProbeControl* Make(float x, float y, float w, float h, float layer = 0, float z = 0) {
    auto* c = new ProbeControl();
    list.AddEntity(c);
    c->SetRect(w, h, w, h);  // size; the position below re-centres it
    c->SetRect(0, 0, w, h);
    c->SetXY(x + w / 2, y + h / 2);
    c->SetLayer(layer);
    c->SetZ(z);
    return c;
  }
  void Frame() {
    list.Update(0.016f);
    input.EndFrame();
  }
  int Global(const std::string& name) {
    host.DoString("__probe = " + name);
    lua_State* L = host.GetState();
    lua_getglobal(L, "__probe");
    int v = static_cast<int>(lua_tonumber(L, -1));
    lua_pop(L, 1);
    return v;
  }
};

TEST_F(ControlFixture, HoverRuleTable) {
  struct Case {
    const char* what;
    float layerA, zA, layerB, zB;
    bool pauseB, hideB;
    bool childB;  // b inside a (as a caption in its button)
    bool aHas, bHas;
  };
  const Case cases[] = {
      {"layer beats depth", 2, 0, 1, 9, false, false, false, true, false},
      {"same layer: higher depth", 1, 3, 1, 2, false, false, false, true, false},
      {"same layer: lower depth yields", 1, 1, 1, 2, false, false, false, false, true},
      {"equal layer and depth: the later control", 1, 1, 1, 1, false, false, false, false, true},
      {"a paused control takes nothing", 0, 0, 5, 5, true, false, false, true, false},
      {"an invisible control takes nothing", 0, 0, 5, 5, false, true, false, true, false},
      {"a control and the one inside it both keep it", 0, 0, 0, 1, false, false, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProbeControl* a = Make(100, 100, 50, 50, c.layerA, c.zA);
    ProbeControl* b = Make(120, 120, 50, 50, c.layerB, c.zB);
    if (c.childB) {
      b->AttachTo(a);
      b->SetScrXY(145, 145);
    }
    list.Update(0);  // taken in
    if (c.pauseB) b->Stop();
    if (c.hideB) b->SetVisible(false);
    input.Move(130, 130);
    for (int frame = 0; frame < 3; ++frame) Frame();
    EXPECT_EQ(c.aHas, a->IsMouseOverControl());
    if (!c.pauseB && !c.hideB) {
      EXPECT_EQ(c.bHas, b->IsMouseOverControl());
    }
    // Whoever keeps the mouse got it once and never lost it.
    if (c.aHas) {
      EXPECT_EQ(0, a->leaves);
    }
    if (c.bHas) {
      EXPECT_EQ(0, b->leaves);
    }
    a->Destroy();
    b->Destroy();
    list.Update(0);
  }
}

TEST_F(ControlFixture, RectEdgesAreInclusiveAndAnUnsetRectIsAPoint) {
  ProbeControl* c = Make(10, 20, 30, 40);
  EXPECT_TRUE(c->TestPoint(10, 20));
  EXPECT_TRUE(c->TestPoint(40, 60));
  EXPECT_FALSE(c->TestPoint(40.01f, 60));
  EXPECT_FALSE(c->TestPoint(9.99f, 30));
  auto* p = new ProbeControl();
  list.AddEntity(p);
  p->SetXY(200, 300);
  EXPECT_TRUE(p->TestPoint(200, 300));
  EXPECT_FALSE(p->TestPoint(200.5f, 300));
}

TEST_F(ControlFixture, ClickIsPressOverThenReleaseWhileHovered) {
  host.DoString("clicks = 0 function OnProbeClick() clicks = clicks + 1 end");
  ProbeControl* c = Make(0, 0, 100, 100);
  c->SetAction("OnProbeClick");
  list.Update(0);
  input.Move(50, 50);
  input.Press();
  Frame();
  EXPECT_TRUE(c->IsLeftPressed());
  EXPECT_EQ(0, Global("clicks"));
  input.Release();
  Frame();
  EXPECT_EQ(1, Global("clicks"));
  EXPECT_FALSE(c->IsLeftPressed());

  // Released outside: no click.
  input.Press();
  Frame();
  input.Move(500, 500);
  input.Release();
  Frame();
  EXPECT_EQ(1, Global("clicks"));

  // Disabled: hovers, presses, runs nothing.
  c->SetEnabled(false);
  input.Move(50, 50);
  input.Press();
  Frame();
  EXPECT_TRUE(c->IsMouseOverControl());
  input.Release();
  Frame();
  EXPECT_EQ(1, Global("clicks"));

  // Press and release in one frame: a click in that frame.
  c->SetEnabled(true);
  input.Press();
  input.Release();
  Frame();
  EXPECT_EQ(2, Global("clicks"));
}

TEST_F(ControlFixture, OneClickOverTwoEqualControlsRunsOneAction) {
  host.DoString(
      "first, second = 0, 0 function OnFirst() first = first + 1 end "
      "function OnSecond() second = second + 1 end");
  ProbeControl* a = Make(0, 0, 100, 100);
  ProbeControl* b = Make(0, 0, 100, 100);
  a->SetAction("OnFirst");
  b->SetAction("OnSecond");
  list.Update(0);
  input.Move(50, 50);
  input.Press();
  Frame();
  input.Release();
  Frame();
  EXPECT_EQ(0, Global("first"));
  EXPECT_EQ(1, Global("second"));
}

TEST_F(ControlFixture, ACoveredReleaseEndsThePressWithoutAGhostClickLater) {
  host.DoString("ghost = 0 function OnGhost() ghost = ghost + 1 end");
  ProbeControl* below = Make(0, 0, 100, 100, 0, 0);
  below->SetAction("OnGhost");
  list.Update(0);
  input.Move(50, 50);
  input.Press();
  Frame();
  ASSERT_TRUE(below->IsLeftPressed());
  // A higher control appears under the pointer; the button is released over it.
  ProbeControl* above = Make(0, 0, 100, 100, 1, 0);
  list.Update(0);
  input.Release();
  Frame();
  EXPECT_FALSE(below->IsLeftPressed());
  above->Destroy();
  Frame();
  Frame();
  EXPECT_EQ(0, Global("ghost"));
}

TEST_F(ControlFixture, KeyEquivalentFiresWhileCovered) {
  host.DoString("keys = 0 function OnKey() keys = keys + 1 end");
  ProbeControl* below = Make(0, 0, 100, 100, 0, 0);
  Make(0, 0, 100, 100, 1, 0);
  below->SetAction("OnKey");
  below->SetKeyEquivalent(13);
  list.Update(0);
  input.Move(50, 50);
  input.Press(13);
  Frame();
  EXPECT_EQ(1, Global("keys"));
}

TEST_F(ControlFixture, ActionObjectMethodAndMissingActionReported) {
  host.DoString("menu = { count = 0 } function menu:OnPick() self.count = self.count + 1 end");
  ProbeControl* c = Make(0, 0, 10, 10);
  lua_State* L = host.GetState();
  lua_getglobal(L, "menu");
  luabind::object menu(luabind::from_stack(L, -1));
  lua_pop(L, 1);
  c->SetAction("OnPick", menu);
  c->PerformAction();
  EXPECT_EQ(1, Global("menu.count"));
  // A name alone keeps the object: the new name is called as its method.
  host.DoString("function menu:OnOther() self.count = self.count + 10 end");
  c->SetAction("OnOther");
  c->PerformAction();
  EXPECT_EQ(11, Global("menu.count"));

  const unsigned long errors = host.ErrorCount();
  c->SetAction("NoSuchFunction", luabind::object());
  c->PerformAction();
  EXPECT_EQ(errors + 1, host.ErrorCount());
}

// A name keeps the value it was given first, of either kind.
TEST_F(ControlFixture, SetAttributeKeepsTheFirstValue) {
  ProbeControl* c = Make(0, 0, 10, 10);
  c->SetAttribute("Font name", std::string("a.fnt"));
  c->SetAttribute("Font name", std::string("b.fnt"));
  ASSERT_NE(nullptr, c->FindAttribute("Font name"));
  EXPECT_EQ("a.fnt", std::get<std::string>(*c->FindAttribute("Font name")));
  c->SetAttribute("Font name", 3.0f);
  EXPECT_EQ("a.fnt", std::get<std::string>(*c->FindAttribute("Font name")));
  c->SetAttribute("Size", 3.0f);
  c->SetAttribute("Size", std::string("large"));
  EXPECT_EQ(3.0f, std::get<float>(*c->FindAttribute("Size")));
  EXPECT_EQ(nullptr, c->FindAttribute("missing"));
}

}  // namespace
