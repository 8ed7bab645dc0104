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
#if defined(__SANITIZE_ADDRESS__)
#define LUMARIS_OWN_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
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

}  // namespace
