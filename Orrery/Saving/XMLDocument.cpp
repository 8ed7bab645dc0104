#include "Orrery/Saving/XMLDocument.h"

#include "Orrery/Saving/XMLShape.h"
#include "platform/os/PathResolver.h"

#include <tinyxml.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <mutex>
#include <sstream>
#include <system_error>
#include <unordered_map>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Orrery {

namespace {

// What the reader accepts (see the header).
constexpr XMLShape::SShape kLimits{XMLDocument::kMaxDepth, XMLDocument::kMaxNodes, XMLDocument::kMaxAttributes,
                                   XMLDocument::kMaxAttributesPerElement};

void AppendReference(std::string& out, unsigned char c) {
  out += "&#";
  out += std::to_string(c);
  out += ';';
}

void AppendEscaped(std::string& out, const std::string& value, bool attribute, XMLDocument::Escaping escaping) {
  if (escaping == XMLDocument::Escaping::None) {
    out += value;
    return;
  }
  const bool full = escaping == XMLDocument::Escaping::Full;
  const size_t n = value.size();
  for (size_t i = 0; i < n; ++i) {
    const char c = value[i];
    const auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '&': out += "&amp;"; continue;
      case '<': out += "&lt;"; continue;
      case '>': out += "&gt;"; continue;
      case '"':
        if (attribute)
          out += "&quot;";
        else
          out += c;
        continue;
      default: break;
    }
    if (full && (u < 32 || u == 127)) {
      AppendReference(out, u);
    } else if (full && c == ' ' && !attribute && (i == 0 || i + 1 == n || value[i - 1] == ' ')) {
      // The reader drops blanks at a text's ends and merges a run into one.
      AppendReference(out, u);
    } else {
      out += c;
    }
  }
}

// Builds our element tree from a TinyXML element: the first child node's text
// (when it is text), the attributes and the child elements, in document order.
// The depth is bounded before parsing (kMaxDepth), so the recursion is too.
void Fill(const TiXmlElement* from, XMLDocument::XMLElement& to) {
  const TiXmlNode* first = from->FirstChild();
  if (first && first->ToText()) to.text = first->ToText()->ValueStr();
  for (const TiXmlAttribute* a = from->FirstAttribute(); a; a = a->Next())
    to.AddAttribute(a->NameTStr(), a->ValueStr());
  for (const TiXmlElement* c = from->FirstChildElement(); c; c = c->NextSiblingElement()) {
    auto child = std::make_shared<XMLDocument::XMLElement>(c->ValueStr());
    Fill(c, *child);
    to.AddElement(child);
  }
}

// Blank as TinyXML sees it.
bool IsBlankOnly(const std::string& text) {
  for (char c : text)
    if (!std::isspace(static_cast<unsigned char>(c)) && c != '\n' && c != '\r') return false;
  return true;
}

bool StartsWithByteOrderMark(const std::string& text) { return text.compare(0, 3, "\xEF\xBB\xBF") == 0; }

// True when TinyXML reads the text alike whether it takes it as UTF-8 (a
// byte-order mark or a declaration makes it do so) or byte by byte: every
// multi-byte lead byte (by TinyXML's table, 0xC2 to 0xF4) is followed by its
// continuation bytes, so no character swallows markup, and no byte-order mark
// (nor U+FFFE, U+FFFF), which its UTF-8 reading skips as blank space, stands
// anywhere but at the start.
bool ReadsAlikeByteByByte(const std::string& text) {
  const size_t n = text.size();
  for (size_t i = StartsWithByteOrderMark(text) ? 3 : 0; i < n;) {
    const auto u = static_cast<unsigned char>(text[i]);
    const size_t length = u >= 0xC2 && u <= 0xDF ? 2 : u >= 0xE0 && u <= 0xEF ? 3 : u >= 0xF0 && u <= 0xF4 ? 4 : 1;
    if (length > n - i) return false;
    for (size_t k = 1; k < length; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    if (u == 0xEF && ((text[i + 1] == '\xBB' && text[i + 2] == '\xBF') ||
                      (text[i + 1] == '\xBF' && (text[i + 2] == '\xBE' || text[i + 2] == '\xBF'))))
      return false;
    i += length;
  }
  return true;
}

// The text TinyXML gets, made in place from the bytes read: a carriage return,
// alone or before a line feed, becomes one line feed, and the text ends at the
// first zero byte (as TinyXML's own file reading does). Text that reads
// differently as UTF-8 and byte by byte is given to TinyXML to read byte by
// byte (without a leading byte-order mark); the result is TinyXML's encoding.
TiXmlEncoding PrepareText(std::string& text) {
  size_t out = 0;
  for (size_t in = 0; in < text.size() && text[in] != '\0'; ++in) {
    if (text[in] == '\r') {
      text[out++] = '\n';
      if (in + 1 < text.size() && text[in + 1] == '\n') ++in;
    } else {
      text[out++] = text[in];
    }
  }
  text.resize(out);
  if (ReadsAlikeByteByByte(text)) return TIXML_ENCODING_UNKNOWN;
  if (StartsWithByteOrderMark(text)) text.erase(0, 3);
  return TIXML_ENCODING_LEGACY;
}

}  // namespace

