// Script functions that only the runner offers, for end-to-end tests of things a
// game sets up outside its scripts or cannot see from them:
//   RunnerAttachPack(file [, password]) -> boolean   attaches a resource pack
//   RunnerPreloadedTextures() -> number               pictures the background
//       preloader has made into textures and keeps, over all its groups (0
//       before the preloader exists)
//   RunnerPictureDecodes() -> decodes, early, taken      pictures decoded in this
//       process, of those decoded early at start-up, and of those taken by a load
//   RunnerSameTexture(name, name) -> boolean          both names give the resource
//       manager's same loaded texture
//   RunnerThrow(kind)                                  a bound function that throws
//       an exception of that kind, to see what a script is given for it
#include <string>

#include "platform/core/LUX_Impl.h"
#include "platform/pictures/PictureDecoder.h"
#include "platform/pictures/PicturePrefetch.h"
#include "platform/resources/ResourceManager.h"
#include "platform/resources/ResourcePreloadManager.h"
#include "script/ScriptDocs.h"
#include "script/ScriptHost.h"
#include "script/ScriptLuabind.h"
#include "tools/runner/RunnerScript.h"
#include "tools/runner/RunnerThrow.h"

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

int LuaRunnerPictureDecodes(lua_State* L) {
  const lux::pictures::PrefetchCounts early = lux::pictures::GetPrefetchCounts();
  lua_pushinteger(L, lua_Integer(PictureDecodeCount()));
  lua_pushinteger(L, lua_Integer(early.decoded));
  lua_pushinteger(L, lua_Integer(early.taken));
  return 3;
}

int LuaRunnerSameTexture(lua_State* L) {
  Orrery::CResourceManager& manager = *Orrery::CResourceManager::Instance();
  const auto a = manager.FindTexture(luaL_checkstring(L, 1)), b = manager.FindTexture(luaL_checkstring(L, 2));
  lua_pushboolean(L, a.Get() && a.Get() == b.Get() ? 1 : 0);
  return 1;
}

const script::SDoc kRunnerDocs[] = {
    {"RunnerAttachPack(file, password)",
     "Attaches a zip resource pack (with its password, or nil); true when it is "
     "attached."},
    {"RunnerPreloadedTextures()",
     "The pictures the background preloader has made into textures and keeps, over all "
     "its groups (0 before it exists)."},
    {"RunnerPictureDecodes()",
     "Pictures decoded in this run, of those the ones decoded early at start-up, and of "
     "those the ones a load took."},
    {"RunnerSameTexture(first, second)", "True when both names give the resource manager's same loaded texture."},
    {"RunnerThrow(kind)",
     "Raises the script error an engine function gives when it throws an exception of that kind (\"runtime_error\", "
     "\"bad_alloc\", \"cast_failed\", \"text\", \"raised\", ...; any other: one of no standard kind)."},
};

}  // namespace

void RegisterRunnerBindings(lua_State* L) {
  RegisterCFunctions(L, {{"RunnerAttachPack", &LuaRunnerAttachPack, "string, string?", "boolean"},
                         {"RunnerPreloadedTextures", &LuaRunnerPreloadedTextures, "", "number"},
                         {"RunnerPictureDecodes", &LuaRunnerPictureDecodes, "", "number, number, number"},
                         {"RunnerSameTexture", &LuaRunnerSameTexture, "string, string", "boolean"}});
  luabind::module(L)[luabind::def("RunnerThrow", &RunnerThrow)];
  script::Describe(kRunnerDocs);
}
