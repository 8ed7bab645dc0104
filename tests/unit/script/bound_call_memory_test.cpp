// A script's call of a bound C++ function at the scripts' memory bound. The
// call's own Lua allocations (its results pushed: a string, a table, the
// object made for a returned class value; the text of its error) go past the
// bound, as the engine's other steps do (docs/scripting.md, the memory bound).
// Before, one refused there was a Lua error raised inside luabind's C++
// frames: Lua's longjmp skipped their destructors, and the C++ objects they
// held leaked (the probes below count theirs; the sanitizer build reports the
// rest). A script the bound call runs itself is under the bound again, and a
// Lua error that unwinds through a bound call's frame leaves the bound in
// force for the script that caught it.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include <luabind/luabind.hpp>

#include "script/ScriptHost.h"
#include "script/ScriptLuabind.h"
#include "support/FillToTheBound.h"
#include "support/GameLogCapture.h"
#include "support/ScriptValues.h"

namespace {

// Counts its objects: one whose destructor a longjmp skipped stays counted.
struct CBoundCallProbe {
  static int alive;
  explicit CBoundCallProbe(std::string t) : text(std::move(t)) { ++alive; }
  CBoundCallProbe(const CBoundCallProbe& other) : text(other.text) { ++alive; }
  ~CBoundCallProbe() { --alive; }
  // A string the state never held: the probe's text and the number.
  std::string Text(int n) const { return text + " " + std::to_string(n); }
  std::string text;
};
int CBoundCallProbe::alive = 0;

// An exception that holds a probe: the entry point's handler formats its
// text while the exception is alive.
struct SProbeError : std::runtime_error {
  explicit SProbeError(const std::string& text) : std::runtime_error(text), probe(text) {}
  CBoundCallProbe probe;
};

// A new object returned by value: luabind copies it into the object it makes.
CBoundCallProbe MakeProbe(const std::string& text) { return CBoundCallProbe(text); }

// A table of `count` new strings, made by the C++ function itself while a
// probe of its own is alive.
luabind::object ProbeTable(lua_State* L, const std::string& text, int count) {
  const CBoundCallProbe local(text);
  luabind::object table = luabind::newtable(L);
  for (int i = 1; i <= count; ++i) table[i] = local.Text(i);
  return table;
}

[[noreturn]] void ProbeThrow(const std::string& text, int n) { throw SProbeError(text + " " + std::to_string(n)); }

// A Lua error raised inside the bound call's own frame, as a refusal of the
// system's memory would be.
int ProbeRaise(lua_State* L) { return luaL_error(L, "raised inside a bound call"); }

// Runs the script's global function `name` through the host, as a bound
// function that calls a script back does.
void ProbeRunScript(const std::string& name) { CScriptHost::Instance().CallFunction(name); }

void RegisterBoundCallProbes(lua_State* L) {
  using namespace luabind;
  module(L)[class_<CBoundCallProbe>("BoundCallProbe").def("Text", &CBoundCallProbe::Text),
            def("BoundCallProbeMake", &MakeProbe), def("BoundCallProbeTable", &ProbeTable),
            def("BoundCallProbeThrow", &ProbeThrow), def("BoundCallProbeRaise", &ProbeRaise),
            def("BoundCallProbeRunScript", &ProbeRunScript)];
}

// The scripts' memory held at a bound 4 MB above what is in use, to its last
// few bytes (as ScriptHostMemory.ScriptsHeldAtTheBoundLeaveTheEnginesCallsWhole
// holds it); the bound and the scripts' values go at the end.
class BoundCallAtTheBound : public ::testing::Test {
 protected:
  void SetUp() override {
    CScriptHost::AddBindings(&RegisterBoundCallProbes);
    CBoundCallProbe::alive = 0;
    ASSERT_TRUE(host.DoString(testsupport::kFillToTheBoundChunk));
    ASSERT_TRUE(host.DoString(R"(
      -- Allocates 64 MB and more in small tables: refused under the bound.
      function AllocateMuch() local t = {} for i = 1, 2^20 do t[i] = {i} end end
    )"));
  }
  void TearDown() override {
    host.SetMemoryLimit(CScriptHost::kDefaultMemoryLimitMB << 20);
    EXPECT_TRUE(host.DoString("heldHead, heldSlots, FillToTheBound, AllocateMuch, boundCallResults = nil"));
    host.CollectGarbage();
    EXPECT_EQ(0, CBoundCallProbe::alive);
  }
  void HoldAtTheBound() {
    host.SetMemoryLimit(host.MemoryInUse() + (4u << 20));
    host.CallFunction("FillToTheBound");
  }
  CScriptHost& host = CScriptHost::Instance();
  testsupport::GameLogCapture log;
};

}  // namespace

// Each kind of result a bound call makes, called many times at the bound:
// every call returns its result or raises its own error, and no C++ object
// of the calls is left alive once the script let the values go.
TEST_F(BoundCallAtTheBound, ABoundCallsOwnResultsGoPastTheBoundAndLeakNothing) {
  // The loop allocates nothing of its own but the small table it asks for
  // each round: its checks read lengths and positions, never new strings.
  ASSERT_TRUE(host.DoString(R"(
    boundCallResults = {wrong = {}, rounds = 0, refusedScripts = 0}
    local probeText = "a probe made at the scripts' memory bound, with a text longer than a short string"
    local probe = BoundCallProbeMake(probeText)
    local function Digits(i) return i < 10 and 1 or i < 100 and 2 or i < 1000 and 3 or 4 end
    local function Texts(value, i)
      return type(value) == "string" and value:find(probeText, 1, true) == 1 and #value == #probeText + 1 + Digits(i)
    end
    local function SmallTable() return {1, 2, 3, 4, 5, 6, 7, 8} end
    function ProbeAtTheBound(rounds)
      local r = boundCallResults
      for i = 1, rounds do
        local ok, value = pcall(BoundCallProbeMake, probeText)
        if ok then ok, value = pcall(value.Text, value, i) end
        if ok and not Texts(value, i) then r.wrong[#r.wrong + 1] = "made" end
        ok, value = pcall(probe.Text, probe, i)
        if ok and not Texts(value, i) then r.wrong[#r.wrong + 1] = "text" end
        ok, value = pcall(BoundCallProbeTable, probeText, 3)
        if ok and not (type(value) == "table" and Texts(value[3], 3)) then r.wrong[#r.wrong + 1] = "table" end
        ok, value = pcall(BoundCallProbeThrow, probeText, i)
        if ok or not (type(value) == "string" and (value:find(probeText, 1, true) or value == "not enough memory")) then
          r.wrong[#r.wrong + 1] = "thrown: " .. tostring(value)
        end
        -- The script's own allocation is still refused at the bound.
        if not pcall(SmallTable) then r.refusedScripts = r.refusedScripts + 1 end
        value = nil
        r.rounds = i
      end
    end
    -- The same calls on a coroutine's thread, the one coroutine each time.
    local probeLoop = coroutine.wrap(function(rounds)
      while true do rounds = coroutine.yield(ProbeAtTheBound(rounds)) end
    end)
    function ProbeInACoroutine(rounds) probeLoop(rounds) end
  )"));
  for (const char* function : {"ProbeAtTheBound", "ProbeInACoroutine"}) {
    SCOPED_TRACE(function);
    // A few rounds first, with memory to spare: the thread's stack has grown
    // to the calls' depth before the bound holds.
    host.CallFunction(function, 3);
    ASSERT_TRUE(host.DoString("boundCallResults = {wrong = {}, rounds = 0, refusedScripts = 0}"));
    HoldAtTheBound();
    host.CallFunction(function, 2000);
    host.SetMemoryLimit(CScriptHost::kDefaultMemoryLimitMB << 20);
    EXPECT_EQ(2000, testsupport::ScriptNumber("boundCallResults.rounds"));
    EXPECT_EQ("", testsupport::ScriptText("table.concat(boundCallResults.wrong, ', ')"));
    EXPECT_GT(testsupport::ScriptNumber("boundCallResults.refusedScripts"), 0);  // it ran at the bound
    host.CollectGarbage();
    EXPECT_EQ(1, CBoundCallProbe::alive);  // the probe the loop keeps
  }
  // The loop, its coroutine and the probe they keep.
  ASSERT_TRUE(host.DoString("ProbeAtTheBound, ProbeInACoroutine = nil"));
  host.CollectGarbage();
  host.CollectGarbage();
  EXPECT_EQ(0, CBoundCallProbe::alive);
}

// After a bound call's frame was unwound by a Lua error (its count skipped),
// the script that caught the error is under the bound again, however it
// caught it; a script the bound call runs through the host is under it too.
TEST_F(BoundCallAtTheBound, TheBoundHoldsAfterAnErrorUnwoundABoundCallAndInsideTheScriptsItRuns) {
  struct SCase {
    const char* name;
    const char* caught;  // Lua statements, before the script allocates much
  };
  const SCase kCases[] = {
      {"pcall", "pcall(BoundCallProbeRaise)"},
      {"xpcall", "xpcall(BoundCallProbeRaise, function(e) return e end)"},
      {"xpcall with the traceback", "xpcall(BoundCallProbeRaise, debug.traceback)"},
      {"a coroutine resumed", "coroutine.resume(coroutine.create(BoundCallProbeRaise))"},
      {"a wrapped coroutine", "pcall(coroutine.wrap(BoundCallProbeRaise))"},
      {"a nested pcall", "pcall(pcall, BoundCallProbeRaise)"},
      {"load's reader", "load(BoundCallProbeRaise)"},
      {"none", ""},
  };
  // The script's result is read once the bound is lifted (reading it loads a chunk).
  const auto allocatedAtTheBound = [this](const char* function) {
    HoldAtTheBound();
    host.CallFunction(function);
    host.SetMemoryLimit(CScriptHost::kDefaultMemoryLimitMB << 20);
    return testsupport::ScriptText("boundCallResults");
  };
  ASSERT_TRUE(host.DoString(
      "function AllocateAndNote() local ok, e = pcall(AllocateMuch) boundCallResults = ok and 'allocated' or "
      "tostring(e) end"));
  for (const SCase& c : kCases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(host.DoString(std::string("function CaughtThenAllocate() ") + c.caught + " AllocateAndNote() end"));
    EXPECT_EQ("not enough memory", allocatedAtTheBound("CaughtThenAllocate"));
  }
  // A script a bound call runs through the host.
  ASSERT_TRUE(host.DoString("function RunInside() BoundCallProbeRunScript('AllocateAndNote') end"));
  EXPECT_EQ("not enough memory", allocatedAtTheBound("RunInside"));
  ASSERT_TRUE(host.DoString("CaughtThenAllocate, AllocateAndNote, RunInside = nil"));
}
