// The game's script interface of saved state and the game manager: "CGameState",
// "CGameStateRecord", "DEFAULT_TAG_NAME", "SPlayer", "vector_players",
// "CGameManager" with the global "GM", "GetGameManager", "SpriteEntity", the log functions and
// the texture and picture functions of the game manager.
// All luabind code of the game manager lives here.

#include <stdexcept>
#include <string>
#include <vector>

#include "script/ScriptDocs.h"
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

// Raises the error for an index outside a list. The message names the call and the valid range:
// index 5 of a 3-value record gives "CGameStateRecord:Get index 5 outside 0..2". Throwing through
// the bound call gives the script an error instead of a read outside the list.
[[noreturn]] void OutOfRange(const char* what, int index, size_t size) {
  // The size is made signed before 1 is subtracted, so an empty list prints "outside 0..-1"
  // instead of a huge unsigned bound.
  throw std::out_of_range(std::string(what) + " index " + std::to_string(index) + " outside 0.." +
                          std::to_string(static_cast<long long>(size) - 1));
}

// Checks the index against GetSize before Record::Get is called, so a script index of -1 or of
// GetSize() never reaches Get.
std::string RecordGet(const Record& r, int i) {
  // The comparison is done in int; the size is converted to size_t only to fit OutOfRange's
  // parameter.
  if (i < 0 || i >= r.GetSize()) OutOfRange("CGameStateRecord:Get", i, static_cast<size_t>(r.GetSize()));
  return r.Get(i);
}

// GetState and RemoveStateValue of a missing state are caller errors: nil, and
// a script error respectively (never a use of a missing record).
Record* GetState2(CGameState& s, const std::string& name, const std::string& tag) { return s.FindState(name, tag); }
// The one-argument form leaves the tag to FindState's one-argument overload. Whatever pointer
// FindState returns goes to the script unchanged, and a null pointer arrives as nil.
Record* GetState1(CGameState& s, const std::string& name) { return s.FindState(name); }

// RemoveStateValue reports a missing state by returning false. That is turned into an error naming
// both the state and the tag, for example: no state "door" in tag "level1". A misspelt name
// therefore does not pass silently.
void RemoveValue3(CGameState& s, const std::string& name, const std::string& value, const std::string& tag) {
  if (!s.RemoveStateValue(name, value, tag))
    throw std::invalid_argument("CGameState:RemoveStateValue: no state \"" + name + "\" in tag \"" + tag + "\"");
}
// The two-argument form passes kDefaultTag explicitly, so its error message also names the tag
// that was searched.
void RemoveValue2(CGameState& s, const std::string& name, const std::string& value) {
  RemoveValue3(s, name, value, CGameState::kDefaultTag);
}

// One wrapper per argument count. luabind picks an overload by the arguments the script passes and
// cannot see C++ default arguments, so each shorter form needs its own function. The order is
// always name, value, tag.
void AddState3(CGameState& s, const std::string& n, const std::string& v, const std::string& t) { s.AddState(n, v, t); }
void AddState2(CGameState& s, const std::string& n, const std::string& v) { s.AddState(n, v); }
void SetState3(CGameState& s, const std::string& n, const std::string& v, const std::string& t) { s.SetState(n, v, t); }
void SetState2(CGameState& s, const std::string& n, const std::string& v) { s.SetState(n, v); }
// HasState, RemoveState and Clear follow the same pattern: the form without a tag calls the C++
// overload that takes none.
bool HasState2(const CGameState& s, const std::string& n, const std::string& t) { return s.HasState(n, t); }
bool HasState1(const CGameState& s, const std::string& n) { return s.HasState(n); }
void RemoveState2(CGameState& s, const std::string& n, const std::string& t) { s.RemoveState(n, t); }
void RemoveState1(CGameState& s, const std::string& n) { s.RemoveState(n); }
void Clear1(CGameState& s, const std::string& t) { s.Clear(t); }
void Clear0(CGameState& s) { s.Clear(); }
// Returned by value, so the script gets its own string.
std::string GetPath(const CGameState& s) { return s.GetPath(); }
// The script form returns nothing, so a refused save is not reported to the caller here.
void SaveState(const CGameState& s, const std::string& path) { s.Save(path); }
// Load's bool is passed straight through: false when the file cannot be read.
bool LoadState(CGameState& s, const std::string& path) { return s.Load(path); }

