// The developer console: history, completion, output, script commands, files.
#include <gtest/gtest.h>

#include <SDL.h>

#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "Orrery/Core/Log/ConsoleLines.h"
#include "Orrery/Engine/Console.h"
#include "framework/EntityManager.h"
#include "platform/core/LUX.h"
#include "platform/os/Window.h"
#include "script/ScriptHost.h"
#include "support/FakeResourceBackend.h"
#include "support/FileText.h"
#include "support/TempDir.h"

using Orrery::CConsole;

namespace {

constexpr int kTab = 9, kUp = 38, kDown = 40, kV = 86, kGrave = 192;

class ConsoleTest : public ::testing::Test {
 protected:
  testsupport::TempDir dir{"console"};
  CScriptHost& host = CScriptHost::Instance();
  std::unique_ptr<CEntityManager> list;
  CConsole* console = nullptr;
  std::string historyPath() const { return (dir / "ConsoleHistory.txt").string(); }

  void SetUp() override { Open(); }
  void TearDown() override {
    Close();
    host.DoString("ProcessConsoleCommand, GetAutocompletion, RegisterConsoleCommands = nil, nil, nil");
  }
  void Open() {
    list = std::make_unique<CEntityManager>();
    console = CConsole::Create(historyPath());
    ASSERT_NE(nullptr, console);
    ASSERT_EQ(console, CConsole::InstanceIfCreated());
  }
  // The entity list deletes the console, which writes its history.
  void Close() {
    list.reset();
    console = nullptr;
  }
  void Key(int key, bool ctrl = false) {
    InputEvent e{};
    e.type = INPUT_KEYDOWN;
    e.key = key;
    e.flags = ctrl ? INPUT_CTRL : 0;
    console->HandleKeyDown(e);
  }
  void Char(int c) {
    InputEvent e{};
    e.type = INPUT_KEYDOWN;
    e.key = 0;
    e.character = c;
    console->HandleKeyDown(e);
  }
  void Type(const std::string& text) {
    for (char c : text) Char(static_cast<unsigned char>(c));
  }
  void Enter() { Char(13); }
};

TEST_F(ConsoleTest, CreatedPausedInvisibleWithItsNameDepthAndLayer) {
  EXPECT_EQ("app_console", console->GetName());
  EXPECT_EQ(10000.0f, console->GetZ());
  EXPECT_EQ(100.0f, console->GetLayer());
  EXPECT_TRUE(console->IsPaused());
  EXPECT_FALSE(console->IsVisible());
  EXPECT_EQ(CConsole::kInitialHeight, console->GetHeight());
  // A script error makes it visible and running; a hidden console stays hidden.
  console->Hide();
  host.DoString("error('shown?', 0)");
  EXPECT_EQ("shown?", console->GetOutput().front());
  EXPECT_FALSE(console->IsVisible());
  EXPECT_FALSE(console->IsPaused());
  console->Show();
  EXPECT_TRUE(console->IsVisible());
}

TEST_F(ConsoleTest, HistoryKeepsRepeatsOnceAndRecallsWithUpAndDown) {
  ASSERT_TRUE(host.DoString("ProcessConsoleCommand = function(c, line) return '' end"));
  for (const char* line : {"a", "a", "b", "a"}) EXPECT_TRUE(console->ExecuteLine(line));
  ASSERT_EQ((std::vector<std::string>{"a", "b", "a"}), console->GetHistory());
  EXPECT_EQ(3u, console->GetHistoryCursor());

  Key(kUp);
  EXPECT_EQ("a", console->GetInput());
  Key(kUp);
  Key(kUp);
  EXPECT_EQ("a", console->GetInput());
  EXPECT_EQ(0u, console->GetHistoryCursor());
  Key(kUp);  // at the oldest entry: nothing changes
  EXPECT_EQ(0u, console->GetHistoryCursor());
  Key(kDown);
  EXPECT_EQ("b", console->GetInput());
  Key(kDown);
  Key(kDown);  // past the newest entry: empty input, cursor at the end
  EXPECT_EQ("", console->GetInput());
  EXPECT_EQ(3u, console->GetHistoryCursor());
  Key(kDown);
  EXPECT_EQ(3u, console->GetHistoryCursor());
  Key(kUp);

  // Written when the console goes, read when the next one is made.
  Close();
  EXPECT_EQ("2\na\nb\na\n", testsupport::ReadFile(historyPath()));
  Open();
  EXPECT_EQ(3u, console->GetHistory().size());
  EXPECT_EQ(2u, console->GetHistoryCursor());
  console->ClearHistory();
  EXPECT_EQ(0u, console->GetHistoryCursor());
  Close();
  EXPECT_EQ("0\n", testsupport::ReadFile(historyPath()));
}

TEST_F(ConsoleTest, HistoryCursorFromADamagedFileIsClamped) {
  Close();
  std::ofstream(historyPath()) << "4000000000\nfirst\nsecond\n";
  Open();
  EXPECT_EQ(2u, console->GetHistoryCursor());
  Key(kUp);
  EXPECT_EQ("second", console->GetInput());
  Close();
  std::ofstream(historyPath()) << "not a number\n";
  Open();
  EXPECT_TRUE(console->GetHistory().empty());
  EXPECT_EQ(0u, console->GetHistoryCursor());
}

TEST_F(ConsoleTest, TabCyclesThroughMatchingCommandsInRegistrationOrder) {
  for (const char* c : {"speed", "spawn", "stop", "speed"}) console->RegisterCommand(c);
  EXPECT_EQ(3u, console->GetCommands().size());
  Key(kTab);  // empty input: nothing
  EXPECT_EQ("", console->GetInput());
  Type("sp");
  Key(kTab);
  EXPECT_EQ("speed ", console->GetInput());
  Key(kTab);
  EXPECT_EQ("spawn ", console->GetInput());
  Key(kTab);
  EXPECT_EQ("speed ", console->GetInput());
  // No match and no "GetAutocompletion": unchanged.
  Char(8);
  Char(8);
  Char(8);
  Char(8);
  Char(8);
  Char(8);
  Type("zz");
  Key(kTab);
  EXPECT_EQ("zz", console->GetInput());
  // With "GetAutocompletion" its result replaces the input.
  ASSERT_TRUE(host.DoString("function GetAutocompletion(c, typed, input) return typed .. '+' .. input end"));
  Key(kTab);
  EXPECT_EQ("zz+zz", console->GetInput());
  ASSERT_TRUE(host.DoString("function GetAutocompletion() return 5 end"));
  Key(kTab);
  EXPECT_EQ("", console->GetInput());  // not a string: empty
}

TEST_F(ConsoleTest, KeysAndCharacters) {
  // The built-in font gets its glyph sheet from a backend without a device
  // (when this test is the first to use the resource manager).
  FakeResourceBackend fake;
  Type("ab~c\x7F");  // '~' and characters outside space..'}' are ignored
  EXPECT_EQ("abc", console->GetInput());
  Key(kGrave);  // taken, no effect
  EXPECT_EQ("abc", console->GetInput());
  Char(8);
  EXPECT_EQ("ab", console->GetInput());
  Key(kV);  // V without Ctrl is a character key, not paste
  EXPECT_EQ("ab", console->GetInput());

  // Ctrl+Up and Ctrl+Down move the prompt by a line of "SystemFont"; never
  // above the top.
  console->SetHeight(0);
  Key(kDown, true);
  if (console->GetHeight() == 0) GTEST_SKIP() << "the built-in font has no glyph sheet without a device";
  console->SetHeight(5);
  for (int i = 0; i < 3; ++i) Key(kUp, true);
  EXPECT_EQ(0u, console->GetHeight());
  Key(kDown, true);
  const unsigned line = console->GetHeight();
  EXPECT_GT(line, 5u);
  Key(kDown, true);
  EXPECT_EQ(2 * line, console->GetHeight());
}

TEST_F(ConsoleTest, CtrlVPastesTheClipboardText) {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << SDL_GetError();
  }
  ASSERT_TRUE(lux::os::SetClipboardText("pasted text"));
  Type("x");
  Key(kV, true);
  EXPECT_EQ("xpasted text", console->GetInput());
  // Pasting does not change what Tab matches.
  console->RegisterCommand("xray");
  Key(kTab);
  EXPECT_EQ("xray ", console->GetInput());
}

