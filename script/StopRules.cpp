#include "script/StopRules.h"

#include <cstddef>

namespace script {
namespace {

bool (*gStopInForce)() = nullptr;

// The debug library's traceback (the engine's form, script/DebugLibrary.h),
// which a handler may be: it runs no script code, so xpcall calls it as it is.
lua_CFunction gTraceback = nullptr;

// The head of Lua 5.1's lua_State (lstate.h), up to the hook: the library's
// headers leave it out. Only `allowhook` is written, once the fields around
// it were seen to hold what the C interface says they hold (CheckHookSwitch).
struct SLua51ThreadHead {
  void* next;
  unsigned char tt;
  unsigned char marked;
  unsigned char status;
  void* top;
  void* base;
  void* globalState;
  void* ci;
  const void* savedpc;
  void* stackLast;
  void* stack;
  void* endCi;
  void* baseCi;
  int stackSize;
  int sizeCi;
  unsigned short nCcalls;
  unsigned short baseCcalls;
  unsigned char hookmask;
  unsigned char allowhook;
  int basehookcount;
  int hookcount;
  lua_Hook hook;
};

// The size of a value on Lua 5.1's stack (a TValue: the value and its type).
constexpr std::ptrdiff_t kStackValueSize = 16;

bool gHookSwitchKnown = false;
bool gHookSwitchChecked = false;
int gAllowHookSeenInHook = -1;

SLua51ThreadHead* HeadOf(lua_State* thread) { return reinterpret_cast<SLua51ThreadHead*>(thread); }

void ProbeHook(lua_State* L, lua_Debug*) { gAllowHookSeenInHook = HeadOf(L)->allowhook; }

int Nothing(lua_State*) { return 0; }

// xpcall's message handler in the engine's form: the script's (upvalue 1),
// except while a stop is in force, when the stop's value goes on untouched.
int GuardedHandler(lua_State* L) {
  if (StopInForce()) {
    lua_settop(L, 1);
    return 1;
  }
  const int arguments = lua_gettop(L);
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  lua_call(L, arguments, 1);
  return 1;
}

// pcall(f, ...): Lua's, but the stop is not caught.
int PCall(lua_State* L) {
  luaL_checkany(L, 1);
  const int status = lua_pcall(L, lua_gettop(L) - 1, LUA_MULTRET, 0);
  if (status != 0) RaiseAgainWhileStopped(L);
  lua_pushboolean(L, status == 0);
  lua_insert(L, 1);
  return lua_gettop(L);
}

// xpcall(f, handler): Lua's, but the stop is not caught and calls no
// script's handler. A handler that is no function is given as it is: Lua
// then calls nothing and gives "error in error handling".
int XPCall(lua_State* L) {
  luaL_checkany(L, 2);
  lua_settop(L, 2);
  if (lua_isfunction(L, 2) && (gTraceback == nullptr || lua_tocfunction(L, 2) != gTraceback))
    lua_pushcclosure(L, &GuardedHandler, 1);
  lua_insert(L, 1);  // the handler under the function called
  const int status = lua_pcall(L, 0, LUA_MULTRET, 1);
  if (status != 0) RaiseAgainWhileStopped(L);
  lua_pushboolean(L, status == 0);
  lua_replace(L, 1);
  return lua_gettop(L);
}

}  // namespace

void InstallStopRules(lua_State* L, bool (*stopInForce)()) {
  gStopInForce = stopInForce;
  lua_getfield(L, LUA_GLOBALSINDEX, "debug");
  if (lua_istable(L, -1)) {
    lua_getfield(L, -1, "traceback");
    gTraceback = lua_tocfunction(L, -1);
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
  lua_pushcfunction(L, &PCall);
  lua_setfield(L, LUA_GLOBALSINDEX, "pcall");
  lua_pushcfunction(L, &XPCall);
  lua_setfield(L, LUA_GLOBALSINDEX, "xpcall");
}

bool StopInForce() { return gStopInForce != nullptr && gStopInForce(); }

void RaiseAgainWhileStopped(lua_State* L) {
  if (StopInForce()) lua_error(L);
}

bool CheckHookSwitch(lua_State* L) {
  if (gHookSwitchChecked) return gHookSwitchKnown;
  gHookSwitchChecked = true;
  if (!lua_checkstack(L, 1)) return false;
  lua_State* thread = lua_newthread(L);
  SLua51ThreadHead* head = HeadOf(thread);
  bool known = head->tt == LUA_TTHREAD && head->status == 0 && head->allowhook == 1 && head->hookmask == 0 &&
               head->hook == nullptr;
  lua_pushnil(thread);
  lua_pushnil(thread);
  known = known && static_cast<char*>(head->top) - static_cast<char*>(head->base) == 2 * kStackValueSize;
  lua_settop(thread, 0);
  lua_sethook(thread, &ProbeHook, LUA_MASKCALL | LUA_MASKCOUNT, 4321);
  known = known && head->hook == &ProbeHook && head->hookmask == (LUA_MASKCALL | LUA_MASKCOUNT) &&
          head->basehookcount == 4321 && head->hookcount == 4321 && head->allowhook == 1;
  // Inside a hook Lua keeps the switch off; after it, on again.
  gAllowHookSeenInHook = -1;
  lua_pushcfunction(thread, &Nothing);
  known = known && lua_pcall(thread, 0, 0, 0) == 0 && gAllowHookSeenInHook == 0 && head->allowhook == 1;
  lua_sethook(thread, nullptr, 0, 0);
  lua_settop(thread, 0);
  lua_pop(L, 1);
  gHookSwitchKnown = known;
  return known;
}

bool HookSwitchKnown() { return gHookSwitchKnown; }

void AllowHooks(lua_State* thread) {
  if (gHookSwitchKnown && thread != nullptr) HeadOf(thread)->allowhook = 1;
}

}  // namespace script
