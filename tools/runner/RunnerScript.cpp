// Script functions that only the runner offers, for end-to-end tests of things a
// game sets up outside its scripts:
//   RunnerAttachPack(file [, password]) -> boolean   attaches a resource pack
#include <string>

#include "platform/core/LUX_Impl.h"
#include "script/ScriptHost.h"
#include "script/ScriptRegistry.h"

namespace {

int LuaRunnerAttachPack(lua_State* L) {
  const char* file = luaL_checkstring(L, 1);
  const char* password = lua_isstring(L, 2) ? lua_tostring(L, 2) : nullptr;
  LUX* lux = LUX_Impl::Instance();
  lua_pushboolean(L, lux && lux->AttachResourcePack(file, password) ? 1 : 0);
  return 1;
}

void RegisterRunnerScript() { lua_register(CScriptHost::Instance().GetState(), "RunnerAttachPack", &LuaRunnerAttachPack); }

bool sRegistered = QueueFileRegistration(&RegisterRunnerScript, 45);

}  // namespace
