// Slider, check box, text field and list box.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "framework/EntityManager.h"
#include "gui/ListboxEntity.h"
#include "gui/Slider.h"
#include "gui/TextField.h"
#include "script/ScriptHost.h"
#include "script/ScriptLuabind.h"
#include "support/FakeGuiInput.h"

using namespace Orrery;

namespace {

struct Fixture : ::testing::Test {
  CEntityManager list;
  FakeGuiInput input;
  CScriptHost& host = CScriptHost::Instance();
  void Frame(float dt = 0.016f) {
    list.Update(dt);
    input.EndFrame();
  }
  template <class T>
  T* Place(T* c, float x, float y, float w, float h) {
    c->SetRect(0, 0, w, h);
    c->SetXY(x + w / 2, y + h / 2);
    list.Update(0);
    return c;
  }
  int Global(const std::string& expr) {
    host.DoString("__v = " + expr);
    lua_State* L = host.GetState();
    lua_getglobal(L, "__v");
    int v = static_cast<int>(lua_tonumber(L, -1));
    lua_pop(L, 1);
    return v;
  }
};

TEST_F(Fixture, SliderDragClampsAndRunsItsActions) {
  host.DoString("slid = 0 function OnSlide() slid = slid + 1 end");
  CSlider* s = Place(CreateSlider(), 100, 100, 205, 20);  // track of 200 for the knob of 5
  s->SetAction("OnSlide");
  input.Move(110, 110);
  input.Press();
  Frame();
  EXPECT_TRUE(s->IsDragging());
  input.Move(0, 110);
  Frame();
  EXPECT_EQ(0.0f, s->GetValue());
  input.Move(5000, 110);
  Frame();
  EXPECT_EQ(1.0f, s->GetValue());
  input.Move(202.5f, 110);
  Frame();
  EXPECT_FLOAT_EQ(0.5f, s->GetValue());
  const int during = Global("slid");
  EXPECT_EQ(3, during);  // once per frame of the drag
  input.Release();
  Frame();  // one more frame of the drag, then the release
  EXPECT_EQ(during + 2, Global("slid"));
  EXPECT_FALSE(s->IsDragging());

  // End-only: the committed value waits for the release.
  s->SetContinuous(false);
  input.Move(110, 110);
  input.Press();
  Frame();
  input.Move(302.5f, 110);
  Frame();
  EXPECT_FLOAT_EQ(0.5f, s->GetValue());
  EXPECT_FLOAT_EQ(1.0f, s->ShownValue());
  input.Release();
  Frame();
  EXPECT_FLOAT_EQ(1.0f, s->GetValue());
  EXPECT_EQ(during + 3, Global("slid"));
}

// The value runs over the rectangle's width less the knob; the knob follows
// the mouse from the frame after the press, so a press and release within one
// frame leaves the value (the action runs all the same), and one over two
// frames takes the value at the mouse.
TEST_F(Fixture, SliderClickWithinOneFrameLeavesTheValue) {
  host.DoString("clicked = 0 function OnClick() clicked = clicked + 1 end");
  CSlider* s = Place(CreateSlider(), 100, 100, 220, 20);
  s->SetKnobSize(20);  // the value runs from the knob's centre at 110 to 310
  s->SetAction("OnClick");
  input.Move(160, 110);
  input.Press();
  input.Release();
  Frame();
  EXPECT_EQ(0.0f, s->GetValue());
  EXPECT_FALSE(s->IsDragging());
  EXPECT_EQ(1, Global("clicked"));
  input.Press();
  Frame();
  input.Release();
  Frame();
  EXPECT_FLOAT_EQ(0.25f, s->GetValue());
}

TEST_F(Fixture, SliderValueAndKnobEdgeCases) {
  CSlider* s = Place(CreateSlider(), 0, 0, 5, 10);  // knob as wide as the rectangle
  s->SetValue(0.25f);
  input.Move(3, 5);
  input.Press();
  Frame();
  Frame();
  EXPECT_FLOAT_EQ(0.25f, s->GetValue());
  // Values are stored as given, beyond 0..1 too; the numbers stop at their last frame.
  EXPECT_TRUE(s->SetValue(2.0f));
  EXPECT_EQ(2.0f, s->GetValue());
  EXPECT_EQ(9, s->NumbersFrame());
  EXPECT_TRUE(s->SetValue(-0.5f));
  EXPECT_EQ(-0.5f, s->GetValue());
  EXPECT_TRUE(s->SetValue(3e38f));
  EXPECT_EQ(9, s->NumbersFrame());
  // Not a number: refused, the value stays; from a script it is the script's error.
  EXPECT_FALSE(s->SetValue(std::nanf("")));
  EXPECT_FALSE(s->SetValue(INFINITY));
  EXPECT_EQ(3e38f, s->GetValue());
  host.SetGlobal("slider", s);
  const unsigned long errors = host.ErrorCount();
  EXPECT_TRUE(host.DoString("slider:SetValue(1.5)"));
  EXPECT_EQ(1.5f, s->GetValue());
  for (const char* bad : {"0/0", "math.huge", "-math.huge", "1e300"})
    EXPECT_FALSE(host.DoString(std::string("slider:SetValue(") + bad + ")")) << bad;
  EXPECT_EQ(errors + 4, host.ErrorCount());
  EXPECT_EQ(1.5f, s->GetValue());
  host.DoString("slider = nil");
  const struct {
    float v;
    int frame;
  } frames[] = {{0, 0}, {0.05f, 1}, {0.5f, 5}, {1, 9}};
  for (auto f : frames) {
    s->SetValue(f.v);
    EXPECT_EQ(f.frame, s->NumbersFrame()) << f.v;
  }
}

TEST_F(Fixture, CheckBoxFlipsOnAClickAndKeyLeavesIt) {
  host.DoString("seen = -1 function OnCheck(box) seen = box end");
  CCheckBox* c = Place(CreateCheckBox(), 0, 0, 20, 20);
  host.DoString("function OnCheck() seen = 1 end");
  c->SetAction("OnCheck");
  EXPECT_EQ(0, c->GetState());
  input.Move(10, 10);
  input.Press();
  Frame();
  input.Release();
  Frame();
  EXPECT_EQ(1, c->GetState());
  EXPECT_EQ(1, Global("seen"));
  // Released outside: no flip.
  input.Press();
  Frame();
  input.Move(100, 100);
  input.Release();
  Frame();
  EXPECT_EQ(1, c->GetState());
  c->SetState(5);
  input.Move(10, 10);
  input.Press();
  input.Release();
  Frame();
  EXPECT_EQ(0, c->GetState());
  c->SetKeyEquivalent(32);
  input.Press(32);
  Frame();
  EXPECT_EQ(0, c->GetState());
}

TEST_F(Fixture, TextFieldFilterTable) {
  CTextField* f = Place(CreateTextField(), 0, 0, 200, 30);
  struct Case {
    bool european, cyrillic, separators;
    const char* typed;
    const char* kept;
  };
  const Case cases[] = {
      {false, false, true, "a1 (", "a1 ("},
      {false, false, true, "!,%s%n", "sn"},
      {false, false, false, "a b_c", "abc"},
      {true, false, true, "\xC3\xA4\xC3\x85\xC3\xA9", "\xC3\xA4\xC3\x85"},          // ä Å kept, é not
      {false, true, true, "\xD0\x96\xD1\x8F\xD0\x81\xC3\xA4", "\xD0\x96\xD1\x8F"},  // Ж я kept, Ё ä not
  };
  for (const Case& c : cases) {
    f->SetText("");
    f->SetEditable(true);
    f->SetAcceptsEuropeanCharacters(c.european);
    f->SetAcceptsCyrillicCharacters(c.cyrillic);
    f->SetAcceptsSeparatorCharacters(c.separators);
    input.typed = c.typed;
    Frame();
    EXPECT_EQ(std::string(c.kept), f->GetText()) << c.typed;
  }
}

TEST_F(Fixture, TextFieldLengthBackspaceEnterAndCaret) {
  host.DoString("entered = 0 function OnEnter() entered = entered + 1 end");
  CTextField* f = Place(CreateTextField(), 0, 0, 200, 30);
  f->SetAction("OnEnter");
  input.typed = "abc";
  Frame();
  EXPECT_EQ("", f->GetText());  // not editable
  f->SetEditable(true);
  f->SetAcceptsCyrillicCharacters(true);
  f->SetMaxLength(3);
  input.typed =
      "\xD0\x96"
      "bcd";
  Frame();
  EXPECT_EQ(
      "\xD0\x96"
      "bc",
      f->GetText());
  EXPECT_EQ(3, f->Length());
  EXPECT_TRUE(f->IsCaretVisible());
  input.control = 8;
  Frame();
  input.control = 8;
  Frame();
  input.control = 8;
  Frame();
  EXPECT_EQ("", f->GetText());
  input.control = 8;
  Frame();
  input.control = 27;
  Frame();
  EXPECT_EQ("", f->GetText());
  f->SetText("name");
  input.control = 13;
  Frame();
  EXPECT_EQ(1, Global("entered"));
  EXPECT_EQ("name", f->GetText());
  // Caret: shown 0.6 s after a change, then hidden.
  f->SetMaxLength(-1);
  input.typed = "x";
  Frame(0.0f);
  Frame(0.55f);
  EXPECT_TRUE(f->IsCaretVisible());
  Frame(0.1f);
  EXPECT_FALSE(f->IsCaretVisible());
  // A click runs nothing.
  input.Move(100, 15);
  input.Press();
  Frame();
  input.Release();
  Frame();
  EXPECT_EQ(1, Global("entered"));
  f->SetMaxLength(0);
  f->SetText("");
  input.typed = "a";
  Frame();
  EXPECT_EQ("", f->GetText());
}

struct ListLog : SOLVFramework::CListboxListener {
  int clicks = 0;
  std::string text;
  void ListboxClicked(const std::string&, const std::string& t) override {
    ++clicks;
    text = t;
  }
};

TEST_F(Fixture, ListBoxRowsAndSelectionWithScale) {
  ListLog log;
  CListboxEntityEx* box = CreateListBoxEntityEx("names", &log);
  box->SetXY(100, 150);
  box->SetRectSize(200, 100);  // top 100
  box->SetLineHeight(35);
  for (const char* n : {"Ann", "Bob", "Cy"}) box->AddItem(n, 0);
  box->AddItem("", 1);
  EXPECT_EQ(3u, box->GetItemCount());
  list.Update(0);
  EXPECT_EQ(2, box->VisibleRows());

  struct Case {
    float scale, y;
    const char* selected;
  };
  const Case cases[] = {{1, 140, "Bob"}, {2, 140, "Ann"}, {1, 180, "Ann"}};  // 80 below the top: not shown
  for (const Case& c : cases) {
    box->SetSelectedPos(0);
    box->SetScale(c.scale);
    input.Move(100, c.y);
    input.Press();
    Frame();
    input.Release();
    Frame();
    EXPECT_EQ(std::string(c.selected), box->GetSelectedName()) << c.scale << " " << c.y;
  }
  EXPECT_EQ("11111", log.text);
  EXPECT_EQ(3, log.clicks);
  box->SetLineHeight(0);  // nothing divides by 0
  input.Press();
  Frame();
  EXPECT_EQ(0, box->VisibleRows());
  box->RemoveAllItems();
  EXPECT_EQ("", box->GetSelectedName());
}

}  // namespace
