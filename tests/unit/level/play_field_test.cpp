// The play field: objects by name, the object under the mouse, presses, finds.
#include <fstream>

#include "LevelTestSupport.h"
#include "src/Game/PlayField.h"
#include "src/Game/ScriptObjectHolder.h"
#include "support/FakeGuiInput.h"
#include "support/TempDir.h"

namespace {

const char* kPlayFieldLevel = R"(
trace = {}
local function log(text) trace[#trace + 1] = text end
local function nameOf(o) return o and o:GetName() or 'nil' end
level = {}
function level:OnDefaultMouseMove(from, to) moves = (moves or 0) + 1 end
function level:OnDefaultObjectMouseEnter(o) log('enter ' .. nameOf(o)) end
function level:OnDefaultObjectMouseLeave(o) log('leave ' .. nameOf(o)) end
function level:OnUpdateCursorOverObject(o) end
function level:OnDefaultUpdate(dt) end
function level:OnDefaultObjectMouseUp(o) log('up ' .. nameOf(o)) end
function level:OnDefaultToolApply(...)
  local tool, o = ...
  log('tool ' .. select('#', ...) .. ' "' .. tool .. '" ' .. nameOf(o))
end
function level:OnObjectMouseDown(o, button) log('down ' .. nameOf(o) .. ' ' .. button) end
function level:OnDefaultObjectFound(o) log('found ' .. nameOf(o)) end
)";

class PlayFields : public leveltest::LevelTest {
 protected:
  void SetUp() override {
    leveltest::LevelTest::SetUp();
    ASSERT_TRUE(Run(kPlayFieldLevel));
    lua_State* L = host.GetState();
    lua_getglobal(L, "level");
    level.script.value = luabind::object(luabind::from_stack(L, -1));
    lua_pop(L, 1);
    field = new CPlayField(&level);
    list.Update(0);
  }
  void TearDown() override {
    level.script.value = luabind::object();
    leveltest::LevelTest::TearDown();
  }
  std::string Trace() { return String("table.concat(trace, '|')"); }
  void ClearTrace() { Run("trace = {}"); }
  void Frame() {
    list.Update(0.1f);
    input.EndFrame();
  }
  CGameObject* Make(const std::string& name, float x, float y, float z) {
    return field->CreateObject(name, leveltest::Picture(20, 20), x, y, z, 0, 1, 1);
  }

