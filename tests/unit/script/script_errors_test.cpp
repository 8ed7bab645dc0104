// Script errors the engine raises reach scripts in their terms: the plain text
// with the script's line in front ("file:line: text", as Lua's error() gives),
// on every route that raises them and under every way a script runs, and no
// C++ class name ("std::runtime_error: '...'") anywhere.
#include <gtest/gtest.h>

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
// argument; the same with a property (luabind's look-up); a constructor that
// takes an integer.
struct CErrorRouteProbe : Orrery::CLiveObject {
  int count = 0;
  void SetCount(int c) { count = c; }
  int GetCount() const { return count; }
  float GetWidth() const { return 1.0f; }
};
struct CErrorRouteProbeWithProperty : CErrorRouteProbe {};
struct CErrorRouteCount {
  explicit CErrorRouteCount(int c) : count(c) {}
  int count;
};

CErrorRouteProbe* NewErrorRouteProbe() { return new CErrorRouteProbe(); }
CErrorRouteProbeWithProperty* NewErrorRoutePropertyProbe() { return new CErrorRouteProbeWithProperty(); }
void DeleteErrorRouteProbe(CErrorRouteProbe* p) { delete p; }

void RegisterErrorRouteProbes(lua_State* L) {
  using namespace luabind;
  module(
      L)[class_<CErrorRouteProbe>("CErrorRouteProbe")
             .def("SetCount", &CErrorRouteProbe::SetCount)
             .def("GetCount", &CErrorRouteProbe::GetCount)
             .def("GetWidth", &CErrorRouteProbe::GetWidth),
         class_<CErrorRouteProbeWithProperty, CErrorRouteProbe>("CErrorRouteProbeWithProperty")
             .property("count", &CErrorRouteProbe::GetCount, &CErrorRouteProbe::SetCount),
         class_<CErrorRouteCount>("CErrorRouteCount").def(constructor<int>()),
         def("NewErrorRouteProbe", &NewErrorRouteProbe), def("NewErrorRoutePropertyProbe", &NewErrorRoutePropertyProbe),
         def("DeleteErrorRouteProbe", &DeleteErrorRouteProbe), def("RunnerThrow", &RunnerThrow)];
  script::UseFastMethods<CErrorRouteProbe>({FAST_METHOD(CErrorRouteProbe, GetWidth)});
}

const char kDeleted[] = "attempt to use a deleted engine object (it was destroyed and removed earlier)";
const char kRange[] = "; a number from -2147483648 to 4294967295 is expected";

struct SRoute {
  const char* what;
  const char* code;  // raises the error, on one line
  std::string text;  // what the script must get after the line's position
  bool prefix;       // the text is the message's beginning
};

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
};

struct CErrorConsole : IScriptConsoleOutput {
  std::vector<std::string> lines;
  void ConsolePrint(const std::string& line) override { lines.push_back(line); }
  void ShowConsole() override {}
};

class ScriptErrors : public ::testing::Test {
 protected:
  void SetUp() override {
    CScriptHost::AddBindings(&RegisterErrorRouteProbes);
    host.SetConsoleOutput(&console);
  }
  void TearDown() override { host.SetConsoleOutput(nullptr); }
  static std::string String(const std::string& expression) { return testsupport::ScriptText(expression); }
  CEntityManager list;
  CScriptHost& host = CScriptHost::Instance();
  CErrorConsole console;
  testsupport::GameLogCapture log;
};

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
  )"));
  list.Update(0);
  ASSERT_TRUE(host.DoString("dead:Destroy(); deadWithField:Destroy(); DeleteErrorRouteProbe(deadProbe)"));
  list.Update(0);  // deleted here

  // One function a route, each on a line of its own.
  std::string chunk = "-- the routes\nErrorRoutes = {}\n";
  for (const SRoute& r : kRoutes)
    chunk += "ErrorRoutes[#ErrorRoutes + 1] = function() " + std::string(r.code) + " end\n";
  chunk +=
      "function ErrorRoutePosition(i)\n"
      "  local info = debug.getinfo(ErrorRoutes[i], 'S')\n"
      "  return info.short_src .. ':' .. info.linedefined .. ': '\n"
      "end\n"
      "function ErrorRouteCall(i) ErrorRoutes[i]() end\n";
  ASSERT_TRUE(host.DoString(chunk));

  struct SForm {
    const char* what;
    const char* lua;  // %d: the route; sets errorRouteMessage
    bool suffix;      // coroutine.wrap puts the position of its own caller in front
  };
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
    SCOPED_TRACE(r.what);
    const std::string want = String("ErrorRoutePosition(" + std::to_string(index) + ")") + r.text;
    for (const SForm& f : forms) {
      SCOPED_TRACE(f.what);
      std::string lua = f.lua;
      lua.replace(lua.find("%d"), 2, std::to_string(index));
      ASSERT_TRUE(host.DoString("errorRouteMessage = nil " + lua));
      const std::string message = String("errorRouteMessage");
      if (f.suffix) {
        const std::size_t at = message.find(want.substr(0, want.find(':')));
        EXPECT_TRUE(at != std::string::npos && Fits(message.substr(at), want, r.prefix)) << message;
      } else {
        EXPECT_TRUE(Fits(message, want, r.prefix)) << message << "\n  wanted: " << want;
      }
    }
    // Unprotected: called by the engine, and in a chunk the engine runs. The
    // console shows the message; the Error row holds it.
    console.lines.clear();
    host.CallFunction("ErrorRouteCall", index);
    ASSERT_FALSE(console.lines.empty());
    EXPECT_TRUE(Fits(console.lines.back(), want, r.prefix)) << console.lines.back();
    EXPECT_NE(0u, log.Count(CGameLog::Escape(want) + (r.prefix ? "" : "<br />")));
    console.lines.clear();
    EXPECT_FALSE(host.DoString("ErrorRoutes[" + std::to_string(index) + "]()"));
    ASSERT_FALSE(console.lines.empty());
    EXPECT_TRUE(Fits(console.lines.back(), want, r.prefix)) << console.lines.back();
  }
  EXPECT_EQ(0u, log.Count("std::")) << log.Text();
  EXPECT_EQ(0u, log.Count("C++")) << log.Text();
  ASSERT_TRUE(host.DoString("live:Destroy(); anim:Destroy(); DeleteErrorRouteProbe(probe)"));
  list.Update(0);
}

// The error of a script function that a binding called and hands on keeps its
// own place; a luabind::error hands on the failed call's own value.
TEST_F(ScriptErrors, AnErrorHandedOnKeepsItsPlace) {
  EXPECT_EQ("Level.lua:7: the level's own error", String("select(2, pcall(function() RunnerThrow('raised') end))"));
  EXPECT_EQ("Level.lua:7: the level's own error",
            String("select(2, coroutine.resume(coroutine.create(function() RunnerThrow('raised') end)))"));
}

// What a script is given for an exception, without a C++ class name.
TEST(ScriptErrorTexts, ExceptionTextLeavesOutTheLibrarysNames) {
  char buffer[64];
  EXPECT_STREQ("not enough memory", script::ExceptionText(std::bad_alloc(), buffer, sizeof buffer));
  EXPECT_STREQ("a runtime error", script::ExceptionText(std::runtime_error("a runtime error"), buffer, sizeof buffer));
  EXPECT_STREQ("the engine could not do it (get: wrong index for variant)",
               script::ExceptionText(std::logic_error("std::get: wrong index for variant"), buffer, sizeof buffer));
  EXPECT_STREQ("the engine could not do it", script::ExceptionText(std::runtime_error(""), buffer, sizeof buffer));
}
