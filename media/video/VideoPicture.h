#pragma once
// A decoded video picture shown in a texture: the movie and video entities hand
// the decoder's Y'CbCr planes to the graphics device, which converts them into
// the texture's pixels (BT.601, the colour key, soft edges, the alpha from the
// picture's right part). Where the device does not, the same pixels are
// converted on the CPU (platform/video/ColourConvert.h).

#include "platform/core/LUX.h"
#include "platform/gpu/GfxTypes.h"
#include "platform/video/ColourConvert.h"

namespace SOLVFramework {

struct SVideoPictureOptions {
  lux::video::SColourKey key;
  bool softEdges = false;
  int softX = 20, softY = 20;
  // The alpha of pixel (x, y) is the red of pixel (x + alphaOffset, y); 0: opaque.
  int alphaOffset = 0;
};

// The picture's pixels computed on the CPU (the pixels the device writes):
// width x height 32-bit ARGB words, rows `stride` words apart.
void ConvertVideoPicture(const lux::video::SPlane planes[3], lux::video::EChroma chroma, int x, int y, int width,
                         int height, const SVideoPictureOptions& options, uint32_t* out, int stride);

// The picture as the graphics device takes it (platform/gpu/GfxTypes.h).
luxVideoPicture DescribeVideoPicture(const lux::video::SPlane planes[3], lux::video::EChroma chroma, int x, int y,
                                     int width, int height, const SVideoPictureOptions& options);

// Writes the picture (width x height at (x, y) of the luma plane) into the
// texture's upper-left pixels: converted by the graphics device where it does
// that, else on the CPU straight into the place the device copies the frame
// from. False when the texture cannot be written (nothing is).
bool ShowVideoPicture(HTEXTURE texture, const lux::video::SPlane planes[3], lux::video::EChroma chroma, int x, int y,
                      int width, int height, const SVideoPictureOptions& options);

}  // namespace SOLVFramework