  leveltest::FakeLevel level;
  CPlayField* field = nullptr;
  FakeGuiInput input;
};

TEST_F(PlayFields, HoverCallbacksOnlyOnChangeAndMouseMoveEveryStep) {
  EXPECT_EQ(-1.0f, field->GetMaxObjectZ());
  CGameObject* a = Make("a", 100, 100, 0.5f);
  CGameObject* b = Make("b", 105, 100, 0.7f);
  EXPECT_EQ(field, a->GetParent());
  EXPECT_FLOAT_EQ(0.7f, field->GetMaxObjectZ());
  EXPECT_FLOAT_EQ(0.5f, field->GetMinObjectZ());
  list.Update(0);
  Run("moves = 0");
  input.Move(103, 100);
  Frame();
  Frame();
  input.Move(93, 100);
  Frame();
  input.Move(500, 500);
  Frame();
  EXPECT_EQ("enter b|leave b|enter a|leave a", Trace());
  EXPECT_EQ(4, Number("moves"));
  EXPECT_EQ("userdata", String("type(play_field)"));
  (void)b;
}

TEST_F(PlayFields, PressesWithAndWithoutTools) {
  Make("a", 100, 100, 0.5f);
  list.Update(0);
  input.Move(100, 100);
  Frame();
  ClearTrace();
  struct {
    const char* tool;
    int button;
    float x;
    const char* trace;
  } cases[] = {
      {"", 1, 100, "down a 1|up a"},
      {"", 2, 100, "down a 2|up a"},
      {"knife", 2, 100, "up a"},
      {"knife", 1, 100, "tool 2 \"knife\" a|up a"},
      {"", 1, 600, "tool 1 \"\" nil|up nil"},
      {"knife", 2, 600, "tool 1 \"\" nil|up nil"},
  };
  for (const auto& c : cases) {
    field->SetTool(c.tool);
    input.Move(c.x, 100);
    Frame();
    ClearTrace();
    input.Press(c.button);
    Frame();
    input.Release(c.button);
    Frame();
    EXPECT_EQ(c.trace, Trace()) << c.tool << " " << c.button << " at " << c.x;
  }
  EXPECT_EQ(0u, NewErrors());
}

TEST_F(PlayFields, DuplicatesRemovalAndObjectsDestroyedElsewhere) {
  CGameObject* a = Make("a", 100, 100, 0.5f);
  EXPECT_EQ(a, Make("a", 300, 300, 0.1f));
  EXPECT_EQ(1u, field->GetObjects().size());

  input.Move(100, 100);
  Frame();
  ClearTrace();
  field->RemoveObject("a");
  Frame();
  EXPECT_EQ("leave a", Trace());
  EXPECT_EQ(nullptr, a->GetParent());
  EXPECT_FALSE(field->HasObject("a"));
  a->Destroy();

  // Destroyed by other means while under the mouse: let go at once.
  CGameObject* b = Make("b", 100, 100, 0.5f);
  Frame();
  EXPECT_EQ(b, field->GetObjectUnderMouse());
  b->Destroy();
  EXPECT_EQ(nullptr, field->GetObjectUnderMouse());
  EXPECT_FALSE(field->HasObject("b"));

  // Detached (as in its flight to the panel) and destroyed: gone from the list
  // before it is deleted.
  CGameObject* c = Make("c", 100, 100, 0.5f);
  Frame();
  c->Detach();
  c->Destroy();
  Frame();
  Frame();
  EXPECT_TRUE(field->GetObjects().empty());
  EXPECT_EQ(nullptr, field->GetObjectUnderMouse());
  EXPECT_EQ(0u, NewErrors());
}

TEST_F(PlayFields, PanelAndInventoryComeFirstWithTheToolRule) {
  testsupport::TempDir dir("play-field");
  std::ofstream(dir / "Shelf.lua") << "function Shelf(c, s) return {} end";
  auto* inventory = CreateScriptedScreen((dir / "Shelf.lua").string(), "Shelf");
  list.Update(0);
  CGameObject* icon = Object("knife", 100, 100, 0.9f);
  list.Update(0);
  inventory->RegisterGameObject(icon);
  level.inventory = inventory;
  CGameObject* a = Make("a", 100, 100, 0.5f);
  input.Move(100, 100);
  Frame();  // the inventory tracks after the play field in this frame
  Frame();
  ASSERT_EQ(icon, inventory->GetObjectUnderMouse());
  EXPECT_EQ(nullptr, field->GetObjectUnderMouse());  // no tool held
  field->SetTool("knife");
  Frame();
  EXPECT_EQ(nullptr, field->GetObjectUnderMouse());  // the held tool's own icon
  field->SetTool("rope");
  Frame();
  EXPECT_EQ(a, field->GetObjectUnderMouse());
  // The play field's finds reach the level between leave and found.
  ClearTrace();
  field->OnObjectFound(a);
  EXPECT_EQ("leave a|found a", Trace());
  ASSERT_EQ(1u, level.found.size());
  level.inventory = nullptr;
}

// A press in the frame the pointer jumps (a tap) between an object of the panel
// or the inventory and one of the play field goes to what lies under it now:
// the play field brings the screens' objects under the mouse up to the frame's
// mouse before it judges it. They followed the mouse in the screens' own
// updates, after the play field's: before, a tap from the panel's object onto
// the play field's was a press on nothing ("tool 1") and one from the play
// field's onto the panel's object lying over another went to the object below.
TEST_F(PlayFields, AJumpIsJudgedWhereThePointerIsNow) {
  struct Case {
    const char* what;
    bool panel;  // the screen is the panel (else the inventory)
    float fromX, toX;
    const char* trace;
  };
  // The screen's object at (300, 100), over the play field's "under"; the
  // play field's "a" at (100, 100).
  const Case cases[] = {
      {"panel to the play field", true, 300, 100, "enter a|down a 1"},
      {"inventory to the play field", false, 300, 100, "enter a|down a 1"},
      {"play field to the panel", true, 100, 300, "leave a|tool 1 \"\" nil"},
      {"play field to the inventory", false, 100, 300, "leave a|tool 1 \"\" nil"},
  };
  testsupport::TempDir dir("play-field-jumps");
  std::ofstream(dir / "Shelf.lua") << "function Shelf(c, s) return {} end";
  Make("a", 100, 100, 0.5f);
  Make("under", 300, 100, 0.5f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* screen = CreateScriptedScreen((dir / "Shelf.lua").string(), "Shelf");
    list.Update(0);
    CGameObject* icon = Object("icon", 300, 100, 0.9f);
    list.Update(0);
    screen->RegisterGameObject(icon);
    (c.panel ? level.panel : level.inventory) = screen;
    input.Move(c.fromX, 100);
    Frame();
    Frame();
    ClearTrace();
    input.Move(c.toX, 100);
    input.Press();
    Frame();
    EXPECT_EQ(c.trace, Trace());
    input.Release();
    Frame();
    level.panel = level.inventory = nullptr;
    icon->Destroy();
    screen->Destroy();
    list.Update(0);
  }
}

// The level's focus coming back resumes the movies whose parents run.
TEST_F(PlayFields, FocusGainedResumesMoviesUnderRunningParents) {
  struct Movie : SOLVFramework::CEntity {
    bool IsMovie() const override { return true; }
  };
  auto* running = new SOLVFramework::CEntity();
  auto* paused = new SOLVFramework::CEntity();
  auto* underRunning = new Movie();
  auto* underPaused = new Movie();
  auto* orphan = new Movie();
  for (SOLVFramework::CEntity* e :
       {running, paused, static_cast<SOLVFramework::CEntity*>(underRunning),
        static_cast<SOLVFramework::CEntity*>(underPaused), static_cast<SOLVFramework::CEntity*>(orphan)})
    list.AddEntity(e);
  underRunning->AttachTo(running);
  underPaused->AttachTo(paused);
  list.Update(0);
  for (Movie* m : {underRunning, underPaused, orphan}) m->Stop();
  paused->Stop();
  field->OnFocusGained();
  EXPECT_FALSE(underRunning->GetOwnPaused());
  EXPECT_TRUE(underPaused->GetOwnPaused());
  EXPECT_TRUE(orphan->GetOwnPaused());
}

// The reference's loop, "for object in play_field:GetObjects() do", walks the
// objects there were when it began, whatever its body makes or deletes; kept
// after the play field went, what it gives is the deleted-object error.
// Before, luabind's iterator walked the list itself: objects made in the loop
// reallocated it under the walk, and a kept loop read the freed list.
TEST_F(PlayFields, TheObjectsLoopWalksTheObjectsThereWereWhenItBegan) {
  for (const char* name : {"a", "b", "c"}) Make(name, 10, 10, 0);
  ASSERT_TRUE(Run(R"(
    local made = 0
    seen = {}
    for object in play_field:GetObjects() do
      seen[#seen + 1] = object:GetName()
      for i = 1, 40 do
        made = made + 1
        play_field:CreateObject("made" .. made, CreateEmptyAnimation(2, 2), 0, 0, 0, 0, 1, 1)
      end
    end
    grown = table.concat(seen, " ")
    seen = 0
    for object in play_field:GetObjects() do
      seen = seen + 1
      play_field:DeleteObject(object:GetName())
    end
    shrunk = seen .. " " .. tostring(play_field:HasObject("b"))
  )"));
  EXPECT_EQ("a b c", String("grown"));
  EXPECT_EQ("123 false", String("shrunk"));
  Make("last", 10, 10, 0);
  ASSERT_TRUE(Run("kept = play_field:GetObjects()"));
  field->Destroy();
  list.Update(0);  // ("last" joins the list, dead)
  list.Update(0);
  ASSERT_TRUE(Run("ok, err = pcall(function() return kept():GetName() end) kept = nil"));
  EXPECT_EQ("false", String("tostring(ok)"));
  EXPECT_NE(std::string::npos, String("err").find("attempt to use a deleted engine object"));
}

}  // namespace
