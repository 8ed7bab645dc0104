// The io library's file handles and their finalizer: scripts reach the
// handles' one metatable (getmetatable(io.stdout)), and a `__gc` a script put
// there ran inside Lua's collector, for every handle collected and for the
// standard files at the state's close. Now the engine's `__gc` closes a file
// the collector finds, or notes the script's finalizer, which runs at the
// safe point with the file still open; the file is closed after it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>

#include <lua.hpp>

#include "script/Finalizers.h"
#include "script/ScriptHost.h"
#include "support/FileText.h"
#include "support/GameLogCapture.h"
#include "support/ScriptValues.h"
#include "support/TempDir.h"

namespace {

class ScriptFileHandles : public ::testing::Test {
 protected:
  void SetUp() override {
    CScriptHost& host = CScriptHost::Instance();
    host.RunDueFinalizers();
    ASSERT_TRUE(host.DoString("IoOwnGc = getmetatable(io.stdout).__gc"));
  }
  void TearDown() override {
    CScriptHost& host = CScriptHost::Instance();
    host.DoString("getmetatable(io.stdout).__gc = IoOwnGc getmetatable(io.stdout).readall = nil");
    host.DoString("collectgarbage() collectgarbage()");
    host.RunDueFinalizers();
    host.ForgetExitRequestForTests();
    host.DoString("finalized, IoOwnGc, Churn, churnValue = nil");
  }
  // Lua's text of a path, for a chunk.
  static std::string Quoted(const std::string& path) { return "'" + path + "'"; }

  testsupport::GameLogCapture log_;
  testsupport::TempDir dir_{"file-handles"};
};

// However a script gives the handles their finalizer, it runs at the safe
// point, never in the collection that found the file, with the file still
// open; the file is closed after it whatever it did (its buffer reaches the
// disk), and its error is an Error row. Without one of the script's (or with
// the io library's own back) the collection closes the file as Lua's does.
TEST_F(ScriptFileHandles, AScriptsFinalizerRunsAtTheSafePointAndTheFileIsClosedAfterIt) {
  CScriptHost& host = CScriptHost::Instance();
  struct SCase {
    const char* how;        // gives the handles' metatable `mt` a finalizer
    const char* finalized;  // what the finalizer left in `finalized` ("false": it did not run)
    const char* error;      // the Error row's text, or nothing
    const char* written;    // the file's text once the finalizer ran
  };
  const SCase cases[] = {
      {"mt.__gc = function(f) finalized = io.type(f) f:write(' and more') end", "file", "", "written and more"},
      {"rawset(mt, '__gc', function(f) finalized = 'rawset' end)", "rawset", "", "written"},
      {"mt.__index.__gc = function(f) finalized = 'through __index' end", "through __index", "", "written"},
      {"local own = mt.__gc mt.__gc = function(f) finalized = 'wrapped' own(f) end", "wrapped", "", "written"},
      {"mt.__gc = function(f) error('the file finalizer failed') end", "false",
       "the finalizer (__gc) of a file handle: [string", "written"},
      {"mt.__gc = 42", "false", "attempt to call a number value", "written"},
      {"mt.__gc = function(f) f:close() finalized = 'closed it' end", "closed it", "", "written"},
      {"mt.__gc = nil", "false", "", "written"},
      {"mt.__gc = function() finalized = 'first' end mt.__gc = IoOwnGc", "false", "", "written"},
  };
  int n = 0;
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.how);
    const std::string path = (dir_.path() / ("f" + std::to_string(++n) + ".txt")).string();
    ASSERT_TRUE(host.DoString(std::string("finalized = false local mt = getmetatable(io.stdout) ") + c.how));
    ASSERT_TRUE(host.DoString("local f = io.open(" + Quoted(path) + ", 'w') f:write('written') f = nil"));
    const unsigned long errors = host.ErrorCount();
    ASSERT_TRUE(host.DoString("collectgarbage() collectgarbage()"));
    EXPECT_EQ("false", testsupport::ScriptText("finalized"));  // not inside the collection
    host.RunDueFinalizers();
    EXPECT_EQ(c.finalized, testsupport::ScriptText("finalized"));
    EXPECT_EQ(testsupport::ReadFile(path), c.written);
    if (*c.error) {
      EXPECT_EQ(errors + 1, host.ErrorCount());
      EXPECT_GE(log_.Count(c.error), 1u);
    } else {
      EXPECT_EQ(errors, host.ErrorCount());
    }
    ASSERT_TRUE(host.DoString("getmetatable(io.stdout).__gc = IoOwnGc"));
  }
}

