#include "platform/os/PathResolver.h"

#include <dirent.h>
#include <sys/stat.h>

#include <mutex>
#include <unordered_map>
#include <vector>

namespace lux::os {
namespace {

std::string LowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// Folder -> (lower-case name -> name on disk). When two entries differ only by case,
// the first one listed wins; an exact match is always tried first anyway.
class ListingCache {
 public:
  // Returns the entry of `dir` that matches `name` case-insensitively, or empty.
  std::string Find(const std::string& dir, const std::string& name) {
    const std::string key = LowerAscii(name);
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = listings_.find(dir);
    if (it != listings_.end()) {
      auto hit = it->second.find(key);
      if (hit != it->second.end()) return hit->second;
    }
    // A miss re-reads the folder once: it may have changed since it was cached.
    auto& listing = listings_[dir];
    listing = Read(dir);
    auto hit = listing.find(key);
    return hit != listing.end() ? hit->second : std::string();
  }

  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    listings_.clear();
  }

 private:
  static std::unordered_map<std::string, std::string> Read(const std::string& dir) {
    std::unordered_map<std::string, std::string> entries;
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return entries;
    while (dirent* e = ::readdir(d)) {
      std::string n = e->d_name;
      if (n == "." || n == "..") continue;
      entries.emplace(LowerAscii(n), n);
    }
    ::closedir(d);
    return entries;
  }

  std::mutex mutex_;
  std::unordered_map<std::string, std::unordered_map<std::string, std::string>> listings_;
};

ListingCache& Cache() {
  static ListingCache cache;
  return cache;
}

}  // namespace

std::string ToForwardSlashes(std::string_view path) {
  std::string out(path);
  for (char& c : out) {
    if (c == '\\') c = '/';
  }
  return out;
}

std::string ResolvePath(std::string_view written) {
  std::string path = ToForwardSlashes(written);
  if (path.empty() || Exists(path)) return path;

  // Split into components, keeping whether the path is absolute.
  const bool absolute = path[0] == '/';
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) parts.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  const bool trailingSlash = path.back() == '/';

  std::string resolved = absolute ? "/" : "";
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    std::string candidate = resolved + part;
    if (part == "." || part == ".." || Exists(candidate)) {
      resolved = candidate;
    } else {
      const std::string dir = resolved.empty() ? "." : resolved;
      std::string match = Cache().Find(dir, part);
      if (match.empty()) {
        // No such entry: keep the rest as written.
        for (size_t j = i; j < parts.size(); ++j) {
          resolved += parts[j];
          if (j + 1 < parts.size()) resolved += '/';
        }
        if (trailingSlash) resolved += '/';
        return resolved;
      }
      resolved += match;
    }
    if (i + 1 < parts.size()) resolved += '/';
  }
  if (trailingSlash) resolved += '/';
  return resolved;
}

void ClearPathCache() { Cache().Clear(); }

}  // namespace lux::os
