// Whole files read into memory from attached zip resource packs or from the
// disk. Packs are searched newest first, then the disk. An entry that exists
// in a pack but cannot be read (a wrong password, damaged data) fails the
// load without falling back to the disk, so a pack always wins over loose
// files of the same name. Entry names compare case-insensitively, with '\'
// and '/' alike. Packs may be traditionally encrypted (zip passwords).
//
// Load may be called from any thread; it holds the list's mutex while it reads.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

class ResourcePackList {
 public:
  ResourcePackList();
  ~ResourcePackList();
  ResourcePackList(const ResourcePackList&) = delete;
  ResourcePackList& operator=(const ResourcePackList&) = delete;

  // The folder that relative names are read from on the disk (with a trailing '/').
  void SetBaseFolder(std::string folder);
  const std::string& BaseFolder() const { return mBaseFolder; }

  // The absolute form of a name: names beginning with '/' or '\' or a drive
  // letter are kept, others are put after the base folder; '\' becomes '/'.
  std::string MakeFullPath(const std::string& name) const;

  // False when a pack of that path (compared without regard to letter case) is
  // attached already, or when the file is not a readable zip; also when the zip
  // library (opened by the first pack) cannot be loaded, with the reason in
  // `error` when given.
  bool Attach(const std::string& fileName, const char* password, std::string* error = nullptr);
  void Detach(const std::string& fileName);
  void DetachAll();
  size_t Count() const;

  // The whole content, in a block freed with Free (std::free). Null on failure,
  // with error set to "Can't load resource: <name>". An entry whose declared
  // size its compressed data cannot hold, or that exceeds 512 MB, is refused
  // before anything is allocated; the error then names the pack and the reason.
  void* Load(const std::string& name, size_t* size, std::string& error);
  static void Free(void* block);

 private:
  struct Pack;
  // The pack holding the entry (and its index), or null when none does.
  Pack* FindEntry(const std::string& key, long long& index);
  void* LoadFromDisk(const std::string& name, size_t* size);

  mutable std::mutex mMutex;
  std::string mBaseFolder;
  std::vector<std::unique_ptr<Pack>> mPacks;  // newest first
};

// The key under which pack entries are looked up: '/' separators, upper case.
std::string PackEntryKey(const std::string& name);
