/*
 * Keeps one program-wide table of display texts by key, held in one of two stores: the `entries`
 * map, filled from a ";"-separated file, or a `luxStringTable` built from any other file. Whether
 * `stringTable` is set decides which store `HasString`, `GetString` and `SetString` use, so `Load`
 * and `Reset` empty both stores. After reading, `Load` checks for the end marker and then fills in
 * built-in defaults for any keys still missing.
 */
#include "platform/text/TextTable.h"

#include <cctype>

namespace {

struct DefaultText {
  const char* key;
  const char* text;
};

// Texts that `Load` adds for each of these keys the file did not define, so these messages exist
// even when no table could be read.
const DefaultText kDefaults[] = {
    {"NO_SOUND_CARD", "Sound card not detected. The game will continue without audio."},
    {"WARNING", "Warning!"},
    {"ERRORS", "Error!"},
    {"RESOLUTION_NOT_SUPPORTED", "Your screen resolution is not supported. The game will be closed."},
    {"FORCING_FULLSCREEN",
     "Your screen resolution is not supported for windowed game mode.\n"
     "Game will be automatically switched to full screen."},
    {"FORCING_WINDOW",
     "Your screen resolution is not supported for full screen game mode.\n"
     "Game will be automatically switched to window."},
    {"CANNOT_SWITCH_WINDOWED",
     "The game cannot be switched to windowed mode\n"
     "because your screen resolution is not supported."},
    {"FULLSCREEN_NOT_SUPPORTED", "Your screen resolution is not supported for full screen game mode."},
};

// The text after the last dot of the file name, lowered.
std::string LowerExtension(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  size_t dot = path.find_last_of('.');
  // The extension must come after the last path separator: "data.v2/names" gives an empty string,
  // and "Texts.CSV" gives "csv".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string();
  std::string ext = path.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

}  // namespace

// A function-local static, so the one table is created on first use and shared by every caller.
TextTable& TextTable::Instance() {
  static TextTable table;
  return table;
}

void TextTable::Reset() {
  entries.clear();
  stringTable.reset();
  corrupted = false;
  read = true;
  lastValid.clear();
}

void TextTable::Load(const std::string& path) {
  // `corrupted` and `lastValid` are not cleared here, so a fault from an earlier load stays
  // visible.
  entries.clear();
  stringTable.reset();

  if (LowerExtension(path) == "csv") {
    CCSVData csv;
    csv.SetDelimiter(';');
    csv.SetQuote('"');
    read = csv.Load(path);
    // Rows are taken even when `csv.Load` reported failure. Rows whose first cell is empty or
    // starts with '#' are skipped, and a row with one cell stores an empty text.
    for (const auto& row : csv.Rows()) {
      std::string key = row.empty() ? std::string() : row[0];
      if (key.empty() || key[0] == '#') continue;
      SetString(key, row.size() > 1 ? row[1] : std::string());
    }
  } else {
    // From here on every lookup and write goes to this object, not to `entries`.
    stringTable = std::make_shared<luxStringTable>(path);
    read = stringTable->WasRead();
  }

  // This runs before the defaults are added, so a default cannot stand in for the missing marker.
  // `lastValid` is only filled for the `luxStringTable` form.
  if (!HasString(kEndOfStrings)) {
    corrupted = true;
    if (stringTable && stringTable->Size() > 0) {
      const NamedString& last = stringTable->Entries().back();
      lastValid = last.name + "=" + last.text;
    }
  }

  for (const DefaultText& d : kDefaults) {
    // Keys the file defined keep the file's text.
    if (!HasString(d.key)) SetString(d.key, d.text);
  }
}

bool TextTable::HasString(const std::string& key) const {
  if (stringTable) return stringTable->GetString(key) != nullptr;
  return entries.count(key) != 0;
}

std::string TextTable::GetString(const std::string& key) const {
  if (stringTable) {
    if (const char* text = stringTable->GetString(key)) return text;
  } else {
    auto it = entries.find(key);
    if (it != entries.end()) return it->second;
  }
  // The key is appended with no separator: a missing "WARNING" gives "$ NO STRING $WARNING".
  return std::string(kNoString) + key;
}

void TextTable::SetString(const std::string& key, const std::string& text) {
  if (stringTable) {
    stringTable->AddString(key, text);
  } else {
    entries[key] = text;
  }
}
