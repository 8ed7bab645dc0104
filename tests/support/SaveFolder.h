#pragma once
// A save folder for the players' tests: a fresh folder with its "data" folder,
// the players file's path, a load of the profiles from it, and what the data
// folder holds. And a write under a file-size limit, the way a full disk
// fails it.

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "src/Base/Saving/Players.h"
#include "support/FileText.h"
#include "support/TempDir.h"

namespace testsupport {

struct SaveFolder {
  TempDir dir{"players"};
  std::filesystem::path data = dir / "data";
  SaveFolder() { std::filesystem::create_directories(data); }
  std::string users() const { return (data / "users.xml").string(); }
  void Load(Orrery::CPlayerProfiles& p) const {
    p.SetPlayersFilePath(users());
    p.LoadProfiles();
  }
  // The names in the data folder, sorted.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(data)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // Every entry's bytes, a link as "link to <target>".
  std::map<std::string, std::string> Snapshot() const {
    std::map<std::string, std::string> files;
    for (auto& e : std::filesystem::directory_iterator(data)) {
      const std::string name = e.path().filename().string();
      files[name] = e.is_symlink() ? "link to " + std::filesystem::read_symlink(e.path()).string() : ReadFile(e.path());
    }
    return files;
  }
};

// Runs `write` with the process's file-size limit at `bytes` (writes beyond it
// fail with EFBIG, as on a full disk); returns what it returned.
inline bool WithFileSizeLimit(rlim_t bytes, const std::function<bool()>& write) {
  struct rlimit old {};
  getrlimit(RLIMIT_FSIZE, &old);
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = bytes;
  const bool limited = setrlimit(RLIMIT_FSIZE, &small) == 0;
  const bool result = write();
  if (limited) setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  return result;
}

}  // namespace testsupport
