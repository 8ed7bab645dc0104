#include "script/DebugLibrary.h"

#include <climits>
#include <cstring>

#include "platform/os/OutOfMemory.h"

namespace script {
namespace {

DebugHookPolicy gPolicy;

lua_CFunction gHidden[kMaxHiddenFunctions] = {};
int gHiddenCount = 0;

// Whether a call or return event is that of a function HideFromCallHooks
// marked (only C functions are).
bool IsHiddenCall(lua_State* L, lua_Debug* ar) {
  if (gHiddenCount == 0 || (ar->event != LUA_HOOKCALL && ar->event != LUA_HOOKRET)) return false;
  if (!lua_getinfo(L, "f", ar)) return false;
  const lua_CFunction fn = lua_tocfunction(L, -1);
  lua_pop(L, 1);
  if (fn == nullptr) return false;
  for (int i = 0; i < gHiddenCount; ++i) {
    if (gHidden[i] == fn) return true;
  }
  return false;
}

// Registry key (its address) of the scripts' hooks: a table with weak keys,
// thread -> hook function.
const char kHooksKey = 0;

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

// Room for `n` more values on another thread's stack: Lua's own functions
// that move values there (lua_xmove, lua_getlocal) do not make it.
void NeedRoom(lua_State* L, lua_State* L1, int n) {
  if (L1 != L && !lua_checkstack(L1, n)) luaL_error(L, "stack overflow (the thread's stack is full)");
}

// A level past every stack: lua_getstack finds nothing there at once.
constexpr int kNoLevel = 1 << 30;

// A level argument. Lua 5.1's lua_getstack takes a negative level for a lost
// tail call's and answers yes (debug.traceback then counted up from -2^31, a
// line at a time, for minutes), and Lua's conversion makes 2^32 + 1 level 1:
// a number outside 0 to kNoLevel is no level, as in later Lua versions.
int LevelArgument(lua_State* L, int arg) {
  const lua_Number level = luaL_checknumber(L, arg);
  if (!(level >= 0 && level <= kNoLevel)) return kNoLevel;
  return static_cast<int>(level);
}

// debug.traceback([thread,] [message [, level]]): Lua's own (upvalue 1,
// called in this frame, so its levels are counted from here), with a level
// outside 0 to kNoLevel made kNoLevel (no lines).
int Traceback(lua_State* L) {
  const int arg = lua_isthread(L, 1) ? 1 : 0;
  if (lua_isnumber(L, arg + 2)) {
    const lua_Number level = lua_tonumber(L, arg + 2);
    if (!(level >= 0 && level <= kNoLevel)) {
      lua_pushinteger(L, kNoLevel);
      lua_replace(L, arg + 2);
    }
  }
  return lua_tocfunction(L, lua_upvalueindex(1))(L);
}

bool IsLuaFunction(lua_State* L, int index) { return lua_isfunction(L, index) && !lua_iscfunction(L, index); }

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
// "func" is left out for a C function (the engine's are not for scripts), and
// options that start with ">" are refused: Lua 5.1 then takes the value on
// top of the thread's stack for the function to describe, whatever it is.
int GetInfo(lua_State* L) {
  int arg = 0;
  lua_State* L1 = ReadThread(L, arg);
  const char* options = luaL_optstring(L, arg + 2, "flnSu");
  luaL_argcheck(L, options[0] != '>', arg + 2, "invalid option");
  NeedRoom(L, L1, 3);
  lua_Debug ar;
  if (lua_isnumber(L, arg + 1)) {
    if (!lua_getstack(L1, LevelArgument(L, arg + 1), &ar)) {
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
    TakeStackValue(L, L1, "func", IsLuaFunction(L1, where));
  }
  return 1;
}

// Whether local `n` of the frame `ar` of `L1` is one scripts may read and
// set: a named local variable of a Lua function's frame. A C function's frame
// holds what that function put on the stack (a constructor's class, an
// operator's internals, the table table.sort sorts, read unchecked), and Lua's
// hidden slots of a Lua frame, whose names begin with "(", the iterator
// function of a generic for (a binding's own iterator among them) and
// temporaries (a table under construction, which Lua's instructions use
// unchecked).
bool IsNamedLuaLocal(lua_State* L, lua_State* L1, lua_Debug* ar, int n) {
  if (!lua_getinfo(L1, "S", ar) || std::strcmp(ar->what, "C") == 0) return false;
  NeedRoom(L, L1, 1);
  const char* name = lua_getlocal(L1, ar, n);
  if (name == nullptr) return false;
  lua_pop(L1, 1);
  return name[0] != '(';
}

// debug.getlocal([thread,] level, n): the name and value of a named local
// variable of a Lua function's frame; nil for anything else.
int GetLocal(lua_State* L) {
  int arg = 0;
  lua_State* L1 = ReadThread(L, arg);
  lua_Debug ar;
  if (!lua_getstack(L1, LevelArgument(L, arg + 1), &ar)) return luaL_argerror(L, arg + 1, "level out of range");
  const int n = luaL_checkint(L, arg + 2);
  if (!IsNamedLuaLocal(L, L1, &ar, n)) {
    lua_pushnil(L);
    return 1;
  }
  const char* name = lua_getlocal(L1, &ar, n);
  lua_xmove(L1, L, 1);
  lua_pushstring(L, name);
  lua_insert(L, -2);
  return 2;
}

// debug.setlocal([thread,] level, n, value): as Lua's, for the locals
// getlocal gives; anything else is left as it is, and nil returned.
int SetLocal(lua_State* L) {
  int arg = 0;
  lua_State* L1 = ReadThread(L, arg);
  lua_Debug ar;
  if (!lua_getstack(L1, LevelArgument(L, arg + 1), &ar)) return luaL_argerror(L, arg + 1, "level out of range");
  const int n = luaL_checkint(L, arg + 2);
  luaL_checkany(L, arg + 3);
  lua_settop(L, arg + 3);
  if (!IsNamedLuaLocal(L, L1, &ar, n)) {
    lua_pushnil(L);
    return 1;
  }
  NeedRoom(L, L1, 1);
  lua_xmove(L, L1, 1);
  lua_pushstring(L, lua_setlocal(L1, &ar, n));
  return 1;
}

// debug.getmetatable(value): as Lua's, but for a userdata as the base
// library's (a metatable protected by "__metatable" gives that field): the
// engine protects its objects' and its proxies' metatables so. A table's
// metatable, or a whole type's, is the script's own, protected or not.
int GetMetatable(lua_State* L) {
  luaL_checkany(L, 1);
  if (!lua_getmetatable(L, 1)) {
    lua_pushnil(L);
    return 1;
  }
  const int type = lua_type(L, 1);
  if (type == LUA_TUSERDATA || type == LUA_TLIGHTUSERDATA) luaL_getmetafield(L, 1, "__metatable");
  return 1;
}

// debug.setmetatable(value, table or nil): as Lua's (a number, a string, a
// function, a boolean, nil or a thread sets the metatable of its whole type;
// a protected metatable, "__metatable", is replaced as well), except for a
// userdata: the engine's objects and classes, file handles and proxies, whose
// metatables the engine and Lua's libraries read unchecked, and whose
// finalizers are the engine's to run. Every metatable the engine protects is
// a userdata's; a table's, or a whole type's, is the script's own.
int SetMetatable(lua_State* L) {
  const int t = lua_type(L, 2);
  luaL_argcheck(L, t == LUA_TNIL || t == LUA_TTABLE, 2, "nil or table expected");
  luaL_checkany(L, 1);
  const int type = lua_type(L, 1);
  if (type == LUA_TUSERDATA || type == LUA_TLIGHTUSERDATA)
    return luaL_argerror(L, 1, "a userdata's metatable cannot be changed");
  lua_settop(L, 2);
  lua_pushboolean(L, lua_setmetatable(L, 1));
  return 1;
}

// debug.getfenv(value): the environment of a Lua function or a thread; nil
// for anything else (a C function's environment is its own state: io's hold
// its default files, read as FILE pointers; a userdata's may be too).
int GetFenv(lua_State* L) {
  luaL_checkany(L, 1);
  if (IsLuaFunction(L, 1) || lua_isthread(L, 1))
    lua_getfenv(L, 1);
  else
    lua_pushnil(L);
  return 1;
}

// debug.setfenv(value, table): as Lua's, for a Lua function or a thread.
int SetFenv(lua_State* L) {
  luaL_checktype(L, 2, LUA_TTABLE);
  lua_settop(L, 2);
  if (!(IsLuaFunction(L, 1) || lua_isthread(L, 1)) || lua_setfenv(L, 1) == 0)
    return luaL_error(L, "'setfenv' cannot change environment of given object");
  return 1;
}

void PushHooks(lua_State* L) {
  lua_pushlightuserdata(L, const_cast<char*>(&kHooksKey));
  lua_rawget(L, LUA_REGISTRYINDEX);
}

// Pushes `L1` (a thread) on `L`.
void PushThread(lua_State* L, lua_State* L1) {
  NeedRoom(L, L1, 1);
  lua_pushthread(L1);
  if (L1 != L) lua_xmove(L1, L, 1);
}

// The hook of every thread a script set one for: calls the script's hook of
// the thread with the event and the line, as Lua's library does; nothing
// inside the engine's own steps; the engine's stop once the memory ran out.
void ScriptHook(lua_State* L, lua_Debug* ar) {
  if (const lua_Hook stop = gPolicy.stopInForce != nullptr ? gPolicy.stopInForce() : nullptr) {
    lua_sethook(L, stop, LUA_MASKCOUNT, 1);
    stop(L, ar);
    return;
  }
  if (gPolicy.mayRun != nullptr && !gPolicy.mayRun(L, ar)) return;
  if (IsHiddenCall(L, ar)) return;
  static const char* const kEvents[] = {"call", "return", "line", "count", "tail return"};
  PushHooks(L);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    return;
  }
  lua_pushthread(L);
  lua_rawget(L, -2);
  if (lua_isfunction(L, -1) && ar->event >= 0 && ar->event <= LUA_HOOKTAILRET) {
    lua_pushstring(L, kEvents[ar->event]);
    if (ar->currentline >= 0)
      lua_pushinteger(L, ar->currentline);
    else
      lua_pushnil(L);
    lua_call(L, 2, 0);  // an error is the script's, where the event came from
    lua_pop(L, 1);
  } else {
    lua_pop(L, 2);
  }
}

int MakeMask(const char* mask, int count) {
  int m = 0;
  if (std::strchr(mask, 'c')) m |= LUA_MASKCALL;
  if (std::strchr(mask, 'r')) m |= LUA_MASKRET;
  if (std::strchr(mask, 'l')) m |= LUA_MASKLINE;
  if (count > 0) m |= LUA_MASKCOUNT;
  return m;
}

// debug.sethook([thread,] [hook, mask [, count]]): as Lua's.
int SetHook(lua_State* L) {
  int arg = 0;
  lua_State* L1 = ReadThread(L, arg);
  lua_Hook hook = nullptr;
  int mask = 0;
  int count = 0;
  if (lua_isnoneornil(L, arg + 1)) {
    lua_settop(L, arg + 1);
  } else {
    const char* smask = luaL_checkstring(L, arg + 2);
    luaL_checktype(L, arg + 1, LUA_TFUNCTION);
    const lua_Number n = luaL_optnumber(L, arg + 3, 0);
    count = n >= INT_MAX ? INT_MAX : n > 0 ? static_cast<int>(n) : 0;
    hook = &ScriptHook;
    mask = MakeMask(smask, count);
  }
  // While the engine stops the scripts (the memory ran out, os.exit) its stop stays.
  if (gPolicy.isStop != nullptr && gPolicy.isStop(lua_gethook(L1))) return 0;
  if (gPolicy.stopInForce != nullptr && gPolicy.stopInForce() != nullptr) return 0;
  PushHooks(L);
  if (!lua_istable(L, -1)) return 0;
  PushThread(L, L1);
  lua_pushvalue(L, arg + 1);
  lua_rawset(L, -3);
  lua_pop(L, 1);
  lua_sethook(L1, hook, mask, count);
  return 0;
}

// debug.gethook([thread]): as Lua's: the hook, its mask and count; "external
// hook" for the engine's.
int GetHook(lua_State* L) {
  int arg = 0;
  lua_State* L1 = ReadThread(L, arg);
  const lua_Hook hook = lua_gethook(L1);
  const int mask = lua_gethookmask(L1);
  if (hook != nullptr && hook != &ScriptHook) {
    lua_pushliteral(L, "external hook");
  } else {
    PushHooks(L);
    PushThread(L, L1);
    lua_rawget(L, -2);
    lua_remove(L, -2);
  }
  char text[4];
  int i = 0;
  if (mask & LUA_MASKCALL) text[i++] = 'c';
  if (mask & LUA_MASKRET) text[i++] = 'r';
  if (mask & LUA_MASKLINE) text[i++] = 'l';
  text[i] = '\0';
  lua_pushstring(L, text);
  lua_pushinteger(L, lua_gethookcount(L1));
  return 3;
}

}  // namespace

void HideFromCallHooks(lua_CFunction fn) {
  if (fn == nullptr) return;
  for (int i = 0; i < gHiddenCount; ++i) {
    if (gHidden[i] == fn) return;
  }
  if (gHiddenCount < kMaxHiddenFunctions) gHidden[gHiddenCount++] = fn;
}

void InstallDebugLibrary(lua_State* L, const DebugHookPolicy& policy) {
  gPolicy = policy;
  lua_getfield(L, LUA_GLOBALSINDEX, "debug");
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    return;
  }
  lua_pushlightuserdata(L, const_cast<char*>(&kHooksKey));
  lua_newtable(L);
  lua_createtable(L, 0, 1);
  lua_pushliteral(L, "k");
  lua_setfield(L, -2, "__mode");
  lua_setmetatable(L, -2);
  lua_rawset(L, LUA_REGISTRYINDEX);

