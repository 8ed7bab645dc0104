// "[LUXSTRINGTABLE]" files: arbitrary bytes after (and without) the header.
#include <cstdint>
#include <string>

#include "platform/text/luxStringTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  // raw takes the bytes without the header; only table, parsed after a "[LUXSTRINGTABLE]" line,
  // has its entries checked.
  luxStringTable raw("fuzz.txt", bytes);
  luxStringTable table("fuzz.txt", "[LUXSTRINGTABLE]\n" + bytes);
  for (const NamedString& e : table.Entries()) {
    // Each entry's name must be within kMaxNameLength and be found again by GetString, or the
    // harness traps.
    if (e.name.size() > luxStringTable::kMaxNameLength) __builtin_trap();
    if (!table.GetString(e.name)) __builtin_trap();
  }
  return 0;
}
