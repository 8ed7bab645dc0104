#include "platform/files/ResourcePacks.h"

#include "platform/files/TextConvert.h"
#include "platform/files/ZipLibrary.h"
#include "platform/os/PathResolver.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
// The largest resource read into memory: far above any picture, sound or
// script a game ships, far below what a machine can be asked to allocate.
const zip_uint64_t kMaxResourceSize = 512ull << 20;
}  // namespace

std::string PackEntryKey(const std::string& name) {
  std::string key = name;
  for (char& c : key) {
    if (c == '\\')
      c = '/';
    else if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
  }
  return key;
}

struct ResourcePackList::Pack {
  std::string path;           // the pack's own file name, as opened
  std::string key;            // the path compared when attaching and detaching
  std::string password;       // empty for none
  zip_uint64_t fileSize = 0;  // the pack's size on the disk when attached
  zip_t* archive = nullptr;
  const CZipLibrary* zip = nullptr;                       // the library that opened it
  std::unordered_map<std::string, zip_uint64_t> entries;  // first entry of each key

  ~Pack() {
    if (archive) zip->discard(archive);
  }
};

ResourcePackList::ResourcePackList() : mBaseFolder(GetProgramFolder()) {}

ResourcePackList::~ResourcePackList() { DetachAll(); }

void ResourcePackList::SetBaseFolder(std::string folder) {
  std::replace(folder.begin(), folder.end(), '\\', '/');
  if (!folder.empty() && folder.back() != '/') folder += '/';
  std::lock_guard<std::mutex> lock(mMutex);
  mBaseFolder = std::move(folder);
}

std::string ResourcePackList::MakeFullPath(const std::string& name) const {
  std::string out = name;
  std::replace(out.begin(), out.end(), '\\', '/');
  bool absolute = (!out.empty() && out[0] == '/') || (out.size() >= 2 && out[1] == ':');
  if (!absolute) out = mBaseFolder + out;
  return out;
}

bool ResourcePackList::Attach(const std::string& fileName, const char* password, std::string* error) {
  const CZipLibrary& zip = ZipLibrary();
  if (!zip.Ready()) {
    if (error)
      *error = "Can't attach the resource pack " + LogSafeText(fileName) + ": the zip library is missing (" +
               zip.Error() + ")";
    return false;
  }
  std::string full = MakeFullPath(fileName);
  std::string key = PackEntryKey(full);
  std::lock_guard<std::mutex> lock(mMutex);
  for (const auto& p : mPacks)
    if (p->key == key) return false;
  auto pack = std::make_unique<Pack>();
  pack->path = lux::os::ResolvePath(full);
  pack->key = key;
  pack->password = password ? password : "";
  int err = 0;
  pack->zip = &zip;
  pack->archive = zip.open(pack->path.c_str(), ZIP_RDONLY, &err);
  if (!pack->archive) return false;
  struct stat packStat;
  if (stat(pack->path.c_str(), &packStat) == 0) pack->fileSize = static_cast<zip_uint64_t>(packStat.st_size);
  zip_int64_t n = zip.get_num_entries(pack->archive, 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    const char* entry = zip.get_name(pack->archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    if (!entry) continue;
    pack->entries.emplace(PackEntryKey(entry), static_cast<zip_uint64_t>(i));  // first one wins
  }
  mPacks.insert(mPacks.begin(), std::move(pack));
  return true;
}

void ResourcePackList::Detach(const std::string& fileName) {
  std::string key = PackEntryKey(MakeFullPath(fileName));
  std::lock_guard<std::mutex> lock(mMutex);
  for (auto it = mPacks.begin(); it != mPacks.end(); ++it) {
    if ((*it)->key == key) {
      mPacks.erase(it);
      return;
    }
  }
}

void ResourcePackList::DetachAll() {
  std::lock_guard<std::mutex> lock(mMutex);
  mPacks.clear();
}

size_t ResourcePackList::Count() const {
  std::lock_guard<std::mutex> lock(mMutex);
  return mPacks.size();
}

ResourcePackList::Pack* ResourcePackList::FindEntry(const std::string& key, long long& index) {
  for (const auto& p : mPacks) {
    auto it = p->entries.find(key);
    if (it != p->entries.end()) {
      index = static_cast<long long>(it->second);
      return p.get();
    }
  }
  return nullptr;
}

void* ResourcePackList::LoadFromDisk(const std::string& name, size_t* size) {
  std::string path = lux::os::ResolvePath(MakeFullPath(name));
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return nullptr;
  // A folder opens too, and then reports a length of LONG_MAX.
  struct stat st;
  if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
    std::fclose(f);
    return nullptr;
  }
  void* block = nullptr;
  if (std::fseek(f, 0, SEEK_END) == 0) {
    long length = std::ftell(f);
    if (length >= 0 && std::fseek(f, 0, SEEK_SET) == 0) {
      block = std::malloc(length > 0 ? static_cast<size_t>(length) : 1);
      if (block && std::fread(block, 1, static_cast<size_t>(length), f) != static_cast<size_t>(length)) {
        std::free(block);
        block = nullptr;
      }
      if (block && size) *size = static_cast<size_t>(length);
    }
  }
  std::fclose(f);
  return block;
}

