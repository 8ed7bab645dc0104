/*
 * Reads, checks and names the save folder's files. A file's bytes are read by ReadFileUnchecked
 * and judged by CheckFileBytes, which first parses the escaped XML form and then the plain form,
 * each accepted only when IsChecksumCorrupted finds the main element's checksum right.
 * PlayerFileStem and EarlierPlayerFileStem turn player names into file names. FolderIgnoresCase,
 * StampsHeldTogether and AreOneFile ask the file system whether two names lead to one file, and
 * MoveAside moves damaged files into a fresh folder.
 */
#include "src/Base/Saving/SaveFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

namespace Orrery::SaveFiles {

namespace fs = std::filesystem;

uint32_t HashBytes(const std::string& bytes) {
  uint32_t h = 0;
  for (char c : bytes) {
    // Each char is sign-extended before mixing, so a byte of 0xFF enters as 0xFFFFFFFF, not
    // 0x000000FF; hashes depend on that.
    const uint32_t b = static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
    // Mixes every byte into the running value, shifted both ways, so the order of bytes changes
    // the result.
    h ^= b + 0x9E3779B9u + (h << 6) + (h >> 2);
  }
  return h;
}

int32_t ComputeElementChecksum(const std::shared_ptr<XMLDocument::XMLElement>& element, XMLDocument::Escaping form) {
  // A missing element gets -1, the same value IsChecksumCorrupted uses for a missing stored
  // checksum.
  if (!element) return -1;
  return static_cast<int32_t>(HashBytes(element->GetString("", form)));
}

namespace {

// Whether the checksum covers all that is read of a main element only when it
// is alone: "Data" (a state's values come from the first, its preferences
// from every one, the checksum tests the last). Not "Profiles": the players
// are loaded from the last one, the one tested, and others are never read.
bool MustBeAlone(const std::string& elementName) { return elementName == "Data"; }

}  // namespace

bool IsChecksumCorrupted(const XMLDocument& doc, const std::string& elementName) {
  // Files saved before control characters were escaped carry the checksum of
  // that form: they still load.
  return IsChecksumCorrupted(doc, elementName, {XMLDocument::Escaping::Full, XMLDocument::Escaping::MarkupOnly});
}

bool IsChecksumCorrupted(const XMLDocument& doc, const std::string& elementName,
                         std::initializer_list<XMLDocument::Escaping> forms) {
  const int error = doc.GetErrorId();
  // Error 2 (no file) is let through, as ReadFileUnchecked maps it to Absent; any other load error
  // counts as corrupted.
  if (error != 0 && error != 2) return true;
  const auto root = doc.GetRootPtr();
  int32_t stored = -1;
  // Only the first "Checksum" with a "Value" counts; later ones are ignored.
  for (const auto& c : root->children) {
    if (c->GetName() == "Checksum" && c->HasAttribute("Value")) {
      stored = c->GetAttributeInt("Value");
      break;
    }
  }
  // The last element of the name is tested. The players are loaded from the
  // last "Profiles" too, so others are never read. But a state's values come
  // from the first "Data" and its preferences from every one: a second
  // "Data" (one put before the tested one) makes the file corrupted.
  std::shared_ptr<XMLDocument::XMLElement> tested;
  for (const auto& c : root->children) {
    if (c->GetName() != elementName) continue;
    // A second "Data" found before the last one makes the file corrupted at once.
    if (tested && MustBeAlone(elementName)) return true;
    tested = c;
  }
  // No element of the name: sound only when no checksum was stored either.
  if (!tested) return stored != -1;
  // The checksum passes when any of the allowed escaping forms hashes to the stored value.
  for (XMLDocument::Escaping form : forms)
    if (ComputeElementChecksum(tested, form) == stored) return false;
  return true;
}

const XMLDocument::AttributeOrder& SaveFileAttributes() {
  static const XMLDocument::AttributeOrder attributes = {
      {"Profiles", {"CurrentPlayer"}}, {"Player", {"Name"}},    {"Tag", {"Name"}},
      {"State", {"Name", "Value"}},    {"Checksum", {"Value"}},
  };
  return attributes;
}

namespace {

size_t CountChildren(const XMLDocument::XMLElement& root, const std::string& name) {
  size_t count = 0;
  for (const auto& c : root.children)
    if (c->GetName() == name) ++count;
  return count;
}

}  // namespace

SCheckedFile CheckFileBytes(std::string bytes, const std::string& elementName) {
  SCheckedFile file;
  XMLDocument escaped("");
  if (escaped.LoadFromMemory(bytes.data(), bytes.size()) && !IsChecksumCorrupted(escaped, elementName)) {
    file.state = EFileState::Valid;
    file.root = escaped.GetRootPtr();
  } else {
    // The plain form: nothing escaped, the checksum over that form.
    // Only a checksum that covers the element vouches for this reading (a
    // file with neither passes only as XML).
    XMLDocument plain("");
    // The plain reading must hold at least one main element, so a file with neither checksum nor
    // element does not pass as plain.
    const bool read = plain.LoadUnescaped(bytes.data(), bytes.size(), &SaveFileAttributes()) &&
                      CountChildren(*plain.GetRootPtr(), elementName) > 0;
    if (read && !IsChecksumCorrupted(plain, elementName, {XMLDocument::Escaping::None})) {
      file.state = EFileState::Valid;
      file.root = plain.GetRootPtr();
      file.plainForm = true;
    } else {
      file.state = EFileState::Damaged;
      // The reason comes from the plain reading when it parsed, else from the escaped one.
      const XMLDocument& judged = read ? plain : escaped;
      if (judged.GetErrorId() == 0 && MustBeAlone(elementName) && CountChildren(*judged.GetRootPtr(), elementName) > 1)
        file.why = "it holds more than one \"" + elementName + "\", and the checksum covers only one";
      else
        file.why = read ? "its checksum does not match" : DamageReason(escaped);
    }
  }
  file.bytes = std::move(bytes);
  return file;
}

SCheckedFile ReadFileUnchecked(const std::string& diskPath) {
  SCheckedFile file;
  const int error = XMLDocument::ReadFileBytes(diskPath, file.bytes, file.why, &file.stamp);
  file.state = error == 0                               ? EFileState::Valid
               : error == 2                             ? EFileState::Absent
               : error == XMLDocument::kErrorUnreadable ? EFileState::Unreadable
                                                        : EFileState::Damaged;
  // A failed read drops any stamp, so only files actually read carry one.
  if (error != 0) file.stamp = XMLDocument::SFileStamp();  // only a file read has one
  return file;
}

void CheckReadFile(SCheckedFile& file, const std::string& elementName) {
  // Only a read that succeeded and was not yet parsed is checked; calling this twice does nothing
  // more.
  if (file.state != EFileState::Valid || file.root) return;
  const XMLDocument::SFileStamp stamp = file.stamp;
  file = CheckFileBytes(std::move(file.bytes), elementName);
  // CheckFileBytes returns a fresh record, so the stamp of the read is put back.
  file.stamp = stamp;
}

SCheckedFile ReadCheckedFile(const std::string& diskPath, const std::string& elementName) {
  SCheckedFile file = ReadFileUnchecked(diskPath);
  CheckReadFile(file, elementName);
  return file;
}

std::string DamageReason(const XMLDocument& doc) {
  return doc.GetErrorId() != 0 && !doc.GetErrorText().empty() ? doc.GetErrorText() : "its checksum does not match";
}

std::string FormatFloat(float value) {
  char buf[64];
  // Nine significant digits are enough for any float to read back to the same value.
  auto r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(value), std::chars_format::general, 9);
  return std::string(buf, r.ptr);
}

