// A script's os.exit, and the library functions the host uses for its own
// steps (the traceback of a report, a collection), under the unit tests' host,
// where no engine answers os.exit: the request is kept, the script stopped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <lua.hpp>

#include "script/Finalizers.h"
#include "script/ScriptHost.h"
#include "support/GameLogCapture.h"
#include "support/ScriptValues.h"

namespace {

int gListenerCalls = 0;
void CountListenerCall() { ++gListenerCalls; }

// Each test starts and ends with no request and no listener, the chunks'
// globals gone.
class ScriptExit : public ::testing::Test {
 protected:
  void SetUp() override {
    CScriptHost::Instance().ForgetExitRequestForTests();
    gListenerCalls = 0;
  }
  void TearDown() override {
    CScriptHost& host = CScriptHost::Instance();
    CScriptHost::SetExitListener(nullptr);
    host.ForgetExitRequestForTests();
    host.DoString("after, afterInner, afterOuter, finalized, refused, Exits, TracebackCalls, Hoard = nil");
  }
  bool Global(const char* name) {
    CScriptHost& host = CScriptHost::Instance();
    lua_State* L = host.GetState();
    lua_getglobal(L, name);
    const bool set = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    return set;
  }
  testsupport::GameLogCapture log_;
};

}  // namespace

// Lua's os.exit ended the process from inside the script, and the state was
// closed at the process's exit, after the log and the game were gone (a
// finalizer then wrote into freed memory). Now the call never comes back: the
// script is stopped however it called it (a pcall cannot hold it, nor
// xpcall's handler, nor a coroutine), the stop is no error, and the next
// script runs as usual.
TEST_F(ScriptExit, TheScriptThatCalledItStopsInEveryForm) {
  CScriptHost& host = CScriptHost::Instance();
  const char* const forms[] = {
      "os.exit(3) after = true",
      "local quit = os.exit quit(3) after = true",
      "for i = 1, 3 do pcall(os.exit, 3) end after = true",
      "local ok, e = pcall(os.exit, 3) after = tostring(e)",
      "xpcall(function() os.exit(3) afterInner = true end, function(e) return e end) after = true",
      "local ok, e = coroutine.resume(coroutine.create(function() pcall(os.exit, 3) afterInner = true end)) "
      "after = true",
      "pcall(coroutine.wrap(function() os.exit(3) afterInner = true end)) after = true",
      "coroutine.resume(coroutine.create(function() pcall(coroutine.wrap(function() pcall(os.exit, 3) "
      "afterInner = true end)) afterOuter = true end)) after = true",
      "after = tostring(setmetatable({}, {__tostring = function() os.exit(3) end}))",
      "local t = setmetatable({}, {__index = function() os.exit(3) end}) local v = t.x after = true",
      // A script's own hook, or one set again by xpcall's handler, hands over
      // to the stop and cannot take its place.
      "debug.sethook(function() end, '', 1) os.exit(3) after = true",
      "local co = coroutine.create(function() debug.sethook(function() end, 'l') os.exit(3) afterInner = true end) "
      "coroutine.resume(co) after = true",
      "xpcall(function() os.exit(3) end, function(e) debug.sethook() end) after = true",
      "xpcall(function() os.exit(3) end, function(e) debug.sethook(function() end, '', 1) end) after = true",
  };
  for (const char* form : forms) {
    SCOPED_TRACE(form);
    host.ForgetExitRequestForTests();
    const unsigned long errors = host.ErrorCount();
    EXPECT_FALSE(host.DoString(form));
    EXPECT_TRUE(host.ExitAsked());
    EXPECT_EQ(3, host.ExitCode());
    EXPECT_FALSE(Global("after"));
    EXPECT_FALSE(Global("afterInner"));
    EXPECT_FALSE(Global("afterOuter"));
    EXPECT_EQ(errors, host.ErrorCount());  // a stop, not an error
    EXPECT_TRUE(host.DoString("assert(not after) ranAfterTheStop = true"));
    EXPECT_TRUE(Global("ranAfterTheStop"));
    host.DoString("after, afterInner, afterOuter, ranAfterTheStop = nil debug.sethook()");
  }
  EXPECT_GE(log_.Count("A script called os.exit(3) at "), 1u);
  EXPECT_EQ(0u, log_.Count("Error:"));
}

