// The files side of the platform object: whole resources from packs or the
// disk, absolute paths, wildcard searches, the ini file and the process-wide
// random generator.
#include "platform/core/LUX_Impl.h"
#include "platform/core/RandomGenerator.h"
#include "platform/files/LUX_FilesState.h"
#include "platform/files/TextConvert.h"
#include "platform/os/PathResolver.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>

namespace {

// Keeps the pack list's base folder equal to the application folder.
void SyncBaseFolder(luxFilesState& files, const std::string& appFolder) {
  // This runs before each use of the pack list that resolves relative names, so a changed
  // mAppFolder takes effect on the next call. The comparison avoids the locked set when nothing
  // changed.
  if (files.packs.BaseFolder() != appFolder) files.packs.SetBaseFolder(appFolder);
}

}  // namespace

void* LUX_Impl::_LoadResourceQuietly(const char* name, size_t* size, std::string& error) {
  // Size is zeroed first, so callers see 0 on every failure. A null name gets an error text with
  // no name.
  if (size) *size = 0;
  if (!name) {
    error = "Can't load resource: ";
    return nullptr;
  }
  SyncBaseFolder(*mFiles, mAppFolder);
  // Relative names are looked up in the attached packs first and then on the disk.
  return mFiles->packs.Load(name, size, error);
}

void* LUX_Impl::LoadResourceFile(const char* name, uint32_t* size) {
  if (size) *size = 0;
  size_t length = 0;
  std::string error;
  // The quiet loader only fills error. Here the error is also passed to _ReportError, and the
  // block must later go to FreeResourceFile.
  void* block = _LoadResourceQuietly(name, &length, error);
  if (!block) {
    _ReportError(error);
    return nullptr;
  }
  if (size) *size = static_cast<uint32_t>(length);
  return block;
}

// Blocks come from std::malloc in the pack list, so std::free releases them.
void LUX_Impl::FreeResourceFile(void* block) { ResourcePackList::Free(block); }

bool LUX_Impl::AttachResourcePack(const char* fileName, const char* password) {
  if (!fileName || !*fileName) return false;
  SyncBaseFolder(*mFiles, mAppFolder);
  std::string error;
  const bool attached = mFiles->packs.Attach(fileName, password, &error);
  // Attach fills error only when the zip library is missing. A pack already attached, or one that
  // cannot be opened, returns false without a report.
  if (!error.empty()) _ReportError(error);
  return attached;
}

void LUX_Impl::DetachResourcePack(const char* fileName) {
  if (!fileName) return;
  SyncBaseFolder(*mFiles, mAppFolder);
  // Detaching uses the same key as attaching: the full path with '/' separators, upper-cased.
  mFiles->packs.Detach(fileName);
}

void LUX_Impl::DetachAllResourcePacks() { mFiles->packs.DetachAll(); }

std::string LUX_Impl::MakeFullPath(const char* name) {
  // A null name gives the application folder itself.
  if (!name) return mAppFolder;
  SyncBaseFolder(*mFiles, mAppFolder);
  return mFiles->packs.MakeFullPath(name);
}

// --- wildcard searches ---

void LUX_Impl::_FilesCloseSearch() {
  mFiles->searching = false;
  mFiles->found.clear();
  mFiles->next = 0;
}

namespace {

// Lists the entries of the folder of `path` whose names match its last part
// (Windows wildcards: '*' and '?', letter case ignored; "*.*" matches every
// name). "." and ".." are never listed.
std::vector<luxFilesState::Entry> ListMatches(const std::string& path) {
  std::vector<luxFilesState::Entry> out;
  size_t slash = path.find_last_of('/');
  std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
  std::string pattern = slash == std::string::npos ? path : path.substr(slash + 1);
  // fnmatch would require a dot for "*.*", so it becomes "*" to match names without one.
  if (pattern == "*.*") pattern = "*";
  if (pattern.empty()) return out;
  std::string dirPath = lux::os::ResolvePath(folder);
  DIR* dir = opendir(dirPath.c_str());
  // A missing or unlistable folder gives an empty list, which ends the search at once.
  if (!dir) return out;
  while (dirent* e = readdir(dir)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    if (fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) != 0) continue;
    struct stat st;
    std::string full = dirPath + (dirPath.empty() || dirPath.back() == '/' ? "" : "/") + name;
    // stat follows links, so a link to a folder counts as a folder. An entry whose stat fails
    // counts as a file.
    bool isFolder = stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    out.push_back({name, isFolder});
  }
  closedir(dir);
  // Directory order is the file system's; sort so that searches are repeatable.
  std::sort(out.begin(), out.end(),
            [](const luxFilesState::Entry& a, const luxFilesState::Entry& b) { return a.name < b.name; });
  return out;
}

