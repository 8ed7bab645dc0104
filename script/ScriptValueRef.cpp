#include "script/ScriptValueRef.h"

#include <luabind/luabind.hpp>
#include <luabind/object.hpp>

#include "script/CheckedPointer.h"
#include "script/ScriptHost.h"

void CScriptValueRef::Set(const luabind::adl::object& value) {
  Reset();
  lua_State* L = CScriptHost::Instance().GetState();
  if (!value.is_valid()) return;
  value.push(L);
  mTruthy = lua_toboolean(L, -1) != 0;
  mRef = luaL_ref(L, LUA_REGISTRYINDEX);  // pops the value
}

void CScriptValueRef::Reset() {
  mTruthy = false;
  if (mRef == LUA_NOREF || mRef == LUA_REFNIL) {
    mRef = LUA_NOREF;
    return;
  }
  // At process exit the host may be gone before the last holder: nothing to release then.
  if (CScriptHost* host = *CScriptHost::InstanceSlot()) luaL_unref(host->GetState(), LUA_REGISTRYINDEX, mRef);
  mRef = LUA_NOREF;
}

void CScriptValueRef::RunAction(const std::string& name, const std::string& owner) const {
  if (name.empty()) return;
  CScriptHost& host = CScriptHost::Instance();
  if (mTruthy && mRef != LUA_NOREF) {
    lua_State* L = host.GetState();
    lua_rawgeti(L, LUA_REGISTRYINDEX, mRef);
    luabind::object self(luabind::from_stack(L, -1));
    lua_pop(L, 1);
    host.CallMethodOf(owner, self, name);
  } else {
    host.CallFunction(name);
  }
}

void CallScriptFunctionIfDefined(const std::string& name, const std::string& argument) {
  CScriptHost& host = CScriptHost::Instance();
  lua_State* L = host.GetState();
  lua_getglobal(L, name.c_str());
  const bool defined = lua_isfunction(L, -1);
  lua_pop(L, 1);
  if (defined) host.CallFunction(name, argument);
}