// A getter with no setter, so the property "name" is read-only for scripts.
std::string PlayerName(const SPlayer& p) { return p.name; }
// Returns a reference to the player's own state, so changes a script makes through
// player.gameState land in that player's progress.
CGameState& PlayerState(SPlayer& p) { return p.gameState; }
// Assigning player.gameState copies the other state's contents into the existing member through
// AssignStates instead of replacing the object. Anything already holding the player's state
// therefore keeps the same object, now with the new contents.
void SetPlayerState(SPlayer& p, const CGameState& s) { p.gameState.AssignStates(s); }

// The list holds SPlayer pointers; after the bounds check the stored pointer itself is returned.
SPlayer* PlayersGet(const PlayerList& list, int i) {
  // The negative test comes first, so the cast to size_t only ever sees non-negative values and -1
  // never becomes a huge index.
  if (i < 0 || static_cast<size_t>(i) >= list.size()) OutOfRange("vector_players:get", i, list.size());
  return list[static_cast<size_t>(i)];
}
// The list size is converted to int for the script.
int PlayersSize(const PlayerList& list) { return static_cast<int>(list.size()); }

// Always passes false as the second argument of SelectPlayerByName and hands its bool back
// unchanged.
bool SetCurrPlayer(CGameManager& gm, const std::string& name) { return gm.SelectPlayerByName(name, false); }
// The game manager's own list (it grows with AddPlayer), a live view checked
// against the game manager's life.
Orrery::ScriptPart<PlayerList> GetPlayers(CGameManager& gm) { return Orrery::ScriptPartOf(gm, gm.GetPlayers()); }
// Together with the setter below, this makes last_players_load_result_ a read-write property; a
// script that writes it changes what the game manager reports afterwards.
std::string GetLoadResult(const CGameManager& gm) { return gm.GetLastLoadResult(); }
// The text is stored as given, with no check against the known result strings.
void SetLoadResult(CGameManager& gm, const std::string& text) { gm.SetLastLoadResult(text); }
// The address of the game manager singleton.
CGameManager* GetGameManager() { return &CGameManager::Instance(); }

// Every script log row is prefixed with "Lua: "; Log("ready") writes the Info row "Lua: ready".
void Log(const std::string& text) { CGameLog::Instance().Info("Lua: " + text); }
// LogInt(42) writes the Info row "Lua: 42".
void LogInt(int value) { CGameLog::Instance().Info("Lua: " + std::to_string(value)); }
// Floats go through SaveFiles::FormatFloat, the same formatting the save files use, instead of
// std::to_string's fixed six decimals.
void LogFloat(float value) { CGameLog::Instance().Info("Lua: " + Orrery::SaveFiles::FormatFloat(value)); }

