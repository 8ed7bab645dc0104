#pragma once
// Player profiles: a name, the player's game state and preferences. The profiles
// live in the save folder's "data" folder: the players file "users.xml" (names
// and the current player) and one state file per player ("<name>_state.xml",
// SaveFiles::PlayerFileStem: states and preferences), each with a checksum of
// its main element.
//
// CPlayerProfiles keeps the list and the current player, reads and writes the
// files, and applies the current player's settings to the running game through
// the Apply... hooks (the game manager connects them to the audio manager, the
// application and "app.ini").
//
// Files that exist but cannot be read (no permission, a loop of links, an
// input/output error) are never taken for missing ones: they are kept, and
// nothing is written over them in that run (see LoadProfiles).

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Orrery/Saving/XMLDocument.h"
#include "src/Base/Saving/GameState.h"

namespace Orrery {

struct SPlayerPreferences {
  float musicVolume = 0.5f;
  float soundVolume = 0.5f;
  float voiceVolume = 0.5f;
  bool fullScreen = true;
  bool widescreen = false;
  bool customWidescreen = false;
  bool customCursor = true;

  // Puts the preferences into "Preferences" under each "Data" child of a state
  // document's root (made when none exists).
  void Write(XMLDocument::XMLElement& root) const;
  // Reads them from a loaded state document's root; missing ones keep their values.
  void Read(const XMLDocument::XMLElement& root);
};

// Scripts hold players (GM:GetCurrPlayer()) and their states: live objects.
struct SPlayer : CLiveObject {
  // Takes the states and preferences of a loaded state document (none: empty state,
  // default preferences).
  SPlayer(std::string playerName, const std::string& statePath, const XMLDocument::XMLElement* loadedRoot = nullptr);

  std::string name;
  CGameState gameState;
  SPlayerPreferences preferences;
};

class CPlayerProfiles {
 public:
  enum class EVolume { Music, Sound, Voice };

  CPlayerProfiles();
  virtual ~CPlayerProfiles();
  CPlayerProfiles(const CPlayerProfiles&) = delete;
  CPlayerProfiles& operator=(const CPlayerProfiles&) = delete;

  // The players file, a path on disk; its folder holds the state files.
  void SetPlayersFilePath(const std::string& diskPath);
  const std::string& GetPlayersFilePath() const { return mPlayersFile; }
  std::string GetDataFolder() const;
  // The state file of a player of that name (SaveFiles::PlayerFileStem).
  std::string StateFilePath(const std::string& name) const;

  // Case-insensitive (ASCII) look-up; null when none.
  SPlayer* GetPlayer(const std::string& name) const;
  SPlayer* GetCurrPlayer() const { return mCurrent; }
  // Empty name: no current player. Otherwise the first player of exactly that
  // name becomes current and its volumes, window mode and cursor are applied;
  // an unknown name changes nothing (Warning row). Always false.
  bool SelectPlayerByName(const std::string& name, bool silent);
  // False when a player of exactly that name exists, or when the name's state
  // file is another listed player's (the same path; a second name of the same
  // file, as names differing in case are where the file system ignores case;
  // a Warning row says whose). Otherwise deletes any old state file of that
  // name (a stale file of an earlier profile is not inherited; nothing is
  // deleted while the players file could not be read) and appends a player
  // with the present settings.
  bool AddPlayer(const std::string& name);
  // Removes the first player of exactly that name and deletes its state file
  // (unless another listed player uses that file, or the players file could
  // not be read); the current player's removal selects the first remaining one.
  bool DeletePlayer(const std::string& name);
  int GetProfilesCount() const { return static_cast<int>(mPlayers.size()); }
  std::vector<SPlayer*>& GetPlayers() { return mPlayers; }
  const std::vector<SPlayer*>& GetPlayers() const { return mPlayers; }

  // Reads the players file and the state files (see the failure table in the
  // implementation); always true.
  bool LoadProfiles();
  // Writes every state file, then the players file, each atomically, each only
  // when its bytes differ from what this run last read or wrote there (or the
  // file changed on disk since). A player whose file cannot be written (too
  // large for the reader, memory run out while it is made, the disk) is
  // refused alone with an Error row and keeps its earlier file; the others are
  // written, and the players file lists every player with a file on disk.
  // False when any file could not be written, and when the players file
  // could not be read at load (then nothing is written in this run); files
  // already on disk stay whole.
  bool SavePlayers();
  // What the last SavePlayers could not write: each player's name and why,
  // and why the players file was not (empty when it was, or needed no change).
  struct SSaveOutcome {
    std::vector<std::pair<std::string, std::string>> notSaved;
    std::string playersFile;
  };
  const SSaveOutcome& GetLastSaveOutcome() const { return mLastSave; }
  // The documents SavePlayers writes: a player's state file (root "GameState":
  // "Data" with the states and preferences, then its "Checksum"), and the
  // players file (root "Players": "Profiles" with the names and the current
  // player, when there is one, then its "Checksum").
  static void WriteStateDocument(const SPlayer& player, XMLDocument& doc);
  static void WritePlayersDocument(const std::vector<std::string>& names, const std::string* current, XMLDocument& doc);

  // Listed players whose state file exists but could not be read at load, or
  // whose file the load could not tell (one file that two names lead to): they
  // are not in the player list, their names stay in the players file, their
  // files are kept and never written in this run.
  std::vector<std::string> GetHeldPlayerNames() const;
  // Why nothing is saved in this run (the players file could not be read); empty
  // when saving is allowed.
  const std::string& GetSavingRefusedReason() const { return mRefusedReason; }

