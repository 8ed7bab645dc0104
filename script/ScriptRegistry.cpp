#include "script/ScriptRegistry.h"

#include <algorithm>

#include <lua.hpp>

#include "script/LuabindErrors.h"

namespace script {
// Puts the fast methods listed so far in place (script/FastMethods.cpp).
void ApplyFastMethods(lua_State* L);
}  // namespace script

CScriptRegistry& CScriptRegistry::Instance() {
  static CScriptRegistry sRegistry;
  return sRegistry;
}

void CScriptRegistry::Add(ScriptRegistration fn) {
  if (fn == nullptr || std::find(mSeen.begin(), mSeen.end(), fn) != mSeen.end()) return;
  mSeen.push_back(fn);
  mQueue.push_back(fn);
}

namespace {
// The key of the registry table that maps C functions to their descriptions.
char sDescriptionsTag = 0;

void PushDescriptions(lua_State* L) { PushRegistryTable(L, &sDescriptionsTag); }
}  // namespace

void PushRegistryTable(lua_State* L, const void* key) {
  lua_pushlightuserdata(L, const_cast<void*>(key));
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (lua_istable(L, -1)) return;
  lua_pop(L, 1);
  lua_newtable(L);
  lua_pushlightuserdata(L, const_cast<void*>(key));
  lua_pushvalue(L, -2);
  lua_rawset(L, LUA_REGISTRYINDEX);
}

void RegisterCFunctions(lua_State* L, std::initializer_list<SScriptCFunction> functions) {
  PushDescriptions(L);
  for (const SScriptCFunction& f : functions) {
    lua_pushcfunction(L, f.function);
    lua_pushvalue(L, -1);
    lua_setglobal(L, f.name);
    lua_newtable(L);
    lua_pushstring(L, f.arguments);
    lua_rawseti(L, -2, 1);
    lua_pushstring(L, f.results);
    lua_rawseti(L, -2, 2);
    lua_rawset(L, -3);
  }
  lua_pop(L, 1);
}

bool FindCFunctionDescription(lua_State* L, int index, std::string& arguments, std::string& results) {
  index = index < 0 ? lua_gettop(L) + index + 1 : index;
  PushDescriptions(L);
  lua_pushvalue(L, index);
  lua_rawget(L, -2);
  const bool found = lua_istable(L, -1);
  if (found) {
    lua_rawgeti(L, -1, 1);
    arguments = lua_tostring(L, -1);
    lua_rawgeti(L, -2, 2);
    results = lua_tostring(L, -1);
    lua_pop(L, 2);
  }
  lua_pop(L, 2);
  return found;
}

void CScriptRegistry::RunPending(lua_State* L) {
  if (mQueue.empty()) return;
  std::vector<ScriptRegistration> batch;
  batch.swap(mQueue);
  for (ScriptRegistration fn : batch) fn(L);
  // Classes of this batch inherit the fast methods of the classes they build on.
  script::ApplyFastMethods(L);
  // Calling a class of this batch that has no constructor is a script error
  // that says so.
  script::InstallMissingConstructors(L);
}
