// Path and string helpers shared by the resource code, the loaders and the
// scripts. Paths are 8-bit strings; both '/' and '\' separate their parts.
#pragma once

#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

// The extension of the last element without its dot ("" when it has none).
std::string ExtractFileExtention(const std::string& path);
// The last element without its extension.
std::string ExtractFileName(const std::string& path);
// The folder part, with '/' separators and no trailing slash unless it is a root.
std::string ExtractFilePath(const std::string& path);
// The error a script file function raises when the file system fails it: its
// text names the function, the path (made fit for a log row, cut after
// kShownPathBytes) and the system's reason, "ParseDirectory: app.ini: Not a
// directory". Never the C++ library's own wording, which names no function.
constexpr size_t kShownPathBytes = 200;
std::runtime_error FileFunctionError(const char* function, const std::string& path, const std::error_code& error);
// True when a file or folder of that name exists (names resolved as every
// file open is: backslashes and letter case tolerated). Errors other than a
// missing entry (a name too long, no permission, a loop of links) raise
// FileFunctionError.
bool IsFileExists(const std::string& path);
// True when a folder of that name exists; errors as IsFileExists.
bool IsDirectory(const std::string& path);
// The regular files directly in the folder, each as folder + '\' + name;
// empty for a missing folder. A path that exists but is not a folder, or a
// folder that cannot be listed, raises FileFunctionError.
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