std::string XMLDocument::EscapeAttribute(const std::string& value, Escaping escaping) {
  std::string out;
  out.reserve(value.size());
  AppendEscaped(out, value, true, escaping);
  return out;
}

std::string XMLDocument::EscapeText(const std::string& value, Escaping escaping) {
  std::string out;
  out.reserve(value.size());
  AppendEscaped(out, value, false, escaping);
  return out;
}

std::string XMLDocument::XMLAttribute::GetString(Escaping escaping) const {
  std::string out = name;
  out += "=\"";
  AppendEscaped(out, value, true, escaping);
  out += '"';
  return out;
}

void XMLDocument::XMLElement::AddElement(const std::shared_ptr<XMLElement>& child) {
  if (child) children.push_back(child);
}

void XMLDocument::XMLElement::AddAttribute(const std::string& attrName, const std::string& attrValue) {
  attributes.push_back(std::make_shared<XMLAttribute>(attrName, attrValue));
}

void XMLDocument::XMLElement::AddAttribute(const std::string& attrName, const char* attrValue) {
  AddAttribute(attrName, std::string(attrValue ? attrValue : ""));
}

void XMLDocument::XMLElement::AddAttribute(const std::string& attrName, int attrValue) {
  AddAttribute(attrName, std::to_string(attrValue));
}

std::shared_ptr<XMLDocument::XMLAttribute> XMLDocument::XMLElement::FindAttribute(const std::string& attrName) const {
  for (const auto& a : attributes)
    if (a && a->name == attrName) return a;
  return nullptr;
}

bool XMLDocument::XMLElement::HasAttribute(const std::string& attrName) const {
  return FindAttribute(attrName) != nullptr;
}

std::string XMLDocument::XMLElement::GetAttributeString(const std::string& attrName) const {
  auto a = FindAttribute(attrName);
  return a ? a->value : std::string();
}

int XMLDocument::XMLElement::GetAttributeInt(const std::string& attrName) const {
  auto a = FindAttribute(attrName);
  if (!a) return 0;
  std::istringstream in(a->value);
  int v = 0;
  in >> v;
  return v;
}

void XMLDocument::XMLElement::AppendTo(std::string& out, const std::string& indent, Escaping escaping) const {
  out += indent;
  out += '<';
  out += name;
  for (const auto& a : attributes) {
    out += ' ';
    out += a->name;
    out += "=\"";
    AppendEscaped(out, a->value, true, escaping);
    out += '"';
  }
  if (text.empty() && children.empty()) {
    out += "/>";
    return;
  }
  out += '>';
  if (text.empty()) {
    out += '\n';
  } else if (escaping == Escaping::Full && IsBlankOnly(text) && text.find('\r') == std::string::npos) {
    // The reader drops a text node of blanks only, but keeps CDATA as it is.
    out += "<![CDATA[";
    out += text;
    out += "]]>";
  } else {
    AppendEscaped(out, text, false, escaping);
  }
  const std::string childIndent = indent + "    ";
  for (const auto& c : children) {
    c->AppendTo(out, childIndent, escaping);
    out += '\n';
  }
  if (text.empty()) out += indent;
  out += "</";
  out += name;
  out += '>';
}

