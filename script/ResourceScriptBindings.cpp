// The scripts' view of the platform's resources: the particle-system classes
// "luxParticleSystem" and "luxParticleSystemInfo", and the text table's
// functions "SetStringTable", "GetString" and "HasString".
#include <string>

#include <luabind/luabind.hpp>

#include "platform/text/TextTable.h"
#include "platform/drawing/luxParticleSystem.h"
#include "script/ScriptHost.h"
#include "script/ScriptRegistry.h"

namespace {

void SetStringTable(const std::string& path) { TextTable::Instance().Load(path); }
std::string GetString(const std::string& key) { return TextTable::Instance().GetString(key); }
bool HasString(const std::string& key) { return TextTable::Instance().HasString(key); }

void Fire(luxParticleSystem& ps) { ps.Fire(); }
void Stop(luxParticleSystem& ps, bool kill) { ps.Stop(kill); }

void RegisterScriptClasses() {
  lua_State* L = CScriptHost::Instance().GetState();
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

// Row 45: the game's script interface.
bool sRegistered = QueueFileRegistration(&RegisterScriptClasses, 45);

}  // namespace
