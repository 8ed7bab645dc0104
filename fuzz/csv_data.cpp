// Files of ";"-separated values: arbitrary bytes into rows of cells.
#include <cstdint>
#include <string>

#include "platform/text/luxStringTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  CCSVData csv;
  csv.LoadFromText(bytes);
  // Every line feed ends one row; a last line without one is a row too.
  size_t lines = 0;
  for (char c : bytes) lines += c == '\n';
  if (!bytes.empty() && bytes.back() != '\n') ++lines;
  if (csv.Rows().size() != lines) __builtin_trap();
  (void)csv.GetCell(0, 0);
  (void)csv.GetCell(lines, 3);
  return 0;
}
