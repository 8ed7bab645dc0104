#include "platform/os/Threads.h"

#include <atomic>
#include <cstdio>

#include "platform/os/LogRows.h"

namespace lux::os {

namespace {
std::atomic<int> gStartLimit{-1};
std::atomic<int> gStarts{0};
}  // namespace

void LimitThreadStartsForTests(int count) {
  gStarts = 0;
  gStartLimit = count;
}

bool detail::ThreadStartRefusedForTests() noexcept {
  const int limit = gStartLimit.load();
  return limit >= 0 && gStarts.fetch_add(1) >= limit;
}

void detail::SetReason(std::string* why, const char* text) noexcept {
  if (why == nullptr) return;
  try {
    *why = text;
  } catch (...) {
    // No memory even for the reason: the caller goes on without it.
  }
}

void detail::WriteThreadStartRow(const char* what, const char* consequence, const std::string& why) noexcept {
  // Built in a fixed buffer: memory may be what ran out.
  char row[512];
  std::snprintf(row, sizeof row, "%s: no thread could be started (%s); %s", what,
                why.empty() ? "no reason given" : why.c_str(), consequence);
  WriteLogRow(ELogRowLevel::Warning, row);
}

}  // namespace lux::os
