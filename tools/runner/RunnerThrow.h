#pragma once
// A bound function that throws what a binding can throw, one kind of exception
// by name, to see what a script is given for each: the runner offers it as
// "RunnerThrow" (tools/runner/RunnerScript.cpp) and the script host's unit
// tests bind it too.

#include <new>
#include <stdexcept>
#include <string>
#include <typeinfo>

#include <luabind/error.hpp>

#include "script/ScriptErrors.h"
#include "script/ScriptIntegers.h"

// The standard classes by their names ("runtime_error", "logic_error",
// "out_of_range", "invalid_argument", "bad_alloc", "bad_cast", "exception"),
// luabind's "cast_failed", a "text" (a C string), "raised" (a script error
// handed on with its own place, "Level.lua:7: the level's own error"), and for
// any other kind a number.
inline void RunnerThrow(const std::string& kind) {
  if (kind == "runtime_error") throw std::runtime_error("a runtime error");
  if (kind == "logic_error") throw std::logic_error("a logic error");
  if (kind == "out_of_range") throw std::out_of_range("an index out of range");
  if (kind == "invalid_argument") throw std::invalid_argument("an invalid argument");
  if (kind == "bad_alloc") throw std::bad_alloc();
  if (kind == "cast_failed") throw luabind::cast_failed(nullptr, luabind::type_id(typeid(int)));
  if (kind == "bad_cast") throw std::bad_cast();
  if (kind == "exception") throw std::exception();
  if (kind == "text") throw "a plain text";
  if (kind == "raised") throw script::RaisedScriptError("Level.lua:7: the level's own error");
  throw 42;
}
