// Every bound argument that becomes an integer, called with NaN, the
// infinities and numbers out of range: a script error naming the function and
// the argument, never a conversion out of range (UBSan's float-cast-overflow).
//
// The integer arguments are found in what the engine registers (the script
// reference's reader lists each overload's C++ types), so a binding added later
// is in the table by itself; a class the test cannot make must be listed in
// kMadeElsewhere with the reason. Bindings that take a number and make an
// integer or whole pixels of it themselves are listed by hand (kNumberCalls).
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Orrery/Engine/AnimExEntity.h"
#include "Orrery/Engine/CompositionElement.h"
#include "Orrery/Engine/MouseHolder.h"
#include "Orrery/Engine/SpriteExEntity.h"
#include "VisualTestSupport.h"
#include "platform/drawing/luxAnimation.h"
#include "script/ScriptDocs.h"
#include "script/ScriptLuabind.h"
#include "tools/scriptapi/ScriptApiReader.h"

namespace {

// Lua expressions that make an object of each class with integer arguments.
const std::map<std::string, std::string> kMake = {
    {"AnimEntity", "AnimEntity()"},
    {"Animation", "intTestAnim:GetAnimation()"},
    {"AnimationEffector", "CreateAnimationEffector()"},
    {"CAnimationMask", "CreateAnimationMask('intTestMask', CreateMask(4, 4), 0, 0, 0, 0, 1, 1)"},
    {"CAnimationMesh", "CreateAnimationMesh('intTestMesh', CreateMesh(0, 0, 100, 50, 3, 2), 0, 0, 0, 0, 1, 1)"},
    {"CGameStateRecord", "CGameStateRecord()"},
    {"CTextEntity", "CreateTextEntityWOLocalization('intTestFont', 'x')"},
    {"CheckBox", "CreateCheckBox()"},
    {"FramesEffector", "CreateFramesEffector()"},
    {"GUIControl", "CreateCheckBox()"},
    {"ListboxEntityEx", "CreateListBoxEntityEx('intTestList', nil)"},
    {"MeshAnimation", "CreateMesh()"},
    {"MovieEntity", "CreateMovieEntity()"},
    {"Slider", "CreateSlider()"},
    {"Text", "CreateTextField()"},
    {"spr", "intTestAnim:GetAnimation()"},  // an animation is a sprite
    {"SOLVAnimationEffector", "CreateAnimationEffector()"},
    {"vector_players", "vector_players()"},
};

// Classes whose objects need a running game (the application, a level, the
// physics, a movie file, the preloader); their integer arguments go through
// the same converters as every other one (script/ScriptIntegers.h).
const std::map<std::string, std::string> kMadeElsewhere = {
    {"GameApp", "the application (the runner's APP)"},
    {"CGameObjectBase", "a level's play field"},
    {"CPhysicsObject", "a physics world"},
    {"CVideoEntity", "a movie file"},
    {"CResourcePreloadManager", "the running game's preloader"},
    {"vector_string", "a folder's file list"},
    {"vector_tool_info", "a level's tool list"},
};

bool IsInteger(const std::string& type) {
  static const std::set<std::string> kIntegers = {"int",       "unsigned int",       "long",        "unsigned long",
                                                  "short",     "unsigned short",     "signed char", "unsigned char",
                                                  "long long", "unsigned long long", "char"};
  return kIntegers.count(type) != 0;
}

// A harmless value of a C++ argument type, as Lua code.
std::string ValueOf(const std::string& type) {
  if (type == "bool") return "false";
  if (type.find("std::string") != std::string::npos) return "'x'";
  if (type.find("Vector") != std::string::npos) return "Vector(0, 0)";
  if (!type.empty() && type.back() == '*') return "nil";
  if (!type.empty() && type.back() == '&') {  // an object of a bound class
    const std::string name = type.substr(0, type.find_first_of(" &"));
    const auto made = kMake.find(name);
    return made != kMake.end() ? made->second : "nil";
  }
  return "1";  // numbers of every kind
}

struct SBadNumber {
  const char* lua;
  const char* said;  // what the error says of it
};
const SBadNumber kBadNumbers[] = {
    {"0/0", "is NaN"},
    {"1/0", "is infinite"},
    {"-1/0", "is minus infinite"},
    {"1e300", "is 1.0000000000000001e+300, out of range"},
    {"2^64", "is 1.8446744073709552e+19, out of range"},
};

class IntegerArguments : public visualtest::ScriptTest {
 protected:
  // Objects the expressions of kMake use: an animation entity with an
  // animation, a sprite entity.
  void MakeObjects() {
    ASSERT_TRUE(Run("intTestAnim = CreateAnimationEntity(); intTestSprite = Sprite()"));
    luxAnimation picture(nullptr, 4, 10.0f, 0, 0, 8, 8);
    luabind::object_cast<Orrery::CAnimExEntity*>(luabind::globals(host.GetState())["intTestAnim"])
        ->SetAnimationCopy(picture);
  }
  // The error of calling `call`, or "" when it raised none.
  std::string ErrorOf(const std::string& call) {
    EXPECT_TRUE(Run("intTestOk, intTestError = pcall(function() " + call + " end)")) << call;
    if (String("tostring(intTestOk)") == "true") return std::string();
    return String("tostring(intTestError)");
  }
};

}  // namespace

