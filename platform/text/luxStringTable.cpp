/*
 * Parses a string table from a whole file image, after an optional UTF-8 byte-order mark and the
 * header, into entries added through AddString, so the newest entry of a name answers GetString.
 * CCSVData splits text into lines and each line into a row of cells, and only after that turns
 * each backslash-n pair into a line feed.
 */
#include "platform/text/luxStringTable.h"

#include <cstring>

#include "platform/files/TextConvert.h"
#include "platform/files/luxResourceIO.h"

namespace {

const char kHeader[] = "[LUXSTRINGTABLE]";
const size_t kHeaderLength = 16;

// The C blank characters; bytes above 127 are never blanks.
bool IsBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

void TrimTrailingBlanks(std::string& s) {
  while (!s.empty() && IsBlank(static_cast<unsigned char>(s.back()))) s.pop_back();
}

}  // namespace

luxStringTable::luxStringTable(const std::string& fileName) {
  std::string data;
  // A read failure leaves an empty table with WasRead false; Parse never touches mRead, so a
  // malformed file still counts as read.
  if (!lux::res::LoadFile(fileName, data)) {
    mRead = false;
    return;
  }
  Parse(fileName, data);
}

luxStringTable::luxStringTable(const std::string& name, const std::string& data) { Parse(name, data); }

const char* luxStringTable::GetString(const std::string& name) const {
  auto it = mIndex.find(name);
  return it == mIndex.end() ? nullptr : mEntries[it->second].text.c_str();
}

void luxStringTable::AddString(const std::string& name, const std::string& text) {
  // The index is the new entry's position, so a repeated name now answers with it while the older
  // entry stays in Entries.
  mIndex[name] = mEntries.size();
  mEntries.push_back(NamedString{name, text});
}

void luxStringTable::Parse(const std::string& name, const std::string& raw) {
  size_t start = 0;
  if (raw.size() >= 3 && static_cast<unsigned char>(raw[0]) == 0xEF && static_cast<unsigned char>(raw[1]) == 0xBB &&
      static_cast<unsigned char>(raw[2]) == 0xBF) {
    start = 3;
  }
  const char* text = raw.data() + start;
  const size_t size = raw.size() - start;
  auto incorrect = [&name]() { lux::res::WriteLog("String table " + LogSafeText(name) + " has incorrect format."); };
  if (size < kHeaderLength || std::memcmp(text, kHeader, kHeaderLength) != 0) {
    incorrect();
    return;
  }
  // The byte right after the header (its line break) is passed over.
  size_t p = kHeaderLength + 1;
  // A zero byte ends the text, as it would in the file's C string.
  size_t end = size;
  for (size_t i = 0; i < size; ++i) {
    if (text[i] == '\0') {
      end = i;
      break;
    }
  }
  // A bare 16-byte header gives p 17 against end 16 and no entries; with one more byte p equals
  // end and the loop below returns at once.
  if (p > end) return;
  auto at = [&](size_t i) { return static_cast<unsigned char>(text[i]); };

  for (;;) {
    while (p < end && IsBlank(at(p))) ++p;
    if (p >= end) return;
    if (text[p] == ';') {
      while (p < end && text[p] != '\n' && text[p] != '\r') ++p;
      continue;
    }
    std::string entryName;
    while (p < end && text[p] != '=' && !IsBlank(at(p))) {
      // Bytes past 63 are read and dropped, so names alike in their first 63 bytes share one index
      // entry and the newer one answers.
      if (entryName.size() < kMaxNameLength) entryName.push_back(text[p]);
      ++p;
    }
    // Text that ends inside a name stops parsing without a log line; a missing '=' or opening
    // quote below does log.
    if (p >= end) return;
    while (p < end && IsBlank(at(p))) ++p;
    if (p >= end || text[p] != '=') {
      incorrect();
      return;
    }
    ++p;
    while (p < end && IsBlank(at(p))) ++p;
    if (p >= end || text[p] != '"') {
      incorrect();
      return;
    }
    ++p;
    std::string value;
    while (p < end && text[p] != '"') {
      char c = text[p];
      // A line break inside the quotes, with the blanks around it, becomes one space: "Hello,   "
      // then a break and "   world" gives "Hello, world".
      if (c == '\n' || c == '\r') {
        while (p < end && IsBlank(at(p))) ++p;
        TrimTrailingBlanks(value);
        value.push_back(' ');
        continue;
      }
      if (c == '\\') {
        ++p;
        if (p >= end) break;
        // A backslash before any byte but n keeps that byte, so backslash-quote adds a quote
        // instead of closing the value.
        value.push_back(text[p] == 'n' ? '\n' : text[p]);
        ++p;
        continue;
      }
      value.push_back(c);
      ++p;
    }
    // A value still open at the end of the text is added as read so far.
    AddString(entryName, value);
    if (p >= end) return;
    ++p;  // the closing quote
  }
}

// ---------------------------------------------------------------------------

bool CCSVData::Load(const std::string& path) {
  Clear();
  std::string data;
  if (!lux::res::LoadFile(path, data)) return false;
  LoadFromText(data);
  return true;
}

void CCSVData::Clear() { mRows.clear(); }

void CCSVData::LoadFromText(const std::string& text) {
  Clear();
  size_t p = 0;
  // Lines are split before cells, so a quoted cell never spans lines; text ending in a line feed
  // adds no empty row.
  while (p < text.size()) {
    size_t lf = text.find('\n', p);
    size_t stop = lf == std::string::npos ? text.size() : lf;
    std::string line = text.substr(p, stop - p);
    // Files written on Windows end their lines with CR LF.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    SplitLine(line);
    if (lf == std::string::npos) break;
    p = lf + 1;
  }
  // A backslash followed by "n" stands for a line feed.
  for (auto& row : mRows) {
    for (auto& cell : row) {
      size_t pos = 0;
      while ((pos = cell.find("\\n", pos)) != std::string::npos) {
        cell.replace(pos, 2, "\n");
        ++pos;
      }
    }
  }
}

void CCSVData::SplitLine(const std::string& line) {
  std::vector<std::string> row;
  std::string cell;
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (c == '\0') break;
    if (!quoted) {
      // A quote opens quoting only at the start of a cell; anywhere else it is an ordinary byte of
      // the cell.
      if (c == mQuote && cell.empty()) {
        quoted = true;
      } else if (c == mDelimiter) {
        row.push_back(std::move(cell));
        cell.clear();
      } else if (c == '\r' || c == '\n') {
        break;
      } else {
        cell.push_back(c);
      }
    } else if (c == mQuote) {
      // Inside quotes a doubled quote stands for one: the line x;"a;""b""";y gives the cells x,
      // a;"b" and y.
      if (i + 1 < line.size() && line[i + 1] == mQuote) {
        cell.push_back(mQuote);
        ++i;
      } else {
        quoted = false;
      }
    } else {
      cell.push_back(c);
    }
  }
  // The last cell is always pushed, so an empty line gives one empty cell and a trailing delimiter
  // an empty last cell.
  row.push_back(std::move(cell));
  mRows.push_back(std::move(row));
}

std::string CCSVData::GetCell(size_t row, size_t column) const {
  if (row >= mRows.size() || column >= mRows[row].size()) return std::string();
  return mRows[row][column];
}
