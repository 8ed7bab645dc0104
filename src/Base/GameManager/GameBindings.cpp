// The game's script interface of saved state and the game manager: "CGameState",
// "CGameStateRecord", "DEFAULT_TAG_NAME", "SPlayer", "vector_players",
// "CGameManager" with the global "GM", "GetGameManager", "SpriteEntity", the log functions and
// the texture and picture functions of the game manager.
// All luabind code of the game manager lives here.

#include <stdexcept>
#include <string>
#include <vector>

#include "script/ScriptLuabind.h"

#include "Orrery/Core/Log/GameLog.h"
#include "framework/SpriteEntity.h"
#include "src/Base/GameManager/GameManager.h"
#include "src/Base/Saving/GameState.h"
#include "src/Base/Saving/Players.h"
#include "src/Base/Saving/SaveFiles.h"
#include "src/Base/ScriptBindings.h"

using namespace luabind;
using Orrery::CGameState;
using Orrery::SPlayer;
using Record = Orrery::CGameState::CGameStateRecord;
using PlayerList = std::vector<SPlayer*>;

namespace {

[[noreturn]] void OutOfRange(const char* what, int index, size_t size) {
  throw std::out_of_range(std::string(what) + " index " + std::to_string(index) + " outside 0.." +
                          std::to_string(static_cast<long long>(size) - 1));
}

std::string RecordGet(const Record& r, int i) {
  if (i < 0 || i >= r.GetSize()) OutOfRange("CGameStateRecord:Get", i, static_cast<size_t>(r.GetSize()));
  return r.Get(i);
}

// GetState and RemoveStateValue of a missing state are caller errors: nil, and
// a script error respectively (never a use of a missing record).
Record* GetState2(CGameState& s, const std::string& name, const std::string& tag) { return s.FindState(name, tag); }
Record* GetState1(CGameState& s, const std::string& name) { return s.FindState(name); }

void RemoveValue3(CGameState& s, const std::string& name, const std::string& value, const std::string& tag) {
  if (!s.RemoveStateValue(name, value, tag))
    throw std::invalid_argument("CGameState:RemoveStateValue: no state \"" + name + "\" in tag \"" + tag + "\"");
}
void RemoveValue2(CGameState& s, const std::string& name, const std::string& value) {
  RemoveValue3(s, name, value, CGameState::kDefaultTag);
}

void AddState3(CGameState& s, const std::string& n, const std::string& v, const std::string& t) { s.AddState(n, v, t); }
void AddState2(CGameState& s, const std::string& n, const std::string& v) { s.AddState(n, v); }
void SetState3(CGameState& s, const std::string& n, const std::string& v, const std::string& t) { s.SetState(n, v, t); }
void SetState2(CGameState& s, const std::string& n, const std::string& v) { s.SetState(n, v); }
bool HasState2(const CGameState& s, const std::string& n, const std::string& t) { return s.HasState(n, t); }
bool HasState1(const CGameState& s, const std::string& n) { return s.HasState(n); }
void RemoveState2(CGameState& s, const std::string& n, const std::string& t) { s.RemoveState(n, t); }
void RemoveState1(CGameState& s, const std::string& n) { s.RemoveState(n); }
void Clear1(CGameState& s, const std::string& t) { s.Clear(t); }
void Clear0(CGameState& s) { s.Clear(); }
std::string GetPath(const CGameState& s) { return s.GetPath(); }
void SaveState(const CGameState& s, const std::string& path) { s.Save(path); }
bool LoadState(CGameState& s, const std::string& path) { return s.Load(path); }

std::string PlayerName(const SPlayer& p) { return p.name; }
CGameState& PlayerState(SPlayer& p) { return p.gameState; }
void SetPlayerState(SPlayer& p, const CGameState& s) { p.gameState.AssignStates(s); }

SPlayer* PlayersGet(const PlayerList& list, int i) {
  if (i < 0 || static_cast<size_t>(i) >= list.size()) OutOfRange("vector_players:get", i, list.size());
  return list[static_cast<size_t>(i)];
}
int PlayersSize(const PlayerList& list) { return static_cast<int>(list.size()); }

bool SetCurrPlayer(CGameManager& gm, const std::string& name) { return gm.SelectPlayerByName(name, false); }
PlayerList* GetPlayers(CGameManager& gm) { return &gm.GetPlayers(); }
std::string GetLoadResult(const CGameManager& gm) { return gm.GetLastLoadResult(); }
void SetLoadResult(CGameManager& gm, const std::string& text) { gm.SetLastLoadResult(text); }
CGameManager* GetGameManager() { return &CGameManager::Instance(); }

void Log(const std::string& text) { CGameLog::Instance().Info("Lua: " + text); }
void LogInt(int value) { CGameLog::Instance().Info("Lua: " + std::to_string(value)); }
void LogFloat(float value) { CGameLog::Instance().Info("Lua: " + Orrery::SaveFiles::FormatFloat(value)); }

}  // namespace

