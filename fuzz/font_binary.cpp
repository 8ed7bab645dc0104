// The binary form of the bitmap-font format: headers, block types and sizes.
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/text/BitmapFont.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Most inputs should get past the header.
  std::string bytes = "BMF\3";
  if (size > 0 && data[0] == 'R') bytes.clear();  // and some should not
  bytes.append(reinterpret_cast<const char*>(data), size);
  FILE* f = fmemopen(bytes.data(), bytes.size(), "rb");
  if (!f) return 0;
  BitmapFontData font;
  acGraphics::CFontLoaderBinaryFormat loader(f, &font, "fuzz.fnt");
  int r = loader.Load();
  if (r != 0 && r != -1) __builtin_trap();
  return 0;
}