TEST_F(IntegerArguments, EveryBoundIntegerArgumentRefusesNumbersThatAreNoInteger) {
  MakeObjects();

  const scriptapi::SInterface api = scriptapi::ReadInterface(host.GetState());
  int checked = 0;
  std::vector<std::string> unaccounted;
  auto check = [&](const std::string& owner, const std::string& name, const scriptapi::SOverload& o) {
    const bool method = !owner.empty();
    for (std::size_t i = method ? 1 : 0; i < o.args.size(); ++i) {
      if (!IsInteger(o.args[i])) continue;
      const std::string signature = scriptapi::RawSignature(name, o) + (method ? " of " + owner : "");
      if (method && !kMake.count(owner)) {
        if (!kMadeElsewhere.count(owner)) unaccounted.push_back(signature);
        continue;
      }
      const int position = static_cast<int>(method ? i : i + 1);  // as the script counts them
      for (const SBadNumber& bad : kBadNumbers) {
        std::string args;
        for (std::size_t k = method ? 1 : 0; k < o.args.size(); ++k) {
          if (!args.empty()) args += ", ";
          args += k == i ? std::string(bad.lua) : ValueOf(o.args[k]);
        }
        const std::string call =
            method ? "local o = " + kMake.at(owner) + "; o:" + name + "(" + args + ")" : name + "(" + args + ")";
        const std::string error = ErrorOf(call);
        // As a wrong argument's error names it: the class that bound the
        // method and the argument's name from its description; a fast method
        // (script/FastMethods.h) names the method alone. Both after the line
        // that called it.
        const std::string where = ": argument " + std::to_string(position);
        const script::SDocEntry* doc =
            script::FindDescription(owner, name, static_cast<int>(o.args.size()) - (method ? 1 : 0));
        const std::string argument =
            doc && static_cast<std::size_t>(position) <= doc->args.size() ? " (" + doc->args[position - 1] + ")" : "";
        const std::string named = (method ? owner + ":" : "") + name + where + argument + " " + bad.said;
        const std::string plain = name + where + " " + bad.said;
        EXPECT_TRUE(error.find("]:1: " + named) != std::string::npos ||
                    (method && error.find("]:1: " + plain) != std::string::npos))
            << signature << ": " << call << "\n  gave: " << error << "\n  expected: " << named;
        EXPECT_NE(std::string::npos, error.find("; a number from ")) << signature << ": " << error;
      }
      ++checked;
    }
  };
  for (const scriptapi::SClass& c : api.classes)
    for (const scriptapi::SFunction& f : c.methods)
      for (const scriptapi::SOverload& o : f.overloads) check(c.name, f.name, o);
  for (const scriptapi::SFunction& f : api.functions)
    for (const scriptapi::SOverload& o : f.overloads) check("", f.name, o);
  EXPECT_TRUE(unaccounted.empty()) << "integer arguments of classes the test cannot make (add them to kMake or "
                                      "kMadeElsewhere): "
                                   << ::testing::PrintToString(unaccounted);
  EXPECT_GE(checked, 50);
  ASSERT_TRUE(Run("intTestAnim:Destroy(); intTestAnim, intTestSprite = nil, nil; collectgarbage()"));
}

// Numbers that the binding itself makes an integer or whole pixels of.
TEST_F(IntegerArguments, NumbersMadeIntegersByTheBindingsAreCheckedToo) {
  MakeObjects();
  struct SCall {
    const char* call;  // %: the bad number
    const char* name;  // as the error names it
    int position;
    bool inFloats = false;  // the number reaches the binding in a float (a Rect): 1e300 is infinite there
  };
  const SCall calls[] = {
      {"intTestSprite:SetColor(%)", "Sprite:SetColor", 1},
      {"intTestSprite:SetTextureRect(Rect(0, 0, %, 8))", "Sprite:SetTextureRect", 3, true},
      {"intTestElement:SetBlendColor(%)", "CompositionElement:SetBlendColor", 1},
      {"MouseHolder:SetX(%)", "MouseHolder:SetX", 1},
      {"MouseHolder:SetXY(1, %)", "MouseHolder:SetXY", 2},
      {"MouseHolder:SetY(%)", "MouseHolder:SetY", 1},
      {"intTestAnim:GetAnimation():SetTextureRect(0, %, 8, 8)", "Animation:SetTextureRect", 2},
  };
  Orrery::PublishMouseHolder();  // in the test's entity list
  // An element belongs to the sequence it is added to; this one is in none, so
  // the test makes it once and deletes it itself.
  std::unique_ptr<Orrery::CCompositionElement> element(Orrery::CreateCompositionElement("intTestElement"));
  ASSERT_TRUE(element);
  luabind::globals(host.GetState())["intTestElement"] = element.get();
  for (const SCall& c : calls) {
    for (const SBadNumber& bad : kBadNumbers) {
      std::string call = c.call;
      call.replace(call.find('%'), 1, bad.lua);
      const std::string error = ErrorOf(call);
      // Worded as the integer arguments' errors: the number as the script gave it.
      const std::string said = c.inFloats && std::string(bad.lua) == "1e300" ? "is infinite" : bad.said;
      EXPECT_NE(std::string::npos, error.find("]:1: " + std::string(c.name) + ": argument " +
                                              std::to_string(c.position) + " " + said + "; "))
          << call << "\n  gave: " << error;
      EXPECT_NE(std::string::npos, error.find("; a number from ")) << call << "\n  gave: " << error;
    }
  }
  // The holder stays where it was; finite positions still move it.
  EXPECT_EQ("", ErrorOf("MouseHolder:SetXY(12, 34)"));
  EXPECT_EQ(12, Number("MouseHolder:GetX()"));
  // Colours keep their two spellings: a negative number is the same ARGB colour.
  EXPECT_EQ("", ErrorOf("intTestSprite:SetColor(-16777216)"));
  EXPECT_EQ("", ErrorOf("intTestSprite:SetColor(4278190080)"));
  ASSERT_TRUE(Run("intTestElement = nil; collectgarbage()"));
  ASSERT_TRUE(Run("intTestAnim:Destroy(); intTestAnim, intTestSprite = nil, nil; collectgarbage()"));
}
