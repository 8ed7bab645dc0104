#pragma once
// Values of script expressions, read through the real script host (tests).

#include <string>

#include "script/ScriptHost.h"

namespace testsupport {

// The number a script expression gives (0 when it is not a number).
inline double ScriptNumber(const std::string& expr) {
  CScriptHost& host = CScriptHost::Instance();
  host.DoString("__test_value = " + expr);
  lua_State* L = host.GetState();
  lua_getglobal(L, "__test_value");
  const double v = lua_tonumber(L, -1);
  lua_pop(L, 1);
  return v;
}

// tostring() of a script expression.
inline std::string ScriptText(const std::string& expr) {
  CScriptHost& host = CScriptHost::Instance();
  host.DoString("__test_value = tostring(" + expr + ")");
  lua_State* L = host.GetState();
  lua_getglobal(L, "__test_value");
  const char* s = lua_tostring(L, -1);
  std::string v = s ? s : "";
  lua_pop(L, 1);
  return v;
}

}  // namespace testsupport
