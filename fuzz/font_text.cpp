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
    if (loader.Load() != 0) __builtin_trap();  // the text form always loads
    return 0;
}
