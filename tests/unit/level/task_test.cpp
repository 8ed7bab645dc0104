// Tasks: the localisation check, the three name sets, copies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text/TextTable.h"
#include "script/ScriptHost.h"
#include "src/Game/Task.h"

namespace {

// Records what the script host prints, one entry per line, and counts the requests to show the
// console, so a test can check that each report prints one line and opens the console once.
struct RecordingConsole : IScriptConsoleOutput {
  std::vector<std::string> lines;
  int shown = 0;
  void ConsolePrint(const std::string& line) override { lines.push_back(line); }
  void ShowConsole() override { ++shown; }
};

struct Tasks : ::testing::Test {
  RecordingConsole console;
  // Two localisation entries are set, one with text and one empty, and the host's console is
  // pointed at this fixture's recorder; TearDown clears that pointer so the host keeps none to a
  // destroyed fixture.
  void SetUp() override {
    TextTable::Instance().SetString("TASK_KEY", "Find the key");
    TextTable::Instance().SetString("TASK_EMPTY", "");
    CScriptHost::Instance().SetConsoleOutput(&console);
  }
  void TearDown() override { CScriptHost::Instance().SetConsoleOutput(nullptr); }
};

TEST_F(Tasks, MissingAndEmptyTextsAreReportedOnTheConsole) {
  struct {
    const char* id;
    const char* line;  // empty: nothing printed
  } cases[] = {
      {"", ""},
      {"TASK_KEY", ""},
      {"TASK_NOWHERE", "ERROR: String \"TASK_NOWHERE\" was not found in localization"},
      {"TASK_EMPTY", "WARNING: String \"TASK_EMPTY\" has empty localization"},
  };
  // An empty id or a found, non-empty text prints nothing; a missing text prints an ERROR line and
  // an empty one a WARNING line, each showing the console once.
  for (const auto& c : cases) {
    console.lines.clear();
    console.shown = 0;
    CTask task(c.id);
    // The task keeps the id itself, not the localised text.
    EXPECT_EQ(c.id, task.GetTextSingular());
    if (*c.line) {
      ASSERT_EQ(1u, console.lines.size()) << c.id;
      EXPECT_EQ(c.line, console.lines[0]);
      EXPECT_EQ(1, console.shown);
    } else {
      EXPECT_TRUE(console.lines.empty()) << c.id;
      EXPECT_EQ(0, console.shown);
    }
  }
  // A copy is not checked again.
  CTask missing("TASK_NOWHERE");
  console.lines.clear();
  // Copy construction does not repeat the localisation check, so nothing is printed.
  CTask copy(missing);
  EXPECT_TRUE(console.lines.empty());
}

TEST_F(Tasks, FindsMoveNamesToTheFlyingSetAndCopiesAreIndependent) {
  CTask task("TASK_KEY");
  task.AddObject("key");
  // Names form a set: three adds with one repeat give 2 objects.
  task.AddObject("key");
  task.AddObject("cup");
  EXPECT_EQ(2u, task.GetNumberOfObjects());
  task.SetActionObject("lever", false);
  EXPECT_FALSE(task.HasActionObject());
  task.SetActionObject("lever", true);
  EXPECT_TRUE(task.HasActionObject());

  CTask copy(task);
  task.AddObject("ring");
  EXPECT_EQ(2u, copy.GetNumberOfObjects());
  EXPECT_FALSE(copy.HasObject("ring"));

  // A found name leaves the object set and joins the flying set; an unknown name joins it too, and
  // reaching the panel removes a name, ignoring unknown ones (2 to 1).
  task.OnObjectFound("key");
  EXPECT_FALSE(task.HasObject("key"));
  EXPECT_EQ(1u, task.GetNumberOfObjectsWithFindAnimationPlaying());
  EXPECT_TRUE(copy.HasObject("key"));
  task.OnObjectFound("stranger");  // not a task object: it still flies
  EXPECT_EQ(2u, task.GetNumberOfObjectsWithFindAnimationPlaying());
  task.OnObjectReachPanel("key");
  task.OnObjectReachPanel("never");
  EXPECT_EQ(1u, task.GetNumberOfObjectsWithFindAnimationPlaying());
}

TEST_F(Tasks, ScriptsBuildAndQueryTasks) {
  CScriptHost& host = CScriptHost::Instance();
  const unsigned long errors = host.ErrorCount();
  ASSERT_TRUE(
      host.DoString("local t = CTask('TASK_KEY'); t:AddObject('key'); t:SetActionObject('key', true)\n"
                    "t:OnObjectFound('key')\n"
                    "__task = tostring(t:GetTextSingular()) .. ',' .. t:GetNumberOfObjects() .. ',' ..\n"
                    "  tostring(t:HasObject('key')) .. ',' .. tostring(t:HasActionObject()) .. ',' ..\n"
                    "  t:GetNumberOfObjectsWithFindAnimationPlaying()"));
  // The result is read back as a Lua global and popped to leave the stack balanced.
  lua_State* L = host.GetState();
  lua_getglobal(L, "__task");
  EXPECT_STREQ("TASK_KEY,0,false,true,1", lua_tostring(L, -1));
  lua_pop(L, 1);
  EXPECT_EQ(errors, host.ErrorCount());
}

}  // namespace