// The code: Lua 5.1's os.exit([code]) (a number, truncated; nothing or nil
// EXIT_SUCCESS), with true and false as later Lua versions take them. A value
// that is no code is the script's argument error, and nothing ends (Lua's own
// converted NaN and 1e300 to an int: undefined).
TEST_F(ScriptExit, TheCodeAndWhatIsRefused) {
  CScriptHost& host = CScriptHost::Instance();
  const struct {
    const char* call;
    int code;
  } codes[] = {{"os.exit()", 0},
               {"os.exit(nil)", 0},
               {"os.exit(0)", 0},
               {"os.exit(3)", 3},
               {"os.exit(3.9)", 3},
               {"os.exit(-1)", -1},
               {"os.exit('7')", 7},
               {"os.exit(true)", 0},
               {"os.exit(false)", 1},
               {"os.exit(255, true)", 255},
               {"os.exit(-2147483648)", -2147483647 - 1}};
  for (const auto& c : codes) {
    SCOPED_TRACE(c.call);
    host.ForgetExitRequestForTests();
    EXPECT_FALSE(host.DoString(c.call));
    EXPECT_TRUE(host.ExitAsked());
    EXPECT_EQ(c.code, host.ExitCode());
  }
  const struct {
    const char* value;
    const char* error;
  } refused[] = {
      {"0/0", "bad argument #1 to 'exit' (the exit code is NaN; a number from -2147483648 to 2147483647 is expected)"},
      {"1/0", "bad argument #1 to 'exit' (the exit code is infinite;"},
      {"2^31", "bad argument #1 to 'exit' (the exit code is 2147483648, out of range;"},
      {"-2^31-1", "(the exit code is -2147483649, out of range;"},
      {"{}", "bad argument #1 to 'exit' (number expected, got table)"},
      {"'x'", "bad argument #1 to 'exit' (number expected, got string)"},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.value);
    host.ForgetExitRequestForTests();
    ASSERT_TRUE(host.DoString(std::string("local ok, e = pcall(function() os.exit(") + r.value +
                              ") end) refused = e after = true"));
    EXPECT_FALSE(host.ExitAsked());
    EXPECT_TRUE(Global("after"));
    lua_State* L = host.GetState();
    lua_getglobal(L, "refused");
    const std::string error = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
    lua_pop(L, 1);
    EXPECT_NE(std::string::npos, error.find(r.error)) << error;
  }
}

