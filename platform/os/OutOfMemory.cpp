#include "platform/os/OutOfMemory.h"

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <new>
#include <thread>

#include "platform/os/SystemInfo.h"

namespace lux::os {

namespace detail {
std::atomic<bool> gMemoryRanOut{false};
}

namespace {

std::atomic<void*> gFrameReserve{nullptr};
std::atomic<void*> gEndReserve{nullptr};
std::atomic<bool> gInstalled{false};
std::atomic<bool> gClaimed{false};  // the first shortage is being recorded
std::atomic<MemoryShortageListener> gListener{nullptr};
std::thread::id gMainThread;
SFirstShortage gFirst;  // written once by the thread that claimed it, read after the flag

// Address space the process may use and the system's commit limit count it;
// nothing is touched, so no page of it is made.
void* MapReserve(std::size_t bytes) noexcept {
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return p == MAP_FAILED ? nullptr : p;
}

void GiveBack(std::atomic<void*>& part, std::size_t bytes) noexcept {
  if (void* p = part.exchange(nullptr)) munmap(p, bytes);
}

void MarkShortage(const char* where, std::size_t bytes) noexcept {
  bool expected = false;
  if (!gClaimed.compare_exchange_strong(expected, true)) return;
  gFirst.known = true;
  gFirst.mainThread = std::this_thread::get_id() == gMainThread;
  gFirst.bytes = bytes;
  gFirst.where = where;
  detail::gMemoryRanOut.store(true, std::memory_order_release);
}

// Whether less than `bytes` could be mapped now. (A request refused while a
// probe of kProbeBytes fits was larger than all that is left.)
bool LessLeftThan(std::size_t bytes) noexcept {
  void* probe = MapReserve(bytes);
  if (probe == nullptr) return true;
  munmap(probe, bytes);
  return false;
}

// The run is marked; the reserve's first part goes back to the system and the
// listener is told, once. True when the part was given back just now.
bool Shortage(const char* where, std::size_t bytes) noexcept {
  MarkShortage(where, bytes);
  void* part = gFrameReserve.exchange(nullptr);
  if (part == nullptr) return false;
  munmap(part, kFrameReserveBytes);
  if (MemoryShortageListener listener = gListener.load()) listener();
  return true;
}

void NewHandler() {
  if (OnAllocationRefused(0)) return;  // operator new tries again
  throw std::bad_alloc();
}

}  // namespace

void InstallMemoryReserve() {
  if (gInstalled.exchange(true)) return;
  gMainThread = std::this_thread::get_id();
  gFrameReserve.store(MapReserve(kFrameReserveBytes));
  gEndReserve.store(MapReserve(kEndReserveBytes));
  std::set_new_handler(&NewHandler);
}

// A program that keeps no reserve (a test, a tool) lets its allocations fail as they would.
bool OnAllocationRefused(std::size_t bytes) noexcept {
  if (!gInstalled.load(std::memory_order_relaxed) || !LessLeftThan(kProbeBytes)) return false;
  return Shortage(nullptr, bytes);
}

static_assert(kHeadroomBytes == 96u << 20, "the row below says 96 MB");
bool CheckHeadroom() noexcept {
  if (!gInstalled.load(std::memory_order_relaxed) || !LessLeftThan(kHeadroomBytes)) return false;
  Shortage("the check of the memory left (less than 96 MB)", 0);
  return true;
}

void NoteMemoryRanOut(const char* where) noexcept {
  MarkShortage(where, 0);
  GiveBack(gFrameReserve, kFrameReserveBytes);
}

void ReleaseEndReserve() noexcept { GiveBack(gEndReserve, kEndReserveBytes); }

void SetMemoryShortageListener(MemoryShortageListener listener) { gListener.store(listener); }

SProcessMemory ReadProcessMemory() {
  SProcessMemory m;
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
    m.limitBytes = static_cast<std::size_t>(limit.rlim_cur);
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    unsigned long pages = 0;
    if (std::fscanf(f, "%lu", &pages) == 1)
      m.mappedBytes = static_cast<std::size_t>(pages) * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    std::fclose(f);
  }
  const SMemoryStatus status = GetMemoryStatus();
  if (status.valid) {
    m.availableBytes = static_cast<std::size_t>(status.physicalAvailable);
    m.totalBytes = static_cast<std::size_t>(status.physicalTotal);
  }
  return m;
}

SFirstShortage FirstShortage() {
  if (!detail::gMemoryRanOut.load(std::memory_order_acquire)) return SFirstShortage();
  return gFirst;
}

void ResetMemoryShortageForTests() {
  detail::gMemoryRanOut.store(false);
  gFirst = SFirstShortage();
  gClaimed.store(false);
  if (!gInstalled.load()) return;
  if (gFrameReserve.load() == nullptr) gFrameReserve.store(MapReserve(kFrameReserveBytes));
  if (gEndReserve.load() == nullptr) gEndReserve.store(MapReserve(kEndReserveBytes));
}

}  // namespace lux::os
