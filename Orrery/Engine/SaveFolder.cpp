/*
 * Finds the save folder by trying each base folder with the edition's tail. Every level of a
 * candidate is created, then a throwaway file tests whether it can be written. The first writable
 * candidate wins. Candidates that failed before it are kept so that DescribeSaveFolderChoice can
 * warn that earlier profiles there are not seen. When none serves, the caller's fallback is used.
 */
#include "Orrery/Engine/SaveFolder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/os/PathResolver.h"
#include "platform/os/UserFolders.h"

namespace Orrery {

const char* const kSaveFolderTail = "QVR Game Studios\\Lumaris - Tidesong";

std::string SaveFolderTail(bool collectorsEdition) {
  return std::string(kSaveFolderTail) + (collectorsEdition ? "\\CE\\" : "\\SE\\");
}

std::string GetSaveFolderCandidate(const std::string& base, const std::string& tail) {
  if (base.empty()) return std::string();
  std::string folder = base;
  // A separator is ensured on both sides of the tail: base "/home/u/data" with tail "A\B\SE\"
  // gives "/home/u/data/A/B/SE/".
  if (folder.back() != '/') folder += '/';
  folder += lux::os::ToForwardSlashes(tail);
  if (folder.back() != '/') folder += '/';
  // Its outcome is not checked here; IsFolderWritable decides whether the folder serves.
  lux::os::CreateFolderPath(folder);
  return folder;
}

bool IsFolderWritable(const std::string& folder) {
  std::string pattern = (folder.empty() ? std::string("./") : folder) + "writetest.XXXXXX";
  // mkstemp rewrites the XXXXXX in place, so it needs a writable, NUL-terminated copy of the
  // pattern.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = mkstemp(name.data());
  if (fd < 0) return false;
  // Only a full five-byte write followed by a successful close counts; the probe file is removed
  // either way.
  bool ok = write(fd, "test\n", 5) == 5;
  ok = (close(fd) == 0) && ok;
  unlink(name.data());
  return ok;
}

std::vector<std::string> SaveFolderBases() {
  return {lux::os::GetUserDataFolder(), lux::os::GetSharedGameDataFolder(), lux::os::GetUserStateFolder()};
}

SSaveFolderChoice ChooseSaveFolder(const std::string& tail, const std::string& fallback,
                                   const std::vector<std::string>& bases) {
  SSaveFolderChoice choice;
  for (const std::string& base : bases) {
    const std::string candidate = GetSaveFolderCandidate(base, tail);
    // An empty base is skipped and is not listed as unusable.
    if (candidate.empty()) continue;
    if (IsFolderWritable(candidate)) {
      choice.folder = candidate;
      return choice;
    }
    choice.unusable.push_back(candidate);
  }
  choice.folder = fallback;
  choice.fallback = true;
  return choice;
}

std::string FindSaveFolder(const std::string& tail, const std::string& fallback, bool* usedFallback,
                           const std::vector<std::string>& bases) {
  SSaveFolderChoice choice = ChooseSaveFolder(tail, fallback, bases);
  // The out flag is optional; a null pointer just drops it.
  if (usedFallback != nullptr) *usedFallback = choice.fallback;
  return choice.folder;
}

std::string DescribeSaveFolderChoice(const SSaveFolderChoice& choice) {
  // Only earlier unwritable candidates produce a row; a fallback reached with every base empty
  // gives none.
  if (choice.unusable.empty()) return std::string();
  std::string folders;
  for (const std::string& f : choice.unusable) folders += (folders.empty() ? "" : ", ") + f;
  std::string used = choice.folder;
  if (choice.fallback) {
    std::error_code ec;
    const std::string cwd = std::filesystem::current_path(ec).string();
    // A fallback is reported as the working folder's absolute path; if that cannot be read, the
    // fallback text itself is used.
    used = "the working folder " + (ec ? used : cwd + "/");
  }
  return std::string(choice.unusable.size() == 1 ? "The save folder " : "The save folders ") + folders +
         " cannot be written; the game saves in " + used + " instead (profiles and settings saved in " +
         choice.unusable.front() + " are not seen)";
}

}  // namespace Orrery
