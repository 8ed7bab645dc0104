#pragma once
// Scripts' proxies (newproxy) whose finalizers run where scripts run, never
// inside an allocation.
//
// Lua 5.1 runs a userdata's __gc metamethod from the collector, and the
// collector steps from any allocation: one inside a binding (the userdata of
// an object it hands back, a string it pushes), inside the engine's own calls
// into Lua (the arguments it pushes) or inside a walk of its containers. A
// script's finalizer (newproxy(true) and its metatable's __gc) then ran there:
// script code amid engine code that holds pointers and half-done changes, and
// its error unwound the engine's C++ frames without their destructors (a
// binding's objects leaked, a level half made), or, outside every protected
// call, ended the program.
//
// The host's newproxy makes proxies as Lua's does, but a proxy's metatable is
// the engine's: getmetatable gives the script's own table (its __metatable),
// whose __index, __newindex, __call, __tostring, __len, __eq, __lt, __le,
// __concat and arithmetic entries the engine's metatable follows, read when
// used, as Lua would. Its __gc, read when the collector finds the proxy
// garbage, is not called there: the proxy and the function wait in a queue,
// and the host runs them at its next entry into the scripts, before the
// script it calls, each protected (an error is reported as any script error).
// While the state closes (lua_close) the finalizers run at once.

#include <lua.hpp>

namespace script {

// Puts the engine's newproxy in place of the base library's.
void InstallProxies(lua_State* L);

// The finalizers waiting, taken from the queue: pushes a list of {proxy,
// function} in the order the collector found them and returns true; false
// (nothing pushed) when none waits.
bool TakePendingFinalizers(lua_State* L);

// From now on a finalizer runs as soon as the collector finds its proxy
// garbage (the state is closing: no entry into the scripts follows).
void RunFinalizersAtOnce(lua_State* L);

}  // namespace script
