// Path and string helpers shared by the resource code, the loaders and the
// scripts. Paths are 8-bit strings; both '/' and '\' separate their parts.
#pragma once

#include <string>
#include <vector>

// The extension of the last element without its dot ("" when it has none).
std::string ExtractFileExtention(const std::string& path);
// The last element without its extension.
std::string ExtractFileName(const std::string& path);
// The folder part, with '/' separators and no trailing slash unless it is a root.
std::string ExtractFilePath(const std::string& path);
// True when a file or folder of that name exists (names resolved as every
// file open is: backslashes and letter case tolerated). Throws
// std::filesystem::filesystem_error for errors other than a missing entry.
bool IsFileExists(const std::string& path);
// True when a folder of that name exists.
bool IsDirectory(const std::string& path);
// The regular files directly in the folder, each as folder + '\' + name.
std::vector<std::string> ParseDirectory(const std::string& folder);
// Splits text at any of the separator characters; empty pieces are dropped
// except the last one, which is always there.
std::vector<std::string> ExplodeString(const std::string& separators, const std::string& text);
// The path with backslashes, lower-cased (ASCII): the key under which files are cached.
std::string NormalizeFilePath(const std::string& path);
// Splits the trimmed text after each separator; every piece keeps its separator.
std::vector<std::string> SplitTextAfterSeparators(const std::string& text, const std::vector<std::string>& separators);
// 1 plus the number of line feeds.
int CountTextLines(const std::string& text);
