// Script errors the engine raises reach scripts in their terms: the plain text
// with the script's line in front ("file:line: text", as Lua's error() gives),
// on every route that raises them and under every way a script runs, and no
// C++ class name ("std::runtime_error: '...'") anywhere.
#include <gtest/gtest.h>

#include <map>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include <luabind/luabind.hpp>

#include "Orrery/Core/Log/GameLog.h"
#include "framework/EntityManager.h"
#include "platform/core/LiveObject.h"
#include "script/FastMethods.h"
#include "script/ScriptErrors.h"
#include "script/ScriptLuabind.h"
#include "support/GameLogCapture.h"
#include "support/ScriptValues.h"
#include "tools/runner/RunnerThrow.h"

namespace {

// Engine objects of the test's own: a method, a fast method and an integer
// argument; the same with a property and a read-only one (luabind's look-up);
// a constructor that takes an integer.
struct CErrorRouteProbe : Orrery::CLiveObject {
  // SetCount stores this value and GetCount returns it; the derived probe's "count" property reads
  // and writes it through those two methods.
  int count = 0;
  void SetCount(int c) { count = c; }
  int GetCount() const { return count; }
  // Returns a constant; it is bound as a plain method, as a fast method and as the read-only
  // "width" property, so the routes through it reach only the deleted-object or read-only checks.
  float GetWidth() const { return 1.0f; }
};
// Adds nothing in C++; it is registered as a class of its own, with the base named, so its objects
// take the base's methods and also have the properties that luabind's property look-up finds.
struct CErrorRouteProbeWithProperty : CErrorRouteProbe {};
// Has no default constructor, so the registered constructor<int> is the only form a script can
// call; the routes give it 1/0 to reach the integer argument's check.
struct CErrorRouteCount {
  explicit CErrorRouteCount(int c) : count(c) {}
  int count;
};

// The scripts make and delete probes through these functions: DeleteErrorRouteProbe destroys the
// object while a script variable still refers to it, which is what the deleted-probe routes need.
CErrorRouteProbe* NewErrorRouteProbe() { return new CErrorRouteProbe(); }
CErrorRouteProbeWithProperty* NewErrorRoutePropertyProbe() { return new CErrorRouteProbeWithProperty(); }
void DeleteErrorRouteProbe(CErrorRouteProbe* p) { delete p; }

// SetUp hands this function to the host, which calls it with its state. luabind's module puts the
// three classes and four free functions into the globals. RunnerThrow is bound here so that each
// exception route can raise its kind by name.
void RegisterErrorRouteProbes(lua_State* L) {
  using namespace luabind;
  module(
      L)[class_<CErrorRouteProbe>("CErrorRouteProbe")
             .def("SetCount", &CErrorRouteProbe::SetCount)
             .def("GetCount", &CErrorRouteProbe::GetCount)
             .def("GetWidth", &CErrorRouteProbe::GetWidth),
         class_<CErrorRouteProbeWithProperty, CErrorRouteProbe>("CErrorRouteProbeWithProperty")
             .property("count", &CErrorRouteProbe::GetCount, &CErrorRouteProbe::SetCount)
             .property("width", &CErrorRouteProbe::GetWidth),
         class_<CErrorRouteCount>("CErrorRouteCount").def(constructor<int>()),
         def("NewErrorRouteProbe", &NewErrorRouteProbe), def("NewErrorRoutePropertyProbe", &NewErrorRoutePropertyProbe),
         def("DeleteErrorRouteProbe", &DeleteErrorRouteProbe), def("RunnerThrow", &RunnerThrow)];
  // Makes GetWidth a fast method of the probe, so "deadProbe:GetWidth()" goes through the fast
  // path rather than luabind's dispatch; both paths must give the same deleted-object text.
  script::UseFastMethods<CErrorRouteProbe>({FAST_METHOD(CErrorRouteProbe, GetWidth)});
}

// Every deleted-object route must give exactly this text after the position.
const char kDeleted[] = "attempt to use a deleted engine object (it was destroyed and removed earlier)";
// The tail shared by the integer-argument refusals, joined after the part that names the argument
// and its value.
const char kRange[] = "; a number from -2147483648 to 4294967295 is expected";

// One way to raise an error: its name on the failure trace, the Lua that raises it, and the text
// expected after the position.
struct SRoute {
  const char* what;
  const char* code;  // raises the error, on one line
  std::string text;  // what the script must get after the line's position
  // When this is true, only the first text.size() characters are compared, for messages whose rest
  // (a number's printing, a list of forms) is not fixed here.
  bool prefix;       // the text is the message's beginning
};

// Each entry becomes its own Lua function in this order, numbered from 1; that number is the index
// ErrorRoutePosition and ErrorRouteCall take.
const SRoute kRoutes[] = {
    {"a luabind method of a deleted object", "dead:GetName()", kDeleted, false},
    {"a fast method of a deleted object", "dead:GetX()", kDeleted, false},
    {"a fast method of a deleted object with a field of its own", "deadWithField:GetX()", kDeleted, false},
    {"a deleted object as an argument", "live:AttachTo(dead)", kDeleted, false},
    {"a property of a deleted object read", "local v = deadProbe.count", kDeleted, false},
    {"a property of a deleted object written", "deadProbe.count = 2", kDeleted, false},
    {"a fast method of a deleted object of the test", "deadProbe:GetWidth()", kDeleted, false},
    {"an operator with a deleted object", "local x = dead < live", kDeleted, false},
    {"a deleted object concatenated", "local x = 'x' .. dead", kDeleted, false},
    {"a number an integer argument refuses", "probe:SetCount(0/0)",
     std::string("CErrorRouteProbe:SetCount: argument 1 is NaN") + kRange, false},
    {"a number a fast method refuses", "anim:SetFrame(1e300)", "SetFrame: argument 1 is 1.0000000000000001e+300, out",
     true},
    {"a number a binding refuses itself", "Sprite():SetColor(-1/0)",
     "Sprite:SetColor: argument 1 is minus infinite; a number from ", true},
    {"a number a constructor refuses", "local c = CErrorRouteCount(1/0)",
     std::string("CErrorRouteCount: argument 1 is infinite") + kRange, false},
    {"a std::runtime_error", "RunnerThrow('runtime_error')", "a runtime error", false},
    {"a std::logic_error", "RunnerThrow('logic_error')", "a logic error", false},
    {"a std::out_of_range", "RunnerThrow('out_of_range')", "an index out of range", false},
    {"a std::invalid_argument", "RunnerThrow('invalid_argument')", "an invalid argument", false},
    {"a std::bad_alloc", "RunnerThrow('bad_alloc')", "not enough memory", false},
    {"luabind's cast_failed", "RunnerThrow('cast_failed')", "unable to make cast", false},
    {"a std::bad_cast", "RunnerThrow('bad_cast')", "the engine could not do it (bad_cast)", false},
    {"a plain std::exception", "RunnerThrow('exception')", "the engine could not do it (exception)", false},
    {"a string thrown", "RunnerThrow('text')", "a plain text", false},
    {"an exception of no standard kind", "RunnerThrow('number')", script::kUnknownExceptionText, false},
    // luabind's own errors.
    {"a method's argument of the wrong type", "effector:SetKey(1, 'a', 2)",
     "AnimationEffector:SetKey: argument 2 (time) must be a number, got string; it takes "
     "AnimationEffector:SetKey(track: number, time: number, value: number)",
     false},
    {"a function given too few arguments", "GetRandomFloat(1)",
     "GetRandomFloat: takes 2 arguments, got 1 (number); it takes GetRandomFloat(min: number, max: number)", false},
    {"a function given too many arguments", "GetRandomFloat(1, 2, 3)",
     "GetRandomFloat: takes 2 arguments, got 3 (number, number, number); it takes GetRandomFloat(min: number, max: "
     "number)",
     false},
    {"a method called with a dot", "effector.Play(5)",
     "AnimationEffector:Play: no AnimationEffector to call it on (call it with a colon: object:Play(...)), got number",
     false},
    {"a method called with a dot and nothing", "effector.Play()",
     "AnimationEffector:Play: no AnimationEffector to call it on (call it with a colon: object:Play(...)), got no "
     "argument",
     false},
    {"a method of several forms", "effector:AttachTo(true)",
     "AutoRegAnimationEffector:AttachTo: no form of it takes (boolean); its forms:\n"
     "  AutoRegAnimationEffector:AttachTo(target: string)\n"
     "  AutoRegAnimationEffector:AttachTo(target: CEntity?)",
     false},
    {"a constructor of several forms", "local v = Vector('a')",
     "Vector: no form of it takes (string); its forms:\n  Vector(x: number, y: number)\n  Vector()", false},
    {"a function of several forms", "ParseToolsDirectory(1, 2)",
     "ParseToolsDirectory: no form of it takes (number, number); its forms:\n", true},
    {"a property given the wrong type", "local v = Vector(); v.x = 'a'", "Vector.x must be a number, got string",
     false},
    {"a read-only property set", "liveWithProperty.width = 2",
     "CErrorRouteProbeWithProperty.width is read only: a script can read it, not set it", false},
    {"a class's missing member", "local x = CEntity.Nope", "CEntity has no member 'Nope'", false},
    {"a class read at a table", "local x = CEntity[{}]",
     "CEntity has no member at a table key (its members are named by strings)", false},
    {"a class without a constructor called", "local e = CEntity()",
     "CEntity has no constructor: a script cannot make one by calling the class", false},
    {"class() given no name", "class(1)", "class: takes the class's name as a string, as in class 'Name', got number",
     false},
    {"class() given a base that is none", "class 'ErrorRouteClass'({})",
     "class: the base in class 'Name'(Base) must be a class, got table", false},
    {"property() given nothing", "property()",
     "property: takes the function that reads the property and, for one that can be set, the one that sets it (1 "
     "or 2 arguments), got no argument",
     false},
    {"a property called", "property(print)()",
     "a property made with property() is not a function to call: make it a member of a class, as Class.name = "
     "property(get, set)",
     false},
    {"super() called", "super()",
     "super() is not available: call the base class's __init directly, as Base.__init(self, ...)", false},
};

// Collects what the host prints to its console, so the unprotected calls can check the last line
// printed.
struct CErrorConsole : IScriptConsoleOutput {
  std::vector<std::string> lines;
  void ConsolePrint(const std::string& line) override { lines.push_back(line); }
  void ShowConsole() override {}
};

// SetUp adds the probes' bindings and points the host's console at this fixture's collector;
// TearDown detaches it before the collector is destroyed, because the host is a single instance
// that outlives each test.
class ScriptErrors : public ::testing::Test {
 protected:
  void SetUp() override {
    CScriptHost::AddBindings(&RegisterErrorRouteProbes);
    host.SetConsoleOutput(&console);
  }
  void TearDown() override { host.SetConsoleOutput(nullptr); }
  static std::string String(const std::string& expression) { return testsupport::ScriptText(expression); }
  // The entity manager whose Update the test calls to process created and destroyed entities.
  CEntityManager list;
  CScriptHost& host = CScriptHost::Instance();
  CErrorConsole console;
  // Captures the game log for the test; the row checks and the counts at the end read it.
  testsupport::GameLogCapture log;
};

// Compares the whole message, or only its start when prefix is set: want "ab" fits "abc" with
// prefix but not without it.
bool Fits(const std::string& message, const std::string& want, bool prefix) {
  return prefix ? message.compare(0, want.size(), want) == 0 : message == want;
}

}  // namespace

