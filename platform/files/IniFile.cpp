/*
 * Reads and updates an ini file by reading the whole file again on every call. ReadText loads the
 * bytes, ReadLines splits them into lines while noting the line-end style and whether the text
 * ended with one, and JoinLines rebuilds the text from those lines. Find scans for the section
 * header and then the key inside it, and the Read methods convert its text or fall back to the
 * default. WriteString edits the line list and writes it back through SaveLines, which uses a
 * temporary file renamed over the target. Between calls, the only state kept is mPath and mError.
 */
#include "platform/files/IniFile.h"

#include "platform/files/TextConvert.h"
#include "platform/os/PathResolver.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Values from Find and ReadString defaults are cut to this many bytes, so a 300-byte value comes
// back as its first 255.
const size_t kMaxValue = 255;

// An all-blank string becomes empty because b reaches e.
std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
  return s.substr(b, e - b);
}

// Case folding covers ASCII A-Z only, so "Video" equals "VIDEO", but other bytes must match
// exactly.
bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// "[name]" -> name (trimmed); false for a line that is not a section header.
bool SectionName(const std::string& line, std::string& name) {
  std::string t = Trim(line);
  // Text after the first ']' is ignored, so "[Video] ; note" gives "Video". "[]" gives an empty
  // name, and "[abc" is not a header.
  if (t.size() < 2 || t[0] != '[') return false;
  size_t close = t.find(']');
  if (close == std::string::npos) return false;
  name = Trim(t.substr(1, close - 1));
  return true;
}

// "key = value" -> key and value (trimmed); false for lines without '='.
bool KeyLine(const std::string& line, std::string& key, std::string& value) {
  // The split is at the first '=', so "a=b=c" gives key "a" and value "b=c". "=x" gives an empty
  // key.
  size_t eq = line.find('=');
  if (eq == std::string::npos) return false;
  key = Trim(line.substr(0, eq));
  value = Trim(line.substr(eq + 1));
  return true;
}

struct Lines {
  std::vector<std::string> lines;  // without their line ends
  // The first line feed alone decides this, and JoinLines uses it for every line.
  std::string eol = "\n";
  // An empty file counts as ending with a line end.
  bool endsWithEol = true;
};

enum class ReadResult { Read, Missing, Unreadable };

