#include "script/LibraryChecks.h"

#include <climits>
#include <cmath>
#include <cstddef>
#include <initializer_list>

#include "script/LibraryWrappers.h"
#include "script/PatternMatching.h"

namespace script {
namespace {

bool InIntRange(lua_Number n) { return n >= INT_MIN && n <= INT_MAX; }

int CheckedUnpack(lua_State* L) {
  luaL_checktype(L, 1, LUA_TTABLE);
  // Lua reads both as ints, truncated: the count is that of the truncated
  // numbers (0.5 to 2^31-1 is 2^31 results, past an int).
  const lua_Number i = std::trunc(luaL_optnumber(L, 2, 1));
  const lua_Number j =
      lua_isnoneornil(L, 3) ? static_cast<lua_Number>(lua_objlen(L, 1)) : std::trunc(luaL_checknumber(L, 3));
  if (i > j) return 0;
  if (!InIntRange(i) || !InIntRange(j) || j - i >= INT_MAX) return luaL_error(L, "too many results to unpack");
  return CallLibraryOwn(L);
}

// table.insert(t, pos, v) moves every element from the table's end down to
// pos: a position below 1, or past the int range (which Lua's conversion
// wraps), is refused, as later Lua versions refuse it.
int CheckedInsert(lua_State* L) {
  if (lua_gettop(L) == 3) {
    luaL_checktype(L, 1, LUA_TTABLE);
    const lua_Number pos = luaL_checknumber(L, 2);
    luaL_argcheck(L, pos >= 1 && pos <= INT_MAX, 2, "position out of bounds");
  }
  return CallLibraryOwn(L);
}

// table.remove(t, pos) checks first that pos lies from 1 to #t, and removes
// nothing otherwise (0 and -1 included): it moves at most #t elements, and
// every position in the int range is left to it. A position past the int
// range (NaN too) is refused: Lua's conversion wraps it, and 2^32 + 1 removed
// t[1].
int CheckedRemove(lua_State* L) {
  luaL_checktype(L, 1, LUA_TTABLE);
  if (!lua_isnoneornil(L, 2)) {
    const lua_Number pos = std::trunc(luaL_checknumber(L, 2));
    luaL_argcheck(L, InIntRange(pos), 2, "position out of bounds");
  }
  return CallLibraryOwn(L);
}

int CheckedRep(lua_State* L) {
  std::size_t length = 0;
  luaL_checklstring(L, 1, &length);
  const lua_Number n = luaL_checknumber(L, 2);
  if (length == 0 || !(n >= 1)) {
    lua_pushliteral(L, "");
    return 1;
  }
  const lua_Number total = std::floor(n) * static_cast<lua_Number>(length);
  if (total >= 2147483648.0) return luaL_error(L, "resulting string too large");
  if (total <= 65536) return CallLibraryOwn(L);
  // By doubling: the piece at 2, the result at 3.
  auto count = static_cast<long long>(n);
  lua_settop(L, 1);
  lua_pushvalue(L, 1);
  lua_pushliteral(L, "");
  while (count > 0) {
    if (count & 1) {
      lua_pushvalue(L, 2);
      lua_concat(L, 2);
    }
    count >>= 1;
    if (count > 0) {
      lua_pushvalue(L, 2);
      lua_pushvalue(L, 2);
      lua_concat(L, 2);
      lua_replace(L, 2);
    }
  }
  return 1;
}

}  // namespace

void InstallLibraryChecks(lua_State* L) {
  WrapLibraryFunction(L, LUA_GLOBALSINDEX, "unpack", &CheckedUnpack);
  lua_getfield(L, LUA_GLOBALSINDEX, "string");
  if (lua_istable(L, -1)) {
    const int string = lua_gettop(L);
    InstallPatternFunctions(L, string);
    WrapLibraryFunction(L, string, "rep", &CheckedRep);
  }
  lua_pop(L, 1);
  lua_getfield(L, LUA_GLOBALSINDEX, "table");
  if (lua_istable(L, -1)) {
    const int table = lua_gettop(L);
    WrapLibraryFunction(L, table, "insert", &CheckedInsert);
    WrapLibraryFunction(L, table, "remove", &CheckedRemove);
  }
  lua_pop(L, 1);
}

}  // namespace script