TEST_F(ConsoleTest, LinesGoToTheScriptsAndResultsToTheOutput) {
  ASSERT_TRUE(
      host.DoString("CONSOLE_SEEN = {}\n"
                    "function ProcessConsoleCommand(c, line)\n"
                    "  CONSOLE_SEEN[#CONSOLE_SEEN + 1] = line\n"
                    "  if line == 'num' then return 5 end\n"
                    "  if line == 'nil' then return nil end\n"
                    "  if line == 'boom' then error('bad command') end\n"
                    "  c:Log('logged ' .. line)\n"
                    "  return 'done ' .. line\n"
                    "end"));
  Type("  hello world  ");
  Enter();
  EXPECT_EQ("", console->GetInput());
  EXPECT_EQ("done hello world", console->GetOutput()[0]);
  EXPECT_EQ("logged hello world", console->GetOutput()[1]);
  const std::size_t before = console->GetOutput().size();
  EXPECT_TRUE(console->ExecuteLine("num"));
  EXPECT_TRUE(console->ExecuteLine("nil"));
  EXPECT_EQ(before, console->GetOutput().size());
  EXPECT_TRUE(console->ExecuteLine("boom"));  // reported (a line of the report), no result line
  EXPECT_NE(std::string::npos, console->GetOutput().front().find("bad command"));
  Type("   ");
  Enter();  // blanks only: nothing runs
  EXPECT_FALSE(console->ExecuteLine(""));
  EXPECT_TRUE(host.DoString("assert(#CONSOLE_SEEN == 4 and CONSOLE_SEEN[1] == 'hello world')"));
}

