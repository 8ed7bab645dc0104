#include "platform/os/UserFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace lux::os {

std::string GetUserDataFolder() {
  std::string folder;
  const char* xdg = std::getenv("XDG_DATA_HOME");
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
    folder = home + ".local/share";
  }
  if (folder.back() != '/') folder += '/';
  return folder;
}

bool CreateFolderPath(const std::string& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  return std::filesystem::is_directory(folder, ec);
}

}  // namespace lux::os
