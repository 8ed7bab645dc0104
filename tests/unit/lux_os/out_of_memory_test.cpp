// The reserve that lets a run whose memory ran out end in order: the first
// allocation refused while memory is short is served from the reserve and marks
// the run; a later one fails; a request too large for all that is left is no
// shortage.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "platform/os/OutOfMemory.h"

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;  // their allocators neither call the handler nor run under RLIMIT_AS
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// In a process of its own: under an address-space limit a little above what
// it uses, 1 MB blocks until the memory runs out, and on.
[[noreturn]] void RunOutOfMemory() {
  lux::os::InstallMemoryReserve();
  const std::size_t mapped = lux::os::ReadProcessMemory().mappedBytes;
  const rlimit limit{mapped + (24u << 20), mapped + (24u << 20)};
  if (mapped == 0 || setrlimit(RLIMIT_AS, &limit) != 0) std::exit(10);
  std::vector<std::unique_ptr<char[]>> blocks;
  // Up to the first shortage: the allocation that found memory short is served.
  while (!lux::os::MemoryRanOut()) {
    if (blocks.size() > 10000) std::exit(11);
    blocks.emplace_back(new char[1u << 20]);
  }
  const lux::os::SFirstShortage first = lux::os::FirstShortage();
  if (!first.known || !first.mainThread || first.where != nullptr) std::exit(12);
  // The first part of the reserve is used up; then allocations fail again.
  bool refused = false;
  try {
    for (int i = 0; i < 10000; ++i) blocks.emplace_back(new char[1u << 20]);
  } catch (const std::bad_alloc&) {
    refused = true;
  }
  if (!refused || blocks.size() < 40) std::exit(13);
  // The second part is room for the end.
  lux::os::ReleaseEndReserve();
  blocks.emplace_back(new char[1u << 20]);
  std::exit(0);
}

}  // namespace

TEST(OutOfMemory, TheFirstRefusalIsServedFromTheReserveAndTheRunIsMarked) {
  if (kSanitized) GTEST_SKIP() << "a sanitizer's allocator";
  EXPECT_EXIT(RunOutOfMemory(), ::testing::ExitedWithCode(0), "");
}

TEST(OutOfMemory, ARequestLargerThanAllThatIsLeftIsNoShortage) {
  if (kSanitized) GTEST_SKIP() << "a sanitizer's allocator";
  lux::os::InstallMemoryReserve();
  volatile std::size_t huge = std::size_t(1) << 62;
  // The allocation function itself: a new-expression whose result is deleted
  // unused may be left out by the compiler (clang does), and then nothing throws.
  EXPECT_THROW(::operator delete[](::operator new[](huge)), std::bad_alloc);
  EXPECT_FALSE(lux::os::MemoryRanOut());
  EXPECT_FALSE(lux::os::OnAllocationRefused(huge));
  EXPECT_FALSE(lux::os::MemoryRanOut());
}
