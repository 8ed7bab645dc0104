// An ini file read and written with the rules of Windows profile files:
// section and key names compare case-insensitively with the blanks around
// them trimmed, values are trimmed and lose one pair of enclosing quotes,
// and a write changes only the line of its key (or adds the key or the
// section), keeping every other line, comment and blank line as it was.
// Writes go to a temporary file that replaces the old one, so a failed
// write never leaves half a file; a write never loses the other settings.
#pragma once

#include <string>

class luxIniFile {
 public:
  explicit luxIniFile(std::string path = std::string()) : mPath(std::move(path)) {}
  void SetPath(std::string path) { mPath = std::move(path); }
  const std::string& Path() const { return mPath; }

  // The value of the key, or the default when the file, section or key is missing.
  // Like the profile functions, the text is cut to 255 characters.
  std::string ReadString(const std::string& section, const std::string& key, const std::string& def) const;
  // The leading decimal number of the value (0 when none); the default when the
  // key is missing or its value is empty.
  int ReadInt(const std::string& section, const std::string& key, int def) const;
  float ReadFloat(const std::string& section, const std::string& key, float def) const;

  // False when the file could not be written, and then the file is as it was:
  // a file that exists but cannot be read is not replaced, and a section, key
  // or value holding a line break is refused. LastError says why.
  bool WriteString(const std::string& section, const std::string& key, const std::string& value);
  bool WriteInt(const std::string& section, const std::string& key, int value);
  bool WriteFloat(const std::string& section, const std::string& key, float value);
  const std::string& LastError() const { return mError; }

  // What is wrong with the file as a whole, for one log row: it exists but
  // cannot be read, or it has lines that are neither sections, settings nor
  // comments. Empty when the file is fine or missing.
  std::string Check() const;

 private:
  bool Find(const std::string& section, const std::string& key, std::string& value) const;
  std::string mPath;
  std::string mError;
};
