// The scripts' view of the platform's resources: the particle-system classes
// "luxParticleSystem" and "luxParticleSystemInfo", the text table's functions
// "SetStringTable", "GetString" and "HasString", and the background preloader
// (class "CResourcePreloadManager", global "GResourcePreloadManager", function
// "IsPreloadManagerEnabled").
#include <string>
#include <vector>

#include <luabind/luabind.hpp>

#include "platform/drawing/luxParticleSystem.h"
#include "platform/resources/ResourcePreloadManager.h"
#include "platform/text/TextTable.h"
#include "script/ScriptBindings.h"
#include "script/ScriptLuabind.h"

namespace {

void SetStringTable(const std::string& path) { TextTable::Instance().Load(path); }
std::string GetString(const std::string& key) { return TextTable::Instance().GetString(key); }
bool HasString(const std::string& key) { return TextTable::Instance().HasString(key); }

void Fire(luxParticleSystem& ps) { ps.Fire(); }
void Stop(luxParticleSystem& ps, bool kill) { ps.Stop(kill); }

void RegisterParticlesAndTexts(lua_State* L) {
  using namespace luabind;
  module(L)[
      class_<luxParticleSystemInfo>("luxParticleSystemInfo")
          .def_readwrite("fDirection", &luxParticleSystemInfo::fDirection),
      class_<luxParticleSystem>("luxParticleSystem")
          .def("Fire", &Fire)
          .def("Stop", &Stop)
          // The system's own record, not a copy: writing its fields changes
          // the system.
          .def_readwrite("info", &luxParticleSystem::info),
      def("SetStringTable", &SetStringTable),
      def("GetString", &GetString),
      def("HasString", &HasString)];
}

// --- The background preloader ---

using Orrery::CResourcePreloadManager;

bool IsPreloadManagerEnabled() { return true; }

// The one preloader is the script's global; the script does not own it.
void PublishPreloader(CResourcePreloadManager* preloader) {
  CScriptHost::Instance().SetGlobal("GResourcePreloadManager", preloader);
}

void RegisterPreloader(lua_State* L) {
  using namespace luabind;
  module(L)[
      class_<CResourcePreloadManager>("CResourcePreloadManager")
          .def("PreloadTextures", &CResourcePreloadManager::PreloadTextures)
          .def("ParseFolder", &CResourcePreloadManager::ParseFolder)
          .def("SetMaxSizePNG", &CResourcePreloadManager::SetMaxSizePNG)
          .def("SetMaxSizeJPG", &CResourcePreloadManager::SetMaxSizeJPG)
          .def("SetMaxSizeDDS", &CResourcePreloadManager::SetMaxSizeDDS)
          .def("SetThreadResourceLoadDelay", &CResourcePreloadManager::SetThreadResourceLoadDelay)
          .def("SetFPSThrashold", &CResourcePreloadManager::SetFPSThrashold)
          .def("SetDistanceToPurge", &CResourcePreloadManager::SetDistanceToPurge)
          .def("SetFPSBufferSize", &CResourcePreloadManager::SetFPSBufferSize),
      def("IsPreloadManagerEnabled", &IsPreloadManagerEnabled)];
  // A preloader made before the scripts' first use is published now, one made
  // later when it is made.
  if (CResourcePreloadManager* preloader = CResourcePreloadManager::InstanceIfCreated()) PublishPreloader(preloader);
  CResourcePreloadManager::SetCreatedHook(&PublishPreloader);
}

}  // namespace

void RegisterResourceBindings(lua_State* L) {
  RegisterParticlesAndTexts(L);
  RegisterPreloader(L);
}