// States are named string values grouped under tags; every call that takes a tag
// takes the name first: HasState(name, tag).
const script::SDoc kGameManagerDocs[] = {
    {"CGameStateRecord", "The values of one state, in the order they were added (repeats allowed)."},
    {"CGameStateRecord()", "An empty record."},
    {"CGameStateRecord:AddValue(value)", "Adds a string value at the end."},
    {"CGameStateRecord:HasValue(value)", "True when the record holds that string."},
    {"CGameStateRecord:GetSize()", "The number of values."},
    {"CGameStateRecord:Get(index)", "The value at the index, from 0 to GetSize() - 1; another index is an error."},
    {"CGameState",
     "A player's progress: named string values grouped under tags (`DEFAULT_TAG_NAME` when none is "
     "given), saved with the player. Every call takes the name first, then the tag."},
    {"CGameState(path)", "A state of its own, loaded from the file when it can be read (`Save` writes it back)."},
    {"CGameState:AddState(name, value, tag)", "Adds a value to the state `name` of the tag (made when missing)."},
    {"CGameState:AddState(name, value)", "Adds a value to the state `name` of the default tag."},
    {"CGameState:SetState(name, value, tag)",
     "Makes `value` the state's only value (a state holding several values is "
     "left alone, with an Error row)."},
    {"CGameState:SetState(name, value)", "`SetState` in the default tag."},
    {"CGameState:HasState(name, tag)", "True when the tag holds a state of that name (the name first, then the tag)."},
    {"CGameState:HasState(name)", "True when the default tag holds a state of that name."},
    {"CGameState:GetState(name, tag)",
     "The state's `CGameStateRecord` (the stored one: adding to it changes the "
     "state; once the state lets it go, by `RemoveState`, `Clear`, `Load` or its own end, using it is "
     "an error); nil when there is none."},
    {"CGameState:GetState(name)", "The state of that name in the default tag; nil when there is none."},
    {"CGameState:RemoveState(name, tag)", "Removes the state from the tag."},
    {"CGameState:RemoveState(name)", "Removes the state from the default tag."},
    {"CGameState:RemoveStateValue(name, value, tag)",
     "Removes every copy of `value` from the state (the state goes "
     "with its last value); a missing state is an error."},
    {"CGameState:RemoveStateValue(name, value)", "`RemoveStateValue` in the default tag."},
    {"CGameState:Clear(tag)", "Empties the tag; \"\" empties every tag."},
    {"CGameState:Clear()", "Empties every tag."},
    {"CGameState:GetPath()", "The file it was made with (\"\" for a player's state)."},
    {"CGameState:Save(path)",
     "Writes the states to the file (replaced whole, never half written); returns nothing. A save refused (too "
     "large to read back, a failed write) leaves the file as it was, with a Warning row naming the file and why. "
     "Removes what killed saves of the file left beside it (\"<file>.tmp-\" and six letters or digits), as `Load` "
     "does."},
    {"CGameState:Load(path)",
     "Replaces the states by the file's (XML, or written with nothing escaped); false (nothing "
     "changed) when it cannot be read. Removes what killed saves of the file left beside it, as `Save` does."},
    {"DEFAULT_TAG_NAME", "The tag used when a call names none."},
    {"SPlayer", "A player profile: its name and saved progress."},
    {"SPlayer.name", "The player's name."},
    {"SPlayer.gameState",
     "The player's progress (`CGameState`, saved with `GM:SavePlayers()`); assigning copies the "
     "states of another `CGameState` into it."},
    {"vector_players", "The list of players from `GM:GetPlayers()`, numbered from 0."},
    {"vector_players()", "An empty list."},
    {"vector_players:get(index)", "The player at the index, from 0 to size() - 1; another index is an error."},
    {"vector_players:size()", "The number of players."},
    {"CGameManager",
     "The game manager (the global `GM`): the players with their settings and saves, and the stack "
     "of screens."},
    {"CGameManager:GetPlayer(name)", "The player of that name, letter case ignored; nil for none."},
    {"CGameManager:GetCurrPlayer()", "The current player; nil for none."},
    {"CGameManager:SetCurrPlayer(name)",
     "Makes the player of exactly that name current and applies its volumes, "
     "window mode and cursor; \"\" leaves none current; an unknown name changes "
     "nothing (Warning row). Always false. Kept for the next start only once the "
     "players are written (`SavePlayers`, or the game's exit)."},
    {"CGameManager:AddPlayer(name)",
     "Adds a player with the present settings; false when a player of exactly that "
     "name exists, or when the name's save file is another player's (also one held "
     "because it cannot be read; a Warning row says whose). In memory only until the "
     "players are written (`SavePlayers`, or the game's exit: `Exit`, the close box)."},
    {"CGameManager:DeletePlayer(name)",
     "Removes the player of exactly that name and its save; removing the current "
     "player makes the first remaining one current; false when there is none."},
    {"CGameManager:GetProfilesCount()", "The number of players."},
    {"CGameManager:GetPlayers()",
     "The players (`vector_players`): the game manager's own list, which grows "
     "with `AddPlayer`."},
    {"CGameManager:SavePlayers()",
     "Writes every player's state file and the players file that changed, each replaced whole; "
     "a player whose file cannot be written (too large, a failed write) is refused alone with an "
     "Error row, keeping its earlier file, and the others are written; false when any was refused, "
     "and in a run whose players file could not be read (nothing is written then)."},
    {"CGameManager:GetMusicVolume()", "The current player's music volume, 0..1 (0.5 without a player)."},
    {"CGameManager:GetSoundVolume()", "The current player's sound volume, 0..1 (0.5 without a player)."},
    {"CGameManager:GetVoiceVolume()", "The current player's voice volume, 0..1 (0.5 without a player)."},
    {"CGameManager:SetMusicVolume(volume)", "Sets the music volume, 0..1, now and in the current player's settings."},
    {"CGameManager:SetSoundVolume(volume)", "Sets the sound volume, 0..1, now and in the current player's settings."},
    {"CGameManager:SetVoiceVolume(volume)", "Sets the voice volume, 0..1, now and in the current player's settings."},
    {"CGameManager:SetFullScreen(fullScreen)",
     "Switches between full screen and a window, now, in app.ini and in the "
     "current player's settings."},
    {"CGameManager:GetFullScreen()", "The current player's full-screen setting (true without a player)."},
    {"CGameManager:SetWidescreen(on)",
     "Switches the wide (1366-pixel) screen on or off, now, in app.ini and in the "
     "current player's settings."},
    {"CGameManager:GetWidescreen()", "The current player's wide-screen setting (true without a player)."},
    {"CGameManager:IsWidescreenModeSupported()",
     "True when the desktop is wider than 1.34 times its height and the "
     "wide mode is offered."},
    {"CGameManager:GetShowCustomCursor()", "The current player's cursor setting (true without a player)."},
    {"CGameManager:SetShowCustomCursor(show)",
     "true: the game's own cursor pictures; false: the system cursors; now "
     "and in the current player's settings."},
    {"CGameManager:IsDebugTasksMode()", "Always false."},
    {"CGameManager:ReloadTextures()", "Reads the pixels of every loaded texture again from its file."},
    {"CGameManager.last_players_load_result_",
     "What the players' load found: \"\" fine, \"profiles list "
     "corrupted\" or \"profile corrupted:<name>\" (damaged files are "
     "moved aside), \"profiles list unreadable\" (the players file cannot be read: "
     "kept, nothing saved in this run) or \"profile unreadable:<name>\" (that "
     "player is left out of this run, its file kept)."},
    {"SpriteEntity", "An entity that draws one still picture; the base of `Sprite`."},
    {"GetGameManager()", "The game manager (the same as `GM`)."},
    {"PreCacheTexture(file)",
     "Loads a picture file (jpg, jpeg, png, dds) and keeps it loaded for the rest of the run; "
     "false for another kind or when it cannot load."},
    {"PreCacheDirectory(folder)",
     "`PreCacheTexture` for every file under the folder and its subfolders; a folder "
     "that is missing or cannot be read is an error (see \"Files and folders\")."},
    {"CreateAnimation(file, x, y, w, h, frames, fps)",
     "A picture over the picture file (a missing .png is tried as "
     ".dds) whose `frames` frames are w x h cells from (x, y), "
     "playing at `fps` frames per second; yours to delete with "
     "`DeleteAnimation` unless you give it to an object."},
    {"DeleteAnimation(picture)",
     "Deletes a picture made by `CreateAnimation` (or another picture maker); nil does nothing; a picture "
     "an object owns (given to `CreateObject` or `ReplaceAnimation`; a video's, slider's, composition "
     "element's or animation entity's own) is refused with a Warning row."},
    {"Log(text)", "Writes an Info row \"Lua: text\" into Log.html."},
    {"LogInt(value)", "Writes an Info row with the whole number into Log.html."},
    {"LogFloat(value)", "Writes an Info row with the number into Log.html."},
};

}  // namespace

