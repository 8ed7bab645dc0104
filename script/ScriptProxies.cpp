#include "script/ScriptProxies.h"

namespace script {
namespace {

// Registry keys (the addresses of these objects).
char kForwarders;  // event name -> the engine's function for it (one for every proxy)
char kMetatables;  // weak set of the engine's proxy metatables
char kQueue;       // finalizers waiting: {proxy, function} in order
char kAtOnce;      // true once the state closes
// In a proxy's metatable: the script's table.
char kScriptTable;

void PushRegistry(lua_State* L, char* key) {
  lua_pushlightuserdata(L, key);
  lua_rawget(L, LUA_REGISTRYINDEX);
}

// t[name] of the table on top, read raw as Lua reads a metamethod. Pushes it.
void RawField(lua_State* L, int table, const char* name) {
  lua_pushstring(L, name);
  lua_rawget(L, table < 0 ? table - 1 : table);
}

// The script's table of the proxy at `index`, or false when the value is no
// proxy of the engine's. Pushes one value.
void PushScriptTable(lua_State* L, int index) {
  if (lua_type(L, index) == LUA_TUSERDATA && lua_getmetatable(L, index)) {
    PushRegistry(L, &kMetatables);
    lua_pushvalue(L, -2);
    lua_rawget(L, -2);
    const bool ours = lua_toboolean(L, -1) != 0;
    lua_pop(L, 2);
    if (ours) {
      lua_pushlightuserdata(L, &kScriptTable);
      lua_rawget(L, -2);
      lua_remove(L, -2);
      return;
    }
    lua_pop(L, 1);
  }
  lua_pushboolean(L, 0);
}

// The script's entry `event` for the operands 1 and 2 (if any), as Lua looks
// a metamethod up: the first operand's, else the second's; a value that is no
// proxy of ours gives its own metamethod. Pushes it, or nil.
void PushHandler(lua_State* L, const char* event, int operands) {
  for (int i = 1; i <= operands && i <= lua_gettop(L); ++i) {
    PushScriptTable(L, i);
    if (lua_istable(L, -1)) {
      RawField(L, -1, event);
      lua_remove(L, -2);
    } else {
      lua_pop(L, 1);
      if (!luaL_getmetafield(L, i, event)) lua_pushnil(L);
    }
    if (!lua_isnil(L, -1)) return;
    lua_pop(L, 1);
  }
  lua_pushnil(L);
}

// Calls the handler on top with the arguments below it; returns its results.
int CallHandler(lua_State* L) {
  lua_insert(L, 1);
  lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
  return lua_gettop(L);
}

int Index(lua_State* L) {
  PushHandler(L, "__index", 1);
  if (lua_istable(L, -1)) {
    lua_pushvalue(L, 2);
    lua_gettable(L, -2);
    return 1;
  }
  if (lua_isnil(L, -1)) return luaL_error(L, "attempt to index a userdata value");
  lua_settop(L, 3);
  lua_insert(L, 1);
  lua_call(L, 2, 1);
  return 1;
}

int NewIndex(lua_State* L) {
  PushHandler(L, "__newindex", 1);
  if (lua_istable(L, -1)) {
    lua_pushvalue(L, 2);
    lua_pushvalue(L, 3);
    lua_settable(L, -3);
    return 0;
  }
  if (lua_isnil(L, -1)) return luaL_error(L, "attempt to index a userdata value");
  lua_settop(L, 4);
  lua_insert(L, 1);
  lua_call(L, 3, 0);
  return 0;
}

int Call(lua_State* L) {
  PushHandler(L, "__call", 1);
  if (lua_isnil(L, -1)) return luaL_error(L, "attempt to call a userdata value");
  return CallHandler(L);
}

int ToString(lua_State* L) {
  PushHandler(L, "__tostring", 1);
  if (lua_isnil(L, -1)) {
    lua_pushfstring(L, "userdata: %p", lua_topointer(L, 1));
    return 1;
  }
  lua_settop(L, 2);
  lua_insert(L, 1);
  lua_call(L, 1, 1);
  return 1;
}

int Len(lua_State* L) {
  PushHandler(L, "__len", 1);
  if (lua_isnil(L, -1)) return luaL_error(L, "attempt to get length of a userdata value");
  return CallHandler(L);
}

// Lua calls __eq, __lt and __le of two values only when both have the same
// function for the event: here, for two proxies whose script tables have the
// same function. Pushes it, or nil.
void PushSharedHandler(lua_State* L, const char* event) {
  PushScriptTable(L, 1);
  PushScriptTable(L, 2);
  if (lua_istable(L, -1) && lua_istable(L, -2)) {
    RawField(L, -2, event);
    RawField(L, -2, event);
    const bool same = !lua_isnil(L, -1) && lua_rawequal(L, -1, -2);
    lua_pop(L, 1);
    lua_replace(L, -3);
    lua_pop(L, 1);
    if (!same) {
      lua_pop(L, 1);
      lua_pushnil(L);
    }
    return;
  }
  lua_pop(L, 2);
  lua_pushnil(L);
}

int CallShared(lua_State* L) {
  lua_settop(L, 3);  // the operands and the handler
  lua_insert(L, 1);
  lua_call(L, 2, 1);
  lua_pushboolean(L, lua_toboolean(L, -1));
  return 1;
}

int Eq(lua_State* L) {
  PushSharedHandler(L, "__eq");
  if (lua_isnil(L, -1)) {
    lua_pushboolean(L, 0);
    return 1;
  }
  return CallShared(L);
}

template <const char* Event>
int Compare(lua_State* L) {
  PushSharedHandler(L, Event);
  if (lua_isnil(L, -1)) return luaL_error(L, "attempt to compare two userdata values");
  return CallShared(L);
}

// The binary events: the first operand's, else the second's.
template <const char* Event, const char* Problem>
int Binary(lua_State* L) {
  PushHandler(L, Event, 2);
  if (lua_isnil(L, -1)) return luaL_error(L, "%s", Problem);
  lua_settop(L, 3);
  lua_insert(L, 1);
  lua_call(L, 2, 1);
  return 1;
}

constexpr char kAdd[] = "__add", kSub[] = "__sub", kMul[] = "__mul", kDiv[] = "__div", kMod[] = "__mod",
               kPow[] = "__pow", kUnm[] = "__unm", kConcat[] = "__concat", kLt[] = "__lt", kLe[] = "__le";
constexpr char kArithmetic[] = "attempt to perform arithmetic on a userdata value";
constexpr char kConcatenate[] = "attempt to concatenate a userdata value";

// The collector found the proxy garbage: its finalizer waits for the host.
int Collect(lua_State* L) {
  PushScriptTable(L, 1);
  if (!lua_istable(L, -1)) return 0;
  RawField(L, -1, "__gc");
  if (lua_isnil(L, -1)) return 0;
  PushRegistry(L, &kAtOnce);
  if (lua_toboolean(L, -1)) {
    // The state closes: now or never. (Lua drops an error here itself.)
    lua_pop(L, 1);
    lua_pushvalue(L, 1);
    lua_pcall(L, 1, 0, 0);
    return 0;
  }
  lua_pop(L, 1);
  PushRegistry(L, &kQueue);
  lua_createtable(L, 2, 0);
  lua_pushvalue(L, 1);  // kept alive until it runs
  lua_rawseti(L, -2, 1);
  lua_pushvalue(L, -3);
  lua_rawseti(L, -2, 2);
  lua_rawseti(L, -2, static_cast<int>(lua_objlen(L, -2)) + 1);
  return 0;
}

const struct {
  const char* event;
  lua_CFunction function;
} kEvents[] = {
    {"__index", &Index},
    {"__newindex", &NewIndex},
    {"__call", &Call},
    {"__tostring", &ToString},
    {"__len", &Len},
    {"__eq", &Eq},
    {"__lt", &Compare<kLt>},
    {"__le", &Compare<kLe>},
    {"__concat", &Binary<kConcat, kConcatenate>},
    {"__unm", &Binary<kUnm, kArithmetic>},
    {"__add", &Binary<kAdd, kArithmetic>},
    {"__sub", &Binary<kSub, kArithmetic>},
    {"__mul", &Binary<kMul, kArithmetic>},
    {"__div", &Binary<kDiv, kArithmetic>},
    {"__mod", &Binary<kMod, kArithmetic>},
    {"__pow", &Binary<kPow, kArithmetic>},
    {"__gc", &Collect},
};

// newproxy([boolean or proxy]), as the base library's.
int NewProxy(lua_State* L) {
  lua_settop(L, 1);
  lua_newuserdata(L, 0);
  if (!lua_toboolean(L, 1)) return 1;
  if (lua_isboolean(L, 1)) {
    // The engine's metatable: the same functions for every proxy (Lua compares
    // them for __eq, __lt and __le), and the script's table.
    lua_newtable(L);
    PushRegistry(L, &kForwarders);
    for (const auto& e : kEvents) {
      lua_getfield(L, -1, e.event);
      lua_setfield(L, -3, e.event);
    }
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushvalue(L, -1);
    lua_setfield(L, -3, "__metatable");  // what getmetatable gives
    lua_pushlightuserdata(L, &kScriptTable);
    lua_insert(L, -2);
    lua_rawset(L, -3);
    PushRegistry(L, &kMetatables);
    lua_pushvalue(L, -2);
    lua_pushboolean(L, 1);
    lua_rawset(L, -3);
    lua_pop(L, 1);
  } else {
    // Another proxy's metatable, shared.
    bool ours = false;
    if (lua_getmetatable(L, 1)) {
      PushRegistry(L, &kMetatables);
      lua_pushvalue(L, -2);
      lua_rawget(L, -2);
      ours = lua_toboolean(L, -1) != 0;
      lua_pop(L, 2);
    }
    luaL_argcheck(L, ours, 1, "boolean or proxy expected");
  }
  lua_setmetatable(L, 2);
  return 1;
}

void SetRegistry(lua_State* L, char* key) {
  lua_pushlightuserdata(L, key);
  lua_insert(L, -2);
  lua_rawset(L, LUA_REGISTRYINDEX);
}

}  // namespace

void InstallProxies(lua_State* L) {
  lua_newtable(L);
  for (const auto& e : kEvents) {
    lua_pushcfunction(L, e.function);
    lua_setfield(L, -2, e.event);
  }
  SetRegistry(L, &kForwarders);
  lua_newtable(L);
  lua_newtable(L);
  lua_pushliteral(L, "k");
  lua_setfield(L, -2, "__mode");
  lua_setmetatable(L, -2);
  SetRegistry(L, &kMetatables);
  lua_newtable(L);
  SetRegistry(L, &kQueue);
  lua_pushcfunction(L, &NewProxy);
  lua_setglobal(L, "newproxy");
}

bool TakePendingFinalizers(lua_State* L) {
  PushRegistry(L, &kQueue);
  if (!lua_istable(L, -1) || lua_objlen(L, -1) == 0) {
    lua_pop(L, 1);
    return false;
  }
  lua_newtable(L);
  SetRegistry(L, &kQueue);
  return true;
}

void RunFinalizersAtOnce(lua_State* L) {
  lua_pushboolean(L, 1);
  SetRegistry(L, &kAtOnce);
}

}  // namespace script