// Why an entry's declared sizes cannot be true, or empty when they can. The
// sizes come from the pack's directory, which anyone can write: they are
// checked before a block of that size is allocated. Stored data is as long
// as its uncompressed form; deflate cannot expand a byte into more than 1032.
static std::string ImplausibleEntrySize(const zip_stat_t& st, zip_uint64_t packSize) {
  if ((st.valid & ZIP_STAT_COMP_SIZE) && packSize > 0 && st.comp_size > packSize)
    return "its compressed size of " + std::to_string(st.comp_size) + " bytes exceeds the pack's " +
           std::to_string(packSize);
  if (st.size > kMaxResourceSize)
    return "it declares " + std::to_string(st.size) + " bytes, more than the limit of " +
           std::to_string(kMaxResourceSize);
  if (!(st.valid & ZIP_STAT_COMP_SIZE)) return std::string();
  zip_uint64_t most = st.size;
  if (st.comp_method == ZIP_CM_STORE)
    most = st.comp_size;
  else if (st.comp_method == ZIP_CM_DEFLATE)
    most = st.comp_size * 1032 + 1024;
  if (st.size > most)
    return "it declares " + std::to_string(st.size) + " bytes, more than its " + std::to_string(st.comp_size) +
           " compressed bytes can hold";
  return std::string();
}

void* ResourcePackList::Load(const std::string& name, size_t* size, std::string& error) {
  std::lock_guard<std::mutex> lock(mMutex);
  error.clear();
  bool relative = !(name.empty() || name[0] == '/' || name[0] == '\\' || (name.size() >= 2 && name[1] == ':'));
  if (relative && !mPacks.empty()) {
    long long index = 0;
    if (Pack* pack = FindEntry(PackEntryKey(name), index)) {
      void* block = nullptr;
      zip_stat_t st;
      const CZipLibrary& zip = *pack->zip;
      zip.stat_init(&st);
      bool ok = zip.stat_index(pack->archive, static_cast<zip_uint64_t>(index), 0, &st) == 0 &&
                (st.valid & ZIP_STAT_SIZE) && (st.valid & ZIP_STAT_COMP_METHOD) &&
                zip.compression_method_supported(static_cast<zip_int32_t>(st.comp_method), 0);
      // Only entries the library can open are opened: it leaks on the error path
      // of unknown methods, and an encrypted entry needs the pack's password.
      if (ok && (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
        ok = !pack->password.empty() && zip.encryption_method_supported(st.encryption_method, 0);
      std::string refused;
      if (ok) {
        refused = ImplausibleEntrySize(st, pack->fileSize);
        ok = refused.empty();
      }
      zip_file_t* file = nullptr;
      if (ok) {
        file = pack->password.empty() ? zip.fopen_index(pack->archive, static_cast<zip_uint64_t>(index), 0)
                                      : zip.fopen_index_encrypted(pack->archive, static_cast<zip_uint64_t>(index), 0,
                                                                  pack->password.c_str());
        ok = file != nullptr;
      }
      if (ok) {
        block = std::malloc(st.size > 0 ? static_cast<size_t>(st.size) : 1);
        ok = block != nullptr;
      }
      if (ok && st.size > 0) {
        zip_int64_t got = zip.fread(file, block, st.size);
        // Read once more so that the entry's checksum is verified at its end.
        char extra;
        ok = got == static_cast<zip_int64_t>(st.size) && zip.fread(file, &extra, 1) == 0;
      }
      if (file && zip.fclose(file) != 0) ok = false;
      if (!ok) {
        std::free(block);
        error = "Can't load resource: " + LogSafeText(name);
        if (!refused.empty()) error += " (in the pack " + LogSafeText(pack->path) + ": " + refused + ")";
        return nullptr;
      }
      if (size) *size = static_cast<size_t>(st.size);
      return block;
    }
  }
  void* block = LoadFromDisk(name, size);
  if (!block) error = "Can't load resource: " + LogSafeText(name);
  return block;
}

void ResourcePackList::Free(void* block) { std::free(block); }
