#pragma once
// The file that keeps the device's linked programs between runs (as the driver
// hands them out), so that a start loads them instead of compiling their sources:
// the first compile of a process costs the software rasterizer 4 to 20 ms.
//
// It is a cache: a missing, stale (other driver or other sources) or damaged file
// gives no programs, and the device compiles them and writes it anew (a file over
// 4 MB is not even read). Layout
// (little-endian): "LGPC", version 1, the 64-bit key, the number of entries, then
// per entry the program's index, the driver's binary format, the length and the bytes.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lux::gpu {

struct CachedProgram {
  uint32_t format = 0;
  std::string bytes;  // empty: not in the cache
};

// A key for what the programs were made from (driver name and version, sources).
uint64_t ProgramCacheKey(const std::vector<std::string_view>& parts);

// The programs 0..count-1 found in a file's contents; all empty when the file is
// not one of ours, has another key, or is damaged anywhere.
std::vector<CachedProgram> ParseProgramCache(std::string_view data, uint64_t key, int count);

// The file's contents for the programs (empty entries are left out).
std::string FormatProgramCache(const std::vector<CachedProgram>& programs, uint64_t key);

}  // namespace lux::gpu