std::string XMLDocument::XMLElement::GetString(const std::string& indent, Escaping escaping) const {
  std::string out;
  AppendTo(out, indent, escaping);
  return out;
}

XMLDocument::XMLDocument(const std::string& rootName) : root(std::make_shared<XMLElement>(rootName)) {}

XMLDocument::~XMLDocument() = default;

std::string XMLDocument::ResolvePath(const std::string& path) {
  std::string p = lux::os::ToForwardSlashes(path);
  // A leading backslash names the game's folder on Windows, never the file system's root.
  if (!path.empty() && path[0] == '\\') {
    const size_t start = p.find_first_not_of('/');
    p.erase(0, start == std::string::npos ? p.size() : start);
  }
  return lux::os::ResolvePath(p);
}

bool XMLDocument::Load(const std::string& path) { return LoadFile(ResolvePath(path)); }

bool XMLDocument::Fail(int id, std::string why) {
  errorId = id;
  errorText = std::move(why);
  return false;
}

namespace {

// Only a file that does not exist is missing; every other failure to open it
// (no permission, a loop of links, an input/output error) is a file that is
// there and cannot be read.
bool DoesNotExist(int error) { return error == ENOENT || error == ENOTDIR; }

}  // namespace

XMLDocument::SFileStamp XMLDocument::StampOf(const std::string& diskPath, bool followLinks) {
  struct stat info {};
  SFileStamp stamp;
  if ((followLinks ? ::stat(diskPath.c_str(), &info) : ::lstat(diskPath.c_str(), &info)) != 0) return stamp;
  return StampOf(info);
}

XMLDocument::SFileStamp XMLDocument::StampOf(const struct stat& info) {
  SFileStamp stamp;
  stamp.device = static_cast<uint64_t>(info.st_dev);
  stamp.inode = static_cast<uint64_t>(info.st_ino);
  stamp.size = static_cast<int64_t>(info.st_size);
  stamp.modifiedSeconds = static_cast<int64_t>(info.st_mtim.tv_sec);
  stamp.modifiedNanoseconds = static_cast<int64_t>(info.st_mtim.tv_nsec);
  return stamp;
}

int XMLDocument::ReadFileBytes(const std::string& diskPath, std::string& bytes, std::string& why, SFileStamp* stamp) {
  bytes.clear();
  why.clear();
  // Not blocking: a pipe in a file's place must not hang the game.
  const int fd = ::open(diskPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    const int error = errno;
    why = std::string(DoesNotExist(error) ? "does not exist: " : "cannot be opened: ") + std::strerror(error);
    return DoesNotExist(error) ? TiXmlBase::TIXML_ERROR_OPENING_FILE : kErrorUnreadable;
  }
  struct stat info {};
  int id = 0;
  if (::fstat(fd, &info) != 0) {
    id = kErrorUnreadable;
    why = std::string("cannot be examined: ") + std::strerror(errno);
  } else if (!S_ISREG(info.st_mode)) {
    id = kErrorNotAFile;
    why = S_ISDIR(info.st_mode) ? "a folder, not a file" : "not a regular file";
  } else if (static_cast<unsigned long long>(info.st_size) > kMaxFileBytes) {
    id = kErrorTooLarge;
  } else {
    if (stamp) *stamp = StampOf(info);
    // The file may still grow while it is read: never more than the cap.
    bytes.resize(static_cast<size_t>(info.st_size) + 1);
    size_t have = 0;
    for (;;) {
      if (have == bytes.size()) bytes.resize(std::min(bytes.size() * 2, kMaxFileBytes + 1));
      if (have > kMaxFileBytes) break;
      const ssize_t n = ::read(fd, &bytes[have], bytes.size() - have);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        id = kErrorUnreadable;
        why = std::string("cannot be read: ") + std::strerror(errno);
        break;
      }
      if (n == 0) break;
      have += static_cast<size_t>(n);
    }
    if (have > kMaxFileBytes && id == 0) id = kErrorTooLarge;
    bytes.resize(have);
  }
  ::close(fd);
  if (id == kErrorTooLarge) why = "larger than " + std::to_string(kMaxFileBytes >> 20) + " MB";
  if (id != 0) bytes.clear();
  return id;
}