namespace {

// The number at the start of `text` after blanks; false when there is none.
bool ReadNumber(const std::string& text, float& value) {
  size_t i = text.find_first_not_of(" \t\r\n\v\f");
  if (i == std::string::npos) return false;
  bool negative = false;
  // The sign is taken here, since from_chars accepts no leading '+'.
  if (text[i] == '+' || text[i] == '-') {
    negative = text[i] == '-';
    ++i;
  }
  // A second sign is refused: otherwise "--5" would reach from_chars as "-5" and come back as 5.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) return false;
  float v = 0.0f;
  auto r = std::from_chars(text.data() + i, text.data() + text.size(), v, std::chars_format::general);
  // Text after the number is ignored: "3x" gives 3.
  if (r.ec == std::errc::invalid_argument) return false;
  if (r.ec == std::errc::result_out_of_range) return false;
  value = negative ? -v : v;
  return true;
}

}  // namespace

bool ParseFloat(const std::string& text, float& value) {
  const size_t d = text.find('d');
  // Only a single 'd' at the very end marks degrees: "90d" is 90 scaled by the factor below, while
  // "1d5d" has its first 'd' elsewhere and reads as plain 1.
  if (!text.empty() && text.back() == 'd' && d == text.size() - 1) {
    float degrees = 0.0f;
    if (!ReadNumber(text.substr(0, text.size() - 1), degrees)) return false;
    value = degrees * 0.017453292f;
    return true;
  }
  return ReadNumber(text, value);
}

