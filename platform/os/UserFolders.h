#pragma once
// Folders of the user's desktop session (XDG base directories).

#include <string>

namespace lux::os {

// The user's data folder: $XDG_DATA_HOME when it is an absolute path, else
// $HOME/.local/share (the home folder from the password database when HOME is
// unset). Ends with '/'; empty when no home folder is known.
std::string GetUserDataFolder();

// The user's local state folder: $XDG_STATE_HOME when it is an absolute path,
// else $HOME/.local/state. Ends with '/'; empty when no home folder is known.
std::string GetUserStateFolder();

// The folder for game data shared by all users ("/var/games/") when it exists;
// else empty (a game never creates system folders itself).
std::string GetSharedGameDataFolder();

// The user's Documents, Music and Pictures folders as the desktop names them
// (XDG_DOCUMENTS_DIR, XDG_MUSIC_DIR, XDG_PICTURES_DIR in
// $XDG_CONFIG_HOME/user-dirs.dirs, else ~/.config/user-dirs.dirs); without an
// entry: ~/Documents, ~/Music, ~/Pictures. Ends with '/'; empty when no home
// folder is known. The folder may not exist yet.
enum class UserFolder { Documents, Music, Pictures };
std::string GetUserFolder(UserFolder which);

// Creates the folder and every missing parent; true when it exists afterwards.
bool CreateFolderPath(const std::string& folder);

}  // namespace lux::os
