#pragma once
// Colour conversion of decoded video pictures: Y'CbCr (BT.601 studio range) to
// 32-bit ARGB, the colour key that makes a green (red, blue) background
// transparent, and the soft-edge alpha ramps at a picture's borders.

#include <cstdint>

namespace lux::video {

// A picture's chroma layout.
enum class EChroma { k420, k422, k444 };

// Y' Cb Cr packed as (Y << 16) | (Cb << 8) | Cr.
inline uint32_t PackYCbCr(uint8_t y, uint8_t cb, uint8_t cr) {
  return (static_cast<uint32_t>(y) << 16) | (static_cast<uint32_t>(cb) << 8) | cr;
}

struct SColourKey {
  bool on = false;
  int channel = 1;  // 0 red, 1 green, 2 blue
  int low = 50;     // a key excess up to this stays opaque
  int boost = 10;   // added to the excess above `low`
  int high = 200;   // an excess above this is fully transparent
};

// One packed Y'CbCr value to A << 24 | R << 16 | G << 8 | B, with the colour key.
uint32_t YCbCrToArgb(uint32_t packed, const SColourKey& key);
// The colour key on an opaque ARGB colour: when the key channel is above both
// others, the excess over their mean becomes transparency and the key channel
// takes that mean. Other colours stay as they are.
uint32_t ApplyColourKey(uint32_t argb, const SColourKey& key);

// Copies a decoded frame into texture rows `stride` pixels apart: the left
// `width` pixels of each row; with `alphaHalf`, each pixel's alpha is the red
// of the pixel `width` to its right (the frame's alpha picture).
void CopyFrameRows(const uint32_t* frame, int frameWidth, int frameHeight, int width, int height, bool alphaHalf,
                   uint32_t* out, int stride);

// The soft-edge alpha of pixel (x, y) of a w x h picture whose ramps are sx and
// sy pixels wide, given the alpha the pixel has so far.
uint8_t SoftEdgeAlpha(int x, int y, int w, int h, int sx, int sy, uint8_t alpha);

// Converts a decoded picture into ARGB words: `planes` are Y, Cb, Cr with their
// strides, (picX, picY) the picture's origin in the luma plane, w x h its size.
// The plain conversion runs eight pixels at a time (SSE2); then the colour key
// changes each colour and, with soft edges, the borders fade.
struct SPlane {
  const uint8_t* data;
  int stride;
};
void ConvertPicture(const SPlane planes[3], EChroma chroma, int picX, int picY, int w, int h, const SColourKey& key,
                    bool softEdges, int sx, int sy, uint32_t* out, int outStride);

}  // namespace lux::video
