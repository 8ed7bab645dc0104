#pragma once
// The entity engine's lines in the HTML game log.

#include <string>

namespace SOLVFramework {
// A warning row; the text is escaped.
void LogWarning(const std::string& text);
// An info row whose text is already markup (names in it are escaped by the caller).
void LogInfoMarkup(const std::string& markup);
}  // namespace SOLVFramework