// Entries of the other kind are skipped. The name is copied into files.result so the returned
// pointer stays valid after the list is cleared at the end.
const char* NextMatch(luxFilesState& files, bool wantFolders) {
  while (files.next < files.found.size()) {
    const luxFilesState::Entry& e = files.found[files.next++];
    if (e.folder == wantFolders) {
      files.result = e.name;
      return files.result.c_str();
    }
  }
  // Once the list is exhausted the search is closed, so a later null mask returns nullptr.
  files.searching = false;
  files.found.clear();
  files.next = 0;
  return nullptr;
}

// One step of a file or folder search: a mask starts a new search, a null
// mask continues the current one.
const char* Search(LUX_Impl& lux, luxFilesState& files, const char* mask, bool wantFolders) {
  // FindFile and FindFolder share one search state. A new mask of either kind closes the running
  // one, and FindFolder(nullptr) after FindFile("*") continues the same listing, returning its
  // folders.
  if (mask) {
    lux._FilesCloseSearch();
    files.found = ListMatches(lux.MakeFullPath(mask));
    files.searching = true;
  } else if (!files.searching) {
    return nullptr;
  }
  return NextMatch(files, wantFolders);
}

}  // namespace

const char* LUX_Impl::FindFile(const char* mask) { return Search(*this, *mFiles, mask, false); }

const char* LUX_Impl::FindFolder(const char* mask) { return Search(*this, *mFiles, mask, true); }

// --- ini file ---

namespace {

// Check runs only when the path changes. A file that breaks later, under the same path, is not
// reported again.
luxIniFile& Ini(LUX_Impl& lux, luxFilesState& files, const std::string& path) {
  if (files.ini.Path() != path) {
    files.ini.SetPath(path);
    // Said once for each ini file taken into use.
    const std::string problem = files.ini.Check();
    if (!problem.empty())
      lux.WriteLogLine("The ini file " + LogSafeText(path) + " " + problem, LUX_Impl::ELogLine::Warning);
  }
  return files.ini;
}

void ReportFailedWrite(LUX_Impl& lux, const luxIniFile& ini, const char* key) {
  // LastError holds the reason set by the write that just failed.
  lux.WriteLogLine("Can't write the key " + LogSafeText(key, 80) + " to the ini file " + LogSafeText(ini.Path()) +
                       ": " + ini.LastError(),
                   LUX_Impl::ELogLine::Warning);
}

// A null value becomes empty, so IniWriteString writes "key=".
std::string Text(const char* s) { return s ? std::string(s) : std::string(); }

}  // namespace

void LUX_Impl::IniWriteInt(const char* section, const char* key, int value) {
  // With no ini file configured, or a null section or key, the write is skipped silently.
  if (mIniFile.empty() || !section || !key) return;
  if (!Ini(*this, *mFiles, mIniFile).WriteInt(section, key, value)) ReportFailedWrite(*this, mFiles->ini, key);
}

int LUX_Impl::IniReadInt(const char* section, const char* key, int def) {
  if (mIniFile.empty() || !section || !key) return def;
  return Ini(*this, *mFiles, mIniFile).ReadInt(section, key, def);
}

void LUX_Impl::IniWriteFloat(const char* section, const char* key, float value) {
  if (mIniFile.empty() || !section || !key) return;
  if (!Ini(*this, *mFiles, mIniFile).WriteFloat(section, key, value)) ReportFailedWrite(*this, mFiles->ini, key);
}

float LUX_Impl::IniReadFloat(const char* section, const char* key, float def) {
  if (mIniFile.empty() || !section || !key) return def;
  return Ini(*this, *mFiles, mIniFile).ReadFloat(section, key, def);
}

void LUX_Impl::IniWriteString(const char* section, const char* key, const char* value) {
  if (mIniFile.empty() || !section || !key) return;
  if (!Ini(*this, *mFiles, mIniFile).WriteString(section, key, Text(value))) ReportFailedWrite(*this, mFiles->ini, key);
}

const char* LUX_Impl::IniReadString(const char* section, const char* key, const char* def) {
  if (mIniFile.empty() || !section || !key) {
    // The default is cut to 255 bytes, like ReadString does. iniResult keeps the text alive until
    // the next IniReadString call.
    mFiles->iniResult = Text(def).substr(0, 255);
  } else {
    mFiles->iniResult = Ini(*this, *mFiles, mIniFile).ReadString(section, key, Text(def));
  }
  return mFiles->iniResult.c_str();
}

// --- random numbers ---

void LUX_Impl::SeedRandom(uint32_t seed) { RandomGenerator::Shared().Seed(seed); }

// Every caller in the process draws from one shared generator, so SeedRandom affects them all.
int LUX_Impl::GetRandomInt(int min, int max) { return RandomGenerator::Shared().Int(min, max); }

float LUX_Impl::GetRandomFloat(float min, float max) { return RandomGenerator::Shared().Float(min, max); }
