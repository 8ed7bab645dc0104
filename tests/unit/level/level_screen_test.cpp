// The level screen: construction, finds and their flights to the panel, focus,
// the cheat key, tasks, the physics step gate, destruction and script errors.
#include <filesystem>
#include <fstream>

#include "LevelTestSupport.h"
#include "platform/drawing/luxSprite.h"
#include "platform/files/FilePath.h"
#include "platform/resources/ResourcePreloadManager.h"
#include "src/Game/LevelScreen.h"
#include "src/Physics/PhysicsObject.h"
#include "src/Physics/PhysicsWorld.h"
#include "support/FakeGuiInput.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Panel and inventory answer every callback with nothing; the panel logs its start.
const char* kShelf = R"(
function %s(className, screen)
  local self = { OnSceneStart = function() log(className .. ' start') end }
  return setmetatable(self, { __index = function() return function() end end })
end
)";

const char* kLevel = R"(
durations = {}
Logic = {}
function Logic:CreateFlyAnim(o) log('fly ' .. o:GetName()) return durations[o:GetName()] or 0 end
function Logic:IsAllTaskObjectsFound(o)
  for t in play_field:GetLevelScreen():GetTasks() do
    if t:GetNumberOfObjects() > 0 then return false end
  end
  return true
end
function Logic:OnLastItemFound(name) log('last ' .. name) end
function Logic:OnObjectReachPanel(o) log('reach ' .. o:GetName()) end

Level = {}
Level.__index = Level
function Level1(name) log('made ' .. name) return setmetatable({}, Level) end
function Level:GetAdditionalLogic() return Logic end
function Level:OnDefaultObjectReachPanel(o) log('default reach ' .. o:GetName()) end
function Level:OnDefaultAllItemsFound() log('all found') end
function Level:OnDefaultDestroy() log('destroy') end
function Level:OnDefaultLoaded() log('loaded') end
function Level:OnDefaultToolFound(o) log('tool found ' .. (o and o:GetName() or 'nil')) end
for _, name in ipairs({ 'OnDefaultMouseMove', 'OnDefaultObjectMouseLeave', 'OnDefaultObjectMouseEnter',
                        'OnUpdateCursorOverObject', 'OnDefaultUpdate', 'OnDefaultObjectMouseUp',
                        'OnDefaultToolApply', 'OnObjectMouseDown', 'OnDefaultObjectFound' }) do
  Level[name] = function() end
end
function GetLevelResourcePath(name) return 'data/Levels/' .. name end
if tool_at_load then play_field:OnToolFound('knife', nil) end
)";

class LevelScreens : public leveltest::LevelTest {
 protected:
  void SetUp() override {
    leveltest::LevelTest::SetUp();
    if (IsSkipped()) return;
    fs::create_directories(dir / "data/Scripts/Screens");
    char text[512];
    std::snprintf(text, sizeof text, kShelf, "CPanel");
    std::ofstream(dir / "data/Scripts/Screens/Panel.lua") << text;
    std::snprintf(text, sizeof text, kShelf, "CInventory");
    std::ofstream(dir / "data/Scripts/Screens/Inventory.lua") << text;
    std::ofstream(dir / "level.lua") << kLevel;
    oldCwd = fs::current_path();
    fs::current_path(dir.path());
    ASSERT_TRUE(Run("trace = {} function log(s) trace[#trace + 1] = s end tool_at_load = false"));
  }
  void TearDown() override {
    if (!oldCwd.empty()) {
      visualtest::Platform()->System_SetText(IniFile, nullptr);
      fs::current_path(oldCwd);
    }
    leveltest::LevelTest::TearDown();
  }

