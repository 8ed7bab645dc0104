#include "platform/os/StartupMarks.h"

#include <algorithm>
#include <atomic>

namespace lux::os {
namespace {
constexpr int kMaxMarks = 64;
StartupMark gMarks[kMaxMarks];
std::atomic<int> gReserved{0};
std::atomic<int> gDone[kMaxMarks];
}  // namespace

void MarkStartup(const char* name) {
  const auto now = std::chrono::steady_clock::now();
  const int slot = gReserved.fetch_add(1, std::memory_order_relaxed);
  if (slot >= kMaxMarks) return;
  gMarks[slot] = {name, now};
  gDone[slot].store(1, std::memory_order_release);
}

std::vector<StartupMark> StartupMarks() {
  std::vector<StartupMark> marks;
  const int n = std::min(gReserved.load(std::memory_order_relaxed), kMaxMarks);
  for (int i = 0; i < n; ++i)
    if (gDone[i].load(std::memory_order_acquire)) marks.push_back(gMarks[i]);
  return marks;
}

}  // namespace lux::os
