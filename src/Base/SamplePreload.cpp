// Until level screens exist, the sample game stands in for one towards the
// background preloader:
//   SampleLevelOpened(folder)   -- what a level screen's construction does: the
//                                  group of its folder is renewed, old groups are
//                                  purged and loading may start 3 s later
//   SamplePreloadedCount()      -- pictures made into textures so far, all groups
// From the first SampleLevelOpened on, an entity drives the preloader once per
// frame, as a level screen's update does.
#include <string>

#include "framework/Entity.h"
#include "framework/EntityManager.h"
#include "platform/resources/ResourcePreloadManager.h"
#include "script/ScriptHost.h"
#include "script/ScriptRegistry.h"

namespace {

using Orrery::CResourcePreloadManager;

class CSampleLevel : public SOLVFramework::CEntity {
 public:
  void Update(float dt) override { CResourcePreloadManager::GetPreloadManager()->Update(dt); }
};

bool gLevelDriven = false;

int LuaSampleLevelOpened(lua_State* L) {
  const std::string folder = luaL_checkstring(L, 1);
  CResourcePreloadManager::GetPreloadManager()->OnLevelScreenBuilt(folder);
  if (!gLevelDriven) {
    if (CEntityManager* list = CEntityManager::Get()) {
      auto* level = new CSampleLevel();
      level->SetName("SampleLevel");
      list->AddEntity(level);
      gLevelDriven = true;
    }
  }
  return 0;
}

int LuaSamplePreloadedCount(lua_State* L) {
  int kept = 0;
  for (const auto& group : CResourcePreloadManager::GetPreloadManager()->Groups()) kept += group.kept;
  lua_pushinteger(L, kept);
  return 1;
}

void RegisterSamplePreload() {
  lua_State* L = CScriptHost::Instance().GetState();
  lua_register(L, "SampleLevelOpened", &LuaSampleLevelOpened);
  lua_register(L, "SamplePreloadedCount", &LuaSamplePreloadedCount);
}

bool sRegistered = QueueFileRegistration(&RegisterSamplePreload, 45);

}  // namespace
