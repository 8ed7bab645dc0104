// The scripts' view of the platform's resources: the particle-system classes
// "luxParticleSystem" and "luxParticleSystemInfo", the text table's functions
// "SetStringTable", "GetString" and "HasString", and the background preloader
// (class "CResourcePreloadManager", global "GResourcePreloadManager", function
// "IsPreloadManagerEnabled").
#include <string>
#include <vector>

#include <luabind/luabind.hpp>

#include "Orrery/Core/Log/GameLog.h"
#include "platform/drawing/luxParticleSystem.h"
#include "platform/files/TextConvert.h"
#include "platform/resources/ResourcePreloadManager.h"
#include "platform/text/TextTable.h"
#include "script/ScriptBindings.h"
#include "script/ScriptDocs.h"
#include "script/ScriptIntegers.h"
#include "script/ScriptLuabind.h"

namespace {

// Loads through the one shared table, so every script's later GetString reads the new texts. A
// file that cannot be read raises no Lua error: the script goes on and only a Warning row is
// logged. The path passes through LogSafeText before it goes into that row.
void SetStringTable(const std::string& path) {
  TextTable& table = TextTable::Instance();
  table.Load(path);
  // A misspelled file name: every text of the game shows its key, and the row names the file.
  if (!table.WasRead())
    CGameLog::Instance().Warning("SetStringTable: the text table \"" + LogSafeText(path) +
                                 "\" cannot be read; every text shows \"" + TextTable::kNoString + "\" and its key.");
}
std::string GetString(const std::string& key) { return TextTable::Instance().GetString(key); }
bool HasString(const std::string& key) { return TextTable::Instance().HasString(key); }

// Free functions that take the system by reference are bound by luabind as methods, the object
// coming first: a script's ps:Stop(true) calls Stop(ps, true).
void Fire(luxParticleSystem& ps) { ps.Fire(); }
void Stop(luxParticleSystem& ps, bool kill) { ps.Stop(kill); }
// The system's own record, not a copy: writing its fields changes the system.
// A live view checked against the system's life: kept after the system went
// (its entity deleted), every use is the deleted-object error.
Orrery::ScriptPart<luxParticleSystemInfo> GetInfo(luxParticleSystem& ps) { return Orrery::ScriptPartOf(ps, ps.info); }
// Assigns the whole record at once, so every field of the given settings replaces the system's. A
// view got earlier through GetInfo looks at ps.info itself, so it then reads the new values.
void SetInfo(luxParticleSystem& ps, const luxParticleSystemInfo& info) { ps.info = info; }

// Each key names a binding exactly as RegisterParticlesAndTexts registers it, with ":" for a
// method and "." for a field or property. A renamed binding needs its entry renamed too.
const script::SDoc kParticleAndTextDocs[] = {
    {"luxParticleSystemInfo", "A particle system's settings, as its .psi file holds them."},
    {"luxParticleSystemInfo.fDirection", "The direction of emission in radians: 0 upwards, growing clockwise."},
    {"luxParticleSystem", "A particle system: up to 500 particles emitted from a point and drawn with one sprite."},
    {"luxParticleSystem:Fire()", "Starts emitting (for its lifetime, or without end)."},
    {"luxParticleSystem:Stop(kill)",
     "Stops emitting; with kill true the living particles go at once, else they fly "
     "on until they die."},
    {"luxParticleSystem.info",
     "Its settings (`luxParticleSystemInfo`), not a copy: changing them changes the system; kept after "
     "the system went (its entity deleted), using them is an error."},
    {"SetStringTable(file)",
     "Loads the text table from a file: \"[LUXSTRINGTABLE]\" entries (name = \"text\"), or a "
     "\".csv\" file of key;text rows; replaces the texts loaded before (texts already made keep "
     "theirs); a file that cannot be read leaves only the built-in texts (Warning row naming it)."},
    {"GetString(key)",
     "The text of the key in the text table; a key it lacks gives \"$ NO STRING $\" followed by the "
     "key (no log row)."},
    {"HasString(key)", "True when the text table has the key."},
};

void RegisterParticlesAndTexts(lua_State* L) {
  using namespace luabind;
  // Registers everything in one luabind module call. Reads of ps.info go through GetInfo and
  // writes through SetInfo. fDirection is the only field of luxParticleSystemInfo that scripts can
  // read or write.
  module(L)[
      class_<luxParticleSystemInfo>("luxParticleSystemInfo")
          .def_readwrite("fDirection", &luxParticleSystemInfo::fDirection),
      class_<luxParticleSystem>("luxParticleSystem")
          .def("Fire", &Fire)
          .def("Stop", &Stop)
          .property("info", &GetInfo, &SetInfo),
      def("SetStringTable", &SetStringTable),
      def("GetString", &GetString),
      def("HasString", &HasString)];
  // The texts are handed over only after the classes and functions they describe are registered.
  script::Describe(kParticleAndTextDocs);
}

// --- The background preloader ---

using Orrery::CResourcePreloadManager;

// A constant, so a script that tests it always takes the preloader's path.
bool IsPreloadManagerEnabled() { return true; }

// The one preloader is the script's global; the script does not own it.
void PublishPreloader(CResourcePreloadManager* preloader) {
  // Hands the raw pointer to the script host as a global. Scripts reach the one preloader through
  // it, and the manager keeps its lifetime.
  CScriptHost::Instance().SetGlobal("GResourcePreloadManager", preloader);
}

// Each key names a method exactly as RegisterPreloader binds it. The defaults and limits quoted in
// these texts are the manager's own, and they must follow it when it changes.
const script::SDoc kPreloaderDocs[] = {
    {"CResourcePreloadManager",
     "The background texture loader (the global `GResourcePreloadManager`): while a level "
     "runs, it loads the pictures of the level's folder group ahead of use when the frame "
     "rate allows."},
    {"CResourcePreloadManager:PreloadTextures(group, files)",
     "Records a group of picture files (a `vector_string`) "
     "under a name; a group of that name is renewed instead."},
    {"CResourcePreloadManager:ParseFolder(folder)",
     "The pictures under the folder and its subfolders small enough to "
     "preload (png, jpg and dds below their size limits)."},
    {"CResourcePreloadManager:SetMaxSizePNG(bytes)", "The largest PNG file it preloads (500000 bytes by default)."},
    {"CResourcePreloadManager:SetMaxSizeJPG(bytes)", "The largest JPEG file it preloads (300000 bytes by default)."},
    {"CResourcePreloadManager:SetMaxSizeDDS(bytes)", "The largest DDS file it preloads (2000000 bytes by default)."},
    {"CResourcePreloadManager:SetThreadResourceLoadDelay(seconds)",
     "Waits that many seconds before the next load "
     "(a level's start sets 3 again)."},
    {"CResourcePreloadManager:SetFPSThrashold(fps)",
     "Loads only while the average frame rate is above this (40 by "
     "default) and the last one at least 5 more."},
    {"CResourcePreloadManager:SetDistanceToPurge(levels)",
     "Groups not asked for during this many level starts give "
     "their textures back (4 by default, at least 1)."},
    {"CResourcePreloadManager:SetFPSBufferSize(frames)",
     "How many frames the average frame rate is taken over (10 by "
     "default; 0 loads whatever the rate)."},
    {"IsPreloadManagerEnabled()", "Always true."},
};

void RegisterPreloader(lua_State* L) {
  using namespace luabind;
  // The class is registered before any pointer to the preloader is published. luabind can only
  // turn a pointer into a script object of a class it already knows.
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
  script::Describe(kPreloaderDocs);
  // A preloader made before the scripts' first use is published now, one made
  // later when it is made.
  if (CResourcePreloadManager* preloader = CResourcePreloadManager::InstanceIfCreated()) PublishPreloader(preloader);
  // The hook covers a preloader created after this point. Together with the check above, the
  // global is set whichever comes first, the scripts or the preloader.
  CResourcePreloadManager::SetCreatedHook(&PublishPreloader);
}

}  // namespace

// Registers this file's bindings: first the particle systems and text functions, then the
// preloader, which also sets or arranges its global.
void RegisterResourceBindings(lua_State* L) {
  RegisterParticlesAndTexts(L);
  RegisterPreloader(L);
}
