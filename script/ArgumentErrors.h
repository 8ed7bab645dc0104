#pragma once
// The error of a call whose arguments match none of a bound function's forms,
// in a script's terms. luabind says it with C++ signatures ("No matching
// overload found, candidates: CGameObject* CreateObject(CPlayField&,...)");
// the script host's message handler rewrites it, with the argument names kept
// beside the registrations (script/ScriptDocs.h), as
//
//   CPlayField:CreateObject: argument 3 (x) must be a number, got string;
//   it takes CPlayField:CreateObject(name: string, picture: CAnimation?, x: number, ...)
//
// or, for a name with several forms, the types given and every form. The fast
// methods (script/FastMethods.h) say the same in their own words. A script's
// own pcall and xpcall get the same text (InstallProtectedCalls).

#include <string>

struct lua_State;

namespace script {

// When the error value at `index` is luabind's "No matching overload" (or
// "Ambiguous") message for the function running at stack level `level` (1 in a
// message handler: the function that raised the error), returns the message
// in a script's terms; otherwise an empty string. Reads the call's arguments
// where they still lie (a message handler runs before the stack unwinds).
std::string ArgumentErrorText(lua_State* L, int index, int level = 1);

// How the bound function running now (stack level 0: a converter of its
// arguments asks) names its argument at stack `index`, as the message above
// does: "CEntity:SetTag: argument 1 (tag) " (a method's object not counted;
// the name in parentheses when the function is described), "Vector.x " for a
// property. Empty when no luabind function runs.
std::string BoundArgumentName(lua_State* L, int index);

// A message handler for lua_pcall that only does that: its result is the
// error value, in a script's terms when it is such a message.
int ArgumentErrorHandler(lua_State* L);

// Replaces the global functions "pcall" and "xpcall" with forms whose message
// handler says such an error in a script's terms before the script sees it
// (a script's own protected call has no handler of the host's). Call once,
// after the standard libraries are open.
void InstallProtectedCalls(lua_State* L);

}  // namespace script
