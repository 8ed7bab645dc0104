#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <luabind/object.hpp>

#include "Orrery/Core/Log/GameLog.h"
#include "platform/os/OutOfMemory.h"
#include "platform/os/Threads.h"
#include "script/CheckedPointer.h"
#include "script/Finalizers.h"
#include "script/ScriptHost.h"
#include "script/ScriptHostStart.h"
#include "support/FileText.h"
#include "support/FillToTheBound.h"
#include "support/GameLogCapture.h"
#include "support/ScriptValues.h"

namespace fs = std::filesystem;

namespace {

// Registrations that record the order they ran in.
std::vector<std::string> gRegistered;
void RegisterBase(lua_State* L) {
  gRegistered.push_back("base");
  // Entering the host again from a registration runs nothing twice.
  EXPECT_EQ(L, CScriptHost::Instance().GetState());
}
void RegisterDerived(lua_State*) { gRegistered.push_back("derived"); }
void RegisterDerivedSecond(lua_State*) { gRegistered.push_back("derived2"); }
void RegisterLater(lua_State*) { gRegistered.push_back("later"); }

using testsupport::ReadFile;

struct RecordingConsole : IScriptConsoleOutput {
  std::vector<std::string> lines;
  int shows = 0;
  void ConsolePrint(const std::string& line) override { lines.push_back(line); }
  void ShowConsole() override { ++shows; }
};

class ScriptHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("lumaris_script_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    CGameLog::Instance().SetPath((dir_ / "Log.html").string());
    CGameLog::Instance().WriteSystemInfo();
    CScriptHost::Instance().SetConsoleOutput(&console_);
  }
  void TearDown() override {
    CScriptHost::Instance().SetConsoleOutput(nullptr);
    fs::remove_all(dir_);
  }
  std::string Log() { return ReadFile(dir_ / "Log.html"); }
  int ErrorRows() {
    std::string log = Log();
    int n = 0;
    for (std::size_t p = log.find(">Error:<"); p != std::string::npos; p = log.find(">Error:<", p + 1)) ++n;
    return n;
  }
  fs::path dir_;
  RecordingConsole console_;
};

}  // namespace

// Registrations run at the host's next entry in the order added, each once
// however often it is added; one added after that runs at the entry after.
TEST(ScriptRegistry, RunsAddedRegistrationsOnceInTheOrderAdded) {
  gRegistered.clear();
  CScriptHost::AddBindings(&RegisterBase);
  CScriptHost::AddBindings(&RegisterDerived);
  CScriptHost::AddBindings(&RegisterBase);
  CScriptHost::AddBindings(&RegisterDerivedSecond);
  EXPECT_TRUE(gRegistered.empty());  // nothing runs before the host is entered
  lua_State* L = CScriptHost::Instance().GetState();
  ASSERT_NE(nullptr, L);
  EXPECT_EQ((std::vector<std::string>{"base", "derived", "derived2"}), gRegistered);
  CScriptHost::AddBindings(&RegisterDerived);
  CScriptHost::Instance().DoString("local x = 1");
  EXPECT_EQ(3u, gRegistered.size());
  CScriptHost::AddBindings(&RegisterLater);
  EXPECT_TRUE(CScriptRegistry::Instance().HasPending());
  CScriptHost::Instance().DoString("local x = 1");
  EXPECT_EQ((std::vector<std::string>{"base", "derived", "derived2", "later"}), gRegistered);
  EXPECT_FALSE(CScriptRegistry::Instance().HasPending());
}

TEST_F(ScriptHostTest, CallFunctionPassesArgumentsAndReadsResults) {
  CScriptHost& host = CScriptHost::Instance();
  ASSERT_TRUE(
      host.DoString("function Join(a, b, c) return a .. '|' .. tostring(b) .. '|' .. tostring(c) end\n"
                    "function Num() return 42 end"));
  EXPECT_EQ("x|3|true", host.CallFunction<std::string>("Join", "x", 3, true));
  EXPECT_EQ("y|2.5|nil", host.CallFunction<std::string>("Join", std::string("y"), 2.5, nullptr));
  // Only a Lua string converts to a string result.
  EXPECT_EQ("", host.CallFunction<std::string>("Num"));
  EXPECT_EQ(42, host.CallFunction<int>("Num"));
  host.SetGlobal("SCR_W", 1024);
  EXPECT_EQ(1024, host.CallFunction<int>("tonumber", "1024"));
  EXPECT_TRUE(host.DoString("assert(SCR_W == 1024)"));
  EXPECT_EQ(0, ErrorRows());
}

// Scripts get the debug library as Lua has it, in forms that cannot reach the
// engine's internals (tests/unit/script/debug_library_test.cpp), but for the
// registry (the engine's own tables) and debug (it waits for console input).
TEST_F(ScriptHostTest, TheDebugLibraryLeavesOutTheRegistryAndConsoleInput) {
  CScriptHost& host = CScriptHost::Instance();
  const struct {
    const char* name;
    const char* type;
  } cases[] = {
      {"traceback", "function"},    {"getinfo", "function"},    {"getlocal", "function"}, {"getupvalue", "function"},
      {"getfenv", "function"},      {"sethook", "function"},    {"gethook", "function"},  {"setmetatable", "function"},
      {"getmetatable", "function"}, {"setupvalue", "function"}, {"setlocal", "function"}, {"setfenv", "function"},
      {"getregistry", "nil"},       {"debug", "nil"},
  };
  ASSERT_TRUE(host.DoString("function DebugFieldType(name) return type(debug[name]) end"));
  for (const auto& c : cases) EXPECT_EQ(c.type, host.CallFunction<std::string>("DebugFieldType", c.name)) << c.name;
  EXPECT_TRUE(host.DoString("assert(package.loaded.debug == debug)"));
  EXPECT_EQ(0, ErrorRows());
}

TEST_F(ScriptHostTest, ErrorInCalledFunctionIsReportedOnceWithTraceback) {
  CScriptHost& host = CScriptHost::Instance();
  ASSERT_TRUE(host.DoString("function Fails() error('boom <b>&') end"));
  console_.lines.clear();
  host.CallFunction("Fails");
  ASSERT_EQ(1, ErrorRows());
  std::string log = Log();
  EXPECT_NE(std::string::npos, log.find("<strong>Lua error:</strong> "));
  EXPECT_NE(std::string::npos, log.find("boom &lt;b&gt;&amp;<br />\n<strong>stack traceback:</strong><br />\n\t"))
      << log;
  EXPECT_EQ(std::string::npos, log.find("<b>&"));
  ASSERT_EQ(1u, console_.lines.size());
  EXPECT_NE(std::string::npos, console_.lines[0].find("boom <b>&"));
  EXPECT_EQ(1, console_.shows);
  // The result form returns the empty value.
  EXPECT_EQ("", host.CallFunction<std::string>("Fails"));
}

