#pragma once
// The engine's pattern functions: string.find, string.match, string.gmatch
// (and string.gfind, its older name) and string.gsub, with Lua 5.1's patterns,
// results and errors, over a matcher whose recursion is bounded while it
// matches.
//
// Lua 5.1's matcher recurses once for every capture and every quantified item
// it enters, whether or not the item matches anything, and nothing bounds it:
// a pattern of some 100,000 items ("a?" repeated) overflowed the C stack (a
// segmentation fault). This matcher takes a quantified item that matches
// nothing at its place, and a plain single character, without a nested call,
// so its depth grows only with the captures and with the items that matched a
// character (or, for "-", that could); past kMaxMatchDepth nested calls the
// match is the error "pattern too complex", as in later Lua versions. A pattern
// of any length on a short subject matches as in Lua 5.1; a long chain of
// quantified items matched one after another is refused, never a crash.
// string.find's plain search (its fourth argument, or a pattern without special
// characters) is Lua's own.

#include <lua.hpp>

namespace script {

// The most nested calls of the matcher in one match (Lua 5.2's bound).
constexpr int kMaxMatchDepth = 200;

// Puts the engine's pattern functions in the `string` table at stack index
// `string` (once, when the state is made, before any script runs).
void InstallPatternFunctions(lua_State* L, int string);

}  // namespace script
