#pragma once
// The save folder: where the game writes its settings copy, logs and players.

#include <string>
#include <vector>

namespace Orrery {

// The path tail below the user's data folder, with backslashes as the game
// writes it; the edition's "CE\" or "SE\" follows it.
extern const char* const kSaveFolderTail;  // "QVR Game Studios\Lumaris - Tidesong"

// The tail for an edition: kSaveFolderTail + "\CE\" or "\SE\".
std::string SaveFolderTail(bool collectorsEdition);

// base + tail (backslashes become '/'), every level created; ends with '/'.
// Empty when base is empty.
std::string GetSaveFolderCandidate(const std::string& base, const std::string& tail);

// True when a new file can be created and written in the folder. The probe uses
// a fresh unique name, so no existing file is touched.
bool IsFolderWritable(const std::string& folder);

// The folders below which the save folder is looked for, in order: the user's
// data folder, the game data shared by all users, the user's state folder.
std::vector<std::string> SaveFolderBases();

// The outcome of the search: the folder, whether it is the fallback, and the
// candidates tried before it that could not be written (in order).
struct SSaveFolderChoice {
  std::string folder;
  bool fallback = false;
  std::vector<std::string> unusable;
};

// The first writable candidate (a base + tail, every level created); else the
// fallback.
SSaveFolderChoice ChooseSaveFolder(const std::string& tail, const std::string& fallback,
                                   const std::vector<std::string>& bases = SaveFolderBases());
// The same, the folder alone; `usedFallback` tells whether it is the fallback.
std::string FindSaveFolder(const std::string& tail, const std::string& fallback, bool* usedFallback,
                           const std::vector<std::string>& bases = SaveFolderBases());

// The Warning row for a save folder that is not the first candidate (the
// player's earlier profiles and settings are in an unusable folder and are not
// seen): which folders could not be written and which one is used. Empty when
// the first candidate serves.
std::string DescribeSaveFolderChoice(const SSaveFolderChoice& choice);

}  // namespace Orrery
