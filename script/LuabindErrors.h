#pragma once
// luabind's own error texts in a script's terms, said where they are raised.
//
// luabind raises its errors from its C functions with lua_error: a call whose
// arguments fit none of a binding's forms ("No matching overload found,
// candidates:" and C++ signatures: script/ArgumentErrors.h), a read-only
// property set ("property 'name' is read only"), a class table read at a name
// it lacks ("no static 'Nope' in class 'CEntity'"), class() and property()
// given wrong arguments, the super() of its Lua classes (which names a C++
// function). None of them carries the line of the script that called, and a
// coroutine resumed or wrapped got them as they stand.
//
// The engine's programs are linked with lua_error wrapped (the linker's
// --wrap=lua_error, given by the script layer to everything that links it:
// cmake/Layers.cmake): every call of lua_error made by the engine's code and
// by luabind's, which are all linked into the program (Lua is a shared
// library, whose own raises are untouched), goes through
// SayLuabindErrorInScriptTerms first. There the raising function's frame is
// still whole, its arguments on the stack, so one place says every such error
// the same way on every route: pcall, xpcall, a coroutine resumed or wrapped,
// unprotected and in the engine's callbacks. A successful call runs none of
// this: the wrapper runs only when an error is raised.

struct lua_State;

namespace script {

// When the string at the top of the stack is a text luabind raises from the C
// function running now (stack level 0), replaces it with the text in a
// script's terms after the calling script's position, as Lua's error() writes
// it ("data/Scripts/Level.lua:12: CEntity has no member 'Nope'"). Anything
// else is left as it is. When the scripts' memory runs out meanwhile, the
// error raised is Lua's "not enough memory".
void SayLuabindErrorInScriptTerms(lua_State* L);

// A bound class without a constructor has no "__init" in its table, and
// luabind's call of the class (CEntity()) called that nil: "attempt to call a
// nil value", with no line. Gives every such class of luabind's registry an
// "__init" that raises "CEntity has no constructor: ..." as the calling
// script's error. Classes bound later are given one at their batch's end;
// a class built on another copies the base's entries, its own name is read
// from the object being made. Costs nothing to a class that has a constructor.
void InstallMissingConstructors(lua_State* L);

// luabind's `class 'Name' (Base)` added any class as a base, also the class
// itself (the stage-2 call of `class 'A'` given the new A: `class 'A' (A)`)
// or a class based on it (the stage-2 function kept and called later:
// `local s = class 'B'; class 'C' (B); s(C)`). Every walk over a class's bases
// (luabind's casts, a wrong argument's error, the scripting reference) then
// went round the cycle for good, to a stack overflow. Gives `class` the
// engine's form: luabind's own, whose stage-2 function first refuses such a
// base with the calling script's error ("class 'A' cannot be based on
// itself", "class 'B' cannot be based on 'C', which is based on 'B'"). Call
// after luabind::open, before any script runs. Both run in the frame the
// script called, as luabind's do: a call hook sees the same calls.
void InstallClassBaseCheck(lua_State* L);

}  // namespace script
