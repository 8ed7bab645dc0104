#include "script/DebugLibrary.h"

#include <cstring>

namespace script {
namespace {

// The thread a debug function reads: its first argument when that is a
// coroutine (`arg` then 1), else the caller's.
lua_State* ReadThread(lua_State* L, int& arg) {
  if (lua_isthread(L, 1)) {
    arg = 1;
    return lua_tothread(L, 1);
  }
  arg = 0;
  return L;
}

void SetString(lua_State* L, const char* key, const char* value) {
  lua_pushstring(L, value);
  lua_setfield(L, -2, key);
}

void SetInteger(lua_State* L, const char* key, int value) {
  lua_pushinteger(L, value);
  lua_setfield(L, -2, key);
}

// The value lua_getinfo left on `L1`'s top goes into the table on `L`'s top
// under `key`; `keep` false drops it.
void TakeStackValue(lua_State* L, lua_State* L1, const char* key, bool keep) {
  if (L == L1) {
    lua_pushvalue(L, -2);
    lua_remove(L, -3);
  } else {
    lua_xmove(L1, L, 1);
  }
  if (keep) {
    lua_setfield(L, -2, key);
  } else {
    lua_pop(L, 1);
  }
}

// debug.getinfo([thread,] function or level [, what]): Lua's own, except that
// "func" is left out for a C function (the engine's are not for scripts).
int GetInfo(lua_State* L) {
  int arg = 0;
  lua_State* L1 = ReadThread(L, arg);
  const char* options = luaL_optstring(L, arg + 2, "flnSu");
  lua_Debug ar;
  if (lua_isnumber(L, arg + 1)) {
    if (!lua_getstack(L1, static_cast<int>(lua_tointeger(L, arg + 1)), &ar)) {
      lua_pushnil(L);  // no such level
      return 1;
    }
  } else if (lua_isfunction(L, arg + 1)) {
    lua_pushfstring(L, ">%s", options);
    options = lua_tostring(L, -1);
    lua_pushvalue(L, arg + 1);
    lua_xmove(L, L1, 1);
  } else {
    return luaL_argerror(L, arg + 1, "function or level expected");
  }
  // 'S' is read as well: whether the function is a C function decides "func".
  const bool wantsFunction = std::strchr(options, 'f') != nullptr;
  const bool wantsLines = std::strchr(options, 'L') != nullptr;
  if (!lua_getinfo(L1, options, &ar)) return luaL_argerror(L, arg + 2, "invalid option");
  lua_createtable(L, 0, 2);
  if (std::strchr(options, 'S')) {
    SetString(L, "source", ar.source);
    SetString(L, "short_src", ar.short_src);
    SetInteger(L, "linedefined", ar.linedefined);
    SetInteger(L, "lastlinedefined", ar.lastlinedefined);
    SetString(L, "what", ar.what);
  }
  if (std::strchr(options, 'l')) SetInteger(L, "currentline", ar.currentline);
  if (std::strchr(options, 'u')) SetInteger(L, "nups", ar.nups);
  if (std::strchr(options, 'n')) {
    SetString(L, "name", ar.name);
    SetString(L, "namewhat", ar.namewhat);
  }
  // lua_getinfo pushed the function, then the lines: the lines come off first.
  if (wantsLines) TakeStackValue(L, L1, "activelines", true);
  if (wantsFunction) {
    const int where = L == L1 ? -2 : -1;
    const bool lua = lua_isfunction(L1, where) && !lua_iscfunction(L1, where);
    TakeStackValue(L, L1, "func", lua);
  }
  return 1;
}

// debug.getlocal([thread,] level, n): the name and value of a named local
// variable of a Lua function's frame; nil for anything else. A C function's
// frame holds what that function put on the stack (a constructor's class, an
// operator's internals), and Lua's hidden slots of a Lua frame, whose names
// begin with "(", the iterator function of a generic for (a binding's own
// iterator among them) and temporaries.
int GetLocal(lua_State* L) {
  int arg = 0;
  lua_State* L1 = ReadThread(L, arg);
  lua_Debug ar;
  if (!lua_getstack(L1, luaL_checkint(L, arg + 1), &ar)) return luaL_argerror(L, arg + 1, "level out of range");
  const int n = luaL_checkint(L, arg + 2);
  if (!lua_getinfo(L1, "S", &ar) || std::strcmp(ar.what, "C") == 0) {
    lua_pushnil(L);
    return 1;
  }
  const char* name = lua_getlocal(L1, &ar, n);
  if (name == nullptr) {
    lua_pushnil(L);
    return 1;
  }
  if (name[0] == '(') {
    lua_pop(L1, 1);
    lua_pushnil(L);
    return 1;
  }
  lua_xmove(L1, L, 1);
  lua_pushstring(L, name);
  lua_insert(L, -2);
  return 2;
}

}  // namespace

void InstallDebugLibrary(lua_State* L) {
  lua_getfield(L, LUA_GLOBALSINDEX, "debug");
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    return;
  }
  const int table = lua_gettop(L);
  lua_getfield(L, table, "traceback");
  lua_getfield(L, table, "getupvalue");
  // Emptied in place: package.loaded.debug is the same table.
  for (;;) {
    lua_pushnil(L);
    if (lua_next(L, table) == 0) break;
    lua_pop(L, 1);
    lua_pushnil(L);
    lua_rawset(L, table);
  }
  lua_setfield(L, table, "getupvalue");
  lua_setfield(L, table, "traceback");
  lua_pushcfunction(L, &GetInfo);
  lua_setfield(L, table, "getinfo");
  lua_pushcfunction(L, &GetLocal);
  lua_setfield(L, table, "getlocal");
  lua_pop(L, 1);
}

}  // namespace script
