/*
 * Writes engine text to standard error: warnings prefixed "Warning: " with a newline, markup as
 * given.
 */
#include "framework/FrameworkLog.h"

#include <cstdio>

namespace SOLVFramework {

void LogWarning(const std::string& text) { std::fprintf(stderr, "Warning: %s\n", text.c_str()); }

void LogInfoMarkup(const std::string& markup) { std::fprintf(stderr, "%s", markup.c_str()); }

}  // namespace SOLVFramework
