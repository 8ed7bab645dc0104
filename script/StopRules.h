#pragma once
// What the engine's stop of every script (a script's os.exit, until the
// engine's outermost call into the scripts returns; the process's memory run
// out, for good) means for the places where Lua would let a script go on.
//
// The stop is a hook that raises at the next instruction of every thread
// running (script/ScriptHost.h). Lua runs no hook in some places, and some
// functions catch the stop's error and hand it back to the script:
//   - pcall, xpcall, coroutine.resume and load's reader function catch it:
//     while a stop is in force their engine forms raise it again
//     (RaiseAgainWhileStopped), so no script goes on past it there;
//   - xpcall's message handler: Lua calls it for every error, the stop's too,
//     and when the stop raised from its hook Lua runs no hook inside the
//     handler (a handler that never returned kept the game for ever, one that
//     called os.exit was called again, up to 219 times). The engine's xpcall
//     gives Lua the script's handler itself, and lists it while its call
//     runs; every place the engine raises the stop first takes a listed
//     handler off the thread (PassScriptHandler), so Lua calls none for it.
//     A hook and the debug library see the handler as in Lua, and the
//     engine's xpcall makes nothing under the scripts' memory bound. Where
//     the thread's layout is not known, the handler goes in a guard (a C
//     closure) that hands the stop on instead;
//   - a hook's body (a script's debug.sethook function and all it calls on
//     that thread): Lua runs no hook there, so a binding that ran script code
//     which called os.exit (or where the memory ran out) returned to a body
//     that went on. The engine lets the stop's hook run there (AllowHooks,
//     for both stops), where the Lua library's own
//     layout of a thread is the one this engine was built against
//     (HookSwitchKnown; checked on a real thread when the state is made).

#include <lua.hpp>

namespace script {

// Puts the engine's pcall and xpcall in place of the library's (once, when
// the state is made, before any script runs; after the debug library, whose
// traceback a handler may be). `stopInForce` says whether a stop is in force.
// `engineSteps` is the host's count of its own steps under way on the state
// (EngineStepsNow).
void InstallStopRules(lua_State* L, bool (*stopInForce)(), int* engineSteps);

// The host's count of its own steps under way, where the scripts' memory
// bound does not apply (script/ScriptHost.h; a script's call of a bound C++
// function is one, luabind/bound_call.hpp), read as a script's protected run
// begins (pcall, xpcall, load's reader, a coroutine resumed) and put back as
// it ends with an error: a Lua error unwound every frame inside it, and a
// bound call's frame unwound so never lowered its count (an allocation the
// system refused there, a script run there unprotected). Left raised, the
// bound did not apply again to the script that caught the error. 0, and
// nothing put back, before InstallStopRules.
int EngineStepsNow();
void PutBackEngineSteps(int steps);

// Whether a stop is in force now (false before InstallStopRules).
bool StopInForce();

// After a protected run that failed, its error value on top of the stack:
// raises that value again while a stop is in force, else does nothing.
void RaiseAgainWhileStopped(lua_State* L);

// Before the stop is raised on `L`: while a stop is in force, a message
// handler a script gave xpcall, set on the thread now, is taken off it (the
// xpcall's protected call puts back the one before when it ends), so Lua
// calls no script's handler for the stop. Makes no allocation.
void PassScriptHandler(lua_State* L);

// Whether xpcall lists the scripts' handlers (the thread's layout is known),
// instead of guarding each.
bool ScriptHandlersListed();

// Checks once, on a thread of the state, that a thread's hook fields lie
// where the engine reads them (Lua 5.1's own layout): true when they do. The
// message handler's field is checked as well (ScriptHandlersListed).
bool CheckHookSwitch(lua_State* L);
bool HookSwitchKnown();

// Lets the thread's hook run again where Lua runs none (a hook's body, a
// message handler called from a hook): the stop's hook, set on the thread,
// raises at its next instruction. Nothing when the layout is not known.
void AllowHooks(lua_State* thread);

}  // namespace script
