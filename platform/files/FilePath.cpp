/*
 * Splits and inspects file paths and text. The name helpers read '\' and '/' alike through
 * SplitPath, and ExtractFilePath returns its result with '/' separators. The filesystem helpers
 * resolve the path through the OS path resolver and treat a missing entry as absent. Any other
 * failure raises a runtime_error built by FileFunctionError. The remaining functions split strings
 * by separator characters or strings, lower-case paths and count lines.
 */
#include "platform/files/FilePath.h"

#include "platform/files/TextConvert.h"
#include "platform/os/PathResolver.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// A path read with '/' as its only separator, split into root, last element
// and the text before the last element.
struct PathParts {
  std::string text;  // the path with '\' turned into '/'
  size_t rootLength = 0;
  std::string last;    // the last element ("." for a trailing slash)
  std::string before;  // everything before the last element
};

PathParts SplitPath(const std::string& path) {
  PathParts p;
  p.text = path;
  std::replace(p.text.begin(), p.text.end(), '\\', '/');
  const std::string& s = p.text;
  size_t root = 0;
  // A drive letter and colon make a root of 2, or 3 with a following slash; a leading slash makes
  // a root of 1. "C:\a\b.txt" becomes "C:/a/b.txt" with root 3, last "b.txt" and before "C:/a/".
  if (s.size() >= 2 && std::isalpha(static_cast<unsigned char>(s[0])) && s[1] == ':') {
    root = 2;
    if (s.size() > 2 && s[2] == '/') root = 3;
  } else if (!s.empty() && s[0] == '/') {
    root = 1;
  }
  p.rootLength = root;
  if (s.empty()) return p;
  if (s.size() == root) {  // only a root: its own last element
    p.last = s;
    return p;
  }
  // A trailing slash gives "." as the last element, so "a/b/" has last "." and before "a/b/", and
  // no extension or file name.
  if (s.back() == '/') {
    p.last = ".";
    p.before = s;
    return p;
  }
  size_t slash = s.find_last_of('/');
  // A slash inside the root does not split: "/x" and "C:x" give last "x", with the root alone
  // before it.
  if (slash != std::string::npos && slash >= root) {
    p.last = s.substr(slash + 1);
    p.before = s.substr(0, slash + 1);
  } else {
    p.last = s.substr(root);
    p.before = s.substr(0, root);
  }
  return p;
}

bool IsMissingError(const std::error_code& ec) {
  return ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory;
}

// What is at the path; a missing entry is "not found", any other failure
// raises the function's error.
fs::file_status StatusOf(const char* function, const std::string& path) {
  std::error_code ec;
  fs::file_status st = fs::status(lux::os::ResolvePath(path), ec);
  if (ec && !IsMissingError(ec)) throw FileFunctionError(function, path, ec);
  return st;
}

}  // namespace

std::string ExtractFileExtention(const std::string& path) {
  std::string last = SplitPath(path).last;
  // Only the text after the last dot counts: "archive.tar.gz" gives "gz", and a name without a dot
  // gives an empty string.
  size_t dot = last.find_last_of('.');
  return dot == std::string::npos ? std::string() : last.substr(dot + 1);
}

std::string ExtractFileName(const std::string& path) {
  std::string last = SplitPath(path).last;
  size_t dot = last.find_last_of('.');
  // "archive.tar.gz" gives "archive.tar".
  return dot == std::string::npos ? last : last.substr(0, dot);
}

std::string ExtractFilePath(const std::string& path) {
  PathParts p = SplitPath(path);
  std::string before = p.before;
  while (before.size() > p.rootLength && before.back() == '/') before.pop_back();
  return before;
}

std::runtime_error FileFunctionError(const char* function, const std::string& path, const std::error_code& error) {
  // The message reads "function: path: error", with the path passed through LogSafeText with
  // kShownPathBytes.
  return std::runtime_error(std::string(function) + ": " + LogSafeText(path, kShownPathBytes) + ": " + error.message());
}

bool IsFileExists(const std::string& path) {
  // An empty path is answered false without asking the filesystem.
  if (path.empty()) return false;
  return fs::exists(StatusOf("IsFileExists", path));
}

bool IsDirectory(const std::string& path) {
  if (path.empty()) return false;
  return fs::is_directory(StatusOf("IsDirectory", path));
}

std::vector<std::string> ParseDirectory(const std::string& folder) {
  std::vector<std::string> files;
  // A missing folder yields an empty list rather than an error.
  if (folder.empty() || !fs::exists(StatusOf("ParseDirectory", folder))) return files;
  std::string prefix = folder;
  std::replace(prefix.begin(), prefix.end(), '/', '\\');
  // Names are joined to the folder as written, with '\' separators, not to the resolved path.
  if (!prefix.empty() && prefix.back() != '\\') prefix += '\\';
  // A path that exists but is not a folder (or cannot be listed) raises, as
  // the existence test does for what it cannot examine.
  std::error_code ec;
  fs::directory_iterator it(lux::os::ResolvePath(folder), ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    // Only regular files are listed, one level deep; an entry whose type cannot be read is skipped
    // without raising.
    if (it->is_regular_file(typeError)) files.push_back(prefix + it->path().filename().string());
  }
  if (ec) throw FileFunctionError("ParseDirectory", folder, ec);
  return files;
}

std::vector<std::string> ExplodeString(const std::string& separators, const std::string& text) {
  std::vector<std::string> pieces;
  size_t pos = 0;
  if (!separators.empty()) {
    while (pos < text.size()) {
      size_t at = text.find_first_of(separators, pos);
      if (at == std::string::npos) break;
      // Adjacent separators give no empty piece between them. With "," as separator, "a,,b" gives
      // "a", "b".
      if (at > pos) pieces.push_back(text.substr(pos, at - pos));
      pos = at + 1;
    }
  }
  // The last piece is always added, so "a,b," gives "a", "b", "". Empty text, or no separators at
  // all, still gives one piece: the empty string or the whole text.
  pieces.push_back(pos < text.size() ? text.substr(pos) : std::string());
  return pieces;
}

std::string NormalizeFilePath(const std::string& path) {
  std::string out = path;
  for (char& c : out) {
    // Only ASCII capitals are lowered, and '/' becomes '\'.
    if (c == '/')
      c = '\\';
    else if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::vector<std::string> SplitTextAfterSeparators(const std::string& text, const std::vector<std::string>& separators) {
  std::vector<std::string> pieces;
  size_t b = 0, e = text.size();
  while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
  std::string trimmed = text.substr(b, e - b);
  // No separators means no pieces at all, even for non-empty text.
  if (separators.empty()) return pieces;
  size_t pos = 0;
  for (;;) {
    size_t bestAt = std::string::npos, bestLen = 0;
    for (const std::string& sep : separators) {
      if (sep.empty()) continue;  // an empty separator would never advance
      size_t at = trimmed.find(sep, pos);
      if (at == std::string::npos) continue;
      // The earliest match wins, and at the same place the longest separator. With "." and "...",
      // "Wait... ok. Done" splits into "Wait...", " ok." and " Done", each piece keeping its
      // separator.
      if (at < bestAt || (at == bestAt && sep.size() > bestLen)) {
        bestAt = at;
        bestLen = sep.size();
      }
    }
    if (bestAt == std::string::npos) break;
    pieces.push_back(trimmed.substr(pos, bestAt + bestLen - pos));
    pos = bestAt + bestLen;
  }
  if (pos < trimmed.size()) pieces.push_back(trimmed.substr(pos));
  return pieces;
}

// Counts newlines plus one: empty text is 1 line, and "a\n" is 2.
int CountTextLines(const std::string& text) { return 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n')); }