  CLevelScreen* Make(const std::string& name = "Level1") {
    auto* level = new CLevelScreen(name, "level.lua");
    list.Update(0);
    field = level->GetPlayField();
    return level;
  }
  CGameObject* Add(const std::string& name, float x = 100) {
    return field->CreateObject(name, leveltest::Picture(20, 20), x, 100, 0.5f, 0, 1, 1);
  }
  // A task listing the names, added from the script.
  void Task(const std::string& names) {
    ASSERT_TRUE(Run("local t = CTask('') for n in ('" + names +
                    "'):gmatch('%a+') do t:AddObject(n) end play_field:GetLevelScreen():AddTask(t)"));
  }
  void Find(const std::string& name) {
    ASSERT_TRUE(Run("play_field:OnObjectFound(play_field:GetObject('" + name + "'))"));
  }
  void Frames(int n, float dt = 0.25f) {
    for (int i = 0; i < n; ++i) {
      list.Update(dt);
      input.EndFrame();
    }
  }
  std::string Trace() { return String("table.concat(trace, '|')"); }
  void ClearTrace() { Run("trace = {}"); }
  bool Logged(const std::string& text) const { return log.Count(text) != 0; }

  testsupport::TempDir dir{"level-screen"};
  leveltest::LogCapture log;
  fs::path oldCwd;
  FakeGuiInput input;
  CPlayField* field = nullptr;
};

TEST_F(LevelScreens, ConstructionMakesWorldPartsAndScriptObject) {
  Orrery::CResourcePreloadManager* preloader = Orrery::CResourcePreloadManager::GetPreloadManager();
  preloader->PreloadTextures("data/Levels/Level1", {"data/Levels/Level1/a.png"});
  preloader->PreloadTextures("data/Levels/Other", {"data/Levels/Other/b.png"});
  preloader->Purge();
  preloader->SetThreadResourceLoadDelay(0.5f);

  CLevelScreen* level = Make();
  EXPECT_EQ("made Level1|CPanel start", Trace());
  ASSERT_NE(nullptr, level->GetPhysicsWorld());
  EXPECT_EQ(level->GetPhysicsWorld(), Orrery::CPhysicsWorld::Current());
  EXPECT_EQ(b2Vec2(0.0f, 300.0f), level->GetPhysicsWorld()->World().GetGravity());
  EXPECT_EQ(1.0f, Orrery::CPhysicsWorld::Scale());
  ASSERT_NE(nullptr, field);
  EXPECT_EQ("level.lua", field->GetName());
  EXPECT_EQ(level, field->GetParent());
  EXPECT_EQ("CPanel", level->GetPanel()->GetScreenClassName());
  EXPECT_EQ(level, level->GetPanel()->GetParent());
  EXPECT_EQ("CInventory", level->GetInventory()->GetScreenClassName());
  EXPECT_EQ(level, level->GetInventory()->GetParent());
  EXPECT_EQ("true", String("play_field:GetLevelScreen():GetPanel() ~= nil"));

  // The level's group was renewed, the other one aged; the load delay restarted.
  int levelAge = -1, otherAge = -1;
  for (const auto& group : preloader->Groups()) {
    if (group.name == NormalizeFilePath("data/Levels/Level1")) levelAge = group.distance;
    if (group.name == NormalizeFilePath("data/Levels/Other")) otherAge = group.distance;
  }
  EXPECT_LT(levelAge, otherAge);
  EXPECT_FLOAT_EQ(Orrery::CResourcePreloadManager::kStartDelay, preloader->GetDelay());
  Frames(1, 0.5f);
  EXPECT_FLOAT_EQ(Orrery::CResourcePreloadManager::kStartDelay - 0.5f, preloader->GetDelay());
  EXPECT_EQ(0u, NewErrors());
}

