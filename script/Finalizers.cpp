#include "script/Finalizers.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "script/LibraryWrappers.h"

namespace {

// Registry keys (their addresses): the list of noted finalizers, the mark on
// a stand-in metatable's own metatable, the proxies alive (weak keys: each
// with the number of its making, for the close's order), and the proxies
// whose finalizer was taken already (weak keys).
const char kDueFinalizersKey = 0;
const char kStandInMark = 0;
const char kLiveProxiesKey = 0;
const char kFinalizedKey = 0;

int gDueFinalizers = 0;
lua_Number gProxiesMade = 0;
bool gSkipFinalizers = false;
int gSkippedFinalizers = 0;

void PushRegistryTable(lua_State* L, const char* key) {
  lua_pushlightuserdata(L, const_cast<char*>(key));
  lua_rawget(L, LUA_REGISTRYINDEX);
}

// A finalizer is taken once: marks the value at `index`; false when it was
// taken before.
bool TakeFinalizerOnce(lua_State* L, int index) {
  if (index < 0) index = lua_gettop(L) + index + 1;
  PushRegistryTable(L, &kFinalizedKey);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    return true;
  }
  lua_pushvalue(L, index);
  lua_rawget(L, -2);
  const bool before = lua_toboolean(L, -1) != 0;
  lua_pop(L, 1);
  if (!before) {
    lua_pushvalue(L, index);
    lua_pushboolean(L, 1);
    lua_rawset(L, -3);
  }
  lua_pop(L, 1);
  return !before;
}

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
  if (!TakeFinalizerOnce(L, 1)) return 0;  // run by the close's rounds already
  if (gSkipFinalizers) {
    ++gSkippedFinalizers;
    return 0;
  }
  PushRegistryTable(L, &kDueFinalizersKey);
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
  lua_call(L, 1, 1);                   // 2: the proxy (a wrong argument is the library's error)
  if (!lua_toboolean(L, 1)) return 1;  // no metatable, no finalizer
  // Known to the close's rounds (TakeLiveFinalizers), newest last.
  PushRegistryTable(L, &kLiveProxiesKey);
  if (lua_istable(L, -1)) {
    lua_pushvalue(L, 2);
    lua_pushnumber(L, ++gProxiesMade);
    lua_rawset(L, -3);
  }
  lua_settop(L, 2);
  if (lua_type(L, 1) != LUA_TBOOLEAN || !lua_getmetatable(L, 2)) return 1;  // a shared metatable has its stand-in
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
  return script::CallLibraryOwn(L);
}

int StandInRawGet(lua_State* L) {
  if (PushStandInMeta(L, 1)) {
    luaL_checkany(L, 2);
    lua_getfield(L, -1, "__index");
    lua_pushvalue(L, 2);
    lua_rawget(L, -2);
    return 1;
  }
  return script::CallLibraryOwn(L);
}

}  // namespace

namespace script {

void InstallDeferredFinalizers(lua_State* L) {
  lua_pushlightuserdata(L, const_cast<char*>(&kDueFinalizersKey));
  lua_newtable(L);
  lua_rawset(L, LUA_REGISTRYINDEX);
  for (const char* key : {&kLiveProxiesKey, &kFinalizedKey}) {
    lua_pushlightuserdata(L, const_cast<char*>(key));
    lua_newtable(L);
    lua_createtable(L, 0, 1);
    lua_pushliteral(L, "k");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
  }
  script::WrapLibraryFunction(L, "newproxy", &DeferringNewProxy);
  script::WrapLibraryFunction(L, "rawset", &StandInRawSet);
  script::WrapLibraryFunction(L, "rawget", &StandInRawGet);
}

int DueFinalizerCount() { return gDueFinalizers; }

int TakeDueFinalizers(lua_State* L) {
  lua_pushlightuserdata(L, const_cast<char*>(&kDueFinalizersKey));
  lua_rawget(L, LUA_REGISTRYINDEX);
  lua_pushlightuserdata(L, const_cast<char*>(&kDueFinalizersKey));
  lua_newtable(L);
  lua_rawset(L, LUA_REGISTRYINDEX);
  const int taken = gDueFinalizers;
  gDueFinalizers = 0;
  return taken;
}

int TakeLiveFinalizers(lua_State* L) {
  const int top = lua_gettop(L);
  lua_newtable(L);                         // top + 1: the list
  PushRegistryTable(L, &kLiveProxiesKey);  // top + 2
  if (!lua_istable(L, -1)) {
    lua_settop(L, top + 1);
    return 0;
  }
  // (number of its making, finalizer, value) of each proxy whose metatable
  // has a finalizer not taken yet.
  struct SFound {
    lua_Number made;
    int at;
  };
  std::vector<SFound> found;
  lua_newtable(L);  // top + 3: finalizer, value pairs as found
  int pairs = 0;
  lua_pushnil(L);
  while (lua_next(L, top + 2) != 0) {  // key: the proxy, value: its number
    const lua_Number made = lua_tonumber(L, -1);
    lua_pop(L, 1);
    if (lua_getmetatable(L, -1)) {
      lua_getfield(L, -1, "__gc");
      if (lua_tocfunction(L, -1) == &NoteFinalizer && lua_getupvalue(L, -1, 1) != nullptr && TakeFinalizerOnce(L, -4)) {
        ++pairs;
        lua_rawseti(L, top + 3, 2 * pairs - 1);  // the finalizer
        lua_pushvalue(L, -3);
        lua_rawseti(L, top + 3, 2 * pairs);  // the value
        found.push_back({made, pairs});
      }
      lua_settop(L, top + 4);  // the key stays for lua_next
    }
  }
  // Newest first, as Lua's own close takes them.
  std::sort(found.begin(), found.end(), [](const SFound& a, const SFound& b) { return a.made > b.made; });
  int n = 0;
  for (const SFound& f : found) {
    lua_rawgeti(L, top + 3, 2 * f.at - 1);
    lua_rawseti(L, top + 1, ++n);
    lua_rawgeti(L, top + 3, 2 * f.at);
    lua_rawseti(L, top + 1, ++n);
  }
  lua_settop(L, top + 1);
  return static_cast<int>(found.size());
}

void SkipFinalizersFromNowOn() { gSkipFinalizers = true; }

int SkippedFinalizerCount() { return gSkippedFinalizers; }

}  // namespace script