bool ParseFlag(const std::string& text, bool& value) {
  if (text == "true") {
    value = true;
    return true;
  }
  if (text == "false") {
    value = false;
    return true;
  }
  float number = 0.0f;
  if (!ReadNumber(text, number)) return false;
  // Numbers count only when exactly 0 or 1: "1.0" gives true, "0.5" is refused.
  if (number != 0.0f && number != 1.0f) return false;
  value = number == 1.0f;
  return true;
}

namespace {

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

void AppendPercent(std::string& out, unsigned char u) {
  static const char kHex[] = "0123456789ABCDEF";
  out += '%';
  out += kHex[u >> 4];
  out += kHex[u & 15];
}

// SHA-256 (FIPS 180-4).
class CSha256 {
 public:
  explicit CSha256(const std::string& bytes) {
    std::string m = bytes;
    const uint64_t bits = static_cast<uint64_t>(bytes.size()) * 8;
    m += static_cast<char>(0x80);
    while (m.size() % 64 != 56) m += '\0';
    for (int i = 7; i >= 0; --i) m += static_cast<char>((bits >> (8 * i)) & 0xFF);
    for (size_t block = 0; block < m.size(); block += 64)
      Block(reinterpret_cast<const unsigned char*>(m.data() + block));
  }
  std::string Hex() const {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (uint32_t word : h)
      for (int shift = 28; shift >= 0; shift -= 4) out += kHex[(word >> shift) & 15];
    return out;
  }

