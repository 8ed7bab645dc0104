#include "platform/os/LogRows.h"

#include <atomic>
#include <cstdio>
#include <cstring>

namespace lux::os {
namespace {

void ToStandardError(ELogRowLevel level, const char* text) {
  const char* label = level == ELogRowLevel::Error ? "Error: " : level == ELogRowLevel::Warning ? "Warning: " : "";
  std::fprintf(stderr, "%s%s\n", label, text);
}

std::atomic<LogRowSink> gSink{&ToStandardError};

}  // namespace

void SetLogRowSink(LogRowSink sink) { gSink.store(sink ? sink : &ToStandardError); }

void WriteLogRow(ELogRowLevel level, const char* text) noexcept {
  try {
    gSink.load()(level, text ? text : "");
  } catch (...) {
    // No memory for the row either: it is dropped.
  }
}

void detail::WriteOutOfMemoryRow(const char* what, const char* consequence) noexcept {
  // Built in a fixed buffer: the memory has just run out.
  char row[512];
  std::snprintf(row, sizeof row, "%s: not enough memory; %s", what, consequence);
  WriteLogRow(ELogRowLevel::Warning, row);
}

}  // namespace lux::os