TEST_F(ConsoleTest, OutputKeepsTheNewest25AndNumbersHaveNineDigits) {
  for (int i = 1; i <= 30; ++i) console->AddLine("line " + std::to_string(i));
  ASSERT_EQ(CConsole::kMaxOutputLines, console->GetOutput().size());
  EXPECT_EQ("line 30", console->GetOutput().front());
  EXPECT_EQ("line 6", console->GetOutput().back());
  struct {
    double in;
    const char* out;
  } cases[] = {{0.1, "0.100000001"}, {100, "100"}, {-2.5, "-2.5"}, {1e10, "1e+10"}, {1.0 / 3, "0.333333343"}};
  for (const auto& c : cases) EXPECT_EQ(c.out, CConsole::FormatNumber(c.in)) << c.in;
  ASSERT_TRUE(host.DoString("Console:Log(0.1); Console:Log('text')"));
  EXPECT_EQ("text", console->GetOutput()[0]);
  EXPECT_EQ("0.100000001", console->GetOutput()[1]);
  EXPECT_TRUE(host.DoString("assert(Console:ElapsedTime() == 0 and Console:IsVisible() == false)"));
  EXPECT_TRUE(host.DoString("Console:SetHeight(240); Console:SetHeight(-3)"));
  EXPECT_EQ(0u, console->GetHeight());
}

TEST_F(ConsoleTest, RunFileExecutesItsLinesAndSkipsCommentsAndEmptyLines) {
  ASSERT_TRUE(
      host.DoString("RUN_LINES = {}\n"
                    "function ProcessConsoleCommand(c, line) RUN_LINES[#RUN_LINES + 1] = line return '' end"));
  const std::string path = (dir / "Commands.txt").string();
  std::ofstream(path) << "first\n\n; a comment\n  indented \r\nlast";
  EXPECT_TRUE(console->RunFile(path));
  EXPECT_TRUE(
      host.DoString("assert(#RUN_LINES == 3, #RUN_LINES)\n"
                    "assert(RUN_LINES[1] == 'first' and RUN_LINES[2] == '  indented ' and RUN_LINES[3] == 'last')"));
  EXPECT_FALSE(console->RunFile((dir / "missing.txt").string()));
  EXPECT_EQ("Error: No such file or directory", console->GetOutput().front());
  host.SetGlobal("MISSING_FILE", (dir / "missing.txt").string());
  EXPECT_TRUE(host.DoString("assert(Console:RunFile(MISSING_FILE) == false)"));
}

