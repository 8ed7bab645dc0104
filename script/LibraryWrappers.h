#pragma once
// The engine's own forms of some of Lua's library functions (newproxy, rawset,
// rawget, collectgarbage): each is a C closure whose upvalue 1 is
// the library's own, which it calls where it has nothing of its own to do.
//
// A wrapper checks the arguments itself, as the library's own does, before it
// calls it: an argument error raised inside the library's function, called
// from C, named no function ("bad argument #1 to '?'") and no script line;
// raised in the wrapper's frame, which the script called, it reads as Lua's
// own ("GameInit.lua:4: bad argument #1 to 'rawget' (table expected, got
// number)").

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
