#pragma once
// The debug library as scripts get it: Lua's, in forms that cannot reach or
// change the engine's internals.
//
// Behind every engine object's operators, luabind's classes and constructors
// and the bound functions lie C functions that trust their arguments: luabind's
// constructor dispatcher reads its first argument as a class, an object's
// metamethods read theirs as a script object, the marker in an object's
// metatable makes luabind take any userdata that carries it for one; Lua's own
// library functions trust their stack slots, their environments and their
// upvalues (io's functions read their default files from their environment as
// FILE pointers). Lua's debug library hands them out or lets a script change
// them, and a script that did ended the game. So scripts get:
//   - traceback, as Lua's own (the error reports use it too);
//   - levels as later Lua versions take them: a negative level, or one past
//     2^30, is no level (Lua 5.1 takes a negative level for a lost tail
//     call's: debug.traceback counted from -2^31 up, a line at a time);
//   - getinfo, with Lua's arguments and fields, whose "func" is given for a
//     Lua function only (never a C function), and whose options may not start
//     with ">" (Lua 5.1 then reads whatever lies on the stack as a function);
//   - getlocal and setlocal, for the named local variables of a Lua
//     function's frame only (a C function's frame and Lua's hidden slots,
//     "(for generator)" and "(*temporary)", give nil and are left alone);
//   - getupvalue and setupvalue, as Lua's own (they never touch a C
//     function's upvalues);
//   - getmetatable and setmetatable, as Lua's for every value but a
//     userdata (luabind's objects and classes, file handles, proxies: every
//     metatable the engine protects is one of these), whose metatable
//     getmetatable gives as the base library's and setmetatable refuses;
//   - getfenv and setfenv, for Lua functions and threads (a C function's
//     environment is its state, a userdata's may be too);
//   - sethook and gethook, as Lua's, per thread, with the limits below.
// Left out: getregistry (the registry holds the engine's own tables) and
// debug, which runs each line of standard input as a chunk: loaded by Lua's
// own loader (binary chunks too), run in its own lua_pcall (its errors are
// not reported), and an error value that is not a string is handed to fputs
// as a null pointer (a crash).
//
// Hooks: a script's hook runs only where script code may run. The engine's
// own steps (its message handler, its reports, what it pushes for a call) run
// no hook, nor does Lua run one inside a finalizer note of the collector. The
// calls the engine's forms of Lua's functions make on their way are not
// events (HideFromCallHooks): a hook sees the calls a script makes in Lua. Once
// the process's memory has run out the engine's stop hook takes over: a
// script's hook hands over to it at its next event, and sethook does not
// replace it.

#include <lua.hpp>

namespace script {

// What the library asks of the engine for hooks.
struct DebugHookPolicy {
  // The engine's hook that stops every script now (it raises on every
  // instruction: once the memory ran out, or after a script's os.exit until
  // the engine's outermost call into the scripts returns), nullptr when none
  // is in force; nullptr: the engine has none.
  lua_Hook (*stopInForce)() = nullptr;
  // Whether `hook` is one of the engine's stops: a thread that has one keeps
  // it whatever a script sets; nullptr: none is.
  bool (*isStop)(lua_Hook hook) = nullptr;
  // Whether a script's hook may run for this event now (false inside the
  // engine's own steps); nullptr: always.
  bool (*mayRun)(lua_State* L, lua_Debug* ar) = nullptr;
};

// Marks `fn`, a C function the engine's forms of Lua's functions call on
// their way (the library's own behind them, a proxy's stand-in metatable's
// field functions): a script's call hook sees no call or return of it, since
// Lua makes no such call. At most kMaxHiddenFunctions; set before any script
// runs.
constexpr int kMaxHiddenFunctions = 8;
void HideFromCallHooks(lua_CFunction fn);

// Makes the global "debug" table (the same table as package.loaded.debug)
// hold the functions above and nothing else. Call after the standard
// libraries are opened, before any script runs.
void InstallDebugLibrary(lua_State* L, const DebugHookPolicy& policy = DebugHookPolicy());

}  // namespace script