TEST_F(ConsoleTest, LinesFromOtherThreadsWaitForTheMainThread) {
  std::thread worker([this] {
    console->AddLine("from the worker");
    Orrery::PostConsoleLine("posted");
  });
  worker.join();
  EXPECT_TRUE(console->GetOutput().empty());
  console->TakePostedLines();
  ASSERT_EQ(2u, console->GetOutput().size());
  EXPECT_EQ("posted", console->GetOutput()[0]);
  EXPECT_EQ("from the worker", console->GetOutput()[1]);
}

TEST_F(ConsoleTest, BlockExecutionWhileHiddenDoesNotWait) {
  console->Hide();
  ASSERT_TRUE(host.DoString("Console:BlockExecution()\nAFTER_BLOCK = true"));
  EXPECT_FALSE(console->IsBlocked());
  EXPECT_TRUE(host.DoString("assert(AFTER_BLOCK)"));
  // A chunk's source is its text (a file's is "@" and its name).
  EXPECT_EQ("Script execution blocked at Console:BlockExecution()\nAFTER_BLOCK = true line: 1. Continue?",
            console->GetOutput().front());
}

// The console asks whether the scripts define its two functions: with a
// "strict" metatable on the globals that raises for a missing name, the look
// is protected (an Error row each, and the console goes on); looked up bare,
// it raised outside every protected call and ended the program.
TEST_F(ConsoleTest, AStrictGlobalsTableNeitherStopsTheConsoleNorTheGame) {
  Close();
  const unsigned long errors = host.ErrorCount();
  ASSERT_TRUE(host.DoString("setmetatable(_G, { __index = function(_, k) error('undefined global ' .. k, 2) end })"));
  Open();
  Type("zz");
  Key(kTab);
  EXPECT_EQ("zz", console->GetInput());
  EXPECT_TRUE(host.GlobalDefined("print", true));
  EXPECT_FALSE(host.GlobalDefined("NoSuchGlobal", false));
  EXPECT_EQ(errors + 3, host.ErrorCount());  // RegisterConsoleCommands, GetAutocompletion, NoSuchGlobal
  ASSERT_TRUE(host.DoString("setmetatable(_G, nil)"));
}

TEST_F(ConsoleTest, RegisterConsoleCommandsRunsWhenTheConsoleIsMade) {
  Close();
  ASSERT_TRUE(host.DoString(
      "function RegisterConsoleCommands() Console:RegisterCommand('alpha') Console:RegisterCommand('beta') end"));
  Open();
  EXPECT_EQ((std::vector<std::string>{"alpha", "beta"}), console->GetCommands());
}

}  // namespace

TEST_F(ConsoleTest, ScriptAndErrorTextIsShownAsItIs) {
  // Lines and the input are drawn character for character: "<...>" in a Lua
  // message or typed by the user is text, not colour markup. Each case draws
  // as many glyphs as a text of the same length without angle brackets, all in
  // the output's own colour.
  FakeResourceBackend fake;
  auto glyphsOf = [&](const std::function<void()>& change) {
    fake.quads.clear();
    console->Render();
    const std::size_t before = fake.quads.size();
    change();
    fake.quads.clear();
    console->Render();
    for (const auto& q : fake.quads) EXPECT_NE(0xFFFF0000u, q.v[0].col);  // no tag took effect
    return fake.quads.size() - before;
  };
  if (glyphsOf([&] { console->AddLine("abc"); }) == 0) GTEST_SKIP() << "the built-in font has no glyphs here";
  struct Case {
    const char* text;
    const char* plain;  // the same length, nothing markup could take
  } cases[] = {
      {"data/Scripts/a.lua:3: '<name>' expected near 'x'", "data/Scripts/a.lua:3: '(name)' expected near 'x'"},
      {"<color:ff0000>red</color>", "(color:ff0000)red(/color)"},
      {"a < b", "a ( b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::size_t plain = glyphsOf([&] { console->AddLine(c.plain); });
    EXPECT_EQ(plain, glyphsOf([&] { console->AddLine(c.text); }));
    EXPECT_EQ(c.text, console->GetOutput().front());
  }
  const std::size_t plain = glyphsOf([&] { Type("(b)"); });
  EXPECT_EQ(plain, glyphsOf([&] { Type("<b>"); }));
  EXPECT_EQ("(b)<b>", console->GetInput());
}
