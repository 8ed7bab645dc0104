#pragma once
// luabind's signatures ("float SetX(CEntity&,float)") read in a script's terms:
// "number", "string", "boolean", a bound class's name. The script reference
// (tools/scriptapi) and the errors of a call whose arguments match none of its
// forms (script/ArgumentErrors.h) both read them this way.

#include <set>
#include <string>
#include <vector>

namespace script {

// One overload as luabind writes it: "float SetX(CEntity&,float)".
struct SSignature {
  std::string result;             // the C++ result type, as luabind names it
  std::vector<std::string> args;  // the C++ argument types (a method's first is its object)
};

// Splits luabind's "result name(arg,arg)" at the name it was given; commas
// inside brackets (template arguments) stay within their type.
SSignature ParseSignature(const std::string& text, const std::string& name);

struct SScriptType {
  std::string name;       // the script's name of the type; empty for no value
  bool maybeNil = false;  // a pointer: nil is allowed / may come back
  bool output = false;    // a reference to a plain value: the binding writes it, the script gets it as a result
  bool isClass = false;   // `name` is a bound class
};

// A C++ type as luabind names it ("float", "Vector const&", "CEntity*",
// "std::string const&") in a script's terms ("number", "Vector", "CEntity" that
// may be nil, "string"). `classes` are the names of the bound classes; another
// C++ type comes back in parentheses ("(b2Body)"), a standard container as
// "iterator".
SScriptType ReadScriptType(const std::string& cpp, const std::set<std::string>& classes);

// "number", "CEntity?" (nil allowed), "" for no value.
std::string ShowScriptType(const SScriptType& t);

// True for an argument that luabind passes itself (the Lua state), not the script.
bool IsImplicitArgument(const std::string& cpp);

// Whether the first argument a script passes is an object of a bound class (or
// the object a constructor makes): a method's. A function of a class table
// (`CGameObject.GetPhysicsWorld()`) takes none.
bool TakesObject(const SSignature& s, const std::set<std::string>& classes);

// The arguments a script passes for an overload: its C++ arguments without the
// method's object (`skipFirst`, when it takes one), the implicit ones and those
// the binding writes back.
std::vector<SScriptType> ScriptArguments(const SSignature& s, bool skipFirst, const std::set<std::string>& classes);

}  // namespace script
