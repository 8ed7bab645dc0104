/*
 * Records named moments of the start-up into a fixed array that any thread can fill without a
 * lock, and turns them into a timed report. MarkStartup claims a slot with an atomic counter,
 * writes the mark, then sets that slot's done flag. StartupMarks copies only the slots whose flag
 * is set. MsSinceLaunch puts each mark on one time line, which StartupReport formats and
 * ReportStartupWhenAsked writes out.
 */
#include "platform/os/StartupMarks.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace lux::os {
namespace {
constexpr int kMaxMarks = 64;
// Each slot is written only by the thread that claimed it, before that slot's gDone flag is
// released.
StartupMark gMarks[kMaxMarks];
std::atomic<int> gReserved{0};
// Zero until the slot's mark is whole; a reader that sees 1 through the acquire load also sees the
// mark's fields.
std::atomic<int> gDone[kMaxMarks];
const auto gLoaded = std::chrono::steady_clock::now();  // the program's own start, without LUMARIS_T0_NS
}  // namespace

void MarkStartup(const char* name) {
  const auto now = std::chrono::steady_clock::now();
  // The counter keeps rising past kMaxMarks, so every later call fails the check below and its
  // mark is dropped.
  const int slot = gReserved.fetch_add(1, std::memory_order_relaxed);
  if (slot >= kMaxMarks) return;
  gMarks[slot] = {name, now};
  gDone[slot].store(1, std::memory_order_release);
}

std::vector<StartupMark> StartupMarks() {
  std::vector<StartupMark> marks;
  // The counter may exceed kMaxMarks; the min keeps reads inside the arrays.
  const int n = std::min(gReserved.load(std::memory_order_relaxed), kMaxMarks);
  for (int i = 0; i < n; ++i)
    if (gDone[i].load(std::memory_order_acquire)) marks.push_back(gMarks[i]);
  return marks;
}

double MsSinceLaunch(std::chrono::steady_clock::time_point at) {
  const auto now = std::chrono::steady_clock::now();
  const double ago = std::chrono::duration<double, std::milli>(now - at).count();
  if (const char* t0 = std::getenv("LUMARIS_T0_NS")) {
    timespec real{};
    clock_gettime(CLOCK_REALTIME, &real);
    const long long ns = static_cast<long long>(real.tv_sec) * 1000000000LL + real.tv_nsec;
    // The real-time gap from the launcher's stamp minus how long ago `at` was. Example: 500 ms
    // since the stamp, `at` 20 ms ago, gives 480 ms.
    return static_cast<double>(ns - std::atoll(t0)) / 1e6 - ago;
  }
  return std::chrono::duration<double, std::milli>(at - gLoaded).count();
}

std::string StartupReport() {
  std::vector<StartupMark> marks = StartupMarks();
  // Slot order is claim order, which can differ from time order across threads; the stable sort
  // keeps marks with equal times in claim order.
  std::stable_sort(marks.begin(), marks.end(), [](const StartupMark& a, const StartupMark& b) { return a.at < b.at; });
  std::string out;
  char line[160];
  for (const StartupMark& m : marks) {
    if (std::strcmp(m.name, "first frame swapped") != 0) continue;
    std::snprintf(line, sizeof line, "first frame presented after %.2f ms\n", MsSinceLaunch(m.at));
    out += line;
    break;
  }
  out += "start-up step ends (ms from launch, +ms since the step before):\n";
  // The first row's baseline is the load moment itself, so the "+ms" of the first mark is its
  // distance from the load.
  double last = MsSinceLaunch(gLoaded);
  std::snprintf(line, sizeof line, "  %8.1f          program loaded\n", last);
  out += line;
  for (const StartupMark& m : marks) {
    const double at = MsSinceLaunch(m.at);
    std::snprintf(line, sizeof line, "  %8.1f %+7.1f  %s\n", at, at - last, m.name);
    out += line;
    last = at;
  }
  return out;
}

void ReportStartupWhenAsked() {
  const char* file = std::getenv("LUMARIS_STARTUP_REPORT");
  if (!file || !*file) return;
  const std::string report = StartupReport();
  // The process id in the temporary name keeps two runs that name the same file from writing into
  // one temporary file.
  const std::string temp = std::string(file) + "." + std::to_string(getpid()) + ".tmp";
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) return;
  const bool written = std::fwrite(report.data(), 1, report.size(), f) == report.size();
  // The rename happens only after a full write and a clean close, so the named file is never seen
  // half written; on any failure the temporary file is removed.
  if (std::fclose(f) != 0 || !written || std::rename(temp.c_str(), file) != 0) std::remove(temp.c_str());
}

}  // namespace lux::os
