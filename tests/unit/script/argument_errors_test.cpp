// A call whose arguments fit none of a binding's forms is said in the script's
// terms: the call, the names and types of its arguments, what was given
// (luabind alone lists C++ signatures).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/EntityManager.h"
#include "script/ScriptHost.h"

namespace {

// The console lines the host writes: a reported error's message.
class CCapturedConsole : public IScriptConsoleOutput {
 public:
  void ConsolePrint(const std::string& line) override { lines.push_back(line); }
  void ShowConsole() override {}
  std::vector<std::string> lines;
};

class ArgumentErrors : public ::testing::Test {
 protected:
  void SetUp() override { host.SetConsoleOutput(&console); }
  void TearDown() override { host.SetConsoleOutput(nullptr); }
  // The message reported for a chunk that fails (its last console line).
  std::string ErrorOf(const std::string& chunk) {
    console.lines.clear();
    EXPECT_FALSE(host.DoString(chunk)) << chunk;
    return console.lines.empty() ? std::string() : console.lines.back();
  }
  // The error a script's own protected call of the chunk gets.
  std::string ScriptGets(const std::string& protectedCall) {
    EXPECT_TRUE(host.DoString("argTestCaught = " + protectedCall)) << protectedCall;
    lua_State* L = host.GetState();
    lua_getglobal(L, "argTestCaught");
    const std::string caught = lua_isstring(L, -1) ? lua_tostring(L, -1) : "(no message)";
    lua_pop(L, 1);
    return caught;
  }
  // A message without the position of the chunk's line in front, which every
  // such message has ('[string "..."]:1: ').
  static std::string AfterPosition(const std::string& message) {
    const std::size_t at = message.find("\"]:1: ");
    EXPECT_EQ(0u, message.rfind("[string \"", 0)) << message;
    EXPECT_NE(std::string::npos, at) << message;
    return at == std::string::npos ? message : message.substr(at + 6);
  }
  CEntityManager list;
  CScriptHost& host = CScriptHost::Instance();
  CCapturedConsole console;
};

TEST_F(ArgumentErrors, SaidWithTheCallTheArgumentNamesAndWhatWasGiven) {
  const struct {
    const char* call;
    const char* message;
  } cases[] = {
      // A method of one form: the first argument that does not fit, and the form.
      {"CreateAnimationEffector():SetKey(1, 'a', 2)",
       "AnimationEffector:SetKey: argument 2 (time) must be a number, got string; it takes "
       "AnimationEffector:SetKey(track: number, time: number, value: number)"},
      {"CreateAnimationEffector():SetLifeTime(1)",
       "AnimationEffector:SetLifeTime: takes 2 arguments, got 1 (number); it takes "
       "AnimationEffector:SetLifeTime(start: number, finish: number)"},
      // Called with a dot instead of a colon.
      {"CreateAnimationEffector().Play(5)",
       "AnimationEffector:Play: no AnimationEffector to call it on (call it with a colon: object:Play(...)), got "
       "number"},
      // A name of several forms: what was given and every form.
      {"CreateAnimationEffector():AttachTo(true)",
       "AutoRegAnimationEffector:AttachTo: no form of it takes (boolean); its forms:\n"
       "  AutoRegAnimationEffector:AttachTo(target: string)\n"
       "  AutoRegAnimationEffector:AttachTo(target: CEntity?)"},
      // Global functions.
      {"GetRandomFloat('a', 1)",
       "GetRandomFloat: argument 1 (min) must be a number, got string; it takes GetRandomFloat(min: number, max: "
       "number)"},
      {"SetFocusTo(Vector())",
       "SetFocusTo: argument 1 (entity) must be a CEntity or nil, got Vector; it takes SetFocusTo(entity: CEntity?)"},
      {"ParseToolsDirectory(1, 2)",
       "ParseToolsDirectory: no form of it takes (number, number); its forms:\n"
       "  ParseToolsDirectory(folder: string, inventoryKey: string, windowKey: string)\n"
       "  ParseToolsDirectory(folder: string)"},
      // Constructors and properties.
      {"local v = Vector('a')",
       "Vector: no form of it takes (string); its forms:\n  Vector(x: number, y: number)\n  Vector()"},
      {"local r = Rect(1, 2, 3, nil)",
       "Rect: no form of it takes (number, number, number, nil); its forms:\n"
       "  Rect(x1: number, y1: number, x2: number, y2: number)\n  Rect()"},
      {"local v = Vector(); v.x = 'a'", "Vector.x must be a number, got string"},
  };
  for (const auto& c : cases) {
    const std::string message = AfterPosition(ErrorOf(c.call));
    EXPECT_NE(std::string::npos, message.find(c.message)) << c.call << "\n" << message;
    EXPECT_EQ(std::string::npos, message.find("candidates")) << message;
    // A script's own pcall and xpcall get the same text, after the line too.
    const std::string chunk = std::string("function() ") + c.call + " end";
    EXPECT_EQ(message, AfterPosition(ScriptGets("select(2, pcall(" + chunk + "))"))) << c.call;
    EXPECT_EQ(message, AfterPosition(ScriptGets("select(2, xpcall(" + chunk + ", function(m) return m end))")))
        << c.call;
  }
}

TEST_F(ArgumentErrors, AFunctionTheEngineCallsReportsTheSameText) {
  ASSERT_TRUE(host.DoString("function BadArguments() GetRandomFloat(1) end"));
  console.lines.clear();
  host.CallFunction("BadArguments");
  ASSERT_FALSE(console.lines.empty());
  EXPECT_NE(std::string::npos, console.lines.back().find("GetRandomFloat: takes 2 arguments, got 1 (number); it takes "
                                                         "GetRandomFloat(min: number, max: number)"))
      << console.lines.back();
}

TEST_F(ArgumentErrors, OtherErrorsAreLeftAsTheyAre) {
  EXPECT_NE(std::string::npos, ErrorOf("error('mine')").find("mine"));
  // A binding's own error (an exception) keeps its text.
  EXPECT_NE(std::string::npos, ErrorOf("local e = CreateAutoRegisterEntity(); e:AttachTo(e)")
                                   .find("AttachTo: an entity cannot be attached to itself or to one of its "
                                         "descendants"));
}

}  // namespace