TEST_F(ScriptHostTest, MissingOrNonFunctionGlobalsAreScriptErrors) {
  CScriptHost& host = CScriptHost::Instance();
  host.CallFunction("NoSuchFunctionAnywhere");
  ASSERT_TRUE(host.DoString("ANumber = 5"));
  host.CallFunction("ANumber", 1);
  EXPECT_EQ(2, ErrorRows());
  EXPECT_NE(std::string::npos, Log().find("attempt to call a number value"));
}

TEST_F(ScriptHostTest, ACallbackThatCannotBeCalledIsNamedWithItsOwner) {
  CScriptHost& host = CScriptHost::Instance();
  ASSERT_TRUE(
      host.DoString("TitleScreen = setmetatable({ OnNumber = 3 }, { __index = { OnShared = function() end } })\n"
                    "Callable = setmetatable({}, { __call = function() CALLED = (CALLED or 0) + 1 end })\n"
                    "TitleScreen.OnCallable = Callable\n"
                    "ANumber = 5"));
  lua_State* L = host.GetState();
  const luabind::object title = luabind::globals(L)["TitleScreen"];
  const luabind::object none;
  const std::string owner = "screen 'Title' (data/Scripts/Title.lua)";
  struct Case {
    std::function<void()> call;
    const char* row;  // empty: no error
  } cases[] = {
      {[&] { host.CallFunction("NoSuchFunctionAnywhere"); },
       "attempt to call a nil value (global 'NoSuchFunctionAnywhere')"},
      {[&] { host.CallFunction("ANumber", 1); }, "attempt to call a number value (global 'ANumber')"},
      {[&] { host.CallMethodOf(owner, title, "OnDefaultUpdate", 0.5); },
       "attempt to call a nil value (method 'OnDefaultUpdate' of screen 'Title' (data/Scripts/Title.lua))"},
      {[&] { host.CallMethodOf(owner, title, "OnNumber"); },
       "attempt to call a number value (method 'OnNumber' of screen 'Title' (data/Scripts/Title.lua))"},
      {[&] { host.CallMethod(title, "OnMissing"); }, "attempt to call a nil value (method 'OnMissing')"},
      {[&] { host.CallMethodOf(owner, none, "OnDefaultUpdate"); },
       "attempt to index a nil value (method 'OnDefaultUpdate' of screen 'Title' (data/Scripts/Title.lua))"},
      // Inherited methods and callable tables are called.
      {[&] { host.CallMethodOf(owner, title, "OnShared"); }, ""},
      {[&] { host.CallMethodOf(owner, title, "OnCallable"); }, ""},
      {[&] { host.CallFunction("Callable"); }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    const int rowsBefore = ErrorRows();
    console_.lines.clear();
    c.call();
    if (!*c.row) {
      EXPECT_EQ(rowsBefore, ErrorRows());
      continue;
    }
    ASSERT_EQ(rowsBefore + 1, ErrorRows());
    // The row is the named message alone: no empty traceback after it.
    const std::string row = "<strong>Lua error:</strong> " + CGameLog::Escape(c.row) + "\t</FONT>";
    EXPECT_NE(std::string::npos, Log().find(row)) << Log();
    EXPECT_EQ((std::vector<std::string>{c.row}), console_.lines);
  }
  EXPECT_EQ(std::string::npos, Log().find("stack traceback"));
  EXPECT_EQ(2, host.CallFunction<int>("tonumber", "2"));
  EXPECT_TRUE(host.DoString("assert(CALLED == 2)"));
  // The result forms give the empty value.
  EXPECT_EQ("", host.CallMethodOf<std::string>(owner, title, "OnDefaultName"));
  EXPECT_FALSE(host.CallFunction<luabind::object>("NoSuchFunctionAnywhere").is_valid());
}

TEST_F(ScriptHostTest, GlobalsThatRaiseForMissingNamesAreLookedUpProtected) {
  // A "strict" mode: reading a global that is not defined raises.
  CScriptHost& host = CScriptHost::Instance();
  ASSERT_TRUE(
      host.DoString("function Defined() return 'here' end\n"
                    "setmetatable(_G, { __index = function(_, k) error('undefined global ' .. k, 2) end })"));
  host.CallFunction("StartApplication");
  EXPECT_EQ("", host.CallFunction<std::string>("NotDefinedEither"));
  EXPECT_EQ("here", host.CallFunction<std::string>("Defined"));
  EXPECT_EQ(2, ErrorRows());
  EXPECT_NE(std::string::npos, Log().find("undefined global StartApplication"));
  ASSERT_TRUE(host.DoString("setmetatable(_G, nil)"));
}

TEST_F(ScriptHostTest, ErrorsRaisedEveryFrameAreOneRowAndOneConsoleLineEachAndACount) {
  CScriptHost& host = CScriptHost::Instance();
  ASSERT_TRUE(host.DoString("function EveryFrame() error('the same <fault>') end"));
  console_.lines.clear();
  const unsigned long errorsBefore = host.ErrorCount();
  for (int frame = 0; frame < 500; ++frame) {
    host.CallFunction("EveryFrame");
    host.CallFunction("NotThere");
  }
  // The two rows, and their count so far as the last row (rewritten in its place).
  EXPECT_EQ(3, ErrorRows());
  EXPECT_NE(std::string::npos, Log().find(">Error:</FONT>\n\t\t</STRONG></FONT>Last 2 rows repeated "));
  EXPECT_NE(std::string::npos, Log().find(" so far\t"));
  CGameLog::Instance().FlushRepeats();
  EXPECT_EQ(3, ErrorRows());
  const std::string log = Log();
  const std::size_t first = log.find("the same &lt;fault&gt;"), second = log.find("(global 'NotThere')");
  const std::size_t count = log.find(">Error:</FONT>\n\t\t</STRONG></FONT>Last 2 rows repeated 499 more times\t");
  ASSERT_NE(std::string::npos, count) << log;
  EXPECT_LT(first, second);
  EXPECT_LT(second, count);
  ASSERT_EQ(2u, console_.lines.size());
  EXPECT_NE(std::string::npos, console_.lines[0].find("the same <fault>"));
  EXPECT_EQ(2, console_.shows);  // once for each row written
  EXPECT_EQ(1000u, host.ErrorCount() - errorsBefore);
}

TEST_F(ScriptHostTest, StackDoesNotGrowAfterManyFailedCalls) {
  CScriptHost& host = CScriptHost::Instance();
  ASSERT_TRUE(host.DoString("function Fails2(a) error('x' .. a) end\nfunction Ok() return 'ok' end"));
  CGameLog::Instance().SetPath((dir_ / "sub" / "unwritable" / "Log.html").string());  // keep the test fast
  lua_State* L = host.GetState();
  int top = lua_gettop(L);
  luabind::object self;
  for (int i = 0; i < 1000; ++i) {  // 8000 failed calls: past the stack's 8000-value limit
    host.CallFunction("Fails2", i);
    host.CallFunction("Missing");
    host.CallFunction<std::string>("Fails2", "a");
    host.DoString("error('again')");
    host.DoString("syntax error here");
    host.RunFile("no/such/file.lua");
    host.CheckFile("no/such/file.lua");
    host.CallMethod(self, "Nothing");
  }
  EXPECT_EQ(top, lua_gettop(L));
  EXPECT_EQ("ok", host.CallFunction<std::string>("Ok"));
  EXPECT_TRUE(host.PrepareCall());
}

TEST_F(ScriptHostTest, FailedRunFileIsReportedAndLeavesNoTraceback) {
  CScriptHost& host = CScriptHost::Instance();
  console_.lines.clear();
  EXPECT_FALSE(host.RunFile((dir_ / "missing.lua").string()));
  ASSERT_EQ(1, ErrorRows());
  EXPECT_NE(std::string::npos, Log().find("cannot open "));
  EXPECT_EQ(std::string::npos, Log().find("stack traceback"));
  // Once by the runner, once by the report.
  ASSERT_EQ(2u, console_.lines.size());
  EXPECT_EQ(console_.lines[0], console_.lines[1]);

  std::ofstream(dir_ / "bad.lua") << "x = = 1";
  EXPECT_FALSE(host.RunFile((dir_ / "bad.lua").string()));
  std::ofstream(dir_ / "Good.lua") << "\xEF\xBB\xBFGoodRan = 'yes'";
  EXPECT_TRUE(host.RunFile((dir_ / "good.lua").string()));  // letter case resolved on disk
  EXPECT_EQ("yes", host.CallFunction<std::string>("tostring", "yes"));
  EXPECT_TRUE(host.DoString("assert(GoodRan == 'yes')"));
  EXPECT_EQ(2, ErrorRows());
}

TEST_F(ScriptHostTest, ReportTextCasesAndReplacements) {
  CScriptHost& host = CScriptHost::Instance();
  // A table raised as an error still gets a report.
  host.DoString("error({})");
  EXPECT_NE(std::string::npos, Log().find("(error object is a table value)"));
  // A message that carries the search texts in capitals gets them replaced.
  ASSERT_TRUE(host.DoString("function RaisesCaps() error('LUA ERROR: STACK TRACEBACK: thing', 0) end"));
  host.CallFunction("RaisesCaps");
  std::string log = Log();
  EXPECT_NE(std::string::npos, log.find("<strong>Lua error:</strong> <strong>Lua error:</strong> "
                                        "<strong>stack traceback:</strong> thing<br />\n"
                                        "<strong>stack traceback:</strong><br />\n"))
      << log;
}

TEST_F(ScriptHostTest, FailedChunkRowIsTheMessageAlone) {
  CScriptHost& host = CScriptHost::Instance();
  host.DoString("error('plain failure', 0)");
  host.DoString("local x = = 2");
  const std::string log = Log();
  EXPECT_NE(std::string::npos, log.find("<strong>Lua error:</strong> plain failure\t</FONT>")) << log;
  EXPECT_NE(std::string::npos, log.find("<strong>Lua error:</strong> [string &quot;local x = = 2&quot;]:1:")) << log;
  EXPECT_EQ(std::string::npos, log.find("stack")) << log;
}

TEST(ScriptHostConsole, LinesAreKeptUntilAConsoleExists) {
  CScriptHost& host = CScriptHost::Instance();
  host.SetConsoleOutput(nullptr);
  std::size_t before = host.PendingConsoleLines().size();
  host.DoString("error('early', 0)");
  ASSERT_EQ(before + 2, host.PendingConsoleLines().size());
  RecordingConsole console;
  host.SetConsoleOutput(&console);
  EXPECT_TRUE(host.PendingConsoleLines().empty());
  ASSERT_GE(console.lines.size(), 2u);
  EXPECT_EQ("early", console.lines.back());
  EXPECT_EQ(1, console.shows);
  host.SetConsoleOutput(nullptr);
}

TEST_F(ScriptHostTest, PercentInFileNamesIsNeverAFormat) {
  CScriptHost& host = CScriptHost::Instance();
  EXPECT_FALSE(host.RunFile((dir_ / "100%s%n%d.lua").string()));
  EXPECT_NE(std::string::npos, Log().find("100%s%n%d.lua")) << Log();
  std::ofstream(dir_ / "50%.lua") << "PERCENT_FILE_RAN = true";
  EXPECT_TRUE(host.RunFile((dir_ / "50%.lua").string()));
  EXPECT_TRUE(host.DoString("assert(PERCENT_FILE_RAN)"));
}

namespace {
// The registry runs each registration function once per process, so each test
// of a start has functions of its own (`Test`): run in one program, the second
// test's registrations would otherwise have run already, in the first.
std::thread::id gRegistrationThread;
template <int Test>
void RegisterOnStart(lua_State* L) {
  gRegistrationThread = std::this_thread::get_id();
  lua_pushnumber(L, 41);
  lua_setglobal(L, "registered_on_start");
}
template <int Test>
void RegisterAndFail(lua_State*) {
  throw std::runtime_error("binding table broken");
}
}  // namespace

// The host started on a worker: registrations queued before it and the work
// handed to it run there; afterwards the caller sees their results, a script
// error is reported as on the caller's thread, and a registration that throws
// throws again from Wait, on the caller's thread.
TEST_F(ScriptHostTest, StartOnAWorkerRunsRegistrationsAndScriptsAndHandsBackFailures) {
  CScriptHost& host = CScriptHost::Instance();
  host.GetState();  // nothing else is pending
  console_.lines.clear();

  CScriptHost::AddBindings(&RegisterOnStart<1>);
  std::thread::id preparedOn;
  CScriptHostStart start([&preparedOn] {
    preparedOn = std::this_thread::get_id();
    CScriptHost& h = CScriptHost::Instance();
    h.DoString("started_value = registered_on_start + 1");
    h.DoString("x = = 1");
  });
  start.Wait();
  EXPECT_NE(std::this_thread::get_id(), gRegistrationThread);
  EXPECT_EQ(gRegistrationThread, preparedOn);
  EXPECT_TRUE(host.DoString("assert(started_value == 42)"));
  EXPECT_EQ(1, ErrorRows());
  EXPECT_EQ(2u, console_.lines.size());

  CScriptHost::AddBindings(&RegisterAndFail<1>);
  bool preparedAfterFailure = false;
  CScriptHostStart failing([&preparedAfterFailure] { preparedAfterFailure = true; });
  try {
    failing.Wait();
    ADD_FAILURE() << "the registration's exception was not thrown again";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ("binding table broken", e.what());
  }
  EXPECT_FALSE(preparedAfterFailure);
  failing.Wait();  // thrown once
  EXPECT_TRUE(host.DoString("assert(started_value == 42)"));
}

// Before: under an address-space limit the worker's std::thread threw in the
// game's constructor (an abort). Without a thread the caller starts the host
// itself, in the constructor: the same registrations and work, on the caller's
// thread, a Warning row, and a failed registration thrown again from Wait.
TEST_F(ScriptHostTest, StartWithoutAThreadRunsOnTheCaller) {
  CScriptHost& host = CScriptHost::Instance();
  host.GetState();  // nothing else is pending
  lux::os::LimitThreadStartsForTests(0);
  CScriptHost::AddBindings(&RegisterOnStart<2>);
  std::thread::id preparedOn;
  CScriptHostStart start([&preparedOn] {
    preparedOn = std::this_thread::get_id();
    CScriptHost::Instance().DoString("started_alone = registered_on_start + 2");
  });
  EXPECT_EQ(std::this_thread::get_id(), preparedOn);  // done before Wait
  EXPECT_EQ(std::this_thread::get_id(), gRegistrationThread);
  start.Wait();
  EXPECT_TRUE(host.DoString("assert(started_alone == 43)"));
  EXPECT_NE(std::string::npos, Log().find("Script host: no thread could be started (")) << Log();
  EXPECT_NE(std::string::npos, Log().find("; it starts on the main thread"));

  CScriptHost::AddBindings(&RegisterAndFail<2>);
  bool preparedAfterFailure = false;
  CScriptHostStart failing([&preparedAfterFailure] { preparedAfterFailure = true; });
  lux::os::LimitThreadStartsForTests(-1);
  EXPECT_THROW(failing.Wait(), std::runtime_error);
  EXPECT_FALSE(preparedAfterFailure);
  failing.Wait();  // thrown once
}

// Before: a script that allocated without end grew the process until the
// system refused (the Lua state had no bound), and nothing collected its
// garbage after the memory error. Under the bound it gets "not enough memory",
// a row names the bound, the garbage is collected, and scripts go on.
TEST(ScriptHostMemory, AScriptThatAllocatesWithoutEndStopsAtTheBoundAndTheGameGoesOn) {
  CScriptHost& host = CScriptHost::Instance();
  testsupport::GameLogCapture log;
  const std::size_t bound = 16u << 20;
  host.SetMemoryLimit(bound);
  const std::size_t before = host.MemoryInUse();
  const unsigned long errors = host.ErrorCount();
  // A chunk, then a called function (the two ways into Lua report separately).
  EXPECT_FALSE(host.DoString("local t = {} while true do t[#t + 1] = string.rep('x', 4096) .. #t end"));
  EXPECT_EQ(errors + 1, host.ErrorCount());
  EXPECT_LT(host.MemoryInUse(), before + (4u << 20));  // collected at once
  ASSERT_TRUE(host.DoString("function MemoryBomb() local t = {} while true do t[#t + 1] = {1, 2, 3, 4} end end"));
  host.CallFunction("MemoryBomb");
  EXPECT_EQ(errors + 2, host.ErrorCount());
  EXPECT_LT(host.MemoryInUse(), before + (4u << 20));
  EXPECT_LE(host.MemoryInUse(), bound);
  // (The second time the two rows come again: counted.)
  EXPECT_GE(log.Count("<strong>Lua error:</strong> not enough memory"), 1u);
  EXPECT_GE(log.Count("Scripts reached their memory limit of 16 MB (app.ini, [SYSTEM] ScriptMemoryLimitMB)"), 1u);
  // The scripts go on, with memory to use.
  EXPECT_TRUE(host.DoString("local t = {} for i = 1, 100000 do t[i] = i end memoryOk = #t"));
  EXPECT_EQ(100000, host.CallFunction<int>("tonumber", "100000"));
  host.SetMemoryLimit(CScriptHost::kDefaultMemoryLimitMB << 20);
  host.DoString("MemoryBomb, memoryOk = nil, nil");
}

// What the tests of a process that ran out of memory share: the host's
// messages recorded, a global MarkMemoryRanOut() that marks the shortage as a
// worker's refused allocation does, and, whatever a test found, the next tests
// run with memory to spare.
struct SMemoryShortageScope {
  RecordingConsole console;
  SMemoryShortageScope() {
    CScriptHost::Instance().SetConsoleOutput(&console);
    lua_register(CScriptHost::Instance().GetState(), "MarkMemoryRanOut", [](lua_State*) -> int {
      lux::os::NoteMemoryRanOut("a test");
      return 0;
    });
  }
  ~SMemoryShortageScope() {
    lux::os::ResetMemoryShortageForTests();
    CScriptHost::Instance().SetConsoleOutput(nullptr);
  }
};

// Once the process's memory ran out (here marked by the script itself, as a
// worker's refused allocation marks it) the running script is stopped at its
// next instruction, a pcall in a loop cannot hold it, and no script starts.
TEST(ScriptHostMemory, OnceTheProcessMemoryRanOutTheRunningScriptStopsAndNoneStarts) {
  CScriptHost& host = CScriptHost::Instance();
  SMemoryShortageScope shortage;
  RecordingConsole& console = shortage.console;
  EXPECT_FALSE(
      host.DoString("local t = {}\n"
                    "for i = 1, 1000000 do pcall(function() t[i] = {} end) if i == 10 then MarkMemoryRanOut() end end\n"
                    "error('not stopped')"));
  ASSERT_FALSE(console.lines.empty());
  EXPECT_NE(std::string::npos, console.lines.back().find("the game ran out of memory: the script is stopped"))
      << console.lines.back();
  EXPECT_FALSE(host.DoString("ranAfter = true"));
  EXPECT_EQ("", host.CallFunction<std::string>("tostring", 1));
  lux::os::ResetMemoryShortageForTests();
  EXPECT_TRUE(host.DoString("assert(ranAfter == nil, 'a chunk ran after the memory ran out') MarkMemoryRanOut = nil"));
  EXPECT_EQ("1", host.CallFunction<std::string>("tostring", 1));
}

// coroutine.resume and coroutine.wrap are the host's (they list the
// coroutines running, for the stop below) and behave as Lua's own.
TEST_F(ScriptHostTest, CoroutinesResumeAndWrapAsInLua) {
  CScriptHost& host = CScriptHost::Instance();
  EXPECT_TRUE(host.DoString(
      "local co = coroutine.create(function(a, b) local c = coroutine.yield(a + b) return c * 2, 'end' end)\n"
      "local ok, v = coroutine.resume(co, 1, 2) assert(ok and v == 3 and coroutine.status(co) == 'suspended')\n"
      "local ok2, v2, w2 = coroutine.resume(co, 5) assert(ok2 and v2 == 10 and w2 == 'end')\n"
      "local ok3, m3 = coroutine.resume(co) assert(not ok3 and m3 == 'cannot resume dead coroutine', m3)\n"
      "local bad = coroutine.create(function() error('inside', 0) end)\n"
      "local ok4, m4 = coroutine.resume(bad) assert(not ok4 and m4 == 'inside' and coroutine.status(bad) == 'dead')\n"
      "local ok5, m5 = pcall(function() return coroutine.resume(1) end)\n"
      "assert(not ok5 and m5:find('bad argument #1 to .resume. %(coroutine expected%)'), m5)\n"
      "local f = coroutine.wrap(function(x) local y = coroutine.yield(x, x + 1) error('boom ' .. y) end)\n"
      "local a, b = f(4) assert(a == 4 and b == 5)\n"
      "local ok6, m6 = pcall(f, 'again') assert(not ok6 and m6:find('boom again$'), m6)\n"
      "local ok7, m7 = pcall(f) assert(not ok7 and m7:find('cannot resume dead coroutine'), m7)\n"
      "local ok8, m8 = pcall(function() return coroutine.wrap(print) end)\n"
      "assert(not ok8 and m8:find('bad argument #1 to .wrap. %(Lua function expected%)'), m8)\n"
      "local g = coroutine.wrap(function() coroutine.yield(1, nil, 3) return end) assert(select('#', g()) == 3)\n"
      "local inner = coroutine.wrap(function() coroutine.yield(coroutine.running()) end)\n"
      "local outer = coroutine.create(function() return inner() end)\n"
      "local ok9, running = coroutine.resume(outer) assert(ok9 and type(running) == 'thread' and running ~= outer)\n"
      "local h = coroutine.wrap(function() error({}) end) local ok10, m10 = pcall(h) assert(type(m10) == 'table')"));
  EXPECT_EQ(0, ErrorRows());
}

// The same inside coroutines: Lua's hooks belong to each thread, and a
// coroutine runs on its own. One running when the memory runs out (also one
// resumed by another, or by coroutine.wrap's function) is stopped as the main
// thread's script is; before, it ran on to its end.
TEST(ScriptHostMemory, OnceTheProcessMemoryRanOutCoroutinesStopToo) {
  CScriptHost& host = CScriptHost::Instance();
  SMemoryShortageScope shortage;
  RecordingConsole& console = shortage.console;
  // A loop that a pcall cannot hold: it must end where the memory ran out.
  const std::string loop =
      "local t = {} for i = 1, 1000000 do reached = i pcall(function() t[i] = {} end) "
      "if i == 10 then MarkMemoryRanOut() end end";
  const std::string cases[] = {
      "local ok, m = coroutine.resume(coroutine.create(function() " + loop + " end)) error(m, 0)",
      "coroutine.wrap(function() " + loop + " end)()",
      "local inner = coroutine.wrap(function() " + loop +
          " end)\n"
          "local ok, m = coroutine.resume(coroutine.create(function() inner() end)) error(m, 0)",
  };
  for (const std::string& chunk : cases) {
    EXPECT_FALSE(host.DoString(chunk));
    lux::os::ResetMemoryShortageForTests();
    // Stopped once the scripts' memory grew by another megabyte (the marking
    // function stops nothing itself, as a worker's refused allocation does
    // not): a few thousand turns, not the million of the loop.
    EXPECT_TRUE(host.DoString("assert(reached < 100000, 'the loop went on to ' .. reached)")) << chunk << "\n"
                                                                                              << console.lines.back();
  }
  EXPECT_TRUE(host.DoString("MarkMemoryRanOut, reached = nil, nil"));
}

// A script's own hook (debug.sethook) gives way to the engine's stop once the
// memory ran out: in the main thread and in a coroutine the loop ends where
// the memory ran out, and a sethook in the loop cannot replace the stop.
TEST(ScriptHostMemory, OnceTheProcessMemoryRanOutTheEnginesHookReplacesTheScripts) {
  CScriptHost& host = CScriptHost::Instance();
  SMemoryShortageScope shortage;
  const std::string loop =
      "local t = {} for i = 1, 1000000 do reached = i pcall(function() t[i] = {} end) "
      "pcall(debug.sethook, function() hooked = hooked + 1 end, '', 1) "
      "if i == 10 then MarkMemoryRanOut() end end";
  const std::string cases[] = {
      "hooked = 0 debug.sethook(function() hooked = hooked + 1 end, 'l', 1000) " + loop,
      "hooked = 0 local co = coroutine.create(function() " + loop +
          " end) debug.sethook(co, function() hooked = hooked + 1 end, 'crl', 1) "
          "local ok, m = coroutine.resume(co) error(m, 0)",
  };
  for (const std::string& chunk : cases) {
    testsupport::GameLogCapture log;
    EXPECT_FALSE(host.DoString(chunk));
    EXPECT_LE(1u, log.Count("the game ran out of memory: the script is stopped")) << log.Text();
    EXPECT_FALSE(host.DoString("ranAfter = true"));
    lux::os::ResetMemoryShortageForTests();
    EXPECT_TRUE(
        host.DoString("debug.sethook() assert(reached < 100000, 'the loop went on to ' .. reached) "
                      "assert(hooked > 0 and ranAfter == nil)"))
        << chunk;
  }
  EXPECT_TRUE(host.DoString("MarkMemoryRanOut, reached, hooked = nil, nil, nil"));
}

// The same stop where Lua runs no hook or calls a script's function from its
// own error handling: inside a hook's body (the script's debug.sethook
// function and what it calls), inside xpcall's message handler, and inside a
// file handle's finalizer (run at the frame's start). The loop ends where the
// memory ran out (a pcall does not catch the stop), nothing after it in that
// call runs (`after`, `ranAfter`), and no script starts while the memory is
// out.
TEST(ScriptHostMemory, OnceTheProcessMemoryRanOutInAHookBodyAHandlerOrAFinalizerTheStopHolds) {
  CScriptHost& host = CScriptHost::Instance();
  SMemoryShortageScope shortage;
  const std::string loop =
      "local t = {} for i = 1, 1000000 do reached = i pcall(function() t[i] = {} end) "
      "if i == 10 then MarkMemoryRanOut() end end after = true";
  // A binding that calls a script through the engine (its own protected call).
  lua_register(host.GetState(), "CallInnerLoop", [](lua_State*) -> int {
    CScriptHost::Instance().CallFunction("InnerLoop");
    return 0;
  });
  struct SCase {
    const char* where;
    std::string chunk;
    bool finalizer;  // the chunk sets it up; the frame's start runs it
  };
  const SCase cases[] = {
      {"a line hook's body", "debug.sethook(function() debug.sethook() " + loop + " end, 'l')\nranAfter = true", false},
      {"a call hook's body", "debug.sethook(function() debug.sethook() " + loop + " end, 'c') print() ranAfter = true",
       false},
      {"a count hook's body, in a coroutine",
       "local co = coroutine.create(function() for i = 1, 100 do end ranAfter = true end) "
       "debug.sethook(co, function() debug.sethook(co) " +
           loop + " end, '', 10) local ok, m = coroutine.resume(co) ranAfter = ranAfter or ok error(m, 0)",
       false},
      {"a function a hook's body calls",
       "local function deep() " + loop + " end debug.sethook(function() debug.sethook() pcall(deep) "
       "ranAfter = true end, 'l')\nranAfter = ranAfter or false",
       false},
      {"xpcall's handler", "xpcall(function() error('x') end, function(m) " + loop + " return m end) ranAfter = true",
       false},
      {"a handler a hook's body calls",
       "debug.sethook(function() debug.sethook() xpcall(error, function(m) " + loop +
           " end) ranAfter = true end, 'l')\nranAfter = ranAfter or false",
       false},
      {"a script the engine calls from a hook's body",
       "function InnerLoop() " + loop + " end debug.sethook(function() debug.sethook() CallInnerLoop() "
       "ranAfter = true end, 'l')\nranAfter = ranAfter or false",
       false},
      {"a file handle's finalizer",
       "getmetatable(io.stdout).__gc = function(f) " + loop + " end do local f = io.open('/dev/null') end "
       "collectgarbage()",
       true},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.where);
    ASSERT_TRUE(host.DoString("reached, after, ranAfter = 0, nil, nil"));
    testsupport::GameLogCapture log;
    if (c.finalizer) {
      ASSERT_TRUE(host.DoString(c.chunk));
      host.RunDueFinalizers();
    } else {
      EXPECT_FALSE(host.DoString(c.chunk));
    }
    EXPECT_LE(1u, log.Count("the game ran out of memory: the script is stopped")) << log.Text();
    EXPECT_FALSE(host.DoString("startedAfter = true"));
    lux::os::ResetMemoryShortageForTests();
    EXPECT_TRUE(host.DoString("debug.sethook() getmetatable(io.stdout).__gc = nil"));
    EXPECT_TRUE(host.DoString("assert(reached > 0 and reached < 100000, 'the loop went on to ' .. reached)"));
    EXPECT_TRUE(host.DoString("assert(after == nil, 'the code after the loop ran')"));
    EXPECT_TRUE(host.DoString("assert(not ranAfter, 'the code after the stopped call ran')"));
    EXPECT_TRUE(host.DoString("assert(startedAfter == nil, 'a chunk ran after the memory ran out')"));
  }
  EXPECT_TRUE(host.DoString("MarkMemoryRanOut, CallInnerLoop, InnerLoop, reached, after, ranAfter = nil"));
}