// Reads the whole file. Missing: there is no file of that name, which a write
// may create; Unreadable: there is one but it cannot be read (no permission, a
// folder, a read error), which a write must leave alone.
ReadResult ReadText(const std::string& path, std::string& text, std::string* why = nullptr) {
  const std::string onDisk = lux::os::ResolvePath(path);
  struct stat st;
  if (::stat(onDisk.c_str(), &st) != 0) {
    // ENOTDIR means a part of the folder path is a file, so the name can hold nothing, and a write
    // may still try to create it.
    if (errno == ENOENT || errno == ENOTDIR) return ReadResult::Missing;
    if (why) *why = std::strerror(errno);
    return ReadResult::Unreadable;
  }
  // stat follows links. A folder or device is refused here, before any open.
  if (!S_ISREG(st.st_mode)) {
    if (why) *why = "not a file";
    return ReadResult::Unreadable;
  }
  std::ifstream in(onDisk, std::ios::binary);
  if (!in) {
    if (why) *why = std::strerror(errno);
    return ReadResult::Unreadable;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  // An empty file leaves text empty and still counts as Read. Only a stream error counts as a
  // failure.
  if (in.bad()) {
    if (why) *why = "read error";
    return ReadResult::Unreadable;
  }
  text = ss.str();
  return ReadResult::Read;
}

bool ReadLines(const std::string& path, Lines& out, ReadResult* result = nullptr) {
  std::string text;
  const ReadResult r = ReadText(path, text);
  if (result) *result = r;
  if (r != ReadResult::Read) return false;
  // A UTF-8 byte order mark is dropped, and JoinLines does not write it back, so a rewrite loses
  // it.
  if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF && static_cast<unsigned char>(text[1]) == 0xBB &&
      static_cast<unsigned char>(text[2]) == 0xBF)
    text.erase(0, 3);
  size_t firstLf = text.find('\n');
  // In "a\r\nb\nc", the CRLF found first makes every joined line end in CRLF.
  if (firstLf != std::string::npos && firstLf > 0 && text[firstLf - 1] == '\r') out.eol = "\r\n";
  out.endsWithEol = text.empty() || text.back() == '\n';
  size_t pos = 0;
  // A trailing line feed adds no empty last line: "a\nb\n" gives ["a","b"] with endsWithEol true,
  // "a\nb" gives the same lines with false, and "" gives no lines.
  while (pos < text.size()) {
    size_t lf = text.find('\n', pos);
    std::string line = text.substr(pos, lf == std::string::npos ? std::string::npos : lf - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.lines.push_back(line);
    if (lf == std::string::npos) break;
    pos = lf + 1;
  }
  return true;
}

// Every line but the last gets eol, and the last gets it only when endsWithEol is set. So
// ["a","b"] with it set gives "a\nb\n".
std::string JoinLines(const Lines& file) {
  std::string text;
  for (size_t j = 0; j < file.lines.size(); ++j) {
    text += file.lines[j];
    if (j + 1 < file.lines.size() || file.endsWithEol) text += file.eol;
  }
  return text;
}

// Writes the whole text to a temporary file next to the target, flushes it to
// the disk and renames it over the target.
bool WriteFileSafely(const std::string& path, const std::string& text) {
  std::string target = lux::os::ResolvePath(path);
  std::string temp = target + ".tmp";
  // O_TRUNC overwrites a ".tmp" file left by an earlier failed write.
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  size_t done = 0;
  // write may accept fewer bytes than asked, so the loop continues from done. A zero or negative
  // result ends the write as a failure.
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0) {
      ::close(fd);
      ::unlink(temp.c_str());
      return false;
    }
    done += static_cast<size_t>(n);
  }
  // close runs even when fsync failed, and both must succeed before the rename. The rename then
  // swaps in a file whose data has already reached the disk.
  bool ok = ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  if (!ok || std::rename(temp.c_str(), target.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

bool SaveLines(const std::string& path, const Lines& file, std::string& error) {
  if (WriteFileSafely(path, JoinLines(file))) return true;
  // The reason is errno as WriteFileSafely left it.
  error = std::strerror(errno);
  return false;
}

}  // namespace

bool luxIniFile::Find(const std::string& section, const std::string& key, std::string& value) const {
  // An empty path or an unreadable or missing file finds nothing. Key lines above the first header
  // are never matched, because inSection starts false.
  if (mPath.empty()) return false;
  Lines file;
  if (!ReadLines(mPath, file)) return false;
  std::string wantSection = Trim(section), wantKey = Trim(key);
  bool inSection = false;
  for (const std::string& line : file.lines) {
    std::string name, k, v;
    if (SectionName(line, name)) {
      // Each header resets inSection. A repeated section header turns matching on again, and the
      // first match in file order wins.
      inSection = SameName(name, wantSection);
      continue;
    }
    if (inSection && KeyLine(line, k, v) && SameName(k, wantKey)) {
      // Quotes are removed only when both ends hold the same quote character: "\"abc\"" gives abc,
      // but "\"abc'" stays as it is. Truncation comes after the unquoting.
      if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
      value = v.substr(0, kMaxValue);
      return true;
    }
  }
  return false;
}

std::string luxIniFile::ReadString(const std::string& section, const std::string& key, const std::string& def) const {
  std::string value;
  if (Find(section, key, value)) return value;
  // The default is cut too, so both paths keep the same length limit.
  return def.substr(0, kMaxValue);
}

int luxIniFile::ReadInt(const std::string& section, const std::string& key, int def) const {
  std::string value;
  if (!Find(section, key, value) || value.empty()) return def;
  // atoi reads the leading number: "12abc" gives 12, but "abc" gives 0 rather than def.
  return std::atoi(value.c_str());
}

float luxIniFile::ReadFloat(const std::string& section, const std::string& key, float def) const {
  std::string value;
  if (!Find(section, key, value) || value.empty()) return def;
  return static_cast<float>(std::atof(value.c_str()));
}

bool luxIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
  // mError is cleared first, so LastError describes only this call. An empty path fails with no
  // text.
  mError.clear();
  if (mPath.empty()) return false;
  // A line break would end the line early and write the rest as lines of
  // their own (a section header, other keys).
  for (const std::string* text : {&section, &key, &value}) {
    if (text->find_first_of("\r\n") != std::string::npos) {
      mError = "a section, key or value holds a line break";
      return false;
    }
  }
  Lines file;
  ReadResult read;
  // A missing file leaves the lines empty, with "\n" line ends and endsWithEol set.
  ReadLines(mPath, file, &read);  // a missing file starts empty
  if (read == ReadResult::Unreadable) {
    // Writing now would replace every setting in it with this one key.
    mError = "the file exists but cannot be read";
    return false;
  }
  std::string wantSection = Trim(section), wantKey = Trim(key);
  // The value is written untrimmed and unquoted. Find trims it on reading, so blanks at its ends
  // are lost.
  std::string newLine = wantKey + "=" + value;
  // Find the section and, inside it, the key or the last non-blank line.
  bool inSection = false, found = false, done = false;
  size_t insertAt = 0;
  // Only the first section with the name is edited. insertAt moves past each non-blank line, so
  // ["[A]","x=1","","[B]"] gets the new key at index 2, before the blank line.
  for (size_t i = 0; i < file.lines.size() && !done; ++i) {
    std::string name, k, v;
    if (SectionName(file.lines[i], name)) {
      if (inSection)
        done = true;  // the next section ends ours
      else if (SameName(name, wantSection)) {
        inSection = found = true;
        insertAt = i + 1;
      }
      continue;
    }
    if (!inSection) continue;
    if (KeyLine(file.lines[i], k, v) && SameName(k, wantKey)) {
      // Only the first matching key line is replaced, and the file is saved at once.
      file.lines[i] = newLine;
      return SaveLines(mPath, file, mError);
    }
    if (!Trim(file.lines[i]).empty()) insertAt = i + 1;
  }
  if (found) {
    file.lines.insert(file.lines.begin() + static_cast<long>(insertAt), newLine);
  } else {
    // The appended key then ends with a line end, even if the old last line had none.
    file.endsWithEol = true;
    file.lines.push_back("[" + wantSection + "]");
    file.lines.push_back(newLine);
  }
  return SaveLines(mPath, file, mError);
}