// Registers the saved-state classes, the player list, the game manager and the free functions in
// one module block, then sets the DEFAULT_TAG_NAME global, then hands over the descriptions.
// CGameStateRecord and CGameState are held through ScriptOwnedRef; SPlayer and vector_players get
// no holder here. Same-name methods are told apart by argument count. CGameManager is declared
// with CScreenController as its base, so methods bound for that class also apply to GM.
void RegisterGameManagerBindings(lua_State* L) {
  // Scripts can construct only three of these classes: the record with no arguments, the state
  // from a path, and the empty player list. SPlayer and CGameManager have no constructor
  // registered.
  module(L)[
      class_<Record, Orrery::ScriptOwnedRef<Record>>("CGameStateRecord")
          .def(constructor<>())
          .def("AddValue", &Record::AddValue)
          .def("HasValue", &Record::HasValue)
          .def("GetSize", &Record::GetSize)
          .def("Get", &RecordGet),
      class_<CGameState, Orrery::ScriptOwnedRef<CGameState>>("CGameState")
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
  // Set from the same kDefaultTag constant that RemoveStateValue's two-argument form passes, so
  // naming DEFAULT_TAG_NAME reaches the same tag as naming none there.
  globals(L)["DEFAULT_TAG_NAME"] = CGameState::kDefaultTag;
  script::Describe(kGameManagerDocs);
}

// Sets the global GM to the given manager; GetGameManager instead always returns the singleton.
void PublishGameManager(CGameManager* manager) { CScriptHost::Instance().SetGlobal("GM", manager); }
