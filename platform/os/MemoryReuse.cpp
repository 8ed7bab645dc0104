#include "platform/os/MemoryReuse.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>

#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
#ifndef MADV_POPULATE_WRITE  // Linux 5.14; older C library headers lack the name
#define MADV_POPULATE_WRITE 23
#endif
#endif

namespace lux::os {

namespace {

std::atomic<bool> gThresholdsSet{false};

// The memory marked for large pages, and how far its pages have been made.
std::mutex gLargeMutex;
std::uintptr_t gLargeFilled = 0, gLargeEnd = 0;

// Whether the system gives large pages to memory that asks for them.
bool LargePagesOnRequest() {
  std::ifstream in("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string modes;
  if (!in || !std::getline(in, modes)) return false;
  return modes.find("[always]") != std::string::npos || modes.find("[madvise]") != std::string::npos;
}

std::size_t LargePageSize() {
  std::ifstream in("/sys/kernel/mm/transparent_hugepage/hpage_pmd_size");
  std::size_t size = 0;
  if (!(in >> size) || size < 4096 || (size & (size - 1)) != 0) size = 2u << 20;
  return size;
}

}  // namespace

bool KeepFreedMemoryForReuse() {
#if defined(__GLIBC__)
  // Setting a threshold also stops the library from moving both by itself as
  // large blocks are freed, which made what goes back to the system depend on
  // the order of the frees.
  const bool set = mallopt(M_MMAP_THRESHOLD, static_cast<int>(kHeapBlockLimit)) == 1 &&
                   mallopt(M_TRIM_THRESHOLD, static_cast<int>(kKeptFreeMemory)) == 1;
  if (set) gThresholdsSet = true;
  return set;
#else
  return false;
#endif
}

std::size_t UseLargePagesForHeap(std::size_t bytes) {
#if defined(__GLIBC__) && defined(__linux__) && defined(MADV_HUGEPAGE)
  // Without the thresholds the block would be mapped on its own and unmapped when
  // freed, and the heap would keep nothing of it.
  if (!gThresholdsSet || bytes == 0 || !LargePagesOnRequest()) return 0;
  std::lock_guard<std::mutex> lock(gLargeMutex);
  if (gLargeEnd != 0) return 0;  // once
  const std::size_t page = LargePageSize();
  // Whole large pages inside a block that stays a heap block.
  const std::size_t limit = kHeapBlockLimit - page;
  if (bytes > limit) bytes = limit;
  void* block = std::malloc(bytes + page);
  if (block == nullptr) return 0;
  const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(block);
  const std::uintptr_t begin = (start + page - 1) & ~static_cast<std::uintptr_t>(page - 1);
  const std::uintptr_t end = (start + bytes + page) & ~static_cast<std::uintptr_t>(page - 1);
  std::size_t marked = 0;
  if (end > begin && madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE) == 0) {
    // What FillLargePageHeap makes: the whole block (its first pages, before the
    // first large page, are used first).
    const std::uintptr_t small = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    gLargeFilled = (start + small - 1) & ~(small - 1);
    gLargeEnd = (start + bytes + page) & ~(small - 1);
    marked = end - begin;
  }
  std::free(block);
  return marked;
#else
  (void)bytes;
  return 0;
#endif
}

bool FillLargePageHeap(std::size_t bytes) {
#if defined(__linux__)
  std::uintptr_t from = 0, to = 0;
  {
    std::lock_guard<std::mutex> lock(gLargeMutex);
    if (gLargeFilled >= gLargeEnd) return false;
    from = gLargeFilled;
    to = gLargeEnd - from > bytes ? from + bytes : gLargeEnd;
    gLargeFilled = to;
  }
  // Makes the pages as a write would, keeping what they hold (the heap may be
  // using them already). A system without the request makes them on first use.
  return madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE) == 0;
#else
  (void)bytes;
  return false;
#endif
}

}  // namespace lux::os
