// The program's one table of display texts by key, read from a
// "[LUXSTRINGTABLE]" file or from a ";"-separated file (extension "csv").
#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/text/luxStringTable.h"

class TextTable {
 public:
  static constexpr const char* kNoString = "$ NO STRING $";
  static constexpr const char* kEndOfStrings = "END_OF_STRINGS";

  static TextTable& Instance();

  // Replaces the contents with the file's, then adds the built-in defaults
  // whose keys are missing.
  void Load(const std::string& path);
  bool HasString(const std::string& key) const;
  // The text, or "$ NO STRING $" followed by the key.
  std::string GetString(const std::string& key) const;
  void SetString(const std::string& key, const std::string& text);

  // False when the last load could not read its file (the table is then empty
  // but for the built-in defaults).
  bool WasRead() const { return read; }
  // Set by a load whose table lacks "END_OF_STRINGS"; never cleared.
  bool IsCorrupted() const { return corrupted; }
  // The last entry read before the fault, as name=text.
  const std::string& LastValid() const { return lastValid; }

  // Empties the table and clears the corruption state (for tests).
  void Reset();

  std::map<std::string, std::string> entries;
  std::shared_ptr<luxStringTable> stringTable;
  bool corrupted = false;
  bool read = true;
  std::string lastValid;
};