TEST_F(LevelScreens, TwoFlightsLandInOrderAndTheLastLandingEndsTheLevel) {
  CLevelScreen* level = Make();
  CGameObject* a = Add("a", 100);
  Add("b", 200);
  Task("a b");
  Run("durations.a = 1 durations.b = 2");
  ClearTrace();
  Find("a");
  Find("b");
  Find("a");                                 // clicked again in flight: ignored
  EXPECT_EQ("fly a|fly b|last b", Trace());  // at once, before any landing
  EXPECT_EQ(1u, log.Count("&quot;a&quot; is already flying to the panel"));
  EXPECT_EQ(nullptr, a->GetParent());
  EXPECT_TRUE(field->HasObject("a"));  // detached, still held
  EXPECT_EQ(2u, level->GetFlyingObjects().size());
  Frames(6);  // 1.5 s
  EXPECT_EQ("fly a|fly b|last b|reach a|default reach a", Trace());
  EXPECT_EQ(field, a->GetParent());
  Frames(8);
  EXPECT_EQ("fly a|fly b|last b|reach a|default reach a|reach b|default reach b|all found", Trace());
  EXPECT_EQ(0u, level->GetTask("b")->GetNumberOfObjectsWithFindAnimationPlaying());
  EXPECT_EQ(0u, NewErrors());
}

// A find of an object already flying to the panel is ignored whole: no task,
// no flight, and none of the find's callbacks, so a level that counts its finds
// in "OnDefaultObjectFound" counts each object once. (The play field called
// "OnDefaultObjectMouseLeave" and "OnDefaultObjectFound" for it all the same.)
TEST_F(LevelScreens, AFindIgnoredInFlightCallsNothing) {
  Make();
  Add("a", 100);
  Add("b", 200);
  Task("a b");
  Run("durations.a = 1 finds = 0 "
      "function Level:OnDefaultObjectFound(o) finds = finds + 1 log('found ' .. o:GetName()) end "
      "function Level:OnDefaultObjectMouseLeave(o) log('leave ' .. o:GetName()) end");
  ClearTrace();
  struct SCase {
    const char* find;
    const char* trace;  // what the find adds to the trace
    int finds;          // "OnDefaultObjectFound" so far
    unsigned warnings;  // "already flying" rows so far
  } cases[] = {
      {"a", "leave a|fly a|found a", 1, 0},
      {"a", "", 1, 1},  // in flight: ignored, with a Warning row
      {"b", "leave b|fly b|last b|found b", 2, 1},
  };
  for (const SCase& c : cases) {
    Find(c.find);
    SCOPED_TRACE(std::string("find ") + c.find + " after: " + Trace());
    EXPECT_EQ(c.trace, Trace());
    EXPECT_EQ(std::to_string(c.finds), String("tostring(finds)"));
    EXPECT_EQ(c.warnings, log.Count("&quot;a&quot; is already flying to the panel; the find is ignored"));
    ClearTrace();
  }
  Frames(6);  // 1.5 s: both have landed, once each
  EXPECT_EQ("reach b|default reach b|reach a|default reach a|all found", Trace());
  EXPECT_EQ(0u, NewErrors());
}

