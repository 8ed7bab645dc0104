// The "[LUXFONT]" form through the font itself, then drawing, measuring and
// box layout of a text taken from the same input.
#include <cstdint>
#include <string>

#include "FuzzResourceBackend.h"
#include "platform/text/luxFont.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzResourceBackend backend;
  std::string bytes(reinterpret_cast<const char*>(data), size);
  size_t split = bytes.find("\n--\n");
  std::string text =
      split == std::string::npos ? std::string("a<color:ff0000>b</color>c d\ne") : bytes.substr(split + 4);
  backend.resource = "[LUXFONT]\n" + bytes.substr(0, split);
  luxFont font("fuzz-does-not-exist.lux", false);
  font.justifyWidth = (size & 1) ? 120.0f : 0.0f;
  font.Render(0, 0, int(size & 3), text);
  font.RenderFormattedInBox(0, 0, 80, 200, int(size & 15), text);
  (void)font.CountWrappedLines(60, text);
  (void)font.MeasureTextUtf8(text);
  return 0;
}
