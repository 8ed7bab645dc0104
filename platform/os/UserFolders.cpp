/*
 * Resolves the user's folders. HomeFolder finds the home folder from $HOME or the password
 * database. XdgFolder builds an XDG base folder on top of it. GetUserFolder reads user-dirs.dirs
 * in the config folder to replace the Documents, Music and Pictures defaults. Every path returned
 * ends with '/', so callers can append a file name directly, and a path that needs an unknown home
 * comes back empty.
 */
#include "platform/os/UserFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace lux::os {

namespace {

// $HOME when it is an absolute path, else the password database's; ends with
// '/'; empty when neither is known.
std::string HomeFolder() {
  std::string home;
  const char* h = std::getenv("HOME");
  // An empty or relative HOME is passed over, since h[0] is then '\0' or not '/'. A value such as
  // "." therefore never becomes the base of every user folder.
  if (h != nullptr && h[0] == '/') {
    home = h;
  } else if (const struct passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr) {
    home = pw->pw_dir;
  }
  if (!home.empty() && home.back() != '/') home += '/';
  return home;
}

// $<variable> when it is an absolute path, else the home folder + the default.
std::string XdgFolder(const char* variable, const char* underHome) {
  std::string folder;
  const char* xdg = std::getenv(variable);
  if (xdg != nullptr && xdg[0] == '/') {
    folder = xdg;
  } else {
    const std::string home = HomeFolder();
    if (home.empty()) return std::string();
    folder = home + underHome;
  }
  // folder cannot be empty here: either the variable began with '/' or home was non-empty. So
  // back() always has a character to read.
  if (folder.back() != '/') folder += '/';
  return folder;
}

}  // namespace

std::string GetUserFolder(UserFolder which) {
  const std::string home = HomeFolder();
  if (home.empty()) return std::string();
  const char* key = which == UserFolder::Documents ? "XDG_DOCUMENTS_DIR"
                    : which == UserFolder::Music   ? "XDG_MUSIC_DIR"
                                                   : "XDG_PICTURES_DIR";
  const char* fallback = which == UserFolder::Documents ? "Documents"
                         : which == UserFolder::Music   ? "Music"
                                                        : "Pictures";
  // The default is kept when the file is missing or has no usable line for key. Because the loop
  // reads to the end, a later matching line replaces an earlier one.
  std::string folder = home + fallback;
  // Lines of the form XDG_MUSIC_DIR="$HOME/Music" or XDG_MUSIC_DIR="/absolute".
  std::ifstream in(XdgFolder("XDG_CONFIG_HOME", ".config") + "user-dirs.dirs");
  for (std::string line; std::getline(in, line);) {
    const std::string prefix = std::string(key) + "=\"";
    if (line.compare(0, prefix.size(), prefix) != 0) continue;
    const size_t end = line.find('"', prefix.size());
    if (end == std::string::npos) continue;
    std::string value = line.substr(prefix.size(), end - prefix.size());
    // substr(6) skips "$HOME/". For example, "$HOME/Music" with home "/home/u/" gives
    // "/home/u/Music". A bare "$HOME" gives the home folder itself.
    if (value.compare(0, 5, "$HOME") == 0)
      value = home + (value.size() > 6 ? value.substr(6) : std::string());
    else if (value.empty() || value[0] != '/')
      continue;
    folder = value;
  }
  // folder is non-empty here, since home was non-empty and any replacement started with '/' or
  // with home.
  if (folder.back() != '/') folder += '/';
  return folder;
}

std::string GetUserDataFolder() { return XdgFolder("XDG_DATA_HOME", ".local/share"); }

std::string GetUserStateFolder() { return XdgFolder("XDG_STATE_HOME", ".local/state"); }

std::string GetSharedGameDataFolder() {
  std::error_code ec;
  // The error_code overload reports false instead of throwing when /var/games is missing or cannot
  // be examined.
  return std::filesystem::is_directory("/var/games", ec) ? std::string("/var/games/") : std::string();
}

bool CreateFolderPath(const std::string& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  // Success is judged by the folder existing afterwards, so a folder that was already there also
  // yields true.
  return std::filesystem::is_directory(folder, ec);
}

}  // namespace lux::os