// What a script sees of the metatable: one for every handle, whose __index
// is itself, whose __gc reads back what it set (the io library's own at
// first), and whose fields reach the handles; no field of it, nor of a
// handle, is the io library's metatable itself.
TEST_F(ScriptFileHandles, TheMetatableScriptsSeeIsTheHandlesOwnView) {
  CScriptHost& host = CScriptHost::Instance();
  const std::string path = (dir_.path() / "view.txt").string();
  std::ofstream(dir_.path() / "view.txt") << "one line";
  EXPECT_TRUE(host.DoString(R"(
    local mt = getmetatable(io.stdout)
    local f = io.open()" + Quoted(path) +
                            R"()
    assert(getmetatable(f) == mt, 'one metatable')
    assert(mt.__index == mt and f.__index == mt and rawget(mt, '__index') == mt, '__index is the metatable')
    assert(type(mt.__gc) == 'function' and mt.__gc == IoOwnGc and f.__gc == IoOwnGc, 'the io library own __gc')
    assert(f.read == mt.read and rawget(mt, 'read') == f.read, 'the methods')
    mt.readall = function(self) return self:read('*a') end
    assert(f:readall() == 'one line', 'a method added reaches the handles')
    local g = function() end
    mt.__gc = g
    assert(mt.__gc == g and rawget(mt, '__gc') == g and f.__gc == g, 'the finalizer reads back')
    mt.__gc = nil
    assert(mt.__gc == nil, 'and nil')
    mt.__gc = IoOwnGc
    assert(io.type(f) == 'file' and tostring(f):find('^file %(') and tostring(io.stdout) == tostring(io.stdout))
    assert(not pcall(setmetatable, mt, nil) and not pcall(setmetatable, {}, mt), 'the view is no table')
    for _, v in ipairs({mt.__index, mt.__metatable, f.__index, f.__metatable, getmetatable(mt)}) do
      assert(type(v) ~= 'table', 'no field gives a table')
    end
    f:close()
    assert(io.type(f) == 'closed file')
  )"));
  EXPECT_EQ(0u, log_.Count("Error:"));
}

// Handles found by the collector while the engine itself allocates (a
// call's values, a global it sets), outside every protected call: a raising
// finalizer ended the process there ("Lua error outside a protected call"),
// one that called os.exit too. Now each is a row at the safe point.
TEST_F(ScriptFileHandles, FinalizersFoundDuringTheEnginesStepsEndNothing) {
  CScriptHost& host = CScriptHost::Instance();
  for (const char* body : {"error('a file finalizer failed')", "os.exit(5)"}) {
    SCOPED_TRACE(body);
    ASSERT_TRUE(host.DoString(std::string("getmetatable(io.stdout).__gc = function(f) ") + body + " end"));
    ASSERT_TRUE(host.DoString("function Churn() for i = 1, 500 do io.open('/dev/null') end end"));
    for (int round = 0; round < 5; ++round) {
      host.CallFunction("Churn");
      for (int i = 0; i < 20000; ++i) host.SetGlobal("churnValue", std::string(100, 'v') + std::to_string(i));
    }
    host.DoString("collectgarbage('collect')");
    for (int i = 0; i < 4 && script::DueFinalizerCount() > 0; ++i) host.RunDueFinalizers();
    host.DoString("getmetatable(io.stdout).__gc = IoOwnGc");
  }
  EXPECT_GE(log_.Count("a file finalizer failed"), 1u);
  EXPECT_TRUE(host.ExitAsked());
  EXPECT_EQ(5, host.ExitCode());
  EXPECT_EQ(0u, log_.Count("outside a protected call"));
}

// At the end of the game the script's finalizer runs for the standard files
// (alive to the end) and the files still open, before the state closes, while
// every binding is whole: before, Lua's close ran it after luabind's functions
// and classes were gone (Log read freed memory, making a sprite a crash).
TEST_F(ScriptFileHandles, AtTheEndTheFinalizerRunsForTheFilesStillOpenWhileAllIsWhole) {
  const std::string path = (dir_.path() / "open.txt").string();
  EXPECT_EXIT(
      {
        CScriptHost& host = CScriptHost::Instance();
        host.DoString("KeptFile = io.open(" + Quoted(path) + ", 'w') KeptFile:write('kept') " +
                      "getmetatable(io.stdout).__gc = function(f) Log('a file finalizer ran for ' .. tostring(f)) " +
                      "Sprite() " + "if f == KeptFile then f:write(' to the end') end end");
        host.Close();
        const bool ran = log_.Count("Lua: a file finalizer ran for file (") == 4;
        const bool written = testsupport::ReadFile(path) == "kept to the end";
        std::_Exit(!host.IsOpen() && ran && written ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace

// A script that opens files without end stops short of the process's last
// kEngineFileDescriptors descriptors: io.open, io.tmpfile (and io.popen) give
// nil and the system's message, io.lines and io.input of a name raise it, and
// the engine can still open its own files. Before, the script took every
// descriptor, and the players' saves failed ("Too many open files").
TEST_F(ScriptFileHandles, ScriptsLeaveTheProcesssLastDescriptorsToTheEngine) {
  CScriptHost& host = CScriptHost::Instance();
  const std::string path = (dir_ / "read.txt").string();
  std::ofstream(path) << "line\n";
  struct rlimit own {};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &own), 0);
  const int probe = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(probe, 0);
  ::close(probe);
  // Room for 40 of the script's files above those open now.
  struct rlimit low = own;
  low.rlim_cur = static_cast<rlim_t>(probe + 40 + script::kEngineFileDescriptors);
  ASSERT_LE(low.rlim_cur, own.rlim_max);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  const bool ran = host.DoString(
      "held = {} local p = " + Quoted(path) +
      " for i = 1, 400 do local f, m, e = io.open(p) if not f then opened, message, code = i - 1, m, e break end"
      " held[i] = f end"
      " tmp, tmpMessage = io.tmpfile()"
      " linesOk, linesError = pcall(io.lines, p) inputOk, inputError = pcall(io.input, p)");
  const int engineFile = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &own), 0);
  EXPECT_TRUE(ran);
  EXPECT_GE(engineFile, 0) << "the engine could not open its file";
  if (engineFile >= 0) ::close(engineFile);
  EXPECT_EQ(testsupport::ScriptText("type(opened)"), "number");
  const double opened = testsupport::ScriptNumber("opened");
  EXPECT_GE(opened, 35);
  EXPECT_LE(opened, 41);
  EXPECT_EQ(testsupport::ScriptText("message"), path + ": Too many open files (the last 128 are kept for the engine)");
  EXPECT_EQ(testsupport::ScriptNumber("code"), EMFILE);
  EXPECT_EQ(testsupport::ScriptText("tostring(tmp) .. ' ' .. tmpMessage"),
            "nil a file: Too many open files (the last 128 are kept for the engine)");
  EXPECT_EQ(testsupport::ScriptText("tostring(linesOk) .. ' ' .. tostring(inputOk)"), "false false");
  EXPECT_NE(testsupport::ScriptText("linesError").find("Too many open files"), std::string::npos);
  EXPECT_NE(testsupport::ScriptText("inputError").find("Too many open files"), std::string::npos);
  // Files a script reads without a name, or is given, are no new descriptors.
  EXPECT_TRUE(
      host.DoString("for _, f in ipairs(held) do f:close() end held = nil"
                    " opened, message, code, tmp, tmpMessage = nil"
                    " linesOk, linesError, inputOk, inputError = nil io.input(io.stdin)"));
}