bool XMLDocument::LoadFile(const std::string& diskPath) {
  errorText.clear();
  std::string text, why;
  const int id = ReadFileBytes(diskPath, text, why);
  if (id != 0) return Fail(id, why);
  return Parse(text);
}

bool XMLDocument::LoadFromMemory(const char* data, size_t size) {
  errorText.clear();
  if (size > kMaxFileBytes) return Fail(kErrorTooLarge, "larger than " + std::to_string(kMaxFileBytes >> 20) + " MB");
  std::string text(data, size);
  return Parse(text);
}

size_t XMLDocument::MeasureNesting(const char* data, size_t size) {
  std::string text(data, size);
  PrepareText(text);
  return XMLShape::Measure(text.c_str(), kLimits).depth;
}

bool XMLDocument::Parse(std::string& text) {
  const TiXmlEncoding encoding = PrepareText(text);
  if (text.empty()) return Fail(TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY, "empty");
  // TinyXML's parser recurses once per level and spends a few hundred bytes
  // on each node: a document beyond the bounds is refused before parsing.
  const XMLShape::SShape shape = XMLShape::Measure(text.c_str(), kLimits);
  if (shape.depth > kMaxDepth)
    return Fail(kErrorTooDeep, "elements nested more than " + std::to_string(kMaxDepth) + " levels deep");
  if (shape.nodes > kMaxNodes) return Fail(kErrorTooLarge, "more than " + std::to_string(kMaxNodes) + " nodes");
  if (shape.attributes > kMaxAttributes)
    return Fail(kErrorTooLarge, "more than " + std::to_string(kMaxAttributes) + " attributes");
  if (shape.widest > kMaxAttributesPerElement)
    return Fail(kErrorTooLarge,
                "an element with more than " + std::to_string(kMaxAttributesPerElement) + " attributes");
  TiXmlDocument doc;
  doc.Parse(text.c_str(), nullptr, encoding);
  if (doc.Error()) {
    return Fail(doc.ErrorId(), std::string("not well-formed: ") + doc.ErrorDesc() + " (line " +
                                   std::to_string(doc.ErrorRow()) + ", column " + std::to_string(doc.ErrorCol()) + ")");
  }
  // A document of only a declaration or comments has no root to take.
  const TiXmlElement* first = doc.FirstChildElement();
  if (!first) return Fail(TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY, "no element");
  auto fresh = std::make_shared<XMLElement>(first->ValueStr());
  Fill(first, *fresh);
  root = fresh;
  errorId = 0;
  return true;
}

bool XMLDocument::Save(const std::string& path) const { return SaveFile(ResolvePath(path)); }

namespace {

std::string Reason(const char* what, const std::string& path) {
  return std::string(what) + " " + path + ": " + std::strerror(errno);
}

bool WriteAll(int fd, const std::string& data) {
  const char* at = data.data();
  size_t left = data.size();
  while (left > 0) {
    ssize_t n = ::write(fd, at, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    at += n;
    left -= size_t(n);
  }
  return true;
}

}  // namespace

std::string XMLDocument::GetFileBytes() const {
  // On disk every line feed is a carriage return and line feed pair.
  const std::string text = root->GetString("");
  std::string data;
  data.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') data += '\r';
    data += c;
  }
  return data;
}

bool XMLDocument::SaveFile(const std::string& diskPath, std::string* error, bool syncFolder) const {
  return WriteDocumentBytes(diskPath, GetFileBytes(), error, syncFolder);
}