std::string luxIniFile::Check() const {
  if (mPath.empty()) return std::string();
  std::string text, why;
  // ReadText runs first to get the reason text. ReadLines then reads the file a second time.
  switch (ReadText(mPath, text, &why)) {
    case ReadResult::Missing: return std::string();
    case ReadResult::Unreadable: return "cannot be read (" + why + "); its settings are not used or written";
    case ReadResult::Read: break;
  }
  Lines file;
  ReadLines(mPath, file);
  size_t bad = 0, first = 0;
  std::string firstLine;
  for (size_t i = 0; i < file.lines.size(); ++i) {
    const std::string t = Trim(file.lines[i]);
    std::string name, k, v;
    // Fine lines are blank lines, ';' or '#' comments, headers, and key lines with a non-empty
    // key. A line holding a NUL byte counts as bad even when it otherwise fits.
    const bool fine =
        t.empty() || t[0] == ';' || t[0] == '#' || SectionName(t, name) || (KeyLine(t, k, v) && !k.empty());
    if (fine && t.find('\0') == std::string::npos) continue;
    if (bad++ == 0) {
      first = i + 1;
      firstLine = file.lines[i];
    }
  }
  if (bad == 0) return std::string();
  return "has " + std::to_string(bad) + (bad == 1 ? " line" : " lines") +
         " that are neither sections nor settings, the first at line " + std::to_string(first) + ": '" +
         LogSafeText(firstLine, 80) + "'";
}

bool luxIniFile::WriteInt(const std::string& section, const std::string& key, int value) {
  return WriteString(section, key, std::to_string(value));
}

bool luxIniFile::WriteFloat(const std::string& section, const std::string& key, float value) {
  char buf[64];
  // "%f" prints six decimals, so 1.5f becomes "1.500000". Even the largest float, at 39 integer
  // digits plus sign and decimals, fits in 64 bytes.
  std::snprintf(buf, sizeof buf, "%f", static_cast<double>(value));
  return WriteString(section, key, buf);
}
