#include "script/Finalizers.h"

#include <cstring>

namespace {

// Registry keys (their addresses): the list of noted finalizers, and the mark
// on a stand-in metatable's own metatable.
const char kDueFinalizersKey = 0;
const char kStandInMark = 0;

int gDueFinalizers = 0;
bool gFinalizersAtOnce = false;
void (*gReportFinalizerError)(lua_State*) = nullptr;

bool IsFieldName(lua_State* L, int index, const char* name) {
  if (lua_type(L, index) != LUA_TSTRING) return false;
  size_t length = 0;
  const char* key = lua_tolstring(L, index, &length);
  return length == std::strlen(name) && std::memcmp(key, name, length) == 0;
}

// The real metatable's __gc: upvalue 1 is the script's finalizer, argument 1
// the value the collector finalizes. Noted for the host's next safe point (the
// list keeps the value alive until then), or run now while the state closes.
int NoteFinalizer(lua_State* L) {
  lua_settop(L, 1);
  if (gFinalizersAtOnce) {
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushvalue(L, 1);
    if (lua_pcall(L, 1, 0, 0) != 0) {
      if (gReportFinalizerError != nullptr) gReportFinalizerError(L);
      lua_pop(L, 1);
    }
    return 0;
  }
  lua_pushlightuserdata(L, const_cast<char*>(&kDueFinalizersKey));
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (!lua_istable(L, -1)) return 0;
  const int next = static_cast<int>(lua_objlen(L, -1)) + 1;
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_rawseti(L, -2, next);
  lua_pushvalue(L, 1);
  lua_rawseti(L, -2, next + 1);
  ++gDueFinalizers;
  return 0;
}

// A field set on a stand-in: (stand-in, key, value); upvalue 1 the store that
// the stand-in reads from, upvalue 2 the real metatable.
int StandInSet(lua_State* L) {
  lua_settop(L, 3);
  // The store and the real metatable have no metatables: settable is a raw
  // set that refuses a nil or NaN key as Lua does, and keeps the metatable's
  // cache of absent events right (rawset does not reset it in Lua 5.1).
  lua_pushvalue(L, 2);
  lua_pushvalue(L, 3);
  lua_settable(L, lua_upvalueindex(1));
  lua_pushvalue(L, 2);
  if (IsFieldName(L, 2, "__gc") && !lua_isnil(L, 3)) {
    lua_pushvalue(L, 3);
    lua_pushcclosure(L, &NoteFinalizer, 1);
  } else if (IsFieldName(L, 2, "__metatable") && lua_isnil(L, 3)) {
    lua_pushvalue(L, 1);  // getmetatable gives the stand-in again
  } else {
    lua_pushvalue(L, 3);
  }
  lua_settable(L, lua_upvalueindex(2));
  return 0;
}

// The stand-in's own metatable, when `index` is a stand-in (pushed), else nothing.
bool PushStandInMeta(lua_State* L, int index) {
  if (lua_type(L, index) != LUA_TTABLE || !lua_getmetatable(L, index)) return false;
  lua_pushlightuserdata(L, const_cast<char*>(&kStandInMark));
  lua_rawget(L, -2);
  const bool standIn = lua_toboolean(L, -1) != 0;
  lua_pop(L, standIn ? 1 : 2);
  return standIn;
}

// newproxy(arg): upvalue 1 is the library's own.
int DeferringNewProxy(lua_State* L) {
  lua_settop(L, 1);
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_pushvalue(L, 1);
  lua_call(L, 1, 1);  // 2: the proxy (a wrong argument is the library's error)
  if (lua_type(L, 1) != LUA_TBOOLEAN || !lua_toboolean(L, 1) || !lua_getmetatable(L, 2)) return 1;
  // 3: the real metatable; 4: the store; 5: the stand-in; 6: its metatable.
  lua_newtable(L);
  lua_newtable(L);
  lua_createtable(L, 0, 4);
  lua_pushvalue(L, 4);
  lua_setfield(L, 6, "__index");
  lua_pushvalue(L, 4);
  lua_pushvalue(L, 3);
  lua_pushcclosure(L, &StandInSet, 2);
  lua_setfield(L, 6, "__newindex");
  lua_pushboolean(L, 0);
  lua_setfield(L, 6, "__metatable");
  lua_pushlightuserdata(L, const_cast<char*>(&kStandInMark));
  lua_pushboolean(L, 1);
  lua_rawset(L, 6);
  lua_setmetatable(L, 5);
  lua_pushvalue(L, 5);
  lua_setfield(L, 3, "__metatable");
  lua_settop(L, 2);
  return 1;
}

// rawset(t, k, v) and rawget(t, k): on a stand-in, what a field set or read
// through it does; else the library's own (upvalue 1).
int StandInRawSet(lua_State* L) {
  if (PushStandInMeta(L, 1)) {
    lua_getfield(L, -1, "__newindex");
    lua_pushvalue(L, 1);
    lua_pushvalue(L, 2);
    lua_pushvalue(L, 3);
    lua_call(L, 3, 0);
    lua_settop(L, 1);
    return 1;
  }
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
  return lua_gettop(L);
}

int StandInRawGet(lua_State* L) {
  if (PushStandInMeta(L, 1)) {
    luaL_checkany(L, 2);
    lua_getfield(L, -1, "__index");
    lua_pushvalue(L, 2);
    lua_rawget(L, -2);
    return 1;
  }
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
  return lua_gettop(L);
}

void ReplaceLibraryFunction(lua_State* L, const char* name, lua_CFunction fn) {
  lua_getfield(L, LUA_GLOBALSINDEX, name);
  if (lua_isnil(L, -1)) {
    lua_pop(L, 1);
    return;
  }
  lua_pushcclosure(L, fn, 1);
  lua_setfield(L, LUA_GLOBALSINDEX, name);
}

}  // namespace

namespace script {

void InstallDeferredFinalizers(lua_State* L) {
  lua_pushlightuserdata(L, const_cast<char*>(&kDueFinalizersKey));
  lua_newtable(L);
  lua_rawset(L, LUA_REGISTRYINDEX);
  ReplaceLibraryFunction(L, "newproxy", &DeferringNewProxy);
  ReplaceLibraryFunction(L, "rawset", &StandInRawSet);
  ReplaceLibraryFunction(L, "rawget", &StandInRawGet);
}

int DueFinalizerCount() { return gDueFinalizers; }

void TakeDueFinalizers(lua_State* L) {
  lua_pushlightuserdata(L, const_cast<char*>(&kDueFinalizersKey));
  lua_rawget(L, LUA_REGISTRYINDEX);
  lua_pushlightuserdata(L, const_cast<char*>(&kDueFinalizersKey));
  lua_newtable(L);
  lua_rawset(L, LUA_REGISTRYINDEX);
  gDueFinalizers = 0;
}

void RunFinalizersAtOnce(lua_State* L, void (*report)(lua_State* L)) {
  (void)L;
  gReportFinalizerError = report;
  gFinalizersAtOnce = true;
}

}  // namespace script