bool XMLDocument::FitsTheReader(const std::string& bytes, const std::string& diskPath, std::string* error) {
  std::string beyond;
  if (bytes.size() > kMaxFileBytes) {
    beyond = "larger than " + std::to_string(kMaxFileBytes >> 20) + " MB";
  } else {
    const XMLShape::SShape shape = XMLShape::Measure(bytes.c_str(), kLimits);
    if (XMLShape::Exceeds(shape, kLimits))
      beyond = shape.depth > kMaxDepth ? "nested too deep" : "too many nodes or attributes";
  }
  if (beyond.empty()) return true;
  if (error) *error = "not written: " + diskPath + " would be " + beyond + " to read back";
  return false;
}

bool XMLDocument::WriteDocumentBytes(const std::string& diskPath, const std::string& bytes, std::string* error,
                                     bool syncFolder) {
  return FitsTheReader(bytes, diskPath, error) && WriteFileAtomically(diskPath, bytes, error, syncFolder);
}

void XMLDocument::SyncFolder(const std::string& folder) {
  int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

namespace {

constexpr char kTemporaryMark[] = ".tmp-";
constexpr size_t kTemporaryLetters = 6;

bool IsLetterOrDigit(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// Six letters or digits that no other temporary name of this process has had
// and that another process is unlikely to choose: a counter mixed with the
// process id, the time and the kernel's randomness.
std::string FreshLetters() {
  static std::atomic<uint64_t> counter{0};
  static const uint64_t seed = [] {
    uint64_t r = 0;
    if (::getrandom(&r, sizeof r, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof r))
      r = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    return r ^ (static_cast<uint64_t>(::getpid()) << 32);
  }();
  uint64_t x = seed + 0x9E3779B97F4A7C15ull * (counter.fetch_add(1) + 1);
  x ^= x >> 31;
  x *= 0xBF58476D1CE4E5B9ull;
  x ^= x >> 29;
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string letters;
  for (size_t i = 0; i < kTemporaryLetters; ++i, x /= 62) letters += kLetters[x % 62];
  return letters;
}

}  // namespace

bool XMLDocument::IsTemporaryFileName(const std::string& fileName) {
  // Earlier versions wrote "<file>.tmp" beside the file, for XML files only.
  const std::string earlier = ".xml.tmp";
  if (fileName.size() > earlier.size() &&
      fileName.compare(fileName.size() - earlier.size(), earlier.size(), earlier) == 0)
    return true;
  const size_t markLength = sizeof kTemporaryMark - 1;
  if (fileName.size() <= markLength + kTemporaryLetters) return false;
  const size_t mark = fileName.size() - kTemporaryLetters - markLength;
  if (fileName.compare(mark, markLength, kTemporaryMark) != 0) return false;
  for (size_t i = mark + markLength; i < fileName.size(); ++i)
    if (!IsLetterOrDigit(fileName[i])) return false;
  return true;
}

namespace {

// Removes the regular files of the folder (not links, not folders, nothing in
// sub-folders) whose names `stale` accepts, unless a living save holds them
// locked. `matched` (when given) counts the names accepted.
int RemoveUnlockedFiles(const std::string& folder, const std::function<bool(const std::string& fileName)>& stale,
                        int* matched = nullptr) {
  // The names are looked at before anything else (a folder of thousands of
  // files costs a read of its entries, not a look at each file).
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return 0;
  int removed = 0;
  std::string name, path;
  while (const dirent* entry = ::readdir(dir)) {
    name = entry->d_name;
    if (!stale(name)) continue;
    path = (std::filesystem::path(folder) / name).string();
    // Only a regular file: a link is not ours, whatever its name, and is never followed.
    struct stat named {};
    if (entry->d_type != DT_REG &&
        (entry->d_type != DT_UNKNOWN || ::lstat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode)))
      continue;
    if (matched) ++*matched;
    // A save in flight holds its file locked (CreateTemporaryFile); the
    // kernel releases the lock of a process that died.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat held {};
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 &&
        held.st_dev == named.st_dev && held.st_ino == named.st_ino && ::unlink(path.c_str()) == 0)
      ++removed;
    ::close(fd);
  }
  ::closedir(dir);
  return removed;
}

}  // namespace

int XMLDocument::RemoveStaleTemporaryFiles(const std::string& folder,
                                           const std::function<bool(const std::string&)>& ours) {
  return RemoveUnlockedFiles(
      folder, [&](const std::string& name) { return IsTemporaryFileName(name) && ours(TemporaryFileTarget(name)); });
}

