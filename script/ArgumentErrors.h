#pragma once
// The error of a call whose arguments match none of a bound function's forms,
// in a script's terms. luabind says it with C++ signatures ("No matching
// overload found, candidates: CGameObject* CreateObject(CPlayField&,...)");
// where luabind raises it, the engine says it instead (script/LuabindErrors.h),
// with the argument names kept beside the registrations (script/ScriptDocs.h),
// as
//
//   CPlayField:CreateObject: argument 3 (x) must be a number, got string;
//   it takes CPlayField:CreateObject(name: string, picture: CAnimation?, x: number, ...)
//
// or, for a name with several forms, the types given and every form. The fast
// methods (script/FastMethods.h) say the same in their own words.

#include <cstddef>
#include <string>

struct lua_State;
struct lua_Debug;

namespace script {

// Whether `message` is luabind's "No matching overload" or "Ambiguous" message.
// Makes no allocation.
bool IsArgumentError(const char* message);

// When `message` is such a message of the luabind function running at stack
// level `level`, returns it in a script's terms; otherwise an empty string.
// Reads the call's arguments where they still lie: the function's values on
// the stack but its last `notArguments` (the error it is raising).
std::string ArgumentErrorText(lua_State* L, const char* message, int level, int notArguments);

// How the bound function running now (stack level 0: a converter of its
// arguments asks) names its argument at stack `index`, as the message above
// does: "CEntity:SetTag: argument 1 (tag) " (a method's object not counted;
// the name in parentheses when the function is described), "Vector.x " for a
// property. Empty when no luabind function runs.
std::string BoundArgumentName(lua_State* L, int index);

// What a bound method or property cannot use in the object at stack `index`:
// an object of a Lua class based on a bound class whose bound part was never
// made (its __init did not call the base's, or that call failed): "the Lazy
// object has no Sprite made (a class based on Sprite makes it by calling
// Sprite.__init(self, ...) in its __init)". Empty for any other value.
std::string UnmadeObjectProblem(lua_State* L, int index);

// Pieces luabind's other errors read the same way (script/LuabindErrors.cpp).
// Whether `s` begins with `head`.
bool StartsWith(const char* s, const char* head);
// How many values the function of the frame `ar` has, its arguments first.
int FrameValueCount(lua_State* L, lua_Debug* ar);
// What the script gave at stack `index`: "number", "nil", "Sprite".
std::string GivenName(lua_State* L, int index);
// "1 argument", "2 arguments".
std::string Counted(std::size_t n);

}  // namespace script
