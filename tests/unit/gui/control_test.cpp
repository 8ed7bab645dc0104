// The control base: the hover rule, clicks, key equivalents, actions and attributes.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <luabind/luabind.hpp>
#include <luabind/object.hpp>
#include "framework/EntityManager.h"
#include "gui/ButtonEntity.h"
#include "gui/GUIControl.h"
#include "gui/Slider.h"
#include "gui/TextEntity.h"
#include "gui/TextField.h"
#include "screens/ScreenEntity.h"
#include "script/CheckedPointer.h"
#include "script/ScriptHost.h"
#include "support/FakeGuiInput.h"
#include "support/ScriptValues.h"

using Orrery::CGUIControl;

namespace {

class ProbeControl : public CGUIControl {
 public:
  void OnMouseOver(bool over) override { (over ? enters : leaves)++; }
  int enters = 0, leaves = 0;
};

// What a notice of a DeedControl does to the control itself, as a script's
// handler might: stop it (its screen's ScreenHide), pause it without a word (its
// screen's own Stop), move it away from the pointer.
enum class EDeed { None, Stop, Pause, Move };

class DeedControl : public CGUIControl {
 public:
  void OnMouseOver(bool over) override {
    if (over && onEnter) Do();
  }
  void OnLeftButton(bool down) override {
    if (down && onPress) Do();
    CGUIControl::OnLeftButton(down);
  }
  void Do() {
    switch (deed) {
      case EDeed::None: break;
      case EDeed::Stop: Stop(); break;
      case EDeed::Pause: CEntity::Stop(); break;
      case EDeed::Move: SetScrXY(500, 500); break;
    }
  }
  EDeed deed = EDeed::None;
  bool onEnter = false, onPress = false;
};

// The kinds of control the hover table builds.
enum class EKind { Probe, Button, Text, Slider, CheckBox, TextField, Screen, Caption };
// Where b is: a control of its own, inside a (attached to it), or a's caption
// (a is a button; b is the text its GetCaption made).
enum class ENest { None, Inside, Caption };

// Each control's action adds its name to the global "ran", so one click shows
// which actions it ran.
const char kRecordActions[] =
    "Ran = {} Ran.__index = Ran "
    "function Ran:Clicked() ran = ran .. self.name end";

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
  // A control of that kind in the entity list, its action the method Clicked
  // of a table naming it (kRecordActions).
  CGUIControl* MakeKind(EKind kind, const std::string& name) {
    CGUIControl* c = nullptr;
    switch (kind) {
      case EKind::Probe: c = new ProbeControl(); break;
      case EKind::Button: c = new Orrery::CButtonEntity("", "", "", name, nullptr); break;  // hit by its rectangle
      case EKind::Text: c = new Orrery::CTextEntity(name); break;
      case EKind::Slider: {
        Orrery::CSlider* slider = Orrery::CreateSlider();
        slider->SetContinuous(false);  // its action once, when it is let go
        c = slider;
        break;
      }
      case EKind::CheckBox: c = Orrery::CreateCheckBox(); break;
      case EKind::TextField: c = Orrery::CreateTextField(); break;
      case EKind::Screen: c = new Orrery::CScreenEntity(name); break;
      case EKind::Caption: return nullptr;
    }
    list.AddEntity(c);  // (nothing for one that queued itself)
    SetActionNamed(c, name);
    return c;
  }
  // The caption of the button a (made by GetCaption), without an action.
  CGUIControl* CaptionOf(CGUIControl* a) {
    auto* button = dynamic_cast<Orrery::CButtonEntity*>(a);
    return button ? button->GetCaption() : nullptr;
  }
  void SetActionNamed(CGUIControl* c, const std::string& name) {
    host.DoString("__owner = setmetatable({name = '" + name + "'}, Ran)");
    lua_State* L = host.GetState();
    lua_getglobal(L, "__owner");
    c->SetAction("Clicked", luabind::object(luabind::from_stack(L, -1)));
    lua_pop(L, 1);
  }
  // The control's rectangle w x h with its top-left corner at screen (x, y).
  static void Place(CGUIControl* c, float x, float y, float w, float h, float layer, float z) {
    c->SetRect(0, 0, w, h);
    c->SetLayer(layer);
    c->SetZ(z);
    c->SetScrXY(x + w / 2, y + h / 2);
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
  // a is a 50 x 50 control at (100, 100), b one at (120, 120); the pointer is
  // at (130, 130), over both. Nested, b's depth is relative to a's (its screen
  // depth is the sum) and its layer, when 0, is a's.
  struct Case {
    const char* what;
    EKind kindA;
    float layerA, zA;
    EKind kindB;
    float layerB, zB;
    ENest nest;
    bool pauseB, hideB;
    bool aHas, bHas;
    const char* clicked;  // the actions one click there runs (null: not checked)
  };
  using K = EKind;
  using N = ENest;
  const Case cases[] = {
      {"layer beats depth", K::Probe, 2, 0, K::Probe, 1, 9, N::None, false, false, true, false, "a"},
      {"same layer: higher depth", K::Probe, 1, 3, K::Probe, 1, 2, N::None, false, false, true, false, "a"},
      {"same layer: lower depth yields", K::Probe, 1, 1, K::Probe, 1, 2, N::None, false, false, false, true, "b"},
      {"equal layer and depth: the later control", K::Probe, 1, 1, K::Probe, 1, 1, N::None, false, false, false, true,
       "b"},
      {"a paused control takes nothing", K::Probe, 0, 0, K::Probe, 5, 5, N::None, true, false, true, false, "a"},
      {"an invisible control takes nothing", K::Probe, 0, 0, K::Probe, 5, 5, N::None, false, true, true, false,
       nullptr},
      // Controls inside controls follow the same rule.
      {"a control inside another, above it, takes the mouse", K::Probe, 0, 0, K::Probe, 0, 1, N::Inside, false, false,
       false, true, "b"},
      {"a button inside a button, above it", K::Button, 0, 0, K::Button, 0, 1, N::Inside, false, false, false, true,
       "b"},
      {"a button inside a button, below it", K::Button, 0, 0, K::Button, 0, -1, N::Inside, false, false, true, false,
       "a"},
      {"a button inside a button at its depth: the later control", K::Button, 0, 0, K::Button, 0, 0, N::Inside, false,
       false, false, true, "b"},
      {"a button inside a button on a lower layer", K::Button, 2, 0, K::Button, 1, 5, N::Inside, false, false, true,
       false, "a"},
      {"a slider inside a button, above it", K::Button, 0, 0, K::Slider, 0, 1, N::Inside, false, false, false, true,
       "b"},
      {"a check box inside a button, above it", K::Button, 0, 0, K::CheckBox, 0, 1, N::Inside, false, false, false,
       true, "b"},
      // A text field runs no action on a click; the button under it runs none either.
      {"a text field inside a button, above it", K::Button, 0, 0, K::TextField, 0, 1, N::Inside, false, false, false,
       true, ""},
      {"a text a script attached to a button is no caption", K::Button, 0, 0, K::Text, 0, 1, N::Inside, false, false,
       false, true, "b"},
      {"a button inside a screen, above it", K::Screen, 0, 0, K::Button, 0, 1, N::Inside, false, false, false, true,
       "b"},
      {"a button inside a screen, below it: covered", K::Screen, 0, 0, K::Button, 0, -1, N::Inside, false, false, false,
       false, ""},
      {"a button inside a screen, on a higher layer", K::Screen, 1, 0, K::Button, 2, -1, N::Inside, false, false, false,
       true, "b"},
      // A button and its caption both keep it (the caption's colour follows
      // the button's hover): a click there is the button's.
      {"a button and its caption above it both keep it", K::Button, 0, 0, K::Caption, 0, 1, N::Caption, false, false,
       true, true, "a"},
      {"a button and its caption below it both keep it", K::Button, 0, 0, K::Caption, 0, -1, N::Caption, false, false,
       true, true, "a"},
  };
  host.DoString(kRecordActions);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CGUIControl* a = MakeKind(c.kindA, "a");
    CGUIControl* b = c.nest == ENest::Caption ? CaptionOf(a) : MakeKind(c.kindB, "b");
    ASSERT_TRUE(a && b);
    if (c.nest == ENest::Inside) {
      ASSERT_TRUE(b->AttachTo(a));
    }
    Place(a, 100, 100, 50, 50, c.layerA, c.zA);
    Place(b, 120, 120, 50, 50, c.layerB, c.zB);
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
    for (CGUIControl* control : {a, b}) {
      const auto* probe = dynamic_cast<const ProbeControl*>(control);
      if (probe && control->IsMouseOverControl()) {
        EXPECT_EQ(0, probe->leaves);
      }
    }
    host.DoString("ran = ''");
    input.Press();
    Frame();
    input.Release();
    Frame();
    if (c.clicked) {
      EXPECT_EQ(c.clicked, testsupport::ScriptText("ran"));
    }
    b->Destroy();
    a->Destroy();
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

// Stopped while its button is down (its screen hidden), any control lets the
// press go: the release that comes while it is stopped, and Go after it, run
// nothing. Before, only a button did; a text or a check box ran its action at
// the first update after Go and a slider's knob jumped to the pointer.
TEST_F(ControlFixture, AStopEndsThePressOfEveryKindOfControl) {
  struct Case {
    const char* what;
    EKind kind;
    int button;
  };
  const Case cases[] = {
      {"probe", EKind::Probe, 1},
      {"button", EKind::Button, 1},
      {"text", EKind::Text, 1},
      {"slider", EKind::Slider, 1},
      {"check box", EKind::CheckBox, 1},
      {"text field", EKind::TextField, 1},
      {"button, right button", EKind::Button, 2},
      {"text, right button", EKind::Text, 2},
  };
  host.DoString(kRecordActions);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CGUIControl* control = MakeKind(c.kind, "c");
    Place(control, 0, 0, 100, 100, 0, 0);
    list.Update(0);
    host.DoString("ran = ''");
    input.Move(50, 50);
    Frame();
    input.Press(c.button);
    Frame();
    EXPECT_TRUE(c.button == 1 ? control->IsLeftPressed() : control->IsRightPressed());
    control->Stop();
    EXPECT_FALSE(control->IsLeftPressed() || control->IsRightPressed());
    input.Move(80, 50);
    input.Release(c.button);
    Frame();
    control->Go();
    Frame();
    Frame();
    EXPECT_FALSE(control->IsLeftPressed() || control->IsRightPressed());
    EXPECT_EQ("", testsupport::ScriptText("ran"));
    if (auto* slider = dynamic_cast<Orrery::CSlider*>(control)) {
      EXPECT_FALSE(slider->IsDragging());
      EXPECT_EQ(0.0f, slider->GetValue());
    }
    if (auto* box = dynamic_cast<Orrery::CCheckBox*>(control)) {
      EXPECT_EQ(0, box->GetState());
    }
    control->Destroy();
    list.Update(0);
  }
}

// A control's own notices may stop, pause or hide it (a script's handler hides
// the screen, stops it, hides the control). The press is taken and kept only
// as the deed leaves it: a stop ends it for good, also from the enter notice
// of the frame of the press; a hidden control loses the mouse at once, so a
// click within one frame runs no action, as a slower one does not. Before,
// the press flag was set after the press notice and so outlived a stop in it:
// the release was heard after Go, long after the player let go, and ran the
// action. A pause alone (the screen's own Stop) keeps the press: the release
// is heard after Go.
TEST_F(ControlFixture, NoticesThatStopOrHideTheControlLeaveItsPressAsTheyMakeIt) {
  struct Case {
    const char* what;
    EDeed deed;
    bool onEnter;
    bool oneFrame;  // press and release in one frame
    const char* ran;
    bool pressedAfterGo;
  };
  const Case cases[] = {
      {"stopped by its press", EDeed::Stop, false, false, "", false},
      {"stopped by its press, a click in one frame", EDeed::Stop, false, true, "", false},
      {"stopped by its enter in the frame of the press", EDeed::Stop, true, false, "", false},
      {"moved away by its press", EDeed::Move, false, false, "", false},
      {"moved away by its press, a click in one frame", EDeed::Move, false, true, "", false},
      {"paused by its press: the release is heard after Go", EDeed::Pause, false, false, "c", false},
      {"nothing done: a click", EDeed::None, false, true, "c", false},
  };
  host.DoString(kRecordActions);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* control = new DeedControl();
    list.AddEntity(control);
    SetActionNamed(control, "c");
    Place(control, 0, 0, 100, 100, 0, 0);
    list.Update(0);
    host.DoString("ran = ''");
    control->deed = c.deed;
    control->onEnter = c.onEnter;
    control->onPress = !c.onEnter;
    // The pointer comes onto the control in the frame of the press.
    input.Move(50, 50);
    input.Press();
    if (c.oneFrame) input.Release();
    Frame();
    if (!c.oneFrame) {
      input.Release();
      Frame();
    }
    control->deed = EDeed::None;
    control->Go();
    Frame();
    Frame();
    EXPECT_EQ(c.ran, testsupport::ScriptText("ran"));
    EXPECT_EQ(c.pressedAfterGo, control->IsLeftPressed());
    control->Destroy();
    list.Update(0);
  }
}

// A control deleted by its own notice (a script dropped and collected the text
// it owned) is not touched after it: the step ends there.
TEST_F(ControlFixture, AControlDeletedByItsNoticeIsLeftAlone) {
  struct SelfDeleting : CGUIControl {
    void OnLeftButton(bool down) override {
      if (down) delete this;
    }
  };
  auto* control = new SelfDeleting();  // (not in the entity list, which would hold it)
  Place(control, 0, 0, 100, 100, 0, 0);
  input.Move(50, 50);
  input.Press();
  input.Press(2);
  input.Release();
  control->UpdateMouse();  // (AddressSanitizer: no use after free)
  input.EndFrame();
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
