// The text form of the bitmap-font format: arbitrary lines into the loader.
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/text/BitmapFont.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  if (bytes.empty()) bytes = "\n";
  FILE* f = fmemopen(bytes.data(), bytes.size(), "rb");
  if (!f) return 0;
  BitmapFontData font;
  acGraphics::CFontLoaderTextFormat loader(f, &font, "data/Font/fuzz.fnt");
  // A damaged or cut-short file is refused (-1, with what was read kept);
  // either way the loader ends, in bounded time and memory.
  const int result = loader.Load();
  if (result != 0 && result != -1) __builtin_trap();
  return 0;
}
