// A bound constructor makes the object luabind made for the call of its class
// (Sprite()), or the bound part of an object of a Lua class based on it, whose
// __init calls Sprite.__init(self, ...). A script can call Class.__init on any
// value: every constructor refuses what it cannot make with a script error that
// names the class, before it makes anything. Before, luabind's constructor took
// any value for such an object: nil, a number, a string or a table was a
// segmentation fault (a null object), a file handle or a proxy had its bytes
// overwritten, and an object already made had its part replaced in place (the
// first leaked). The sanitizer build and valgrind run these too.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include <luabind/luabind.hpp>

#include "framework/EntityManager.h"
#include "script/ScriptDocs.h"
#include "script/ScriptHost.h"
#include "script/ScriptLuabind.h"
#include "support/ScriptValues.h"
#include "tools/scriptapi/ScriptApiReader.h"

namespace {

// Counts its objects: a construction that replaced a part leaked the first
// (one more made than destroyed once the script lets them go).
struct CCtorProbe {
  static int alive;
  CCtorProbe() { ++alive; }
  explicit CCtorProbe(int v) : value(v) { ++alive; }
  CCtorProbe(const CCtorProbe& other) : value(other.value) { ++alive; }
  ~CCtorProbe() { --alive; }
  int Get() const { return value; }
  int value = 0;
};
int CCtorProbe::alive = 0;

// Built on the probe and bound without a constructor of its own: luabind
// copies the base's "__init" into its class.
struct CCtorProbeBuilt : CCtorProbe {
  int Twice() const { return value * 2; }
};

// A constructor that runs a script while it makes its object, as a level's
// does (it runs the level's file).
struct CCtorScriptProbe {
  static int alive;
  CCtorScriptProbe() {
    ++alive;
    CScriptHost::Instance().CallFunction("WhileCtorScriptProbeIsMade");
  }
  ~CCtorScriptProbe() { --alive; }
};
int CCtorScriptProbe::alive = 0;

void RegisterCtorProbes(lua_State* L) {
  using namespace luabind;
  module(L)[class_<CCtorProbe>("CtorProbe")
                .def(constructor<>())
                .def(constructor<int>())
                .def("Get", &CCtorProbe::Get)
                .def_readwrite("value", &CCtorProbe::value),
            class_<CCtorProbeBuilt, bases<CCtorProbe>>("CtorProbeBuilt").def("Twice", &CCtorProbeBuilt::Twice),
            class_<CCtorScriptProbe>("CtorScriptProbe").def(constructor<>())];
}

// One form of a constructor: arguments that fit it, as Lua.
struct SConstructorForm {
  const char* cls;
  const char* args;
  bool madeHere;  // false: its objects need a running game (tests/e2e/constructor_self makes them)
};

// Every form of every constructor the engine binds (a class the engine
// describes with a constructor fails the listing test below until its forms
// are here), and the probes'.
const SConstructorForm kForms[] = {
    {"Sprite", "", true},
    {"AnimEntity", "", true},
    {"CTextEntity", "'text'", true},
    {"CParticleSystemEntity", "", true},
    {"AnimationEffector", "", true},
    {"AutoRegAnimationEffector", "", true},
    {"CButtonEntity", "'', '', '', 'button', nil", true},
    {"CButtonEntity", "nil, nil, nil, 'button', nil", true},
    {"CTask", "'task'", true},
    {"CGameStateRecord", "", true},
    {"CGameState", "'state.xml'", true},
    {"vector_players", "", true},
    {"vector_string", "", true},
    {"ToolInfo", "", true},
    {"Vector", "", true},
    {"Vector", "1, 2", true},
    {"Rect", "", true},
    {"Rect", "1, 2, 3, 4", true},
    {"b2Vec2", "1, 2", true},
    {"CLevelScreen", "'Cove', 'data/Scripts/Levels/Cove.lua'", false},
    {"CPlayField", "nil", false},
    {"CtorProbe", "", true},
    {"CtorProbe", "7", true},
    {"CtorScriptProbe", "", true},
};

// A value a script may hand a constructor as its object, and what the error
// says it got ("%s": the constructor's class).
struct SOddSelf {
  const char* what;
  const char* value;  // Lua
  const char* got;
  const char* madeBy = "";  // the class whose constructor may make it
};

const SOddSelf kOddSelves[] = {
    {"nil", "nil", "nil"},
    {"nothing", "", "no value"},
    {"a number", "5", "number"},
    {"a string", "'text'", "string"},
    {"a boolean", "true", "boolean"},
    {"a table", "{}", "table"},
    {"a table with a raising __index", "setmetatable({}, {__index = function() error('the __index ran') end})",
     "table"},
    {"a function", "print", "function"},
    {"a coroutine", "coroutine.create(function() end)", "thread"},
    {"a file handle", "io.stdout", "userdata"},
    {"a proxy", "newproxy(true)", "userdata"},
    {"a proxy with a raising __index", "ctorRaisingProxy", "userdata"},
    {"a class", "CtorProbe", "class CtorProbe"},
    {"its own class", "%s", "class %s"},
    {"an object of another class", "ToolInfo()", "a ToolInfo already made"},
    {"an object of a probe class", "CtorProbe(3)", "a CtorProbe already made"},
    {"an object of a Lua class based on nothing bound", "CtorPlain()", "a CtorPlain (CtorPlain is not based on %s)"},
    {"an unmade object of a Lua class based on another class", "CtorLazyTool()",
     "a CtorLazyTool (CtorLazyTool is not based on %s)", "ToolInfo"},
    {"an object of its own class already made", "ctorMade", "%a already made"},
};

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

std::string WithArticle(const std::string& name) {
  return (name.find_first_of("AEIOUaeiou") == 0 ? "an " : "a ") + name;
}

// The error of a constructor of `cls` that got `got`.
std::string SelfError(const std::string& cls, const std::string& got) {
  return cls + ".__init: self must be " + WithArticle(cls) + " being made, got " + got + "; call " + cls +
         "(...) to make one, or " + cls + ".__init(self, ...) once in the __init of a class based on " + cls;
}

class ConstructorSelf : public ::testing::Test {
 protected:
  void SetUp() override {
    CScriptHost::AddBindings(&RegisterCtorProbes);
    CCtorProbe::alive = 0;
    CCtorScriptProbe::alive = 0;
    ASSERT_TRUE(Run(R"(
      class 'CtorPlain'
      function CtorPlain:__init() end
      class 'CtorLazyTool' (ToolInfo)
      function CtorLazyTool:__init() end
      ctorRaisingProxy = newproxy(true)
      getmetatable(ctorRaisingProxy).__index = function() error('the __index ran') end
      function WhileCtorScriptProbeIsMade() end
    )"));
  }
  void TearDown() override {
    Run("ctorMade, ctorKept, ctorCase, ctorOk, ctorError, ctorRaisingProxy, ctorResults = nil collectgarbage()");
    // What the scripts made and let go is destroyed: nothing was leaked.
    EXPECT_EQ(0, CCtorProbe::alive);
    EXPECT_EQ(0, CCtorScriptProbe::alive);
  }
  bool Run(const std::string& chunk) { return host.DoString(chunk); }
  std::string Text(const std::string& expr) { return testsupport::ScriptText(expr); }
  // The error a script's pcall of the chunk (a function body) gets, without the
  // line in front; "ok" when it succeeded.
  std::string Outcome(const std::string& body) {
    EXPECT_TRUE(Run("ctorOk, ctorError = pcall(function() " + body + " end)")) << body;
    if (Text("ctorOk") == "true") return "ok";
    // After the line of the script that called: '[string "..."]:1: '.
    const std::string error = Text("ctorError");
    const std::size_t name = error.find("\"]:");
    const std::size_t at = name == std::string::npos ? name : error.find(": ", name);
    EXPECT_TRUE(error.rfind("[string \"", 0) == 0 && at != std::string::npos) << error;
    return at == std::string::npos ? error : error.substr(at + 2);
  }

  CEntityManager list;  // the entities the constructors make join it
  CScriptHost& host = CScriptHost::Instance();
};

}  // namespace

TEST_F(ConstructorSelf, EveryConstructorIsListed) {
  std::map<std::string, size_t> listed;
  for (const SConstructorForm& f : kForms) ++listed[f.cls];
  size_t checked = 0;
  for (const scriptapi::SClass& cls : scriptapi::ReadInterface(host.GetState()).classes) {
    bool engines = false;  // the engine describes its constructors; other tests' probe classes have none
    for (const scriptapi::SOverload& o : cls.constructors)
      engines = engines || script::FindDescription("", cls.name, static_cast<int>(o.args.size()) - 1) != nullptr;
    if (!engines) continue;
    ++checked;
    EXPECT_EQ(cls.constructors.size(), listed[cls.name]) << cls.name << ": a form of its constructor is not listed";
  }
  EXPECT_EQ(18u, checked);  // the engine's classes with a constructor
}

// Each form of each constructor called on each value it cannot make, under a
// script's pcall: the error names the class and what it got, and nothing is
// made. An object already made keeps its part (tostring names the part's
// address). Before: a segmentation fault for nil, a number, a string, a
// boolean, a table, a function or a coroutine in the constructors of 11
// classes (the other 7 took more arguments and refused a call with the object
// alone, but not with their arguments), memory written through a file handle
// or a proxy, and an object's part replaced.
TEST_F(ConstructorSelf, EveryConstructorRefusesWhatItCannotMake) {
  std::vector<std::string> failures;
  for (const SConstructorForm& f : kForms) {
    const std::string cls = f.cls;
    const std::string args = *f.args ? std::string(", ") + f.args : "";
    for (const SOddSelf& self : kOddSelves) {
      const std::string what = cls + "(" + f.args + ") on " + self.what;
      const std::string value = Replace(self.value, "%s", cls);
      const bool own = value == "ctorMade";
      if ((own && !f.madeHere) || cls == self.madeBy) continue;
      if (own) {
        ASSERT_TRUE(Run("ctorMade = " + cls + "(" + f.args + ")")) << what;
      }
      const std::string before = own ? Text("ctorMade") : "";
      // "nothing" is the call without any argument.
      const std::string call = value.empty() ? cls + ".__init()" : cls + ".__init(" + value + args + ")";
      const std::string got = Replace(Replace(self.got, "%a", WithArticle(cls)), "%s", cls);
      const std::string outcome = Outcome(call);
      if (outcome != SelfError(cls, got)) failures.push_back(what + ": " + outcome);
      if (own && Text("ctorMade") != before)
        failures.push_back(what + ": the object's part changed: " + before + " became " + Text("ctorMade"));
      Run("ctorMade = nil collectgarbage()");
      // Every probe made (as the object given, or by the refused call) is gone.
      if (CCtorProbe::alive != 0 || CCtorScriptProbe::alive != 0) failures.push_back(what + ": a probe was kept");
    }
  }
  EXPECT_TRUE(failures.empty()) << ::testing::PrintToString(failures);
}

// A call of __init with the wrong object and arguments that fit none of the
// constructor's forms says the object (the arguments are luabind's to check
// first, so this is the wrong-argument report's text); a Lua class's __init
// that gives its base's wrong arguments names the class. Before: "__init:
// takes 2 arguments, got 1 (nil); it takes __init(any, string)", without the
// class.
TEST_F(ConstructorSelf, WrongArgumentsWithTheWrongObjectSayTheObject) {
  const struct {
    const char* call;
    const char* error;
  } cases[] = {
      {"CTask.__init(nil)", "CTask.__init: self must be a CTask being made, got nil; "},
      {"CTask.__init({}, 1, 2)", "CTask.__init: self must be a CTask being made, got table; "},
      {"CButtonEntity.__init(5, 1)", "CButtonEntity.__init: self must be a CButtonEntity being made, got number; "},
      {"Vector.__init(Vector(), 'x')", "Vector.__init: self must be a Vector being made, got a Vector already made; "},
      // An argument whose __index raises is not read through it.
      {"CTask(setmetatable({}, {__index = function() error('the __index ran') end}))",
       "CTask: argument 1 (textId) must be a string, got table; it takes CTask(textId: string)"},
      {"CTask.__init(ctorRaisingProxy, setmetatable({}, {__index = function() error('the __index ran') end}))",
       "CTask.__init: self must be a CTask being made, got userdata; "},
      {"class 'CtorTask' (CTask) function CtorTask:__init() CTask.__init(self) end CtorTask()",
       "CTask: takes 1 argument, got 0; it takes CTask(textId: string)"},
      {"class 'CtorPoint' (Vector) function CtorPoint:__init() Vector.__init(self, 'x') end CtorPoint()",
       "Vector: no form of it takes (string); its forms:"},
  };
  for (const auto& c : cases) {
    const std::string outcome = Outcome(c.call);
    EXPECT_EQ(0u, outcome.rfind(c.error, 0)) << c.call << "\n" << outcome;
  }
}

// Lua classes based on a bound class, each __init making (or not) the bound
// part its own way; what the object is afterwards, and that every part made is
// destroyed once the script lets the objects go (TearDown).
TEST_F(ConstructorSelf, LuaClassesMakeTheirBoundPartOnce) {
  const struct {
    const char* what;
    const char* init;  // the body of CtorCase:__init()
    const char* made;  // CtorCase()'s outcome: "ok" or the start of its error
    const char* kept;  // tostring(ctorKept:Get()) after it (the object as __init kept it), or "" for none
    int alive;         // probes alive while ctorKept holds the object
  } cases[] = {
      {"calls its base's once", "CtorProbe.__init(self, 7) ctorKept = self", "ok", "7", 1},
      {"through a class based on it", "CtorCaseBase.__init(self) ctorKept = self", "ok", "5", 1},
      {"calls its base's twice", "CtorProbe.__init(self, 7) ctorKept = self CtorProbe.__init(self, 8)",
       "CtorProbe.__init: self must be a CtorProbe being made, got a CtorCase already made; ", "7", 1},
      {"calls its base's on nil", "ctorKept = self CtorProbe.__init(nil, 7)",
       "CtorProbe.__init: self must be a CtorProbe being made, got nil; ",
       "CtorProbe:Get: the CtorCase object has no CtorProbe made (a class based on CtorProbe makes it by calling "
       "CtorProbe.__init(self, ...) in its __init)",
       0},
      {"calls its base's on another object", "ctorKept = self CtorProbe.__init(CtorProbe(1), 7)",
       "CtorProbe.__init: self must be a CtorProbe being made, got a CtorProbe already made; ", "CtorProbe:Get: the",
       0},
      {"replaces its self before calling its base's", "ctorKept = self self = {} CtorProbe.__init(self, 7)",
       "CtorProbe.__init: self must be a CtorProbe being made, got table; ", "CtorProbe:Get: the", 0},
      {"calls another class's", "ctorKept = self Vector.__init(self)",
       "Vector.__init: self must be a Vector being made, got a CtorCase (CtorCase is not based on Vector); ",
       "CtorProbe:Get: the", 0},
      {"never calls its base's", "ctorKept = self", "ok",
       "CtorProbe:Get: the CtorCase object has no CtorProbe made (a class based on CtorProbe makes it by calling "
       "CtorProbe.__init(self, ...) in its __init)",
       0},
  };
  ASSERT_TRUE(Run(R"(
    class 'CtorCaseBase' (CtorProbe)
    function CtorCaseBase:__init() CtorProbe.__init(self, 5) end
  )"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const bool based = std::string(c.what) == "through a class based on it";
    ASSERT_TRUE(Run(std::string("class 'CtorCase' (") + (based ? "CtorCaseBase" : "CtorProbe") + ")\n" +
                    "function CtorCase:__init() " + c.init + " end"));
    const std::string made = Outcome("ctorCase = CtorCase()");
    EXPECT_EQ(0u, made.rfind(c.made, 0)) << made;
    const std::string kept = Outcome("return ctorKept:Get()");
    if (kept == "ok") {
      EXPECT_EQ(c.kept, Text("ctorKept:Get()"));
    } else {
      EXPECT_EQ(0u, kept.rfind(c.kept, 0)) << kept;
    }
    // The property and tostring on it as it is.
    const std::string property = Outcome("return ctorKept.value");
    if (c.alive) {
      EXPECT_EQ("ok", property);
    } else {
      EXPECT_EQ(0u, property.rfind("CtorProbe.value: the CtorCase object has no CtorProbe made", 0)) << property;
    }
    EXPECT_EQ("ok", Outcome("return tostring(ctorKept)"));
    ASSERT_TRUE(Run("ctorCase = nil collectgarbage()"));
    EXPECT_EQ(c.alive, CCtorProbe::alive);
    ASSERT_TRUE(Run("ctorKept = nil collectgarbage()"));
    EXPECT_EQ(0, CCtorProbe::alive);
  }
}

// An engine class's fast methods on an object whose bound part was never
// made say so too (before: "SetXY: the object is not of the class that has
// this method"), and so do its luabind methods (before: "CEntity:Destroy: no
// form of it takes (); ...") and properties (before: "Vector.x must be a
// number, got number").
TEST_F(ConstructorSelf, AnObjectWhoseBasePartWasNeverMadeSaysSo) {
  ASSERT_TRUE(Run(R"(
    class 'CtorLazySprite' (Sprite)
    function CtorLazySprite:__init() end
    class 'CtorLazyVector' (Vector)
    function CtorLazyVector:__init() end
    ctorLazySprite, ctorLazyVector = CtorLazySprite(), CtorLazyVector()
  )"));
  const char* kSpriteMade =
      "the CtorLazySprite object has no Sprite made (a class based on Sprite makes it by calling "
      "Sprite.__init(self, ...) in its __init)";
  const char* kVectorMade =
      "the CtorLazyVector object has no Vector made (a class based on Vector makes it by "
      "calling Vector.__init(self, ...) in its __init)";
  const struct {
    const char* call;
    std::string error;
  } cases[] = {
      {"ctorLazySprite:SetXY(1, 2)", std::string("SetXY: ") + kSpriteMade},
      {"return ctorLazySprite:GetX()", std::string("GetX: ") + kSpriteMade},
      {"ctorLazySprite:Destroy()", std::string("CEntity:Destroy: ") + kSpriteMade},
      {"ctorLazySprite:SetSprite('x')", std::string("Sprite:SetSprite: ") + kSpriteMade},
      {"return ctorLazyVector.x", std::string("Vector.x: ") + kVectorMade},
      {"ctorLazyVector.x = 4", std::string("Vector.x: ") + kVectorMade},
      {"return ctorLazyVector:Length()", std::string("Vector:Length: ") + kVectorMade},
  };
  for (const auto& c : cases) EXPECT_EQ(c.error, Outcome(c.call)) << c.call;
  // Made late, the part is the object's own from then on.
  EXPECT_EQ("ok", Outcome("Vector.__init(ctorLazyVector, 3, 4)"));
  EXPECT_EQ("5", Text("ctorLazyVector:Length()"));
  ASSERT_TRUE(Run("ctorLazySprite, ctorLazyVector = nil, nil collectgarbage()"));
}

// A constructor that runs a script (a level's runs its file): the object it
// is making cannot be made a second time from inside. Before, the inner call
// made it and the outer one then wrote its own part over the inner one's (the
// inner object leaked).
TEST_F(ConstructorSelf, AnObjectIsNotMadeAgainWhileItsConstructorRuns) {
  ASSERT_TRUE(Run(R"(
    class 'CtorScripted' (CtorScriptProbe)
    function CtorScripted:__init() ctorKept = self CtorScriptProbe.__init(self) end
    function WhileCtorScriptProbeIsMade()
      if ctorKept then ctorResults = {pcall(CtorScriptProbe.__init, ctorKept)} end
    end
    ctorCase = CtorScripted()
  )"));
  EXPECT_EQ(1, CCtorScriptProbe::alive);
  EXPECT_EQ("false", Text("ctorResults[1]"));
  const std::string error = Text("ctorResults[2]");
  EXPECT_NE(std::string::npos,
            error.find(SelfError("CtorScriptProbe", "a CtorScripted that its constructor is making")))
      << error;
  ASSERT_TRUE(Run("ctorCase, ctorKept = nil, nil collectgarbage()"));
  EXPECT_EQ(0, CCtorScriptProbe::alive);
}

// A bound class built on one with a constructor, without a constructor of its
// own, got its base's: the call of the class made a base object in an object
// of the class built on it, whose own methods then found no object. Now it is
// the base's constructor's error, and nothing is made.
TEST_F(ConstructorSelf, AClassWithoutAConstructorOfItsOwnMakesNothing) {
  EXPECT_EQ(SelfError("CtorProbe", "a CtorProbeBuilt (CtorProbeBuilt has no constructor of its own)"),
            Outcome("return CtorProbeBuilt(3)"));
  EXPECT_EQ(0, CCtorProbe::alive);
}
