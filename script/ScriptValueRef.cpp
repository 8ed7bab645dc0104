#include "script/ScriptValueRef.h"

#include <luabind/luabind.hpp>
#include <luabind/object.hpp>

#include "script/CheckedPointer.h"
#include "script/ScriptHost.h"

void CScriptValueRef::Set(const luabind::adl::object& value) {
  Reset();
  lua_State* L = CScriptHost::Instance().GetState();
  if (!value.is_valid() || L == nullptr) return;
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
  // A holder that outlives the script state (closed at the end of the game)
  // has nothing to release.
  CScriptHost* host = *CScriptHost::InstanceSlot();
  if (host && host->IsOpen()) luaL_unref(host->GetState(), LUA_REGISTRYINDEX, mRef);
  mRef = LUA_NOREF;
}

void CScriptValueRef::DropScriptValue(lua_State* L) {
  // The reference is the host's state's (Set), whose main thread L is.
  CScriptHost* host = *CScriptHost::InstanceSlot();
  if (host && host->GetState() == L) Reset();
}

void CScriptValueRef::RunAction(const std::string& name, const std::string& owner) const {
  if (name.empty()) return;
  CScriptHost& host = CScriptHost::Instance();
  if (mTruthy && mRef != LUA_NOREF && host.IsOpen()) {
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
  if (host.GlobalDefined(name, true)) host.CallFunction(name, argument);
}
