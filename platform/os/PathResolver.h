#pragma once
// Every file the engine opens goes through ResolvePath. Scripts and data name files
// the way they were written on Windows: with backslashes and in any letter case.
// On Linux the result is the path as it exists on disk.

#include <string>
#include <string_view>

namespace lux::os {

// Returns the path on disk for a path written by scripts or data:
// - '\' becomes '/';
// - each component that does not exist as written is matched case-insensitively
//   (ASCII) against the entries of its folder; folder listings are cached;
// - when a component has no match at all, it and the rest of the path are kept
//   as written (after the separator change), so the caller's open fails with the
//   name it asked for, or a new file is created under that name.
// Safe to call from any thread.
std::string ResolvePath(std::string_view path);

// Only the separator change, for names that are not opened (keys, display).
std::string ToForwardSlashes(std::string_view path);

// Forgets every cached folder listing (after the program itself creates or renames
// files it may later look up by another letter case). Misses refresh a listing by
// themselves, so this is rarely needed.
void ClearPathCache();

}  // namespace lux::os
