// Small picture files made in memory for tests: PNG, JPEG, BMP, TGA and DDS.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// Pixels are ARGB values, row after row.
struct TestPicture {
  int width = 0, height = 0;
  std::vector<uint32_t> argb;
  TestPicture() = default;
  TestPicture(int w, int h, uint32_t fill) : width(w), height(h), argb(static_cast<size_t>(w) * h, fill) {}
  uint32_t& At(int x, int y) { return argb[static_cast<size_t>(y) * width + x]; }
};

std::string EncodePng(const TestPicture& p);
std::string EncodeJpeg(const TestPicture& p, int quality = 95);  // colour only
std::string EncodeBmp(const TestPicture& p);                     // 32-bit
std::string EncodeTga(const TestPicture& p);                     // 32-bit, uncompressed
std::string EncodeDdsArgb(const TestPicture& p);                 // A8R8G8B8
// One DXT1 block of two colours (RGB565 values) per 4x4 texels: all texels colour0.
std::string EncodeDdsDxt1Solid(int width, int height, uint16_t color565);

// A PNG of any colour type, bit depth and interlace written from its stored
// samples: `rows` holds each row as the format packs it (samples of fewer than
// 8 bits from the high bit on, 16-bit samples high byte first).
struct PngLayout {
  int width = 0, height = 0;
  int colourType = 0;  // 0 grey, 2 RGB, 3 palette, 4 grey + alpha, 6 RGB + alpha
  int bitDepth = 8;
  bool interlaced = false;
  int filter = -1;  // every row filtered this way (0 none ... 4 Paeth); -1: the writer chooses per row
  std::vector<uint8_t> rows;
  std::vector<uint8_t> palette;       // R, G, B of each entry
  std::vector<uint8_t> paletteAlpha;  // the entries' alphas (a tRNS chunk), when not empty
  bool transparentColour = false;     // a tRNS chunk with `key` (grey: key[0])
  uint16_t key[3] = {0, 0, 0};
};
std::string EncodePngLayout(const PngLayout& layout);

bool WriteFile(const std::string& path, const std::string& data);

}  // namespace testsupport