  const int table = lua_gettop(L);
  // Lua's own, which are safe as they are: traceback; getupvalue and
  // setupvalue, which give and change nothing of a C function.
  const char* const kept[] = {"traceback", "getupvalue", "setupvalue"};
  for (const char* name : kept) lua_getfield(L, table, name);
  // Emptied in place: package.loaded.debug is the same table.
  for (;;) {
    lua_pushnil(L);
    if (lua_next(L, table) == 0) break;
    lua_pop(L, 1);
    lua_pushnil(L);
    lua_rawset(L, table);
  }
  for (int i = 2; i >= 0; --i) lua_setfield(L, table, kept[i]);
  lua_getfield(L, table, "traceback");
  if (lua_iscfunction(L, -1)) {
    lua_pushcclosure(L, &Traceback, 1);
    lua_setfield(L, table, "traceback");
  } else {
    lua_pop(L, 1);
  }
  const luaL_Reg own[] = {
      {"getinfo", &GetInfo},           {"getlocal", &GetLocal},         {"setlocal", &SetLocal},
      {"getmetatable", &GetMetatable}, {"setmetatable", &SetMetatable}, {"getfenv", &GetFenv},
      {"setfenv", &SetFenv},           {"sethook", &SetHook},           {"gethook", &GetHook},
  };
  for (const luaL_Reg& r : own) {
    lua_pushcfunction(L, r.func);
    lua_setfield(L, table, r.name);
  }
  lua_pop(L, 1);
}

}  // namespace script