  const std::string& GetLastLoadResult() const { return mLastLoadResult; }
  void SetLastLoadResult(const std::string& text) { mLastLoadResult = text; }

  float GetMusicVolume() const { return mCurrent ? mCurrent->preferences.musicVolume : 0.5f; }
  float GetSoundVolume() const { return mCurrent ? mCurrent->preferences.soundVolume : 0.5f; }
  float GetVoiceVolume() const { return mCurrent ? mCurrent->preferences.voiceVolume : 0.5f; }
  void SetMusicVolume(float v);
  void SetSoundVolume(float v);
  void SetVoiceVolume(float v);
  bool GetFullScreen() const { return mCurrent ? mCurrent->preferences.fullScreen : true; }
  bool GetWidescreen() const { return mCurrent ? mCurrent->preferences.widescreen : true; }
  bool GetShowCustomCursor() const { return mCurrent ? mCurrent->preferences.customCursor : true; }
  void SetFullScreen(bool on);
  void SetWidescreen(bool on);
  void SetShowCustomCursor(bool on);

 protected:
  // --- the running game (nothing by default) ---
  virtual void ApplyVolume(EVolume /*group*/, float /*volume*/) {}
  // Switches the window mode; silent false may tell the player why it was refused.
  virtual void ApplyWindowMode(bool /*fullScreen*/, bool /*silent*/) {}
  virtual bool IsFullScreenNow() const { return true; }
  virtual void ApplyWidescreen(bool /*on*/) {}
  virtual void ApplyCustomCursor(bool /*on*/) {}
  // Writes an integer key of section "SYSTEM" of "app.ini".
  virtual void WriteSystemIni(const char* /*key*/, int /*value*/) {}
  // Whether the data folder's file system takes names that differ only in the
  // case of ASCII letters for one file (asked with a probe file).
  virtual bool DataFolderIgnoresCase() const;
  // Called by the load right after it read a listed player's state file (or
  // found none there); nothing by default. Tests act here as another process
  // that saves meanwhile would (tools/savekill's slow reader).
  virtual void StateFileRead(const std::string& /*path*/) {}

 private:
  // What a player's state file held when this run last read or wrote it.
  struct SFileRecord {
    std::string bytes;
    XMLDocument::SFileStamp stamp;
    std::string earlierPath;  // the file of an earlier naming it was read from, removed once saved anew
    XMLDocument::SFileStamp earlierStamp;
  };
  // A listed player whose state file cannot be read in this run.
  struct SHeldPlayer {
    std::string name;
    std::string path;
    size_t position = 0;  // in the players file's list
  };

  // Which listed players use which files: by path, by path in lower case and
  // by the file system's identity of the file (as this run last read or wrote
  // it), each with the players that use it. Made when first needed after a
  // load, then kept in step with the players and their file records (see
  // IndexFiles), so that adding or deleting a player looks up its own files only.
  struct SFileOwners {
    using Users = std::vector<const SPlayer*>;
    std::unordered_map<std::string, Users> byPath, byLowerPath, byFile;
  };

  SPlayer* FindExact(const std::string& name) const;
  void LoadListedPlayers(const XMLDocument::XMLElement& profiles);
  // The index, made from the players now listed when there is none.
  SFileOwners& Owners();
  // Adds a listed player's files (its own, and one of an earlier naming) to
  // the index, or takes them out: around every change of the player list or
  // of a player's file record (nothing while there is no index).
  void IndexFiles(const SPlayer* player, bool add);
  // Changes a listed player's file record, the index kept in step.
  template <class Change>
  void ChangeFileRecord(const SPlayer* player, Change&& change) {
    IndexFiles(player, false);
    change(mFiles[player]);
    IndexFiles(player, true);
  }
  // The name of a listed or held player (other than `name` itself) whose
  // state file `path` is (the same path, a second name of the same file on
  // disk, or the same path but for the case of ASCII letters where the folder
  // ignores case), or of a held player named `name`; null when there is none.
  // A link at `path` is not its target: deleting or replacing it is harmless.
  const std::string* OwnerOfFile(const std::string& path, const std::string& name);
  // The names the players file lists: the players (but those left out), with
  // the held ones at their places.
  std::vector<std::string> ListedNames(const std::unordered_set<const SPlayer*>& leftOut) const;
  // Deletes a file of the data folder unless another listed or held player
  // uses it; nothing while the players file could not be read.
  void RemoveUnlessUsed(const std::string& path, const std::string& name);

  std::vector<SPlayer*> mPlayers;
  // The players of each name, in list order (a name may be listed twice).
  std::unordered_map<std::string, std::vector<SPlayer*>> mByName;
  // Every player made in this run: records stay valid after DeletePlayer, since
  // scripts may still hold them.
  std::vector<std::unique_ptr<SPlayer>> mAllPlayers;
  SPlayer* mCurrent = nullptr;
  std::string mPlayersFile;
  std::string mLastLoadResult;
  std::unordered_map<const SPlayer*, SFileRecord> mFiles;
  std::unique_ptr<SFileOwners> mOwners;  // the files of mPlayers, by mFiles (none until needed)
  std::vector<SHeldPlayer> mHeld;
  std::string mHeldCurrent;  // the players file's current player, when held
  SFileRecord mPlayersFileRecord;
  std::string mRefusedReason;
  SSaveOutcome mLastSave;
};

}  // namespace Orrery