 private:
  static uint32_t Rotate(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }
  void Block(const unsigned char* p) {
    static const uint32_t k[64] = {
        0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
        0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
        0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
        0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
        0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
        0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
        0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
        0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};
    uint32_t w[64];
    for (int i = 0; i < 16; ++i)
      w[i] = (uint32_t(p[4 * i]) << 24) | (uint32_t(p[4 * i + 1]) << 16) | (uint32_t(p[4 * i + 2]) << 8) | p[4 * i + 3];
    for (int i = 16; i < 64; ++i) {
      const uint32_t s0 = Rotate(w[i - 15], 7) ^ Rotate(w[i - 15], 18) ^ (w[i - 15] >> 3);
      const uint32_t s1 = Rotate(w[i - 2], 17) ^ Rotate(w[i - 2], 19) ^ (w[i - 2] >> 10);
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], hh = h[7];
    for (int i = 0; i < 64; ++i) {
      const uint32_t t1 = hh + (Rotate(e, 6) ^ Rotate(e, 11) ^ Rotate(e, 25)) + ((e & f) ^ (~e & g)) + k[i] + w[i];
      const uint32_t t2 = (Rotate(a, 2) ^ Rotate(a, 13) ^ Rotate(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
      hh = g;
      g = f;
      f = e;
      e = d + t1;
      d = c;
      c = b;
      b = a;
      a = t1 + t2;
    }
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
    h[4] += e;
    h[5] += f;
    h[6] += g;
    h[7] += hh;
  }

  uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
};

}  // namespace

std::string Sha256Hex(const std::string& bytes) { return CSha256(bytes).Hex(); }

std::string PlayerFileStem(const std::string& name) {
  // "." and ".." would name folders, so they are escaped whole.
  if (name == ".") return "%2E";
  if (name == "..") return "%2E%2E";
  std::string stem;
  stem.reserve(name.size());
  for (size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    // A '%' before two hex digits is escaped too, so the name "a%2Fb" gives "a%252Fb" and cannot
    // meet the stem of "a/b", which is "a%2Fb".
    const bool percentBeforeHex = c == '%' && i + 2 < name.size() && IsHexDigit(name[i + 1]) && IsHexDigit(name[i + 2]);
    if (c == '/' || c == '\\' || c == '\0' || percentBeforeHex)
      AppendPercent(stem, static_cast<unsigned char>(c));
    else
      stem += c;
  }
  // Stems up to kMaxPlainStem bytes are used as they are.
  if (stem.size() <= kMaxPlainStem) return stem;
  // Cut at a character's start, never inside an escape.
  size_t cut = kLongStemPrefix;
  while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80) --cut;
  // A '%' one or two bytes before the cut starts an escape; the cut moves before it so no escape
  // is split.
  if (stem[cut - 1] == '%')
    cut -= 1;
  else if (stem[cut - 2] == '%')
    cut -= 2;
  // The cut prefix gets "~" and the 64 hex digits of the full name's SHA-256, so long names
  // sharing a prefix still differ.
  return stem.substr(0, cut) + "~" + Sha256Hex(name);
}

std::string EarlierPlayerFileStem(const std::string& name) {
  std::string stem;
  stem.reserve(name.size());
  for (char c : name) {
    const unsigned char u = static_cast<unsigned char>(c);
    // Only ASCII letters, digits, space, '_' and '-' stay; every other byte becomes %XX in
    // capitals: "a.b" gives "a%2Eb".
    const bool keep =
        (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == ' ' || u == '_' || u == '-';
    if (keep)
      stem += c;
    else
      AppendPercent(stem, u);
  }
  constexpr size_t kMaxStem = 80, kKept = 64;
  // A stem over 80 bytes keeps its first 64 and gets "~" and the eight hex digits of HashBytes of
  // the name, 73 bytes in all.
  if (stem.size() > kMaxStem) {
    char hash[16];
    std::snprintf(hash, sizeof hash, "~%08X", HashBytes(name));
    stem = stem.substr(0, kKept) + hash;
  }
  return stem;
}

namespace {

const char kCaseProbe[] = "case-probe";

}  // namespace

bool FolderIgnoresCase(const std::string& folder) {
  // A temporary file's name: locked while it exists, and cleared at load when
  // a killed process left it. "case-probe" is in lower case, so the name in
  // capitals differs.
  std::string made;
  // A failed probe answers false: the folder is taken to tell case apart.
  const int fd = XMLDocument::CreateTemporaryFile((fs::path(folder) / kCaseProbe).string(), made);
  if (fd < 0) return false;
  std::string capitals = made;
  // Only the file name is put in capitals, never the folder part of the path, which may hold
  // letters of its own.
  const size_t nameStart = capitals.size() - fs::path(made).filename().string().size();
  for (size_t i = nameStart; i < capitals.size(); ++i)
    if (capitals[i] >= 'a' && capitals[i] <= 'z') capitals[i] = static_cast<char>(capitals[i] - 'a' + 'A');
  std::error_code ec;
  // An error (such as no file under the capitalised name) counts as "not the same file".
  const bool same = fs::equivalent(made, capitals, ec) && !ec;
  ::unlink(made.c_str());
  ::close(fd);
  return same;
}

bool IsSaveFolderFile(const std::string& fileName, const std::string& playersFileName) {
  const std::string state = "_state.xml";
  // A state file needs at least one character before "_state.xml"; the bare suffix is not one.
  return fileName == playersFileName || fileName == kCaseProbe ||
         (fileName.size() > state.size() && fileName.compare(fileName.size() - state.size(), state.size(), state) == 0);
}

int RemoveStaleTemporaryFiles(const std::string& folder, const std::string& playersFileName) {
  return XMLDocument::RemoveStaleTemporaryFiles(
      folder, [&](const std::string& target) { return IsSaveFolderFile(target, playersFileName); });
}

std::vector<XMLDocument::SFileStamp> StampsHeldTogether(const std::vector<SPathToLook>& paths) {
  std::vector<int> held;
  held.reserve(paths.size());
  std::vector<XMLDocument::SFileStamp> stamps(paths.size());
  for (size_t i = 0; i < paths.size(); ++i) {
    // O_PATH opens without reading; followLinks false stamps a link itself, not its target.
    const int fd = ::open(paths[i].path.c_str(), O_PATH | O_CLOEXEC | (paths[i].followLinks ? 0 : O_NOFOLLOW));
    struct stat info {};
    // A path that cannot be opened keeps a default stamp, which AreOneFile rejects through its
    // size test.
    if (fd >= 0 && ::fstat(fd, &info) == 0) stamps[i] = XMLDocument::StampOf(info);
    if (fd >= 0) held.push_back(fd);
  }
  // Every descriptor stays open until all paths are stamped, so no file looked at can vanish
  // meanwhile and hand its inode on to another of the paths.
  for (int fd : held) ::close(fd);
  return stamps;
}

bool AreOneFile(const SPathToLook& a, const SPathToLook& b) {
  const std::vector<XMLDocument::SFileStamp> stamps = StampsHeldTogether({a, b});
  // One file means the same device and inode, and both paths must have been stamped.
  return stamps[0].size >= 0 && stamps[1].size >= 0 && stamps[0].device == stamps[1].device &&
         stamps[0].inode == stamps[1].inode;
}

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> files;
  std::error_code ec;
  fs::directory_iterator it(folder, ec), end;
  // An error ends the listing quietly, with the files found so far.
  for (; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    // Links are listed whatever they point to; other entries, such as folders, are skipped.
    if (it->is_regular_file(typeError) || it->is_symlink(typeError)) files.push_back(it->path().string());
  }
  return files;
}

std::string MoveAside(const std::string& folder, const std::vector<std::string>& files) {
  if (files.empty()) return std::string();
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  localtime_r(&now, &parts);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &parts);
  // A fresh folder: never mix two events' files, never overwrite anything.
  fs::path aside;
  std::error_code ec;
  for (int n = 1;; ++n) {
    // The first try is "corrupt-<date>-<time>", then "-2", "-3" and so on, so an existing folder
    // is never reused.
    aside = fs::path(folder) / ("corrupt-" + std::string(stamp) + (n > 1 ? "-" + std::to_string(n) : ""));
    if (fs::create_directory(aside, ec)) break;
    // create_directory gives false without an error when the folder exists; a real error, or over
    // 1000 tries, gives up with an empty result.
    if (ec || n > 1000) return std::string();
  }
  bool moved = false;
  for (const auto& f : files) {
    const fs::path from(f);
    // Only files of this folder are moved, never anything elsewhere.
    std::error_code moveError;
    // Files whose folder cannot be compared to this one are skipped too.
    if (!fs::equivalent(from.parent_path(), fs::path(folder), moveError) || moveError) continue;
    fs::rename(from, aside / from.filename(), moveError);
    if (!moveError) moved = true;
  }
  // When nothing was moved, the empty folder is removed and the result is empty, as on failure.
  if (!moved) {
    fs::remove(aside, ec);
    return std::string();
  }
  return aside.string();
}

}  // namespace Orrery::SaveFiles