// A find that a script of the find itself finds again: the leave handler the
// play field calls first, or the flight's "CreateFlyAnim". The level books the
// object once and flies it once, and "OnDefaultObjectFound" runs once, for
// the find the level took. (Found again from the leave handler, the object was
// booked and flown by the inner find, refused by the outer one's bookkeeping,
// and "OnDefaultObjectFound" ran for both: a level counting its finds there
// counted it twice. Found again from "CreateFlyAnim", it was booked and flown
// twice.)
TEST_F(LevelScreens, AFindReenteredFromItsOwnCallbacksCountsOnce) {
  Make();
  Add("a", 100);
  Add("b", 200);
  Task("a b");
  Run("finds = 0 again = {} "
      "function Level:OnDefaultObjectFound(o) finds = finds + 1 log('found ' .. o:GetName()) end "
      "function Level:OnDefaultObjectMouseLeave(o) log('leave ' .. o:GetName()) "
      "  if again[o:GetName()] == 'leave' then again[o:GetName()] = nil play_field:OnObjectFound(o) end end "
      "local fly = Logic.CreateFlyAnim "
      "function Logic:CreateFlyAnim(o) "
      "  if again[o:GetName()] == 'fly' then again[o:GetName()] = nil play_field:OnObjectFound(o) end "
      "  return fly(self, o) end");
  ClearTrace();
  const struct {
    const char* find;
    const char* again;  // the callback that finds the object again
    const char* trace;
    const char* warning;
  } cases[] = {
      {"a", "leave", "leave a|leave a|fly a|found a", "&quot;a&quot; is already flying to the panel"},
      {"b", "fly", "leave b|fly b|last b|found b", "&quot;b&quot; is being found already"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.find);
    Run(std::string("finds = 0 again.") + c.find + " = '" + c.again + "'");
    Find(c.find);
    EXPECT_EQ(c.trace, Trace());
    EXPECT_EQ("1", String("tostring(finds)"));
    EXPECT_EQ(1u, log.Count(c.warning));
    ClearTrace();
  }
  Frames(2);  // each lands once; the level ends once
  EXPECT_EQ("reach a|default reach a|reach b|default reach b|all found", Trace());
  EXPECT_EQ(0u, NewErrors());
}

TEST_F(LevelScreens, ZeroFlightLandsAtTheNextTimerUpdateAndFocusLossHoldsLandings) {
  CLevelScreen* level = Make();
  CGameObject* a = Add("a", 100);
  CGameObject* b = Add("b", 200);
  Task("a b");
  ClearTrace();
  Find("a");
  EXPECT_EQ("fly a", Trace());
  Frames(1, 0.01f);
  EXPECT_EQ("fly a|reach a|default reach a", Trace());

  Run("durations.b = 1");
  Find("b");
  level->OnFocusLost();
  EXPECT_TRUE(level->GetTimer().IsPaused());
  EXPECT_TRUE(field->GetOwnPaused());
  EXPECT_TRUE(level->GetPanel()->GetOwnPaused());
  EXPECT_TRUE(level->GetInventory()->GetOwnPaused());
  EXPECT_TRUE(b->GetOwnPaused());  // flying: not under the play field
  Frames(12);
  EXPECT_EQ(std::string::npos, Trace().find("reach b"));
  level->OnFocusGained();
  EXPECT_FALSE(field->GetOwnPaused());
  EXPECT_FALSE(b->GetOwnPaused());
  Frames(5);
  EXPECT_EQ("fly a|reach a|default reach a|fly b|last b|reach b|default reach b|all found", Trace());
  EXPECT_EQ(field, a->GetParent());
  EXPECT_EQ(0u, NewErrors());
}

TEST_F(LevelScreens, CheatKeyFollowsTheSettingReadAtConstruction) {
  struct {
    const char* ini;         // null: no settings file
    const char* afterwards;  // written after construction (ignored: read once)
    bool fires;
  } cases[] = {
      {nullptr, nullptr, false},
      {"[System]\nCheatsEnabled=0\n", nullptr, false},
      {"[System]\nOther=1\n", nullptr, false},
      {"[System]\nCheatsEnabled=1\n", nullptr, true},
      {"[System]\nCheatsEnabled=1\n", "[System]\nCheatsEnabled=0\n", true},
      {"[System]\nCheatsEnabled=0\n", "[System]\nCheatsEnabled=1\n", false},
  };
  int i = 0;
  for (const auto& c : cases) {
    const std::string ini = "app" + std::to_string(i++) + ".ini";
    if (c.ini) std::ofstream(dir / ini) << c.ini;
    const std::string path = (dir / ini).string();
    visualtest::Platform()->System_SetText(IniFile, c.ini ? path.c_str() : nullptr);
    CLevelScreen* level = Make();
    if (c.afterwards) std::ofstream(dir / ini) << c.afterwards;
    ClearTrace();
    Frames(1);
    input.Press(CLevelScreen::kCheatKey);
    Frames(1);
    EXPECT_EQ(c.fires ? "all found" : "", Trace()) << (c.ini ? c.ini : "no settings file");
    level->DestroySelf();
    Frames(1);
  }
  EXPECT_EQ(0u, NewErrors());
}

