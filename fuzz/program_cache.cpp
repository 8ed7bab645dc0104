// The program cache file: arbitrary bytes give either nothing or programs that
// lie inside the file, and what is taken writes out to a file that reads the same.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gpu/ProgramCache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const uint64_t key = 0x0123456789ABCDEFull;  // the seeds' key
  const int count = 7;
  const std::vector<lux::gpu::CachedProgram> programs = lux::gpu::ParseProgramCache(bytes, key, count);
  if (programs.size() != static_cast<size_t>(count)) __builtin_trap();
  size_t total = 0;
  for (const lux::gpu::CachedProgram& p : programs) total += p.bytes.size();
  if (total > size) __builtin_trap();
  if (total == 0) return 0;
  const std::vector<lux::gpu::CachedProgram> again =
      lux::gpu::ParseProgramCache(lux::gpu::FormatProgramCache(programs, key), key, count);
  for (int i = 0; i < count; ++i)
    if (again[i].bytes != programs[i].bytes || (!programs[i].bytes.empty() && again[i].format != programs[i].format))
      __builtin_trap();
  return 0;
}