// Scripts that keep their memory at the bound, to its last bytes: the engine's
// own steps of its next calls (the handler, the function, the arguments, a
// global set, a report) go past the bound instead of raising outside every
// protected call, which ended the process; what the scripts ask for is still
// refused.
TEST(ScriptHostMemory, ScriptsHeldAtTheBoundLeaveTheEnginesCallsWhole) {
  CScriptHost& host = CScriptHost::Instance();
  testsupport::GameLogCapture log;
  ASSERT_TRUE(host.DoString(testsupport::kFillToTheBoundChunk));
  ASSERT_TRUE(host.DoString(R"(
    function Echo(a) return a end
    holder = {}
    function holder:Echo(a) return a end
  )"));
  host.SetMemoryLimit(host.MemoryInUse() + (4u << 20));
  host.CallFunction("FillToTheBound");
  const unsigned long errors = host.ErrorCount();
  for (int i = 0; i < 50; ++i) {
    const std::string text = "an argument the state never held " + std::to_string(i);
    // The call runs: its result is the argument, or a refusal the host reports.
    const std::string echoed = host.CallFunction<std::string>("Echo", text);
    EXPECT_TRUE(echoed.empty() || echoed == text) << echoed;
    host.CallMethod(luabind::object(luabind::globals(host.GetState())["holder"]), "Echo", text);
    host.SetGlobal("heldGlobal", text);
    host.CallFunction("AFunctionNobodyDefined" + std::to_string(i));
    host.ReportMessage("a report " + std::to_string(i));
  }
  EXPECT_GT(host.ErrorCount(), errors);
  EXPECT_FALSE(host.DoString("local t = {} for i = 1, 100000 do t[i] = {} end"));  // the scripts' own: refused
  host.SetMemoryLimit(CScriptHost::kDefaultMemoryLimitMB << 20);
  EXPECT_TRUE(host.DoString("heldHead, heldSlots, heldGlobal, holder, Echo, FillToTheBound = nil"));
  EXPECT_EQ(0u, log.Count("outside a protected call"));
}

// The finalizer (__gc) of a script's proxy runs at the host's safe point
// (RunDueFinalizers: the engine's frame start), in a protected call, whichever
// way the script gave it: never inside the collection that found it due.
TEST(ScriptFinalizers, RunAtTheSafePointWhicheverWayTheyWereGiven) {
  CScriptHost& host = CScriptHost::Instance();
  testsupport::GameLogCapture log;
  host.RunDueFinalizers();
  struct SCase {
    const char* how;      // makes `p`, a proxy given its finalizer
    const char* outcome;  // what the finalizer left in `finalized`, or the error it raised
  };
  const SCase cases[] = {
      {"p = newproxy(true) getmetatable(p).__gc = function() finalized = 'set' end", "set"},
      {"p = newproxy(true) getmetatable(p).__gc = function() finalized = 'first' end "
       "getmetatable(p).__gc = function() finalized = 'set again' end",
       "set again"},
      {"p = newproxy(true) rawset(getmetatable(p), '__gc', function() finalized = 'rawset' end)", "rawset"},
      {"local q = newproxy(true) getmetatable(q).__gc = function() finalized = 'shared' end p = newproxy(q) q = nil",
       "shared"},
      {"p = newproxy(true) getmetatable(p).__gc = 42", "attempt to call a number value"},
      {"p = newproxy(true) getmetatable(p).__gc = function() error('boom') end", "boom"},
      {"p = newproxy(true) local mt = getmetatable(p) mt.__metatable = 'locked' "
       "mt.__gc = function(self) finalized = getmetatable(self) end",
       "locked"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.how);
    ASSERT_TRUE(host.DoString(std::string("finalized = false ") + c.how));
    ASSERT_TRUE(host.DoString("p = nil collectgarbage('collect') collectgarbage('collect')"));
    EXPECT_EQ("false", host.CallFunction<std::string>("tostring",
                                                      luabind::object(luabind::globals(host.GetState())["finalized"])));
    const unsigned long errors = host.ErrorCount();
    host.RunDueFinalizers();
    const std::string finalized =
        host.CallFunction<std::string>("tostring", luabind::object(luabind::globals(host.GetState())["finalized"]));
    if (finalized == "false") {
      EXPECT_EQ(errors + 1, host.ErrorCount());
      EXPECT_GE(log.Count(std::string("the finalizer (__gc) of a newproxy value: ")), 1u);
      EXPECT_GE(log.Count(c.outcome), 1u);
    } else {
      EXPECT_EQ(c.outcome, finalized);
      EXPECT_EQ(errors, host.ErrorCount());
    }
  }
  // What the script sees of its metatable stays what it set.
  ASSERT_TRUE(host.DoString(R"(
    local p = newproxy(true)
    local mt = getmetatable(p)
    local f = function() end
    mt.__gc = f
    mt.__index = function(_, k) return k .. '!' end
    mt.__len = function() return 7 end
    assert(mt.__gc == f and rawget(mt, '__gc') == f, 'the finalizer reads back')
    assert(p.x == 'x!' and #p == 7, 'other fields reach the metatable')
    assert(getmetatable(newproxy(p)) == mt, 'a shared metatable')
    assert(not pcall(setmetatable, mt, nil), 'the stand-in keeps its metatable')
    mt.__gc = nil
    local t = {}
    rawset(t, 'k', 1)
    assert(rawget(t, 'k') == 1 and select('#', rawget(t, 'nothing')) == 1, 'rawset and rawget of plain tables')
  )"));
  host.DoString("finalized, p = nil");
}

// The engine's forms of Lua's library functions (rawget, rawset, collectgarbage,
// newproxy) raise Lua's own argument errors: the function's name and the
// script's line, as a bare Lua state gives them. Before, the library's function
// was called from the wrapper, and its errors read "bad argument #1 to '?'"
// without a line.
TEST(ScriptFinalizers, WrappedLibraryFunctionsRaiseLuasOwnArgumentErrors) {
  CScriptHost& host = CScriptHost::Instance();
  const char* calls[] = {
      "rawget(5)",
      "rawget({})",
      "rawset(5)",
      "rawset({}, 1)",
      "rawset({}, nil, 1)",
      "collectgarbage(5)",
      "collectgarbage('sweep')",
      "collectgarbage('step', 'x')",
      "newproxy(5)",
      "newproxy({})",
      "newproxy(newproxy(false))",
      "newproxy(io.stdout)",
  };
  lua_State* bare = luaL_newstate();
  luaL_openlibs(bare);
  // What the chunk leaves in `message`: the error of the call, made from a
  // script function and directly from pcall.
  auto chunk = [](const std::string& call) {
    return "local ok, e = pcall(function() return " + call + " end) message = tostring(e) .. ' | ' .. " +
           "select(2, pcall(" + call.substr(0, call.find('(')) + ", " +
           call.substr(call.find('(') + 1, call.size() - call.find('(') - 2) + "))";
  };
  for (const char* call : calls) {
    SCOPED_TRACE(call);
    const std::string text = chunk(call);
    ASSERT_EQ(0, luaL_loadbuffer(bare, text.data(), text.size(), text.c_str()));
    ASSERT_EQ(0, lua_pcall(bare, 0, 0, 0));
    lua_getglobal(bare, "message");
    const std::string expected = lua_tostring(bare, -1);
    lua_pop(bare, 1);
    ASSERT_TRUE(host.DoString(text));
    EXPECT_EQ(expected, testsupport::ScriptText("message"));
    EXPECT_TRUE(expected.find("bad argument") != std::string::npos ||
                expected.find("index is nil") != std::string::npos)
        << expected;
  }
  lua_close(bare);
  // The stand-in of a proxy's metatable takes rawget and rawset with the same checks.
  ASSERT_TRUE(host.DoString(R"(
    local mt = getmetatable(newproxy(true))
    local _, e1 = pcall(function() return rawget(mt) end)
    local _, e2 = pcall(function() return rawset(mt, 'k') end)
    message = e1 .. ' | ' .. e2
  )"));
  EXPECT_EQ(
      "[string \"...\"]:3: bad argument #2 to 'rawget' (value expected) | [string \"...\"]:4: bad "
      "argument #3 to 'rawset' (value expected)",
      testsupport::ScriptText("message"));
  host.DoString("message = nil");
}

// Proxies whose finalizers fail, let go while the engine's own steps allocate
// (each call's arguments): the collector finds them there as often as inside
// scripts, and every error is a report at the safe point, never an error
// outside every protected call.
TEST(ScriptFinalizers, FailingFinalizersFoundDuringTheEnginesStepsEndNothing) {
  CScriptHost& host = CScriptHost::Instance();
  testsupport::GameLogCapture log;
  ASSERT_TRUE(host.DoString(R"(
    function Churn()
      for i = 1, 2000 do
        local p = newproxy(true)
        getmetatable(p).__gc = function() error('finalizer failed') end
      end
    end
  )"));
  const unsigned long errors = host.ErrorCount();
  for (int round = 0; round < 5; ++round) {
    host.CallFunction("Churn");
    // Values of the engine's alone: the collector's steps come in them.
    for (int i = 0; i < 20000; ++i) host.SetGlobal("churnValue", std::string(100, 'v') + std::to_string(i));
  }
  host.DoString("collectgarbage('collect')");
  host.RunDueFinalizers();
  EXPECT_GT(host.ErrorCount(), errors);
  EXPECT_GE(log.Count("finalizer failed"), 1u);
  EXPECT_EQ(0u, log.Count("outside a protected call"));
  host.DoString("Churn, churnValue = nil");
}

// A finalizer that runs out of memory at the scripts' bound, for proxies and
// for objects of a script's class: it is left out, and until one runs again
// no drain point (newproxy, collectgarbage, a class's constructor) tries any,
// and each frame's start tries one, leaving it out when it runs out of memory
// too; once memory came free one runs, and the rest run as before. The
// memory comes free in three ways: what the finalizers kept let go, the
// bound raised, or nothing done at all: objects that hold 64 KB each, whose
// finalizers need 64 KB for a moment. There the memory at the bound is held
// by the very objects whose finalizers are due (an object is destroyed after
// its finalizer). Before, after a failure every finalizer due waited until
// the scripts' memory fell below the bound, which the third case never did:
// no finalizer ran again and no object was freed.
TEST(ScriptFinalizers, AfterOneRanOutOfMemoryOneIsTriedAFrameUntilOneRuns) {
  CScriptHost& host = CScriptHost::Instance();
  testsupport::GameLogCapture log;
  host.RunDueFinalizers();
  ASSERT_TRUE(host.DoString(R"(
    -- Each finalizer keeps a table of 4096 numbers (64 KB) while waitKeep
    -- holds (for a moment only while waitHold holds).
    local function keep()
      waitRuns = waitRuns + 1
      if waitKeep then
        local t = {}
        for i = 1, 4096 do t[i] = i end
        if not waitHold then waitKept[#waitKept + 1] = t end
      end
    end
    local function table64()
      local t = {}
      for i = 1, 4096 do t[i] = i end
      return t
    end
    class 'WaitKeeper'
    function WaitKeeper:__init() if waitMake then self.held = table64() end end
    function WaitKeeper:__finalize() keep() end
    function MakeDue(kind, n)
      for i = 1, n do
        if kind == 'proxy' then getmetatable(newproxy(true)).__gc = keep else WaitKeeper() end
      end
    end
    -- A script's drain points: each runs the finalizers due when many are.
    function DrainInNewproxy() newproxy(false) end
    function DrainInCollectgarbage() collectgarbage('count') end
    function DrainInConstructor() WaitKeeper() end
    function FreeWhatTheyKept() waitKeep, waitKept = false, false end
  )"));
  lua_State* L = host.GetState();
  auto runs = [L] {
    lua_getglobal(L, "waitRuns");
    const double n = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return n;
  };
  // Runs every finalizer due.
  auto settle = [&host] {
    for (int i = 0; i < 100 && script::DueFinalizerCount() > 0; ++i) host.RunDueFinalizers();
  };
  struct SDrain {
    const char* where;
    std::function<void()> drain;
  };
  const SDrain drains[] = {
      {"newproxy", [&] { host.CallFunction("DrainInNewproxy"); }},
      {"collectgarbage", [&] { host.CallFunction("DrainInCollectgarbage"); }},
      {"a class's constructor", [&] { host.CallFunction("DrainInConstructor"); }},
  };
  enum class EFree { kLetGo, kRaiseTheBound, kNothing };
  struct SCase {
    const char* kind;
    EFree free;
    int made;
  };
  const SCase cases[] = {
      {"proxy", EFree::kLetGo, 3000},
      {"class", EFree::kLetGo, 3000},
      {"class", EFree::kRaiseTheBound, 3000},
      {"class", EFree::kNothing, 1000},  // made until the room is full, each holding 64 KB
  };
  const char* kFrees[] = {"let go", "the bound raised", "nothing freed"};
  for (const SCase& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + ", " + kFrees[static_cast<int>(c.free)]);
    const bool hold = c.free == EFree::kNothing;
    const std::string flag = hold ? "true" : "false";
    ASSERT_TRUE(host.DoString("waitRuns, waitKeep, waitKept, waitHold, waitMake = 0, true, {}, " + flag + ", " + flag));
    const std::size_t before = host.MemoryInUse();
    host.SetMemoryLimit(before + (4u << 20));
    const uint64_t leftOut = host.FinalizersLeftOutForMemory();
    host.CallFunction("MakeDue", std::string(c.kind), c.made);
    host.CollectGarbage();  // every one made is due
    if (hold) {
      // The objects due fill the room (the making was refused at the bound).
      lua_pushboolean(L, 0);
      lua_setglobal(L, "waitMake");
      ASSERT_GT(host.MemoryInUse(), host.MemoryLimit() - (1u << 20)) << "the objects do not fill the room";
    }
    host.RunDueFinalizers();
    ASSERT_TRUE(host.FinalizersShortOfMemory());
    EXPECT_GT(host.FinalizersLeftOutForMemory(), leftOut);
    // One row for the whole run of the game, the first time.
    EXPECT_LE(log.Count("ran out of memory (the scripts hold"), 1u);
    const double ran = runs();
    const int due = script::DueFinalizerCount();
    EXPECT_GT(due, hold ? 10 : script::kDrainThreshold);
    for (const SDrain& d : drains) {
      SCOPED_TRACE(d.where);
      for (int i = 0; i < 20; ++i) d.drain();
      EXPECT_EQ(ran, runs());  // none was tried
      EXPECT_GE(script::DueFinalizerCount(), due);
      EXPECT_TRUE(host.FinalizersShortOfMemory());
    }
    if (!hold) {
      // Each frame's start tries one, which runs out of memory and is left out.
      const uint64_t leftNow = host.FinalizersLeftOutForMemory();
      for (int i = 0; i < 5; ++i) host.RunDueFinalizers();
      EXPECT_EQ(ran + 5, runs());
      EXPECT_EQ(leftNow + 5, host.FinalizersLeftOutForMemory());
      EXPECT_TRUE(host.FinalizersShortOfMemory());
    }
    // Memory comes free: one runs, then the rest as before.
    if (c.free == EFree::kRaiseTheBound) {
      lua_pushboolean(L, 0);  // what runs now keeps nothing (set from here: no script runs at the bound)
      lua_setglobal(L, "waitKeep");
      host.SetMemoryLimit(host.MemoryLimit() + (16u << 20));
    } else if (c.free == EFree::kLetGo) {
      host.CallFunction("FreeWhatTheyKept");
      host.CollectGarbage();
    }
    // Frames only, however many the collector's steps take.
    int frames = 0;
    for (; frames < 1000 && (script::DueFinalizerCount() > 0 || host.FinalizersShortOfMemory()); ++frames)
      host.RunDueFinalizers();
    EXPECT_LT(frames, 1000) << "no finalizer ran again";
    EXPECT_FALSE(host.FinalizersShortOfMemory());
    EXPECT_EQ(0, script::DueFinalizerCount());
    // Each one due was tried: it ran, or was left out.
    EXPECT_GE(runs(), ran + due);
    EXPECT_LE(log.Count("finalizers due run again"), 1u);
    if (hold) {
      // What the objects held came free with them.
      host.CollectGarbage();
      EXPECT_LT(host.MemoryInUse(), before + (1u << 20));
    }
    host.SetMemoryLimit(CScriptHost::kDefaultMemoryLimitMB << 20);
    ASSERT_TRUE(host.DoString("waitKeep, waitKept, waitHold, waitMake = false, false, false, false"));
    host.CollectGarbage();  // what the drain points made, so that no later test finalizes it
    settle();
  }
  EXPECT_EQ(0u, log.Count("outside a protected call"));
  host.DoString("waitRuns, waitKeep, waitKept, waitHold, waitMake, MakeDue, FreeWhatTheyKept = nil");
}
