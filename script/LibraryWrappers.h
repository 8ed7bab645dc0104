#pragma once
// The engine's own forms of some of Lua's library functions (newproxy, rawset,
// rawget, collectgarbage): each is a C closure whose upvalue 1 is the
// library's own, which it calls where it has nothing of its own to do.

#include <lua.hpp>

namespace script {

// Calls the library's own function (upvalue 1) with this call's arguments and
// returns its results.
inline int CallLibraryOwn(lua_State* L) {
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
  return lua_gettop(L);
}

// Puts `fn` in the place of the global function `name`, with the library's
// own as its upvalue 1 (nothing when there is no such global).
inline void WrapLibraryFunction(lua_State* L, const char* name, lua_CFunction fn) {
  lua_getfield(L, LUA_GLOBALSINDEX, name);
  if (lua_isnil(L, -1)) {
    lua_pop(L, 1);
    return;
  }
  lua_pushcclosure(L, fn, 1);
  lua_setfield(L, LUA_GLOBALSINDEX, name);
}

}  // namespace script
