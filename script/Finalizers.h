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
// any script error. When the game ends, the finalizers of the proxies still
// alive run the same way, in rounds before the state closes (what they make
// is whole while they run, and a value they make is finalized by the close);
// the close itself then runs none of them.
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
// the host's own steps. Returns how many were noted.
int TakeDueFinalizers(lua_State* L);

// Pushes the list (as TakeDueFinalizers does) of the finalizers of every proxy
// still alive whose finalizer was not taken yet, newest first, and takes them:
// the collector will not note them again. Returns how many.
int TakeLiveFinalizers(lua_State* L);

// From now on (the state closes) a finalizer found due is not run: the
// close's rounds ran every one that existed before; what is left came from the
// last round. SkippedFinalizerCount says how many were left.
void SkipFinalizersFromNowOn();
int SkippedFinalizerCount();

}  // namespace script
