#pragma once
// The debug library as scripts get it: what reads the running script, without
// a way to the engine's own functions.
//
// Behind every engine object's operators, luabind's classes and constructors
// and the bound functions lie C functions that trust their arguments: luabind's
// constructor dispatcher reads its first argument as a class, an object's
// metamethods read theirs as a script object, the marker in an object's
// metatable makes luabind take any userdata that carries it for one. Scripts
// never reach them through the globals or the classes; Lua's debug library
// hands them out (getinfo's "func" of a C function's level, a call hook that
// sees every function called, getlocal's values of a C function's frame and a
// generic for's hidden iterator, getfenv of a userdata), and a script that
// called one with a file handle or a proxy ended the game. So scripts keep:
//   - traceback, as Lua's own (the error reports use it too);
//   - getinfo, with Lua's arguments and fields, whose "func" is given for a
//     Lua function only (never a C function);
//   - getlocal, for the named local variables of a Lua function's frame only
//     (a C function's frame and Lua's hidden slots, "(for generator)" and
//     "(*temporary)", give nil);
//   - getupvalue, as Lua's own (it never touches a C function's upvalues).
// The rest of the library is taken: the functions that change what a value
// is (setmetatable, setupvalue, setlocal, setfenv), that reach the engine's
// state (getmetatable, getregistry, getfenv) and hooks (sethook, gethook: the
// engine's own hook stops a runaway script when the memory runs out, and a
// script's hook would replace it, or clear it from a finalizer, where hooks
// never run), and debug (console input).

#include <lua.hpp>

namespace script {

// Makes the global "debug" table (the same table as package.loaded.debug)
// hold the functions above and nothing else. Call after the standard
// libraries are opened, before any script runs.
void InstallDebugLibrary(lua_State* L);

}  // namespace script
