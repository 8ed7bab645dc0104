// Scripted game screens: construction through the script class, the object
// under the mouse, presses, focus, buttons and destruction.
#include <fstream>

#include "LevelTestSupport.h"
#include "script/ScriptLuabind.h"
#include "src/Game/ScriptedGameScreen.h"
#include "support/FakeGuiInput.h"
#include "support/TempDir.h"

namespace {

const char* kScript = R"(
trace = {}
local function log(text) trace[#trace + 1] = text end
local function nameOf(o) return o and o:GetName() or 'nil' end
Inventory = {}
Inventory.__index = Inventory
function CInventory(className, screen)
  log('made ' .. className .. ' ' .. screen:GetName())
  local self = setmetatable({ screen = screen }, Inventory)
  self.probe = newproxy(true)
  getmetatable(self.probe).__gc = function() collected = true end
  return self
end
function NoObject(className, screen) return nil end
function Inventory:OnDefaultUpdate(dt) end
function Inventory:OnDefaultObjectMouseEnter(o) log('enter ' .. nameOf(o)) end
function Inventory:OnDefaultObjectMouseLeave(o) log('leave ' .. nameOf(o)) end
function Inventory:OnObjectMouseDown(o) log('down ' .. nameOf(o)) end
function Inventory:OnDefaultObjectMouseUp(o) log('up ' .. nameOf(o)) end
function Inventory:OnDefaultGainFocus() log('gain') end
function Inventory:OnDefaultLostFocus() log('lost') end
function Inventory:OnDefaultButtonPress(name) log('press ' .. name) end
function Inventory:OnListboxClicked(name, text) log('list ' .. name .. ' ' .. text) end
function Inventory:OnDefaultBeforeDestroy() log('before destroy') end
)";

class ScriptedScreens : public leveltest::LevelTest {
 protected:
  void SetUp() override {
    leveltest::LevelTest::SetUp();
    std::ofstream(dir / "Inventory.lua") << kScript;
  }
  std::string Trace() { return String("table.concat(trace, '|')"); }
  void ClearTrace() { Run("trace = {}"); }
  void Frame(float dt = 0.1f) {
    list.Update(dt);
    input.EndFrame();
  }
  CScriptedGameScreen* Make(const char* className) {
    auto* s = CreateScriptedScreen((dir / "Inventory.lua").string(), className);
    list.Update(0);
    return s;
  }

  testsupport::TempDir dir{"scripted-screen"};
  FakeGuiInput input;
};

TEST_F(ScriptedScreens, HoverFollowsTheMouseOnlyWhenItMoves) {
  CScriptedGameScreen* s = Make("CInventory");
  EXPECT_EQ("made CInventory CInventory", Trace());
  EXPECT_EQ("CInventory", s->GetName());
  host.SetGlobal("screen", s);
  EXPECT_EQ("true", String("screen:GetAssociatedLuaObject().screen ~= nil"));
  CGameObject* a = Object("a", 100, 100, 0.5f);
  CGameObject* b = Object("b", 300, 100, 0.5f);
  list.Update(0);
  s->RegisterGameObject(a);
  s->RegisterGameObject(b);
  ClearTrace();

  input.Move(100, 100);
  Frame();
  EXPECT_EQ(a, s->GetObjectUnderMouse());
  a->SetXY(600, 600);  // moves away under a still mouse: nothing happens
  Frame();
  EXPECT_EQ(a, s->GetObjectUnderMouse());
  input.Move(101, 100);
  Frame();
  EXPECT_EQ(nullptr, s->GetObjectUnderMouse());
  input.Move(300, 100);
  Frame();
  EXPECT_EQ("enter a|leave a|enter b", Trace());

  // Left press once while held, release; the right button is not watched.
  ClearTrace();
  input.Press(1);
  Frame();
  Frame();
  input.Release(1);
  Frame();
  input.Press(2);
  Frame();
  EXPECT_EQ("down b|up b", Trace());

  // Ignored names and opacity 0 never come under the mouse.
  ClearTrace();
  s->IgnoreOnTestPoint("b");
  input.Move(301, 100);
  Frame();
  EXPECT_EQ(nullptr, s->GetObjectUnderMouse());
  s->DoNotIgnoreOnTestPoint("b");
  b->SetOpacity(0);
  input.Move(300, 100);
  Frame();
  EXPECT_EQ(nullptr, s->GetObjectUnderMouse());
  b->SetOpacity(1);
  input.Move(301, 100);
  Frame();
  EXPECT_EQ(b, s->GetObjectUnderMouse());

  // Destroyed under a still mouse: let go before it is deleted.
  b->Destroy();
  Frame();
  EXPECT_EQ(nullptr, s->GetObjectUnderMouse());
  EXPECT_EQ("leave b|enter b", Trace());
  EXPECT_EQ(0u, NewErrors());
  Run("screen = nil");
}

TEST_F(ScriptedScreens, UnregisteringTheHoveredObjectClearsIt) {
  CScriptedGameScreen* s = Make("CInventory");
  CGameObject* a = Object("a", 100, 100, 0.5f);
  list.Update(0);
  s->RegisterGameObject(a);
  input.Move(100, 100);
  Frame();
  ASSERT_EQ(a, s->GetObjectUnderMouse());
  s->UnregisterGameObject(a);
  EXPECT_EQ(nullptr, s->GetObjectUnderMouse());
}

TEST_F(ScriptedScreens, EventsFocusAndDestructionReachTheScriptObject) {
  CScriptedGameScreen* s = Make("CInventory");
  ClearTrace();
  s->OnFocusGained();
  s->OnFocusLost();
  s->ButtonPress("ok");
  s->ListboxClicked("names", "11111");
  Run("collected = false");
  s->Destroy();
  list.Update(0);
  EXPECT_EQ("gain|lost|press ok|list names 11111|before destroy", Trace());
  EXPECT_EQ("true", String("collected"));
  EXPECT_EQ(0u, NewErrors());
}

TEST_F(ScriptedScreens, ANilScriptObjectReportsOncePerCallbackAndTheScreenGoesOn) {
  CScriptedGameScreen* s = Make("NoObject");
  CGameObject* a = Object("a", 100, 100, 0.5f);
  list.Update(0);
  s->RegisterGameObject(a);
  input.Move(100, 100);
  for (int i = 0; i < 5; ++i) Frame();
  // OnDefaultUpdate and OnDefaultObjectMouseEnter, once each.
  EXPECT_EQ(2u, NewErrors());
  EXPECT_EQ(a, s->GetObjectUnderMouse());
  // A missing class function: reported, the screen is made all the same.
  CScriptedGameScreen* missing = Make("NoSuchClass");
  EXPECT_EQ(3u, NewErrors());
  EXPECT_FALSE(missing->IsDestroyed());
}

}  // namespace
