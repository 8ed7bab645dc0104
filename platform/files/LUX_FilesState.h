// State of the files side of the platform object (resource packs, searches,
// ini access), owned by LUX_Impl::mFiles.
#pragma once

#include <string>
#include <vector>

#include "platform/files/IniFile.h"
#include "platform/files/ResourcePacks.h"

struct luxFilesState {
  ResourcePackList packs;

  // The running wildcard search: the matching entries of the folder, read when
  // the search starts, and the position in them.
  struct Entry {
    std::string name;
    bool folder = false;
  };
  bool searching = false;
  std::vector<Entry> found;
  size_t next = 0;
  std::string result;  // the name handed out, valid until the next search call

  luxIniFile ini;
  std::string iniResult;  // the text handed out by IniReadString
};