namespace {

// The folders looked at for one file's stale temporary files, with the
// folder's stamp when that look left none behind.
struct SStaleLooks {
  std::mutex mutex;
  std::unordered_map<std::string, XMLDocument::SFileStamp> clean;
};

SStaleLooks& StaleLooks() {
  static SStaleLooks* looks = new SStaleLooks;  // used until the process ends
  return *looks;
}

}  // namespace

int XMLDocument::RemoveStaleTemporaryFilesOf(const std::string& diskPath) {
  const std::filesystem::path path(diskPath);
  const std::string name = path.filename().string();
  if (name.empty()) return 0;
  const std::string folder = path.has_parent_path() ? path.parent_path().string() : std::string(".");
  // A folder changed this recently may change again within the same tick of
  // the file system's clock, unseen in its stamp: it is listed whatever its
  // stamp says, and its stamp is not kept.
  constexpr int64_t kRecentSeconds = 2;
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) return 0;
  const SFileStamp stamp = StampOf(info);
  const bool settled = static_cast<int64_t>(std::time(nullptr)) - stamp.modifiedSeconds > kRecentSeconds;
  SStaleLooks& looks = StaleLooks();
  {
    std::lock_guard<std::mutex> lock(looks.mutex);
    const auto it = looks.clean.find(diskPath);
    if (settled && it != looks.clean.end() && it->second == stamp) return 0;
  }
  // Only this file's own temporary names: not the "<file>.tmp" of earlier
  // versions, which a script may have chosen as a file of its own.
  const std::string prefix = name + kTemporaryMark;
  int matched = 0;
  const int removed = RemoveUnlockedFiles(
      folder,
      [&](const std::string& fileName) {
        return fileName.size() == prefix.size() + kTemporaryLetters &&
               fileName.compare(0, prefix.size(), prefix) == 0 && IsTemporaryFileName(fileName);
      },
      &matched);
  std::lock_guard<std::mutex> lock(looks.mutex);
  if (looks.clean.size() >= 1024) looks.clean.clear();
  if (settled && removed == matched)
    looks.clean[diskPath] = stamp;
  else
    looks.clean.erase(diskPath);
  return removed;
}

std::string XMLDocument::TemporaryFileTarget(const std::string& fileName) {
  const size_t mark = fileName.rfind(".tmp");
  return mark == std::string::npos ? fileName : fileName.substr(0, mark);
}

int XMLDocument::CreateTemporaryFile(const std::string& diskPath, std::string& temp, std::string* why) {
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = diskPath + kTemporaryMark + FreshLetters();
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
      if (errno != EEXIST) break;
      continue;
    }
    // Locked before anything is written. Another instance's clean-up may
    // have taken the file between its creation and the lock: it holds the
    // lock while it removes the file, and a removed file has no links left.
    // Then another name is made (the clean-up removes this one).
    struct stat info {};
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if ((!locked && errno == EWOULDBLOCK) || (::fstat(fd, &info) == 0 && info.st_nlink == 0)) {
      ::close(fd);
      fd = -1;
      errno = EEXIST;
    }
  }
  if (fd < 0 && why) *why = Reason("cannot create", temp);
  return fd;
}

namespace {

// Makes a temporary file for `diskPath` (CreateTemporaryFile: a fresh name,
// created exclusively, locked), writes the bytes into it (not synced) and
// returns it open, or -1 with `why` (then nothing is left behind). Missing
// folders are created. The file stays locked while it is open: keep it open
// until it is renamed or removed.
int WriteTemporary(const std::string& diskPath, const std::string& bytes, std::string& temp, std::string& why) {
  std::error_code ec;
  const std::filesystem::path target(diskPath);
  std::filesystem::create_directories(target.has_parent_path() ? target.parent_path() : ".", ec);
  const int fd = XMLDocument::CreateTemporaryFile(diskPath, temp, &why);
  if (fd < 0) return -1;
  if (!WriteAll(fd, bytes)) {
    why = Reason("cannot write", temp);
    ::close(fd);
    ::unlink(temp.c_str());
    return -1;
  }
  return fd;
}

std::string FolderOf(const std::string& diskPath) {
  const std::filesystem::path target(diskPath);
  return target.has_parent_path() ? target.parent_path().string() : std::string(".");
}

// From this many files on, one sync of the file system costs less than one per file.
constexpr size_t kOneSyncFrom = 8;

}  // namespace

