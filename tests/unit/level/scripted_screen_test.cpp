// Scripted game screens: construction through the script class, the object
// under the mouse, presses, focus, buttons and destruction.
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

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
  getmetatable(self.probe).__gc = function() collected = true; collectedCount = (collectedCount or 0) + 1 end
  return self
end
function NoObject(className, screen) return nil end
function Failing(className, screen)
  error('the shelf is empty')  -- line 16 of the file
end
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

// The object under the mouse is found at the frame's mouse, the position
// every control's press of the frame reads and the play field tracks. (It was
// found at the platform's pointer, which a warp in the frame moves: a press
// was given to the object there, not to the one the frame's press was on.)
TEST_F(ScriptedScreens, TheObjectUnderTheMouseIsTheOneAtTheFramesMouse) {
  CScriptedGameScreen* s = Make("CInventory");
  CGameObject* a = Object("a", 100, 100, 0.5f);
  CGameObject* b = Object("b", 300, 100, 0.5f);
  list.Update(0);
  s->RegisterGameObject(a);
  s->RegisterGameObject(b);
  ClearTrace();
  input.Move(100, 100);
  input.MovePlatform(300, 100);
  input.Press(1);
  Frame();
  EXPECT_EQ(a, s->GetObjectUnderMouse());
  EXPECT_EQ("enter a|down a", Trace());
  EXPECT_EQ(0u, NewErrors());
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
  CScriptHost::Instance().RunDueFinalizers();  // finalizers run at the engine's safe points
  EXPECT_EQ("true", String("collected"));
  EXPECT_EQ(0u, NewErrors());
}

// A screen that notes the collections run so far when its memory goes.
class CWatchedScreen : public CScriptedGameScreen {
 public:
  CWatchedScreen(const std::string& file, std::vector<uint64_t>& seen)
      : CScriptedGameScreen(file, "CInventory"), mSeen(seen) {}
  ~CWatchedScreen() override { mSeen.push_back(CScriptHost::Instance().FullCollections()); }

 private:
  std::vector<uint64_t>& mSeen;
};

