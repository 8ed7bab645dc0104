#pragma once
// The engine's own forms of some library functions, each a C closure whose
// upvalue 1 is the library's own, which it calls in its own frame
// (CallLibraryOwn) where it has nothing of its own to do:
//   - rawset, rawget (script/Finalizers.cpp: a stand-in's fields);
//   - collectgarbage (script/ScriptHost.cpp: finalizers drained around it);
//   - unpack, string.rep, table.insert, table.remove (script/LibraryChecks.h:
//     arguments Lua trusts);
//   - string.find, string.match, string.gsub, string.gmatch
//     (script/PatternMatching.h);
//   - io.open, io.popen, io.tmpfile, io.lines, io.input, io.output
//     (script/Finalizers.cpp: the file handles they make are known to the
//     close; their environment is the library function's own);
//   - debug.traceback (script/DebugLibrary.h: levels out of range);
//   - luabind's class (script/LuabindErrors.h: its stage-2 function checks
//     the base).
// (newproxy makes its proxies itself: script/Finalizers.cpp. pcall, xpcall,
// coroutine.resume and coroutine.wrap are the engine's own, which call Lua's
// protected: script/StopRules.h, script/ScriptHost.h.)
//
// A wrapper checks the arguments itself, as the library's own does, before it
// calls it: an argument error raised inside the library's function, called
// from C, named no function ("bad argument #1 to '?'") and no script line;
// raised in the wrapper's frame, which the script called, it reads as Lua's
// own ("GameInit.lua:4: bad argument #1 to 'rawget' (table expected, got
// number)"). Nor does a wrapper call anything through lua_call on its way: a
// script's call hook would see that as a call of its own, one Lua does not
// make.

#include <lua.hpp>

namespace script {

// Calls the library's own function (upvalue 1, a C function) in this frame,
// with this call's arguments, and returns its results: an error it raises
// names the function the script called and the script's line. Only for a
// library function that reads no upvalue of its own (newproxy does).
inline int CallLibraryOwn(lua_State* L) { return lua_tocfunction(L, lua_upvalueindex(1))(L); }

// Puts `fn` in the place of the library's C function `table[name]` (a stack
// index), with the library's own as its upvalue 1 (nothing when there is no
// such function).
inline void WrapLibraryFunction(lua_State* L, int table, const char* name, lua_CFunction fn) {
  lua_getfield(L, table, name);
  if (!lua_iscfunction(L, -1)) {
    lua_pop(L, 1);
    return;
  }
  lua_pushcclosure(L, fn, 1);
  lua_setfield(L, table, name);
}

// The same for the global function `name`.
inline void WrapLibraryFunction(lua_State* L, const char* name, lua_CFunction fn) {
  WrapLibraryFunction(L, LUA_GLOBALSINDEX, name, fn);
}

}  // namespace script
