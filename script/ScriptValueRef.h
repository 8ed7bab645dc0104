#pragma once
// A script value kept by native code (a control's action object, a button's
// handler object): a reference in the Lua registry, released with the holder,
// or let go by the host before its state closes (script/ScriptValueKeeper.h).
// Light header: no luabind templates.

#include <string>

#include <luabind/object_fwd.hpp>

#include "script/ScriptValueKeeper.h"

class CScriptValueRef : public CScriptValueKeeper {
 public:
  CScriptValueRef() = default;
  ~CScriptValueRef() override { Reset(); }
  CScriptValueRef(const CScriptValueRef&) = delete;
  CScriptValueRef& operator=(const CScriptValueRef&) = delete;

  // Keeps the value (replacing and releasing the previous one).
  void Set(const luabind::adl::object& value);
  void Reset();
  // Holds a value other than nil and false.
  bool IsTruthy() const { return mTruthy; }

  // Runs a named script action: with a truthy value, value[name](value); otherwise
  // the global function `name`. An empty name runs nothing. Protected: errors
  // (a missing function or member included) are reported by the script host,
  // naming `owner` (for example "button 'play'") when a member is missing.
  void RunAction(const std::string& name, const std::string& owner = std::string()) const;

 private:
  void DropScriptValue(lua_State* L) override;

  int mRef = -2;  // LUA_NOREF
  bool mTruthy = false;
};

// Calls the global script function `name` with one string argument when the
// global is a function; nothing when it is not defined. Errors inside it are
// reported by the script host.
void CallScriptFunctionIfDefined(const std::string& name, const std::string& argument);