// Before: each screen's end ran two full collections, so a frame that ended
// many screens beside a large heap cost screens x heap (minutes for a 380 MB
// heap). The screens that end in one deletion pass (a frame's, or a round of
// the end of the game) share one pair of collections, run after all their
// last callbacks and before the memory of any of them goes; what their script
// objects held is collected all the same.
TEST_F(ScriptedScreens, ScreensEndedTogetherShareOnePairOfCollectionsBeforeTheirMemoryGoes) {
  const struct {
    const char* how;
    int screens;
    bool endOfGame;  // CEntityManager::DeleteAll, else a frame's update
  } cases[] = {{"one screen", 1, false},
               {"two screens", 2, false},
               {"ten screens", 10, false},
               {"ten screens at the end of the game", 10, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    std::unique_ptr<CEntityManager> own;
    if (c.endOfGame) own = std::make_unique<CEntityManager>();
    CEntityManager& into = own ? *own : list;
    std::vector<uint64_t> seen;
    for (int i = 0; i < c.screens; ++i) new CWatchedScreen((dir / "Inventory.lua").string(), seen);
    into.Update(0);
    Run("collectedCount = 0");
    CScriptHost& host = CScriptHost::Instance();
    const uint64_t before = host.FullCollections();
    if (c.endOfGame) {
      EXPECT_TRUE(into.DeleteAll(1));
    } else {
      for (SOLVFramework::CEntity* e : into.GetEntities())
        if (dynamic_cast<CWatchedScreen*>(e)) e->Destroy();
      into.Update(0);
    }
    EXPECT_EQ(before + 2, host.FullCollections());
    ASSERT_EQ(static_cast<size_t>(c.screens), seen.size());
    for (uint64_t atDeletion : seen) EXPECT_EQ(before + 2, atDeletion);
    host.RunDueFinalizers();  // finalizers run at the engine's safe points
    EXPECT_EQ(std::to_string(c.screens), String("collectedCount"));
  }
  EXPECT_EQ(0u, NewErrors());
}

// A screen that waits in the deletion pass for the collection it asked for is
// deleted from the moment it waits: the last callbacks of the screens deleted
// after it in the same pass (scripts) find it so. Each use of it is the
// deleted-object error, as for any deleted screen. (It stayed whole until the
// end of the pass: its methods worked and it could be shown again.)
TEST_F(ScriptedScreens, AScreenWaitingForItsCollectionIsDeletedToTheScriptsOfThatPass) {
  std::ofstream(dir / "Pair.lua") << R"(
-- (The file runs at every CreateScriptedScreen.)
screens = screens or {}
uses = uses or {}
Pair = {}
Pair.__index = Pair
function CPair(className, screen)
  screens[#screens + 1] = screen
  return setmetatable({ index = #screens }, Pair)
end
function Pair:OnDefaultBeforeDestroy()
  if self.index ~= 2 then return end
  local first = screens[1]
  local tries = {
    { 'GetName', function() return first:GetName() end },
    { 'SetX', function() first:SetX(5) end },
    { 'ScreenShow', function() first:ScreenShow() end },
    { 'Show', function() first:Show() end },
  }
  for _, try in ipairs(tries) do
    local ok = pcall(try[2])
    uses[#uses + 1] = try[1] .. (ok and ' worked' or ' refused')
  end
end
)";
  auto* first = CreateScriptedScreen((dir / "Pair.lua").string(), "CPair");
  auto* second = CreateScriptedScreen((dir / "Pair.lua").string(), "CPair");
  list.Update(0);
  first->Destroy();
  second->Destroy();
  list.Update(0);
  EXPECT_EQ("GetName refused|SetX refused|ScreenShow refused|Show refused", String("table.concat(uses, '|')"));
  EXPECT_EQ(0u, NewErrors());
  Run("screens = nil");
}

TEST_F(ScriptedScreens, AScreenWithoutItsScriptObjectSaysWhyOnceAndGoesOn) {
  leveltest::LogCapture log;
  const std::string file = (dir / "Inventory.lua").string();
  const std::string owner = "screen 'X' (" + file + ") has no script object: ";
  // Why the class function gave no object, one row each, whatever follows:
  // frames, the mouse over an object, a press.
  struct {
    const char* className;
    std::string why;
    std::string detail;  // the error with its line (Lua shortens a long file name)
  } cases[] = {
      {"NoObject", "NoObject() returned nil; it must return the object whose methods the engine calls", ""},
      {"NoSuchClass", file + " defines no function NoSuchClass", ""},
      {"Failing", "Failing() failed: ", "Inventory.lua:16: the shelf is empty"},
  };
  unsigned long errors = NewErrors();
  for (const auto& c : cases) {
    CScriptedGameScreen* s = Make(c.className);
    EXPECT_EQ(errors + 1, NewErrors()) << c.className;
    std::string row = owner + c.why;
    row.replace(row.find("'X'") + 1, 1, c.className);
    EXPECT_EQ(1u, log.Count(CGameLog::Escape(row))) << row;
    if (!c.detail.empty()) {
      EXPECT_EQ(1u, log.Count(c.detail));
    }
    CGameObject* a = Object("a", 100, 100, 0.5f);
    list.Update(0);
    s->RegisterGameObject(a);
    input.Move(100, 100);
    for (int i = 0; i < 5; ++i) Frame();
    input.Press(1);
    Frame();
    s->ButtonPress("ok");
    EXPECT_EQ(a, s->GetObjectUnderMouse());
    EXPECT_FALSE(s->IsDestroyed());
    EXPECT_EQ(errors + 1, NewErrors()) << c.className;
    errors = NewErrors();
    input.Move(0, 0);
    Frame();
    s->Destroy();
    a->Destroy();
    Frame();
  }
}

}  // namespace
