/*
 * Writes and reads the program cache file. FormatProgramCache writes the header and then each
 * non-empty entry in little-endian order with Put32. ParseProgramCache walks the same layout with
 * a bounds-checked Reader and gives back all-empty programs at the first mismatch. ProgramCacheKey
 * hashes whatever the programs were made from, so a file written from other inputs is refused by
 * its key.
 */
#include "platform/gpu/ProgramCache.h"

namespace lux::gpu {

namespace {

constexpr char kMagic[4] = {'L', 'G', 'P', 'C'};
constexpr uint32_t kVersion = 1;
// A program is some kilobytes; anything near this is not ours.
constexpr uint32_t kMaxProgramBytes = 16u << 20;

void Put32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

struct Reader {
  std::string_view data;
  size_t at = 0;
  bool ok = true;
  uint32_t Get32() {
    // Compared as the bytes that remain, not as at + 4 > size. After a short read ok turns false
    // and stays false, so callers can check it once after several reads.
    if (data.size() - at < 4) {
      ok = false;
      return 0;
    }
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(data[at + i])) << (8 * i);
    at += 4;
    return v;
  }
};

}  // namespace

uint64_t ProgramCacheKey(const std::vector<std::string_view>& parts) {
  // FNV-1a over every part and its length.
  uint64_t h = 0xcbf29ce484222325ull;
  auto mix = [&h](unsigned char c) {
    h ^= c;
    h *= 0x100000001b3ull;
  };
  for (std::string_view p : parts) {
    for (char c : p) mix(static_cast<unsigned char>(c));
    // Each part's length is mixed in as eight bytes, which keeps the split between parts in the
    // hash: the parts "ab", "c" and "a", "bc" give different keys.
    for (int i = 0; i < 8; ++i) mix(static_cast<unsigned char>((p.size() >> (8 * i)) & 0xFF));
  }
  return h;
}

std::vector<CachedProgram> ParseProgramCache(std::string_view data, uint64_t key, int count) {
  // Every failure returns this: count empty entries, or none when count is zero or less. Callers
  // can therefore index the result by program without checking its size.
  std::vector<CachedProgram> none(static_cast<size_t>(count > 0 ? count : 0));
  if (data.size() < 4 || data.substr(0, 4) != std::string_view(kMagic, 4)) return none;
  Reader r{data, 4};
  if (r.Get32() != kVersion) return none;
  const uint64_t low = r.Get32();
  const uint64_t high = r.Get32();
  if (!r.ok || (low | high << 32) != key) return none;
  const uint32_t entries = r.Get32();
  if (!r.ok || entries > static_cast<uint32_t>(count)) return none;
  std::vector<CachedProgram> programs(none.size());
  for (uint32_t e = 0; e < entries; ++e) {
    const uint32_t index = r.Get32();
    const uint32_t format = r.Get32();
    const uint32_t length = r.Get32();
    // An index past count, an empty or oversized program, a length running past the data, or the
    // same index given twice makes the whole file count as damaged.
    if (!r.ok || index >= static_cast<uint32_t>(count) || length == 0 || length > kMaxProgramBytes ||
        length > data.size() - r.at || !programs[index].bytes.empty())
      return none;
    programs[index].format = format;
    programs[index].bytes.assign(data.substr(r.at, length));
    r.at += length;
  }
  // Bytes left over after the last entry also mean damage.
  if (r.at != data.size()) return none;
  return programs;
}

std::string FormatProgramCache(const std::vector<CachedProgram>& programs, uint64_t key) {
  std::string out(kMagic, 4);
  Put32(out, kVersion);
  Put32(out, static_cast<uint32_t>(key & 0xFFFFFFFFu));
  Put32(out, static_cast<uint32_t>(key >> 32));
  uint32_t entries = 0;
  for (const CachedProgram& p : programs) entries += p.bytes.empty() ? 0 : 1;
  Put32(out, entries);
  for (size_t i = 0; i < programs.size(); ++i) {
    if (programs[i].bytes.empty()) continue;
    Put32(out, static_cast<uint32_t>(i));
    Put32(out, programs[i].format);
    Put32(out, static_cast<uint32_t>(programs[i].bytes.size()));
    out += programs[i].bytes;
  }
  return out;
}

}  // namespace lux::gpu