TEST_F(ScriptErrors, EveryRouteGivesThePlainTextWithTheScriptLine) {
  ASSERT_TRUE(host.DoString(R"(
    live, dead, deadWithField = CreateAutoRegisterEntity(), CreateAutoRegisterEntity(), CreateAutoRegisterEntity()
    deadWithField.speed = 3
    anim = CreateAnimationEntity()
    probe, deadProbe = NewErrorRouteProbe(), NewErrorRoutePropertyProbe()
    liveWithProperty = NewErrorRoutePropertyProbe()
    effector = CreateAnimationEffector()
  )"));
  // Processes the new entities before any of them is destroyed.
  list.Update(0);
  ASSERT_TRUE(host.DoString("dead:Destroy(); deadWithField:Destroy(); DeleteErrorRouteProbe(deadProbe)"));
  // Removes the destroyed entities, so from here dead and deadWithField are deleted objects;
  // deadProbe is one already, by the explicit delete.
  list.Update(0);  // deleted here

  // One function a route, each on a line of its own.
  std::string chunk = "-- the routes\nErrorRoutes = {}\n";
  // Each route is wrapped in a function on a line of its own, so the function's linedefined is the
  // line its error comes from and every route has its own position.
  for (const SRoute& r : kRoutes)
    chunk += "ErrorRoutes[#ErrorRoutes + 1] = function() " + std::string(r.code) + " end\n";
  // ErrorRoutePosition builds "source:line: " from the function's debug info, the prefix that
  // Lua's error() puts in front; ErrorRouteCall runs a route with no protection in Lua.
  chunk +=
      "function ErrorRoutePosition(i)\n"
      "  local info = debug.getinfo(ErrorRoutes[i], 'S')\n"
      "  return info.short_src .. ':' .. info.linedefined .. ': '\n"
      "end\n"
      "function ErrorRouteCall(i) ErrorRoutes[i]() end\n";
  ASSERT_TRUE(host.DoString(chunk));

  // One protected way to run a route in Lua; each form stores the error in the global
  // errorRouteMessage.
  struct SForm {
    const char* what;
    const char* lua;  // %d: the route; sets errorRouteMessage
    bool suffix;      // coroutine.wrap puts the position of its own caller in front
  };
  // coroutine.wrap raises the error again from its caller, which puts another position in front,
  // so its message is searched rather than compared from the start.
  const SForm forms[] = {
      {"pcall", "errorRouteMessage = select(2, pcall(ErrorRoutes[%d]))", false},
      {"xpcall", "xpcall(ErrorRoutes[%d], function(m) errorRouteMessage = m return m end)", false},
      {"coroutine.resume", "errorRouteMessage = select(2, coroutine.resume(coroutine.create(ErrorRoutes[%d])))", false},
      {"coroutine.wrap",
       "errorRouteMessage = select(2, pcall(function() return coroutine.wrap(ErrorRoutes[%d])() end))", true},
  };
  int index = 0;
  for (const SRoute& r : kRoutes) {
    ++index;
    // Each route's name goes on the failure trace, so a failure says which route broke.
    SCOPED_TRACE(r.what);
    // The route's position plus its text: the first route's function sits on the chunk's third
    // line, after the comment and the table's line, so its position ends in ":3: ".
    const std::string want = String("ErrorRoutePosition(" + std::to_string(index) + ")") + r.text;
    for (const SForm& f : forms) {
      SCOPED_TRACE(f.what);
      std::string lua = f.lua;
      // Puts the route's index where "%d" stands; each form holds one "%d".
      lua.replace(lua.find("%d"), 2, std::to_string(index));
      // Clearing errorRouteMessage first keeps a form that sets nothing from passing on the
      // previous route's message.
      ASSERT_TRUE(host.DoString("errorRouteMessage = nil " + lua));
      const std::string message = String("errorRouteMessage");
      if (f.suffix) {
        // The key is want up to its first colon; the message is compared from where that key first
        // appears, which skips the position that wrap put in front.
        const std::size_t at = message.find(want.substr(0, want.find(':')));
        EXPECT_TRUE(at != std::string::npos && Fits(message.substr(at), want, r.prefix)) << message;
      } else {
        EXPECT_TRUE(Fits(message, want, r.prefix)) << message << "\n  wanted: " << want;
      }
    }
    // Unprotected: called by the engine, and in a chunk the engine runs. The
    // console shows the message; the Error row holds it.
    console.lines.clear();
    // The engine calls the route with no protection in Lua; the host reports the error on the
    // console and in the log, and the call returns.
    host.CallFunction("ErrorRouteCall", index);
    ASSERT_FALSE(console.lines.empty());
    EXPECT_TRUE(Fits(console.lines.back(), want, r.prefix)) << console.lines.back();
    // The log escapes the text and writes "<br />" before each line break. After an insert, the
    // break is 6 characters further on, so the search restarts at +7: "a\nb" becomes "a<br />\nb",
    // and the next search starts at 8.
    std::string row = CGameLog::Escape(want);  // a row's lines end with a break
    for (std::size_t at = row.find('\n'); at != std::string::npos; at = row.find('\n', at + 7))
      row.insert(at, "<br />");
    // A full message ends with the row's own "<br />", so it must appear whole; a prefix is
    // checked only as far as it goes.
    EXPECT_NE(0u, log.Count(row + (r.prefix ? "" : "<br />"))) << row;
    console.lines.clear();
    // The same route as a chunk the engine runs: DoString returns false, and the console must
    // again show the message.
    EXPECT_FALSE(host.DoString("ErrorRoutes[" + std::to_string(index) + "]()"));
    ASSERT_FALSE(console.lines.empty());
    EXPECT_TRUE(Fits(console.lines.back(), want, r.prefix)) << console.lines.back();
  }
  // Once all routes have run, the log must hold no C++ names: no "std::", no "C++", none of
  // luabind's "candidates" list and no "custom [" text.
  EXPECT_EQ(0u, log.Count("std::")) << log.Text();
  EXPECT_EQ(0u, log.Count("C++")) << log.Text();
  EXPECT_EQ(0u, log.Count("candidates")) << log.Text();
  EXPECT_EQ(0u, log.Count("custom [")) << log.Text();
  // Destroys or deletes the objects still alive, and the update removes them, so no test that
  // follows sees them.
  ASSERT_TRUE(
      host.DoString("live:Destroy(); anim:Destroy(); effector:Destroy(); DeleteErrorRouteProbe(probe); "
                    "DeleteErrorRouteProbe(liveWithProperty)"));
  list.Update(0);
}

// The error of a script function that a binding called and hands on keeps its
// own place; a luabind::error hands on the failed call's own value.
TEST_F(ScriptErrors, AnErrorHandedOnKeepsItsPlace) {
  // The expected text carries the position of the function that raised it, not the line of the
  // pcall here.
  EXPECT_EQ("Level.lua:7: the level's own error", String("select(2, pcall(function() RunnerThrow('raised') end))"));
  EXPECT_EQ("Level.lua:7: the level's own error",
            String("select(2, coroutine.resume(coroutine.create(function() RunnerThrow('raised') end)))"));
}

// A wrong argument while the scripts' memory is at its bound: the call gets
// the text in its terms or Lua's "not enough memory", never luabind's
// signatures, and nothing breaks (the rewriting runs in a protected call). The
// bound is swept over what the call needs, so that memory runs out at every
// step of it: making the object, luabind's text, the rewriting.
TEST_F(ScriptErrors, AWrongArgumentAtTheMemoryBoundIsSaidOrNotEnoughMemory) {
  // WrongArgumentAtTheBound sorts one failed Vector('a'): "said" for the rewritten text, "memory"
  // for Lua's out-of-memory text, "other" for a value that is not a string, or else the message
  // itself.
  ASSERT_TRUE(host.DoString(R"(
    local function wrong() local v = Vector('a') end
    function WrongArgumentAtTheBound()
      local _, m = pcall(wrong)
      if type(m) ~= 'string' then return 'other' end
      if m:find('Vector: no form of it takes (string)', 1, true) then return 'said' end
      return m == 'not enough memory' and 'memory' or m
    end
  )"));
  lua_State* L = host.GetState();
  // The stack's height before the sweep, restored after each call.
  const int top = lua_gettop(L);
  std::map<std::string, int> outcomes;
  // 1024 bounds, from 0 to 8184 bytes above what is in use, in steps of 8, so that memory runs out
  // at each step of the call.
  for (std::size_t room = 0; room < 8192; room += 8) {
    lua_getglobal(L, "WrongArgumentAtTheBound");
    // A full collection first makes MemoryInUse the live size, so the room given is exact.
    lua_gc(L, LUA_GCCOLLECT, 0);
    host.SetMemoryLimit(host.MemoryInUse() + room);
    const int status = host.ProtectedCall(0, 1, 0);  // fails when even the function could not run
    // The default bound, in MB shifted into bytes, is restored straight after the call.
    host.SetMemoryLimit(CScriptHost::kDefaultMemoryLimitMB << 20);
    // Each outcome is counted under the returned string; a call that failed outright counts as
    // "could not run".
    ++outcomes[status == 0 ? lua_tostring(L, -1) : "could not run"];
    lua_settop(L, top);
  }
  EXPECT_GT(outcomes["said"], 0);
  EXPECT_GT(outcomes["memory"], 0);
  // Once the three accepted outcomes are removed, anything left is a message the call must not
  // give, and the map's print names it.
  outcomes.erase("said");
  outcomes.erase("memory");
  outcomes.erase("could not run");
  EXPECT_TRUE(outcomes.empty()) << ::testing::PrintToString(outcomes);
  EXPECT_EQ(0u, log.Count("candidates"));
  ASSERT_TRUE(host.DoString("WrongArgumentAtTheBound = nil"));
}

// A class reads as its script name, without the C++ type's name luabind
// added ("class Vector (luxVector)").
TEST_F(ScriptErrors, AClassReadsAsItsScriptName) {
  // tostring of a bound class gives "class " and its script name only.
  EXPECT_EQ("class CEntity", String("tostring(CEntity)"));
  EXPECT_EQ("class Vector", String("tostring(Vector)"));
  // A class made in Lua reads the same way.
  ASSERT_TRUE(host.DoString("class 'ErrorRouteLuaClass'"));
  EXPECT_EQ("class ErrorRouteLuaClass", String("tostring(ErrorRouteLuaClass)"));
}

// What a script is given for an exception, without a C++ class name.
TEST(ScriptErrorTexts, ExceptionTextLeavesOutTheLibrarysNames) {
  char buffer[64];
  // ExceptionText takes a buffer and its size, and returns the text that STREQ compares.
  EXPECT_STREQ("not enough memory", script::ExceptionText(std::bad_alloc(), buffer, sizeof buffer));
  EXPECT_STREQ("a runtime error", script::ExceptionText(std::runtime_error("a runtime error"), buffer, sizeof buffer));
  // A logic_error's message is wrapped in "the engine could not do it (...)", with the leading
  // "std::" removed.
  EXPECT_STREQ("the engine could not do it (get: wrong index for variant)",
               script::ExceptionText(std::logic_error("std::get: wrong index for variant"), buffer, sizeof buffer));
  // An empty message leaves the wrapper alone, without parentheses.
  EXPECT_STREQ("the engine could not do it", script::ExceptionText(std::runtime_error(""), buffer, sizeof buffer));
}
