// Turns picture files (PNG through libpng straight into the result; JPEG,
// BMP/DIB, TGA through SDL2_image; DDS through our own reader) into 32-bit
// pixels on the CPU. Safe to call from any thread:
// worker threads decode, the main thread uploads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct DecodedPicture {
  int width = 0;
  int height = 0;
  // Row after row, each pixel an ARGB value (in memory: blue, green, red, alpha).
  std::vector<uint32_t> pixels;
  // Each pixel's alpha, row after row, when the decoder read it in the same pass
  // as the pixels (PNG pictures with alpha); empty otherwise. Whoever changes the
  // pixels afterwards clears it.
  std::vector<uint8_t> alpha;
  // Every pixel's alpha is 255, known from the file's format (no alpha channel,
  // no transparent colour): no alpha plane is needed. Whoever changes the
  // pixels afterwards clears it.
  bool opaque = false;
  // The file held block-compressed pixels (DXT). They are decoded like any
  // other picture's, so the texture made from them locks like any other.
  bool compressed = false;
};

// The result code of a picture that is not valid data in a format.
constexpr int kPictureInvalidData = static_cast<int>(0x88760B59u);
// Pictures larger than this on either side are refused.
constexpr int kMaxPictureSide = 16384;

// The picture's size as its header declares it (PNG, JPEG, BMP, TGA, DDS),
// read without decoding anything. False when the header cannot be read.
bool ReadPictureSize(const void* data, size_t size, int& width, int& height);

// Decodes a whole picture file held in memory. A picture whose header declares
// more than kMaxPictureSide on a side, or a PNG declaring more pixels than its
// compressed size could hold, is refused before any decoding. The data's own format is tried
// first (a DDS file by its "DDS " signature with our reader, a PNG by its
// signature with the PNG reader and then the picture library, anything else with
// the picture library, TGA by a type hint since it has no signature), then the
// other reader. Returns false when neither can read it; firstCode and
// secondCode then hold the two readers' result codes. Bytes decoded early at
// start-up (platform/pictures/PicturePrefetch.h) give their picture at once.
bool DecodePicture(const void* data, size_t size, DecodedPicture& out, int* firstCode = nullptr,
                   int* secondCode = nullptr);

// Pictures DecodePicture has decoded in this process (tests count them; a
// picture taken from the early decoding at start-up is not decoded again).
uint64_t PictureDecodeCount();

// The message of a picture that DecodePicture could not read, from its two
// result codes; it says so when the picture was refused for its declared size
// (too large, or more than the file can hold).
std::string PictureFailureText(const void* data, size_t size, int firstCode, int secondCode);

// The PNG reader alone: every colour type, bit depth and interlace, decoded by
// libpng straight into the result's rows (16-bit channels keep their high
// byte; a transparent colour or palette entries with alpha become the pixels'
// alpha), with the alpha plane read row by row while each row is in the cache.
// False for anything else, for a damaged or truncated file and for a picture
// larger than kMaxPictureSide on a side.
bool DecodePng(const void* data, size_t size, DecodedPicture& out);

// The general picture library alone (PNG, JPEG, BMP/DIB, TGA), which reads
// what the other readers do not.
bool DecodeWithPictureLibrary(const void* data, size_t size, DecodedPicture& out);

// The DDS reader alone: uncompressed RGB, luminance and alpha formats of 8 to
// 32 bits per pixel and the DXT1, DXT2/3 and DXT4/5 block formats; the top
// level only. False for anything else or for truncated data.
bool DecodeDDS(const void* data, size_t size, DecodedPicture& out);
