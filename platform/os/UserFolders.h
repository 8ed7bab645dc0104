#pragma once
// Folders of the user's desktop session (XDG base directories).

#include <string>

namespace lux::os {

// The user's data folder: $XDG_DATA_HOME when it is an absolute path, else
// $HOME/.local/share (the home folder from the password database when HOME is
// unset). Ends with '/'; empty when no home folder is known.
std::string GetUserDataFolder();

// Creates the folder and every missing parent; true when it exists afterwards.
bool CreateFolderPath(const std::string& folder);

}  // namespace lux::os
