#pragma once
// Reads the value of a script expression in tests: runs it through the script
// host (protected, so an error is reported and gives 0 or "").

#include <lua.hpp>

#include <string>

#include "script/ScriptHost.h"

namespace testsupport {

inline double ScriptNumber(CScriptHost& host, const std::string& expr) {
  host.DoString("__result = " + expr);
  lua_State* L = host.GetState();
  lua_getglobal(L, "__result");
  const double v = lua_tonumber(L, -1);
  lua_pop(L, 1);
  return v;
}

inline std::string ScriptString(CScriptHost& host, const std::string& expr) {
  host.DoString("__result = tostring(" + expr + ")");
  lua_State* L = host.GetState();
  lua_getglobal(L, "__result");
  const char* s = lua_tostring(L, -1);
  std::string v = s ? s : "";
  lua_pop(L, 1);
  return v;
}

}  // namespace testsupport
