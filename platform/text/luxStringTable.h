// Keyed display texts: "[LUXSTRINGTABLE]" files of  name = "text"  entries, and
// files of separated values (CCSVData) read into rows of text cells.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

// One entry of a string table.
struct NamedString {
  std::string name;  // at most 63 bytes: longer names in the file are cut
  std::string text;  // UTF-8 as the file holds it
};

class luxStringTable {
 public:
  static constexpr size_t kMaxNameLength = 63;

  // Reads the file through the platform's resource reader. A file that cannot
  // be read gives an empty table; a malformed one keeps the entries before the
  // fault and logs "String table <name> has incorrect format.".
  explicit luxStringTable(const std::string& fileName);
  // Parses text already in memory (the file's whole content); name is used in
  // log lines.
  luxStringTable(const std::string& name, const std::string& data);
  luxStringTable() = default;

  // The text of the newest entry with exactly this name, or null.
  const char* GetString(const std::string& name) const;
  // Adds an entry that answers before any older entry of the same name.
  void AddString(const std::string& name, const std::string& text);

  // Entries in the order they were added (the last one is the newest).
  const std::vector<NamedString>& Entries() const { return mEntries; }
  size_t Size() const { return mEntries.size(); }
  // False when the file given to the constructor could not be read.
  bool WasRead() const { return mRead; }

 private:
  void Parse(const std::string& name, const std::string& data);

  std::vector<NamedString> mEntries;
  std::unordered_map<std::string, size_t> mIndex;  // name -> newest entry
  bool mRead = true;
};

// Rows of cells from a file of separated values.
class CCSVData {
 public:
  CCSVData() = default;
  virtual ~CCSVData() = default;

  // Clears, then reads the file; false (no rows) when it cannot be opened.
  virtual bool Load(const std::string& path);
  virtual void Clear();
  // Reads rows from text in memory (the whole file's content).
  void LoadFromText(const std::string& text);

  // The cell, or an empty string when the row or column does not exist.
  std::string GetCell(size_t row, size_t column) const;

  const std::vector<std::vector<std::string>>& Rows() const { return mRows; }
  void SetDelimiter(char c) { mDelimiter = c; }
  void SetQuote(char c) { mQuote = c; }

 private:
  void SplitLine(const std::string& line);

  std::vector<std::vector<std::string>> mRows;
  char mDelimiter = ';';
  char mQuote = '"';
};