// The first os.exit's code stands and its listener (the engine) is called
// once; a later call (a last callback, a finalizer as the game ends) is
// stopped too and says the game is already ending. A called function and a
// finalizer stop the same way, without an error row, and the finalizers after
// it still run.
TEST_F(ScriptExit, TheFirstCodeStandsAndEveryCallerStops) {
  CScriptHost& host = CScriptHost::Instance();
  CScriptHost::SetExitListener(&CountListenerCall);
  ASSERT_TRUE(host.DoString(R"(
    function Exits(code) os.exit(code) after = true end
    local p = newproxy(true)
    getmetatable(p).__gc = function() os.exit(6) after = true end
    local q = newproxy(true)
    getmetatable(q).__gc = function() finalized = true end
    p, q = nil
    collectgarbage() collectgarbage()
  )"));
  const unsigned long errors = host.ErrorCount();
  host.CallFunction("Exits", 4);
  EXPECT_EQ(4, host.ExitCode());
  EXPECT_EQ(1, gListenerCalls);
  EXPECT_FALSE(host.CallFunction<bool>("Exits", 5));
  host.RunDueFinalizers();
  EXPECT_EQ(4, host.ExitCode());
  EXPECT_EQ(1, gListenerCalls);
  EXPECT_FALSE(Global("after"));
  EXPECT_TRUE(Global("finalized"));
  EXPECT_EQ(errors, host.ErrorCount());
  EXPECT_EQ(1u, log_.Count("the script is stopped, and the game ends in order with exit code 4"));
  EXPECT_EQ(2u, log_.Count("the script is stopped; the game is already ending, with exit code 4, that of the "
                           "first os.exit"));
}

// The stop hooks the threads running; once it is over the main thread has its
// own hook back (a hook set by native code here, as a debugging script's).
TEST_F(ScriptExit, TheMainThreadsHookComesBack) {
  CScriptHost& host = CScriptHost::Instance();
  lua_State* L = host.GetState();
  static int counted = 0;
  lua_Hook own = [](lua_State*, lua_Debug*) { ++counted; };
  lua_sethook(L, own, LUA_MASKCOUNT, 1000);
  EXPECT_FALSE(host.DoString("os.exit(1)"));
  EXPECT_EQ(own, lua_gethook(L));
  EXPECT_EQ(LUA_MASKCOUNT, lua_gethookmask(L));
  EXPECT_EQ(1000, lua_gethookcount(L));
  counted = 0;
  EXPECT_TRUE(host.DoString("local n = 0 for i = 1, 10000 do n = n + i end"));
  EXPECT_GT(counted, 0);
  lua_sethook(L, nullptr, 0, 0);
}

// A script that replaces debug.traceback (or takes the debug table away, or
// makes reading it fail) no longer has its function run inside the message
// handler, where the scripts' memory bound is off: every report keeps Lua's
// own traceback. Before, the hungry one grew the state past its bound and kept
// it, the failing and wrong ones left every row without a traceback, and one
// that raised from the globals' metatable failed the handler itself.
TEST_F(ScriptExit, AReplacedTracebackIsNotTheReports) {
  CScriptHost& host = CScriptHost::Instance();
  const std::size_t bound = host.MemoryInUse() + (16u << 20);
  host.SetMemoryLimit(bound);
  ASSERT_TRUE(host.DoString(R"(
    TracebackCalls = 0
    Hoard = {}
    Kinds = {
      hungry = function(m)
        TracebackCalls = TracebackCalls + 1
        for i = 1, 16 do Hoard[#Hoard + 1] = string.rep('x', 4194304) .. i end
        return m
      end,
      failing = function() TracebackCalls = TracebackCalls + 1 error('the replaced traceback failed') end,
      number = 42,
    }
    Saved = debug
    function Fails(kind) error('reported after debug.traceback became ' .. kind) end
    function Replace(kind)
      if kind == 'gone' then debug = nil
      elseif kind == 'raising' then
        debug = nil
        setmetatable(_G, {__index = function(_, k) error('no global ' .. tostring(k)) end})
      elseif kind == 'indexed' then
        debug = setmetatable({}, {__index = function() TracebackCalls = TracebackCalls + 1 return Kinds.hungry end})
      else debug.traceback = Kinds[kind] end
    end
    function Restore() setmetatable(_G, nil) debug = Saved debug.traceback = SavedTraceback end
    SavedTraceback = debug.traceback
  )"));
  for (const char* kind : {"hungry", "failing", "number", "gone", "raising", "indexed"}) {
    SCOPED_TRACE(kind);
    host.CallFunction("Replace", kind);
    const unsigned long errors = host.ErrorCount();
    host.CallFunction("Fails", kind);
    EXPECT_EQ(errors + 1, host.ErrorCount());
    host.CallFunction("Restore");
    EXPECT_EQ(1u, log_.Count(std::string("reported after debug.traceback became ") + kind +
                             "<br />\n<strong>stack traceback:</strong>"));
  }
  EXPECT_TRUE(host.DoString("assert(TracebackCalls == 0, TracebackCalls) assert(#Hoard == 0)"));
  EXPECT_LE(host.MemoryInUse(), bound);
  EXPECT_EQ(0u, log_.Count("not enough memory"));
  host.SetMemoryLimit(CScriptHost::kDefaultMemoryLimitMB << 20);
  host.DoString("Kinds, Saved, SavedTraceback, Fails, Replace, Restore = nil");
}

// The host's own collection (a scripted screen's end) is Lua's collector,
// not the global collectgarbage a script may have replaced, and runs no
// script's hook.
TEST_F(ScriptExit, TheHostsCollectionIsNotTheGlobal) {
  CScriptHost& host = CScriptHost::Instance();
  host.RunDueFinalizers();
  ASSERT_TRUE(host.DoString(R"(
    SavedCollect = collectgarbage
    collectgarbage = function() after = true end
    local p = newproxy(true)
    getmetatable(p).__gc = function() finalized = true end
    p = nil
  )"));
  // A script's call and return hook is no part of it either (one that raised
  // there skipped the collection).
  ASSERT_TRUE(host.DoString("HookCalls = 0 debug.sethook(function() HookCalls = HookCalls + 1 end, 'cr')"));
  lua_State* L = host.GetState();
  auto hookCalls = [L] {
    lua_getglobal(L, "HookCalls");
    const lua_Integer calls = lua_tointeger(L, -1);
    lua_pop(L, 1);
    return calls;
  };
  const lua_Integer before = hookCalls();
  host.CollectGarbage();
  EXPECT_EQ(before, hookCalls());
  lua_sethook(L, nullptr, 0, 0);
  host.RunDueFinalizers();
  EXPECT_TRUE(Global("finalized"));
  EXPECT_FALSE(Global("after"));
  host.DoString("collectgarbage = SavedCollect SavedCollect, HookCalls = nil");
}

// A finalizer that calls os.exit while a binding runs the due ones (here
// collectgarbage, with more than a batch's threshold due) stops the script
// that called the binding, and the binding runs no more finalizers: the rest
// stay due and run at the next safe point. Before, the batch went on while the
// stop lasted, so every later finalizer was stopped at its first instruction
// and dropped without a row.
TEST_F(ScriptExit, AFinalizerThatCallsItInsideABindingLeavesTheOthersDue) {
  CScriptHost& host = CScriptHost::Instance();
  host.RunDueFinalizers();
  ASSERT_TRUE(
      host.DoString("Exits = 0 local exited = false "
                    "local function f() if not exited then exited = true os.exit(0) end Exits = Exits + 1 end "
                    "for i = 1, 2000 do local p = newproxy(true) getmetatable(p).__gc = f end"));
  EXPECT_FALSE(host.DoString("collectgarbage('collect') after = true"));
  EXPECT_TRUE(host.ExitAsked());
  EXPECT_FALSE(Global("after"));
  for (int i = 0; i < 4 && script::DueFinalizerCount() > 0; ++i) host.RunDueFinalizers();
  lua_State* L = host.GetState();
  lua_getglobal(L, "Exits");
  EXPECT_EQ(1999, lua_tointeger(L, -1));
  lua_pop(L, 1);
  EXPECT_EQ(0u, log_.Count("Error:"));
}

namespace {

// A binding that calls back into the scripts through the host, as the
// engine's bindings do (a scripted screen's file, a level's callbacks).
int CallInnerThroughTheHost(lua_State*) {
  CScriptHost::Instance().CallFunction("Inner");
  return 0;
}

}  // namespace

// Lua runs no hook inside a hook's body (a script's debug.sethook function
// and all it calls), so the stop's hook never came there: pcall, xpcall,
// coroutine.resume and load's reader handed the stop back as a result, and a
// binding whose own call into the scripts was stopped (finalizers it ran, a
// function the host called) returned to a body that went on past os.exit.
// Now the catchers raise the stop again while it is in force, and the stop's
// hook runs inside the body too.
TEST_F(ScriptExit, WhereLuaRunsNoHookTheStopHoldsToo) {
  CScriptHost& host = CScriptHost::Instance();
  lua_State* L = host.GetState();
  lua_register(L, "CallInner", &CallInnerThroughTheHost);
  ASSERT_TRUE(
      host.DoString("function Inner() os.exit(3) afterInner = true end "
                    "function ExitFinalizer() os.exit(3) end"));
  const char* const bodies[] = {
      "os.exit(3)",
      "pcall(os.exit, 3)",
      "pcall(pcall, os.exit, 3)",
      "xpcall(function() os.exit(3) end, function(m) return m end)",
      "xpcall(function() error('e') end, function(m) os.exit(3) end)",
      "coroutine.resume(coroutine.create(function() os.exit(3) end))",
      "pcall(coroutine.wrap(function() os.exit(3) end))",
      "load(function() os.exit(3) end)",
      "pcall(load, function() pcall(os.exit, 3) end)",
      "CallInner()",
      "pcall(CallInner)",
      // finalizers a binding runs (collectgarbage, with more than its
      // threshold due), the first of which calls os.exit
      ("for i = 1, 1100 do getmetatable(newproxy(true)).__gc = ExitFinalizer end "
       "collectgarbage() collectgarbage()"),
  };
  for (const char* body : bodies) {
    SCOPED_TRACE(body);
    host.ForgetExitRequestForTests();
    const unsigned long errors = host.ErrorCount();
    EXPECT_FALSE(host.DoString(std::string("debug.sethook(function() debug.sethook() ") + body +
                               " after = true end, '', 1) local x = 1 afterOuter = true"));
    EXPECT_TRUE(host.ExitAsked());
    EXPECT_EQ(3, host.ExitCode());
    EXPECT_FALSE(Global("after"));
    EXPECT_FALSE(Global("afterInner"));
    EXPECT_FALSE(Global("afterOuter"));
    EXPECT_EQ(errors, host.ErrorCount());
    // The finalizers left due run (each calls os.exit: stopped, no error).
    for (int i = 0; i < 4 && script::DueFinalizerCount() > 0; ++i) host.RunDueFinalizers();
    EXPECT_EQ(nullptr, lua_gethook(L));
    EXPECT_TRUE(host.DoString("assert(not after) ranAfterTheStop = true"));
    EXPECT_TRUE(Global("ranAfterTheStop"));
    host.DoString("after, afterInner, afterOuter, ranAfterTheStop = nil");
  }
  EXPECT_EQ(0u, log_.Count("Error:"));
  host.DoString("CallInner, Inner, ExitFinalizer = nil");
}

// Lua calls an xpcall's message handler for the stop's error too, and when
// the stop raised from its hook Lua runs no hook inside the handler: one that
// never returned held the game for ever (deaf to the signal to end), one that
// called os.exit was called again and again (3 times, up to 219). Stock Lua
// never calls it (its os.exit ends the process). Now the stop goes past the
// script's handler; an error before the stop still calls it, once.
TEST_F(ScriptExit, AMessageHandlerIsNotCalledForTheStop) {
  CScriptHost& host = CScriptHost::Instance();
  const struct {
    const char* call;
    int handlerCalls;
  } cases[] = {
      {"xpcall(function() os.exit(7) end, function(m) HandlerCalls = HandlerCalls + 1 "
       "for i = 1, 1e6 do end return m end)",
       0},
      {"xpcall(function() os.exit(7) end, function(m) HandlerCalls = HandlerCalls + 1 os.exit(8) end)", 0},
      {"xpcall(function() error('e') end, function(m) HandlerCalls = HandlerCalls + 1 os.exit(7) end)", 1},
      {"xpcall(function() error('e') end, function(m) HandlerCalls = HandlerCalls + 1 pcall(os.exit, 7) "
       "return m end)",
       1},
      {"xpcall(function() os.exit(7) end, debug.traceback)", 0},
      {"coroutine.wrap(function() xpcall(function() pcall(os.exit, 7) end, "
       "function(m) HandlerCalls = HandlerCalls + 1 end) end)()",
       0},
      {"debug.sethook(function() debug.sethook() xpcall(function() os.exit(7) end, "
       "function(m) HandlerCalls = HandlerCalls + 1 end) end, '', 1) local x = 1",
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    host.ForgetExitRequestForTests();
    ASSERT_TRUE(host.DoString("HandlerCalls = 0"));
    EXPECT_FALSE(host.DoString(std::string(c.call) + " after = true"));
    EXPECT_TRUE(host.ExitAsked());
    EXPECT_EQ(7, host.ExitCode());
    EXPECT_FALSE(Global("after"));
    lua_State* L = host.GetState();
    lua_getglobal(L, "HandlerCalls");
    EXPECT_EQ(c.handlerCalls, lua_tointeger(L, -1));
    lua_pop(L, 1);
  }
  EXPECT_EQ(0u, log_.Count("Error:"));
  host.DoString("HandlerCalls = nil");
}

// Without a stop, the engine's pcall and xpcall answer as Lua's own: results,
// errors, a handler's answer, a handler that is no function or that fails,
// the traceback as a handler, the argument errors (compared with a bare Lua
// state's answers).
TEST_F(ScriptExit, PcallAndXpcallKeepLuasAnswers) {
  CScriptHost& host = CScriptHost::Instance();
  const char* calls[] = {
      "pcall(function(...) return select('#', ...), ... end, 1, nil, 3)",
      "pcall(error, 'x')",
      "pcall(error, setmetatable({}, {__tostring = function() return 'a table' end}))",
      "pcall(error)",
      "pcall(pcall)",
      "pcall(pcall, error, 'inner')",
      "pcall()",
      "xpcall(function() return 1, 2 end, print)",
      "xpcall(function() error('x') end, function(m) return 'handled: ' .. m end)",
      "xpcall(function() error('x') end, function(m) return 1, 2 end)",
      "xpcall(function() error({}) end, function(m) return type(m) end)",
      "xpcall(function() error('x') end, 42)",
      "xpcall(function() error('x') end, function(m) error('again') end)",
      "xpcall(function() local t = nil; return t.x end, debug.traceback)",
      "xpcall(function() error('x') end)",
      "xpcall()",
  };
  lua_State* bare = luaL_newstate();
  luaL_openlibs(bare);
  for (const char* call : calls) {
    SCOPED_TRACE(call);
    const std::string text = std::string("local r = {pcall(function() return ") + call +
                             " end)} local out = {} for i = 1, table.maxn(r) do out[i] = tostring(r[i]) end "
                             "answer = #r .. ': ' .. table.concat(out, ' | ')";
    ASSERT_EQ(0, luaL_loadbuffer(bare, text.data(), text.size(), text.c_str()));
    ASSERT_EQ(0, lua_pcall(bare, 0, 0, 0));
    lua_getglobal(bare, "answer");
    const std::string expected = lua_tostring(bare, -1);
    lua_pop(bare, 1);
    ASSERT_TRUE(host.DoString(text));
    EXPECT_EQ(expected, testsupport::ScriptText("answer"));
  }
  lua_close(bare);
  host.DoString("answer = nil");
}

// xpcall at the scripts' memory bound, with nothing left to allocate: it
// calls its function, and its handler for an error, as Lua's own does (Lua's
// xpcall makes nothing). Before, the engine's xpcall made a closure around
// the handler first, and at the bound xpcall itself raised "not enough
// memory" without calling either.
TEST_F(ScriptExit, XpcallAtTheMemoryBoundCallsItsFunction) {
  CScriptHost& host = CScriptHost::Instance();
  ASSERT_TRUE(host.DoString(R"(
    local value = {}
    local function one() return value end
    local function fails() error(value) end
    local function handler(m) return m end
    function XpcallAtBound(raise)
      local ok, got = xpcall(raise and fails or one, handler)
      return got == value and (ok and 'returned' or 'handled') or 'neither'
    end
  )"));
  host.CollectGarbage();
  const std::size_t limit = host.MemoryLimit();
  host.SetMemoryLimit(host.MemoryInUse());
  for (const bool raise : {false, true}) {
    SCOPED_TRACE(raise ? "an error" : "no error");
    EXPECT_EQ(raise ? "handled" : "returned", host.CallFunction<std::string>("XpcallAtBound", raise));
  }
  EXPECT_EQ(0u, log_.Count("not enough memory")) << log_.Text();
  host.SetMemoryLimit(limit);
  host.DoString("XpcallAtBound = nil");
}

// At a frame's start each finalizer is an outermost call, so the stop ended
// after each: 1,100 finalizers that each called os.exit ran in one batch, a
// row each. Now the finalizer whose os.exit ends the game ends the batch, as
// inside a binding (the others run as the game ends), and the later calls'
// rows, the same each time, are written once by the log with a count.
TEST_F(ScriptExit, FinalizersThatEachCallItEndTheirBatchAndAreOneRow) {
  CScriptHost& host = CScriptHost::Instance();
  host.RunDueFinalizers();
  ASSERT_TRUE(
      host.DoString("Exits = 0 local function f() Exits = Exits + 1 os.exit(6) end "
                    "for i = 1, 1100 do getmetatable(newproxy(true)).__gc = f end"));
  ASSERT_TRUE(host.DoString("collectgarbage('stop')"));  // no binding runs them
  lua_State* L = host.GetState();
  lua_gc(L, LUA_GCCOLLECT, 0);
  ASSERT_EQ(1100, script::DueFinalizerCount());
  host.RunDueFinalizers();
  EXPECT_EQ(1099, script::DueFinalizerCount());
  for (int i = 0; i < 4 && script::DueFinalizerCount() > 0; ++i) host.RunDueFinalizers();
  EXPECT_EQ(0, script::DueFinalizerCount());
  EXPECT_FALSE(host.DoString("os.exit(9)"));  // another place: the count is written first
  ASSERT_TRUE(host.DoString("collectgarbage('restart')"));
  lua_getglobal(L, "Exits");
  EXPECT_EQ(1100, lua_tointeger(L, -1));
  lua_pop(L, 1);
  EXPECT_EQ(6, host.ExitCode());
  EXPECT_EQ(1u, log_.Count("the script is stopped, and the game ends in order with exit code 6"));
  EXPECT_EQ(2u, log_.Count("the script is stopped; the game is already ending, with exit code 6"));
  EXPECT_EQ(2u, log_.Count("os.exit(6) at [string &quot;Exits = 0"));  // the first, and the later ones' row
  EXPECT_EQ(1u, log_.Count("Last row repeated 1,098 more times"));
  EXPECT_EQ(0u, log_.Count("Error:"));
  host.DoString("Exits = nil");
}
