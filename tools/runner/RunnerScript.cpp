// Script functions that only the runner offers, for end-to-end tests of things a
// game sets up outside its scripts or cannot see from them:
//   RunnerAttachPack(file [, password]) -> boolean   attaches a resource pack
//   RunnerPreloadedTextures() -> number               pictures the background
//       preloader has made into textures and keeps, over all its groups (0
//       before the preloader exists)
#include <string>

#include "platform/core/LUX_Impl.h"
#include "platform/resources/ResourcePreloadManager.h"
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

int LuaRunnerPreloadedTextures(lua_State* L) {
  int kept = 0;
  if (const Orrery::CResourcePreloadManager* preloader = Orrery::CResourcePreloadManager::InstanceIfCreated())
    for (const auto& group : preloader->Groups()) kept += group.kept;
  lua_pushinteger(L, kept);
  return 1;
}

void RegisterRunnerScript() {
  lua_State* L = CScriptHost::Instance().GetState();
  lua_register(L, "RunnerAttachPack", &LuaRunnerAttachPack);
  lua_register(L, "RunnerPreloadedTextures", &LuaRunnerPreloadedTextures);
}

bool sRegistered = QueueFileRegistration(&RegisterRunnerScript, 45);

}  // namespace
