#include "platform/os/MemoryReuse.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace lux::os {

bool KeepFreedMemoryForReuse() {
#if defined(__GLIBC__)
  // Setting a threshold also stops the library from moving both by itself as
  // large blocks are freed, which made what goes back to the system depend on
  // the order of the frees.
  return mallopt(M_MMAP_THRESHOLD, static_cast<int>(kHeapBlockLimit)) == 1 &&
         mallopt(M_TRIM_THRESHOLD, static_cast<int>(kKeptFreeMemory)) == 1;
#else
  return false;
#endif
}

}  // namespace lux::os
