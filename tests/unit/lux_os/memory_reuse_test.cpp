// Freed picture-sized blocks stay with the process: a block asked for again
// after one of its size was freed is served from pages already touched, not
// faulted in (and zero-filled by the system) anew.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/os/MemoryReuse.h"

// A sanitizer's allocator replaces the C library's, thresholds and all.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define LUMARIS_OWN_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define LUMARIS_OWN_ALLOCATOR 1
#endif
#endif

namespace {

[[maybe_unused]] long MinorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

// Allocates `bytes`, writes every page, frees it; the faults it took.
[[maybe_unused]] long FaultsOfOneUse(size_t bytes) {  // unused where the test is skipped
  const long before = MinorFaults();
  char* block = static_cast<char*>(std::malloc(bytes));
  if (!block) return -1;
  std::memset(block, 0x5A, bytes);
  asm volatile("" : : "r"(block) : "memory");  // the writes and the block are used
  std::free(block);
  return MinorFaults() - before;
}

TEST(MemoryReuse, APictureSizedBlockIsReusedWithoutFaults) {
#if !defined(__GLIBC__) || defined(LUMARIS_OWN_ALLOCATOR)
  GTEST_SKIP() << "the heap's thresholds are those of the GNU C library's allocator";
#else
  ASSERT_TRUE(lux::os::KeepFreedMemoryForReuse());
  EXPECT_TRUE(lux::os::KeepFreedMemoryForReuse());  // again: no harm
  const long pageSize = sysconf(_SC_PAGESIZE);
  // 1024 x 512 (the size of a font page) and 2048 x 2048 pictures, 4 bytes a pixel.
  for (size_t bytes : {size_t{2} << 20, size_t{16} << 20}) {
    SCOPED_TRACE(bytes);
    const long pages = static_cast<long>(bytes) / pageSize;
    FaultsOfOneUse(bytes);  // the heap grows to hold it once
    const long again = FaultsOfOneUse(bytes);
    ASSERT_GE(again, 0);
    EXPECT_LT(again, pages / 8) << "of " << pages << " pages";
  }
#endif
}

// The start's heap in large pages: the memory marked is the heap's next, the
// pages made ahead keep what blocks already there hold, and a block the start
// takes from there afterwards is written without page faults.
TEST(MemoryReuse, TheStartsHeapIsMadeAheadAndKeepsItsContents) {
#if !defined(__GLIBC__) || defined(LUMARIS_OWN_ALLOCATOR)
  GTEST_SKIP() << "the heap's thresholds are those of the GNU C library's allocator";
#else
  ASSERT_TRUE(lux::os::KeepFreedMemoryForReuse());
  const size_t marked = lux::os::UseLargePagesForHeap(size_t{12} << 20);
  if (marked == 0) GTEST_SKIP() << "the system gives no large pages on request";
  EXPECT_EQ(lux::os::UseLargePagesForHeap(size_t{12} << 20), 0u);  // once a process
  // A block in use when the pages are made.
  const size_t first = size_t{1} << 20;
  unsigned char* held = static_cast<unsigned char*>(std::malloc(first));
  ASSERT_NE(held, nullptr);
  for (size_t i = 0; i < first; ++i) held[i] = static_cast<unsigned char>(i * 7 + 3);
  int steps = 0;
  while (lux::os::FillLargePageHeap(size_t{2} << 20)) ++steps;
  EXPECT_GT(steps, 0);
  EXPECT_FALSE(lux::os::FillLargePageHeap(size_t{2} << 20));  // all made
  size_t wrong = 0;
  for (size_t i = 0; i < first; ++i) wrong += held[i] != static_cast<unsigned char>(i * 7 + 3);
  EXPECT_EQ(wrong, 0u);
  // The next block comes from the memory made ahead.
  const size_t bytes = size_t{4} << 20;
  const long pages = static_cast<long>(bytes) / sysconf(_SC_PAGESIZE);
  const long faults = FaultsOfOneUse(bytes);
  ASSERT_GE(faults, 0);
  EXPECT_LT(faults, pages / 8) << "of " << pages << " pages";
  std::free(held);
#endif
}

}  // namespace
