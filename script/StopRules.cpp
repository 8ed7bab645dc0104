#include "script/StopRules.h"

#include <cstddef>

namespace script {
namespace {

bool (*gStopInForce)() = nullptr;
int* gEngineSteps = nullptr;

// The debug library's traceback (the engine's form, script/DebugLibrary.h),
// which a handler may be: it runs no script code, so xpcall calls it as it is.
lua_CFunction gTraceback = nullptr;

// A value on Lua 5.1's stack or in a thread's fields (a TValue: the value and its type).
struct SLua51Value {
  void* value;
  int type;
};

// The head of Lua 5.1's lua_State (lstate.h), up to the message handler: the
// library's headers leave it out. Only `allowhook` and `errfunc` are
// written, once the fields around them were seen to hold what the C
// interface says they hold (CheckHookSwitch).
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
  SLua51Value globals;
  SLua51Value env;
  void* openupval;
  void* gclist;
  void* errorJmp;
  std::ptrdiff_t errfunc;  // the message handler's slot, from the stack's start; 0 for none
};

// The size of a value on Lua 5.1's stack.
constexpr std::ptrdiff_t kStackValueSize = sizeof(SLua51Value);
static_assert(kStackValueSize == 16, "Lua 5.1's values on a 64-bit build");

bool gHookSwitchKnown = false;
bool gHookSwitchChecked = false;
bool gHandlerSlotKnown = false;
int gAllowHookSeenInHook = -1;
std::ptrdiff_t gHandlerSlotSeen = -1;

SLua51ThreadHead* HeadOf(lua_State* thread) { return reinterpret_cast<SLua51ThreadHead*>(thread); }

void ProbeHook(lua_State* L, lua_Debug*) { gAllowHookSeenInHook = HeadOf(L)->allowhook; }

int ProbeHandlerSlot(lua_State* L) {
  gHandlerSlotSeen = HeadOf(L)->errfunc;
  return 0;
}

int Nothing(lua_State*) { return 0; }

// The message handlers scripts gave xpcall, while their calls run (the
// innermost last): each the thread and the handler's slot as Lua keeps it.
// Calls nest as C calls do, so the list is a stack; past its most an xpcall
// takes the guard below instead.
struct SScriptHandler {
  lua_State* thread;
  std::ptrdiff_t slot;
};
constexpr int kMostScriptHandlers = 1024;
SScriptHandler gScriptHandlers[kMostScriptHandlers];
int gScriptHandlerCount = 0;

// The offset from the thread's stack of its slot 1 in the C function running.
std::ptrdiff_t SlotOne(lua_State* L) {
  const SLua51ThreadHead* head = HeadOf(L);
  return static_cast<const char*>(head->base) - static_cast<const char*>(head->stack);
}

// xpcall's message handler where the thread's layout is not known (or past
// the most handlers listed): the script's (upvalue 1), except while a stop is
// in force, when the stop's value goes on untouched. Costs a closure made
// under the scripts' bound and a C level a hook and the debug library see.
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
  const int steps = EngineStepsNow();
  const int status = lua_pcall(L, lua_gettop(L) - 1, LUA_MULTRET, 0);
  if (status != 0) {
    PutBackEngineSteps(steps);
    RaiseAgainWhileStopped(L);
  }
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
  const bool listed = gHandlerSlotKnown && gScriptHandlerCount < kMostScriptHandlers;
  if (!listed && lua_isfunction(L, 2) && (gTraceback == nullptr || lua_tocfunction(L, 2) != gTraceback))
    lua_pushcclosure(L, &GuardedHandler, 1);
  lua_insert(L, 1);  // the handler under the function called
  if (listed) gScriptHandlers[gScriptHandlerCount++] = {L, SlotOne(L)};
  const int steps = EngineStepsNow();
  const int status = lua_pcall(L, 0, LUA_MULTRET, 1);
  if (listed) --gScriptHandlerCount;
  if (status != 0) {
    PutBackEngineSteps(steps);
    RaiseAgainWhileStopped(L);
  }
  lua_pushboolean(L, status == 0);
  lua_replace(L, 1);
  return lua_gettop(L);
}

}  // namespace

void InstallStopRules(lua_State* L, bool (*stopInForce)(), int* engineSteps) {
  gStopInForce = stopInForce;
  gEngineSteps = engineSteps;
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

int EngineStepsNow() { return gEngineSteps != nullptr ? *gEngineSteps : 0; }

void PutBackEngineSteps(int steps) {
  if (gEngineSteps != nullptr) *gEngineSteps = steps;
}

void RaiseAgainWhileStopped(lua_State* L) {
  if (!StopInForce()) return;
  PassScriptHandler(L);
  lua_error(L);
}

void PassScriptHandler(lua_State* L) {
  if (!gHandlerSlotKnown || gScriptHandlerCount == 0 || !StopInForce()) return;
  SLua51ThreadHead* head = HeadOf(L);
  if (head->errfunc == 0) return;
  for (int i = gScriptHandlerCount; i-- > 0;) {
    if (gScriptHandlers[i].thread == L && gScriptHandlers[i].slot == head->errfunc) {
      // The protected call that set it puts back the one before when it ends.
      head->errfunc = 0;
      return;
    }
  }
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
  // The globals, and the message handler's slot: none outside a protected
  // call, slot 1's inside one that was given slot 1's handler.
  known = known && head->globals.type == LUA_TTABLE && head->globals.value == lua_topointer(thread, LUA_GLOBALSINDEX);
  bool handlerSlot = known && head->errfunc == 0;
  lua_pushcfunction(thread, &Nothing);
  const std::ptrdiff_t slot = SlotOne(thread);
  lua_pushcfunction(thread, &ProbeHandlerSlot);
  gHandlerSlotSeen = -1;
  handlerSlot = handlerSlot && lua_pcall(thread, 0, 0, 1) == 0 && gHandlerSlotSeen == slot && head->errfunc == 0;
  lua_settop(thread, 0);
  lua_pop(L, 1);
  gHookSwitchKnown = known;
  gHandlerSlotKnown = handlerSlot;
  return known;
}

bool HookSwitchKnown() { return gHookSwitchKnown; }

bool ScriptHandlersListed() { return gHandlerSlotKnown; }

void AllowHooks(lua_State* thread) {
  if (gHookSwitchKnown && thread != nullptr) HeadOf(thread)->allowhook = 1;
}

}  // namespace script