void RegisterGameManagerBindings(lua_State* L) {
  module(L)[
      class_<Record>("CGameStateRecord")
          .def(constructor<>())
          .def("AddValue", &Record::AddValue)
          .def("HasValue", &Record::HasValue)
          .def("GetSize", &Record::GetSize)
          .def("Get", &RecordGet),
      class_<CGameState>("CGameState")
          .def(constructor<const std::string&>())
          .def("AddState", &AddState3)
          .def("AddState", &AddState2)
          .def("SetState", &SetState3)
          .def("SetState", &SetState2)
          .def("HasState", &HasState2)
          .def("HasState", &HasState1)
          .def("GetState", &GetState2)
          .def("GetState", &GetState1)
          .def("RemoveState", &RemoveState2)
          .def("RemoveState", &RemoveState1)
          .def("RemoveStateValue", &RemoveValue3)
          .def("RemoveStateValue", &RemoveValue2)
          .def("Clear", &Clear1)
          .def("Clear", &Clear0)
          .def("GetPath", &GetPath)
          .def("Save", &SaveState)
          .def("Load", &LoadState),
      class_<SPlayer>("SPlayer")
          .property("name", &PlayerName)
          .property("gameState", &PlayerState, &SetPlayerState),
      class_<PlayerList>("vector_players")
          .def(constructor<>())
          .def("get", &PlayersGet)
          .def("size", &PlayersSize),
      class_<CGameManager, bases<Orrery::CScreenController>>("CGameManager")
          .def("GetPlayer", &CGameManager::GetPlayer)
          .def("GetCurrPlayer", &CGameManager::GetCurrPlayer)
          .def("SetCurrPlayer", &SetCurrPlayer)
          .def("AddPlayer", &CGameManager::AddPlayer)
          .def("DeletePlayer", &CGameManager::DeletePlayer)
          .def("GetProfilesCount", &CGameManager::GetProfilesCount)
          .def("GetPlayers", &GetPlayers)
          .def("SavePlayers", &CGameManager::SavePlayers)
          .def("GetMusicVolume", &CGameManager::GetMusicVolume)
          .def("GetSoundVolume", &CGameManager::GetSoundVolume)
          .def("GetVoiceVolume", &CGameManager::GetVoiceVolume)
          .def("SetMusicVolume", &CGameManager::SetMusicVolume)
          .def("SetSoundVolume", &CGameManager::SetSoundVolume)
          .def("SetVoiceVolume", &CGameManager::SetVoiceVolume)
          .def("SetFullScreen", &CGameManager::SetFullScreen)
          .def("GetFullScreen", &CGameManager::GetFullScreen)
          .def("SetWidescreen", &CGameManager::SetWidescreen)
          .def("GetWidescreen", &CGameManager::GetWidescreen)
          .def("IsWidescreenModeSupported", &CGameManager::IsWidescreenModeSupported)
          .def("GetShowCustomCursor", &CGameManager::GetShowCustomCursor)
          .def("SetShowCustomCursor", &CGameManager::SetShowCustomCursor)
          .def("IsDebugTasksMode", &CGameManager::IsDebugTasksMode)
          .def("ReloadTextures", &CGameManager::ReloadTextures)
          .property("last_players_load_result_", &GetLoadResult, &SetLoadResult),
      // Declared so that sprite entities can be passed to and from scripts.
      class_<SOLVFramework::CSpriteEntity, SOLVFramework::CEntity>("SpriteEntity"),
      def("GetGameManager", &GetGameManager),
      def("PreCacheTexture", &PreCacheTexture),
      def("PreCacheDirectory", &PreCacheDirectory),
      def("CreateAnimation", &CreateAnimation),
      def("DeleteAnimation", &DeleteAnimation),
      def("Log", &Log),
      def("LogInt", &LogInt),
      def("LogFloat", &LogFloat)];
  globals(L)["DEFAULT_TAG_NAME"] = CGameState::kDefaultTag;
}

void PublishGameManager(CGameManager* manager) { CScriptHost::Instance().SetGlobal("GM", manager); }
