#pragma once
// Finalizers of the values scripts make with `newproxy(true)`, run when the
// engine says, not inside Lua's collector.
//
// Lua 5.1 runs a userdata's `__gc` inside whatever allocation started a step of
// its collector, unprotected: anywhere the engine pushes a value (a callback's
// arguments, a list it hands a script, an entity's checked reference), so a
// script's finalizer ran while the engine was in the middle of a walk over its
// own lists, and an error in it, outside every protected call, ended the
// process. Here the collector only takes note of a due finalizer; the host
// runs the noted ones at a safe point (the start of a frame: nothing of the
// engine is under way), each in a protected call whose error is reported like
// any script error. When the state closes they run at once (lua_close runs
// them inside its own protected loop).
//
// How: the engine's `newproxy` gives a new metatable a stand-in that scripts
// see instead (`getmetatable(p)` returns it; it stays empty, so every field a
// script sets on it passes through it): a field `__gc` reaches the real
// metatable as a small C function that notes the script's finalizer with the
// value; every other field reaches it as it is. `rawset` and `rawget` on the
// stand-in work the same way.

#include <lua.hpp>

namespace script {

// Puts the engine's newproxy, rawset and rawget in place (once, when the state
// is made, before any script runs).
void InstallDeferredFinalizers(lua_State* L);

// Finalizers noted since the last TakeDueFinalizers (0 when none: no look at
// the state needed).
int DueFinalizerCount();

// Pushes the list of noted finalizers (a table: finalizer, value, finalizer,
// value, ...) and starts an empty one. Outside every protected call only from
// the host's own steps.
void TakeDueFinalizers(lua_State* L);

// From now on (the state closes) a finalizer runs when the collector finds it
// due, in a protected call; its error is handed to `report` with the error
// value on top of the stack.
void RunFinalizersAtOnce(lua_State* L, void (*report)(lua_State* L));

}  // namespace script