bool XMLDocument::WriteFileAtomically(const std::string& diskPath, const std::string& bytes, std::string* error,
                                      bool syncFolder) {
  auto fail = [&](std::string why) {
    if (error) *error = std::move(why);
    return false;
  };
  if (diskPath.empty()) return fail("empty file name");
  std::string temp, why;
  const int fd = WriteTemporary(diskPath, bytes, temp, why);
  if (fd < 0) return fail(why);
  bool ok = true;
  if (::fsync(fd) != 0) {
    ok = false;
    why = Reason("cannot sync", temp);
  }
  // Renamed while still open, so still locked: no clean-up takes it first.
  if (ok && std::rename(temp.c_str(), diskPath.c_str()) != 0) {
    ok = false;
    why = Reason("cannot rename over", diskPath);
  }
  if (!ok) ::unlink(temp.c_str());
  // The bytes were synced: closing has nothing left to report.
  ::close(fd);
  if (!ok) return fail(why);
  // The rename itself reaches the disk only with the folder's entry.
  if (syncFolder) SyncFolder(FolderOf(diskPath));
  return true;
}

namespace {

// How many temporary files one batch keeps open (each holds its lock until it
// is renamed): a part of the process's limit of open files.
size_t OpenFilesPerBatch() {
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 1024;
  return std::clamp<size_t>(static_cast<size_t>(limit.rlim_cur / 4), kOneSyncFrom, 1024);
}

// Writes files[begin, end) of one folder: every temporary file written, one
// sync of the file system for all their bytes, then the renames: a file is
// never renamed before its bytes are on the disk.
void WriteBatch(std::vector<XMLDocument::SFileToWrite>& files, size_t begin, size_t end, int dir,
                const std::string& folder) {
  std::vector<std::string> temps(end - begin);
  std::vector<int> fds(end - begin, -1);
  for (size_t i = begin; i < end; ++i)
    fds[i - begin] = WriteTemporary(files[i].path, files[i].bytes, temps[i - begin], files[i].error);
  const bool synced = dir >= 0 && ::syncfs(dir) == 0;
  const std::string syncError = synced ? std::string() : Reason("cannot sync the files of", folder);
  for (size_t i = begin; i < end; ++i) {
    const int fd = fds[i - begin];
    if (fd < 0) continue;
    const std::string& temp = temps[i - begin];
    if (synced && std::rename(temp.c_str(), files[i].path.c_str()) == 0) {
      files[i].written = true;
    } else {
      files[i].error = synced ? Reason("cannot rename over", files[i].path) : syncError;
      ::unlink(temp.c_str());
    }
    ::close(fd);
  }
}

}  // namespace

void XMLDocument::WriteFilesAtomically(std::vector<SFileToWrite>& files) {
  bool oneFolder = !files.empty();
  for (const SFileToWrite& f : files)
    oneFolder = oneFolder && !f.path.empty() && FolderOf(f.path) == FolderOf(files[0].path);
  if (files.size() < kOneSyncFrom || !oneFolder) {
    std::vector<std::string> folders;
    for (SFileToWrite& f : files) {
      f.written = WriteFileAtomically(f.path, f.bytes, &f.error, false);
      if (f.written && std::find(folders.begin(), folders.end(), FolderOf(f.path)) == folders.end())
        folders.push_back(FolderOf(f.path));
    }
    for (const std::string& folder : folders) SyncFolder(folder);
    return;
  }
  const std::string folder = FolderOf(files[0].path);
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const size_t perBatch = OpenFilesPerBatch();
  for (size_t begin = 0; begin < files.size(); begin += perBatch)
    WriteBatch(files, begin, std::min(files.size(), begin + perBatch), dir, folder);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

}  // namespace Orrery
