#pragma once
// Lua 5.1's library functions that trust arguments a script controls, checked
// before they run. Each is Lua's own once its arguments pass (called in the
// same frame, so its errors name it as Lua's do); what it refuses is an
// argument error or a script error, as later Lua versions give:
//   - string.find, string.match, string.gmatch and string.gsub are the
//     engine's (script/PatternMatching.h): Lua 5.1's patterns and results over
//     a matcher whose depth is bounded ("pattern too complex"), where Lua's own
//     overflowed the C stack on a pattern of some 100,000 items.
//   - unpack(t, i, j) counts j - i + 1 in an int: unpack({}, -2^31, 2^31 - 1)
//     overflowed it and ended the game. A range beyond the int range is
//     "too many results to unpack", as a long one was already.
//   - table.insert(t, pos, v) moves every element between the table's end
//     and pos, and takes pos as an int: pos = -1e8 or 2^31 (which became
//     -2^31) moved elements for minutes. A position below 1 or past the int
//     range is "position out of bounds", as later Lua versions give.
//   - table.remove(t, pos) takes pos as an int too, wrapped past the int
//     range (2^32 + 1 removed t[1]): such a position is "position out of
//     bounds"; any other is Lua's (nothing is removed outside 1 to #t).
//   - string.rep(s, n) adds s n times, one character at a time: an empty s
//     with n = 1e15 never ended, and 1e9 bytes took seconds to reach the
//     memory bound. A result of 2 GB or more is "resulting string too large";
//     an empty s or n below 1 gives "" at once; a long result is made by
//     doubling (its allocations meet the scripts' memory bound at once).

#include <lua.hpp>

namespace script {

// Puts the checked forms in place of the library's (once, when the state is
// made, before any script runs).
void InstallLibraryChecks(lua_State* L);

}  // namespace script
