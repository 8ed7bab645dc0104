#pragma once
// Script errors the engine raises, in a script's terms: the plain text with the
// place of the script line that called, as Lua's error() writes it
// ("data/Scripts/Level.lua:12: attempt to use a deleted engine object (...)").
//
// Every route gives the same text: a bound function, method, constructor or
// property that throws (luabind's calls, through the translation installed
// below), an argument a converter refuses (script/ScriptIntegers.h), the fast
// methods (script/FastMethods.h), the operators (script/ScriptOperators.h) and
// luabind's own errors (wrong arguments and the like: script/LuabindErrors.h);
// under pcall, xpcall and in a coroutine the script gets it as it stands, and
// an unprotected error is reported with it. Before, luabind wrote the class of
// the C++ exception around its text ("std::runtime_error: 'attempt to use ...'",
// "std::logic_error: '...'") without a line, and the fast methods gave the text
// without a line.
//
// A binding that refuses something throws (std::invalid_argument,
// std::runtime_error, ...) with the plain text; a raw Lua C function raises
// with RaiseScriptError. Nothing else is needed.

#include <cstddef>
#include <exception>
#include <stdexcept>

struct lua_State;

namespace script {

// A script error that already names its place: the error of a script function
// that a binding called, handed on to the script that called the binding. A
// binding that throws it gives that script its text unchanged.
class RaisedScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Pushes where the script is that called the running C function: "file:line: "
// of the nearest Lua function further out (level 1 first; a binding reached
// through another C function, such as luabind's property look-up or pcall
// itself, is passed over), as Lua's error() writes it. An empty string when no
// Lua function runs on this thread (a coroutine whose body is the C function).
void PushScriptPosition(lua_State* L);

// Raises `text` as the calling script's error with its position in front;
// never returns (use as `return RaiseScriptError(L, text);`). Lua's error jumps
// over the C++ frames: nothing with a destructor may be alive in them.
int RaiseScriptError(lua_State* L, const char* text);

// The text a script gets for an exception a binding threw: its own text, "not
// enough memory" for a failed allocation (as Lua says it), and for a text that
// names the library's class ("std::bad_cast") that text without "std::", as "the
// engine could not do it (bad_cast)". May write into `buffer` (cut to `size`);
// makes no allocation.
const char* ExceptionText(const std::exception& e, char* buffer, std::size_t size);

// The text for an exception of no standard class (neither std::exception nor a
// string).
extern const char kUnknownExceptionText[];

// Makes luabind give every exception thrown inside a bound call (the function,
// the conversion of its arguments, a holder finding its object deleted) to the
// calling script this way: the position, then ExceptionText; a
// RaisedScriptError's text as it stands; a luabind::error (a script error of a
// call the binding made, its value on the stack) as that value. Once per
// process; the host calls it when it starts.
void InstallExceptionTranslation();

}  // namespace script
