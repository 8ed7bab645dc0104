#include "platform/os/UserFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace lux::os {

namespace {

// $<variable> when it is an absolute path, else the home folder + the default.
std::string XdgFolder(const char* variable, const char* underHome) {
  std::string folder;
  const char* xdg = std::getenv(variable);
  if (xdg != nullptr && xdg[0] == '/') {
    folder = xdg;
  } else {
    std::string home;
    const char* h = std::getenv("HOME");
    if (h != nullptr && h[0] == '/') {
      home = h;
    } else if (const struct passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr) {
      home = pw->pw_dir;
    }
    if (home.empty()) return std::string();
    if (home.back() != '/') home += '/';
    folder = home + underHome;
  }
  if (folder.back() != '/') folder += '/';
  return folder;
}

}  // namespace

std::string GetUserDataFolder() { return XdgFolder("XDG_DATA_HOME", ".local/share"); }

std::string GetUserStateFolder() { return XdgFolder("XDG_STATE_HOME", ".local/state"); }

std::string GetSharedGameDataFolder() {
  std::error_code ec;
  return std::filesystem::is_directory("/var/games", ec) ? std::string("/var/games/") : std::string();
}

bool CreateFolderPath(const std::string& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  return std::filesystem::is_directory(folder, ec);
}

}  // namespace lux::os