TEST_F(LevelScreens, TasksAreCopiesAndTheLaterTaskWins) {
  CLevelScreen* level = Make();
  ASSERT_TRUE(Run(R"(
    level = play_field:GetLevelScreen()
    local t = CTask('') t:AddObject('a') t:AddObject('b')
    level:AddTask(t)
    t:AddObject('c')
    first = level:GetTask('b')
    local u = CTask('second') u:AddObject('a')
    level:AddTask(u)
    count = 0 for task in level:GetTasks() do count = count + 1 end
  )"));
  EXPECT_EQ("false", String("level:IsTaskObject('c')"));
  EXPECT_EQ(2, Number("first:GetNumberOfObjects()"));
  EXPECT_EQ("second", String("level:GetTask('a'):GetTextSingular()"));
  EXPECT_EQ("", String("level:GetTask('b'):GetTextSingular()"));
  EXPECT_EQ(2, Number("level:GetNTasks()"));
  EXPECT_EQ(2, Number("count"));
  EXPECT_EQ("true", String("level:HasTask('second')"));
  EXPECT_EQ("false", String("level:HasTask('sec')"));
  EXPECT_EQ(0u, NewErrors());

  // A name no task lists: nil with one Warning; a find of it is booked nowhere.
  EXPECT_EQ("nil", String("level:GetTask('zzz')"));
  EXPECT_EQ("nil", String("level:GetTask('zzz')"));
  Add("zzz");
  Find("zzz");
  Frames(1);
  EXPECT_EQ(1u, log.Count("GetTask: no task of the level lists the object &quot;zzz&quot;"));
  EXPECT_TRUE(Logged("OnObjectFound: no task of the level lists the object &quot;zzz&quot;"));
  EXPECT_NE(std::string::npos, Trace().find("reach zzz"));

  // DestroySelf lets go of the tasks: a script still holding one gets an error.
  level->DestroySelf();
  EXPECT_EQ(0, level->GetNTasks());
  EXPECT_FALSE(level->IsTaskObject("a"));
  EXPECT_EQ("false", String("pcall(function() return first:GetNumberOfObjects() end)"));
  EXPECT_EQ(0u, NewErrors());
}

TEST_F(LevelScreens, PhysicsStepsOnlyWithLiveObjectsAndARunningPlayField) {
  CLevelScreen* level = Make();
  b2BodyDef def;
  def.type = b2_dynamicBody;
  b2Body* probe = level->GetPhysicsWorld()->World().CreateBody(&def);
  b2CircleShape circle;
  circle.m_radius = 1;
  probe->CreateFixture(&circle, 1.0f);
  CGameObject* box = Add("box");
  auto stepped = [&] {
    probe->SetTransform(b2Vec2(0, 0), 0);
    probe->SetLinearVelocity(b2Vec2(0, 0));
    probe->SetAwake(true);
    Frames(2, 0.1f);
    return probe->GetPosition().y > 0.0f;
  };
  EXPECT_FALSE(stepped()) << "a body but no physics object";
  box->RegisterPhysicsObject();
  ASSERT_EQ(1, Orrery::CPhysicsObject::LiveCount());
  EXPECT_TRUE(stepped());
  field->Stop();
  EXPECT_FALSE(stepped()) << "play field stopped";
  field->Go();
  EXPECT_TRUE(stepped());
  box->UnRegisterPhysicsObject();
  EXPECT_FALSE(stepped()) << "the last physics object unregistered";
  EXPECT_EQ(0u, NewErrors());
}

TEST_F(LevelScreens, AnObjectDestroyedInFlightIsNotLandedAndTheLevelStillEnds) {
  Make();
  Add("a");
  Task("a");
  Run("durations.a = 1");
  ClearTrace();
  Find("a");
  Run("play_field:DeleteObject('a')");
  Frames(2);  // the object is deleted by the entity list before its landing
  Frames(6);
  EXPECT_EQ("fly a|last a|all found", Trace());
  EXPECT_TRUE(Logged("was destroyed during its flight to the panel"));
  EXPECT_EQ(0u, NewErrors());
}

TEST_F(LevelScreens, AFlightWithoutAUsableDurationLandsAtTheNextUpdate) {
  Make();
  Task("unfound");
  const char* durations[] = {"0/0", "-1", "1/0", "'soon'", "{}"};
  int i = 0;
  for (const char* duration : durations) {
    const std::string name = "o" + std::to_string(i++);
    Add(name);
    Run("durations." + name + " = " + duration);
    ClearTrace();
    Find(name);
    Frames(1, 0.01f);
    EXPECT_EQ("fly " + name + "|reach " + name + "|default reach " + name, Trace()) << duration;
  }
  EXPECT_EQ(5u, log.Count("has no usable duration"));
  EXPECT_EQ(0u, NewErrors());
}

TEST_F(LevelScreens, DestroySelfTakesFlightsAndTasksAndTheDestructorCallsTheScript) {
  CLevelScreen* level = Make();
  CGameObject* a = Add("a");
  CGameObject* b = Add("b", 200);
  const std::string particles = leveltest::WriteParticleFile(dir.path());
  luxSprite sprite{nullptr, 0, 0, 4, 4};
  a->AddParticleSystem(particles, &sprite, false);
  b->AddParticleSystem(particles, &sprite, false);
  Task("a b");
  Run("durations.a = 1 task = play_field:GetLevelScreen():GetTask('a')");
  ClearTrace();
  Find("a");
  level->DestroySelf();
  EXPECT_TRUE(a->IsDestroyed());
  EXPECT_FALSE(a->HasParticleSystem());  // flying
  EXPECT_FALSE(b->HasParticleSystem());  // on the play field
  EXPECT_TRUE(level->GetFlyingObjects().empty());
  Frames(8);
  EXPECT_EQ("fly a|destroy", Trace());
  EXPECT_EQ("false", String("pcall(function() return task:GetNumberOfObjects() end)"));
  EXPECT_EQ(0u, NewErrors());
}

TEST_F(LevelScreens, EngineCallsReportErrorsAndGoOnScriptCallsRaiseThem) {
  CLevelScreen* level = Make();
  Add("a");
  Add("b", 200);
  Task("a b");
  ClearTrace();

  // A landing whose callback fails: reported, and the landing goes on.
  Run("function Logic:OnObjectReachPanel(o) error('reach failed') end");
  Find("a");
  Frames(1);
  EXPECT_EQ(1u, NewErrors());
  EXPECT_EQ("fly a|default reach a", Trace());

  // A find started by a script raises to that script, and only there; the
  // find is booked, so the object still lands (at once) and the level can end.
  Run("function Logic:CreateFlyAnim(o) error('flight failed') end");
  ClearTrace();
  Run("ok, message = pcall(play_field.OnObjectFound, play_field, play_field:GetObject('b'))");
  EXPECT_EQ("false", String("ok"));
  EXPECT_NE(std::string::npos, String("message").find("flight failed"));
  EXPECT_EQ(1u, NewErrors());
  Frames(1);
  EXPECT_EQ("default reach b|all found", Trace());
  EXPECT_EQ(2u, NewErrors());  // the landing's own "OnObjectReachPanel" still fails

  // Buttons: a press without "OnDefaultButtonPress" is reported; enter and leave
  // are called only when defined.
  level->ButtonPress("ok");
  EXPECT_EQ(3u, NewErrors());
  ClearTrace();
  level->ButtonMouseEnter("ok");
  Run("function Level:OnButtonLeave(name) log('leave ' .. name) end");
  level->ButtonMouseLeave("ok");
  EXPECT_EQ("leave ok", Trace());

  // The destructor's callback fails: reported, the level still goes.
  Run("function Level:OnDefaultDestroy() error('destroy failed') end");
  level->DestroySelf();
  Frames(1);
  EXPECT_EQ(4u, NewErrors());
}

TEST_F(LevelScreens, ALevelWithoutItsScriptObjectSaysWhyOnce) {
  leveltest::LogCapture log;
  CLevelScreen* level = Make("Unknown");  // no class function of that name
  EXPECT_EQ(1u, NewErrors());
  EXPECT_EQ(1u, log.Count(CGameLog::Escape("level 'Unknown' (level.lua) has no script object: level.lua defines "
                                           "no function Unknown")));
  // Nothing more: frames, buttons, finds (they land at once), a script's own
  // call of a finder, the level's end.
  Add("a");
  Add("b", 200);
  Task("a b");
  Frames(10);
  level->ButtonPress("ok");
  EXPECT_EQ("true", String("pcall(play_field.OnObjectFound, play_field, play_field:GetObject('a'))"));
  Frames(2);
  ASSERT_EQ(1u, level->GetTasks().size());
  EXPECT_EQ(1u, level->GetTasks().front().GetNumberOfObjects());
  EXPECT_EQ(0u, level->GetTasks().front().GetNumberOfObjectsWithFindAnimationPlaying());
  EXPECT_EQ(1u, NewErrors());
  EXPECT_EQ(0u, log.Count("script object is nil"));
}

TEST_F(LevelScreens, ALevelWhoseClassFunctionFailedGivesItsErrorOnce) {
  leveltest::LogCapture log;
  std::ofstream(dir / "broken.lua") << "function Cove(name)\n  local shells = nil\n  return shells.count\nend\n"
                                       "function GetLevelResourcePath(name) return name end\n";
  CLevelScreen* level = new CLevelScreen("Cove", "broken.lua");
  list.Update(0);
  field = level->GetPlayField();
  EXPECT_EQ(1u, NewErrors());
  EXPECT_EQ(1u, log.Count(CGameLog::Escape("level 'Cove' (broken.lua) has no script object: Cove() failed: "
                                           "broken.lua:3: attempt to index local 'shells' (a nil value)")));
  Frames(5);
  level->ButtonPress("ok");
  EXPECT_EQ(1u, NewErrors());
}

TEST_F(LevelScreens, ToolFoundBeforeTheScriptObjectWaitsForTheNextUpdate) {
  Run("tool_at_load = true");
  Make();
  EXPECT_EQ(std::string::npos, Trace().find("tool found"));
  Frames(1);
  EXPECT_NE(std::string::npos, Trace().find("tool found nil"));
  ClearTrace();
  Add("a");
  Run("play_field:OnToolFound('knife', play_field:GetObject('a'))");
  EXPECT_EQ("tool found a", Trace());
  EXPECT_EQ(0u, NewErrors());
}

TEST_F(LevelScreens, ScriptsMakeLevelsAndPlayFieldsThatLetGoOfTheirLevel) {
  ASSERT_TRUE(Run("made = CLevelScreen('Level1', 'level.lua') made_field = play_field"));
  list.Update(0);
  EXPECT_EQ("Level1", String("made_field:GetLevelScreen():GetName()"));
  ASSERT_TRUE(Run("other = CPlayField(made) other:SetName('other')"));
  EXPECT_EQ("other", String("play_field:GetName()"));
  EXPECT_EQ("Level1", String("other:GetLevelScreen():GetName()"));
  ASSERT_TRUE(Run("made:DestroySelf()"));
  Frames(2);
  EXPECT_EQ("nil", String("other:GetLevelScreen()"));  // the play field outlived its level
  EXPECT_EQ(0u, NewErrors());
}

}  // namespace
