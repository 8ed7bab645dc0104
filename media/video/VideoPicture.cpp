#include "media/video/VideoPicture.h"

#include <vector>

#include "platform/core/LUX_Gfx.h"
#include "platform/core/luxTypes.h"

namespace SOLVFramework {

void ConvertVideoPicture(const lux::video::SPlane planes[3], lux::video::EChroma chroma, int x, int y, int width,
                         int height, const SVideoPictureOptions& options, uint32_t* out, int stride) {
  if (options.alphaOffset <= 0) {
    lux::video::ConvertPicture(planes, chroma, x, y, width, height, options.key, options.softEdges, options.softX,
                               options.softY, out, stride);
    return;
  }
  // The whole frame, then each pixel with the red of its alpha pixel as
  // alpha, then the key and the soft edges (as the device does them).
  const int frameWidth = width + options.alphaOffset;
  std::vector<uint32_t> frame(static_cast<size_t>(frameWidth) * height);
  lux::video::ConvertPicture(planes, chroma, x, y, frameWidth, height, lux::video::SColourKey(), false, 0, 0,
                             frame.data(), frameWidth);
  lux::video::CopyFrameRows(frame.data(), frameWidth, height, width, height, true, out, stride);
  if (!options.key.on && !options.softEdges) return;
  for (int r = 0; r < height; ++r) {
    uint32_t* row = out + static_cast<size_t>(r) * stride;
    for (int c = 0; c < width; ++c) {
      uint32_t colour = lux::video::ApplyColourKey(row[c], options.key);
      if (options.softEdges)
        colour = (colour & 0x00FFFFFFu) |
                 (static_cast<uint32_t>(
                      lux::video::SoftEdgeAlpha(c, r, width, height, options.softX, options.softY, colour >> 24))
                  << 24);
      row[c] = colour;
    }
  }
}

luxVideoPicture DescribeVideoPicture(const lux::video::SPlane planes[3], lux::video::EChroma chroma, int x, int y,
                                     int width, int height, const SVideoPictureOptions& options) {
  luxVideoPicture picture;
  for (int i = 0; i < 3; ++i) {
    picture.planes[i] = planes[i].data;
    picture.strides[i] = planes[i].stride;
  }
  picture.chromaShiftX = chroma == lux::video::EChroma::k444 ? 0 : 1;
  picture.chromaShiftY = chroma == lux::video::EChroma::k420 ? 1 : 0;
  picture.x = x;
  picture.y = y;
  picture.width = width;
  picture.height = height;
  picture.alphaOffset = options.alphaOffset;
  picture.key = options.key.on;
  picture.keyChannel = options.key.channel;
  picture.keyLow = options.key.low;
  picture.keyBoost = options.key.boost;
  picture.keyHigh = options.key.high;
  picture.softEdges = options.softEdges;
  picture.softX = options.softX;
  picture.softY = options.softY;
  return picture;
}

bool ShowVideoPicture(LUX* lux, HTEXTURE texture, const lux::video::SPlane planes[3], lux::video::EChroma chroma,
                      int x, int y, int width, int height, const SVideoPictureOptions& options) {
  if (!lux || !texture || width <= 0 || height <= 0) return true;
  const luxVideoPicture picture = DescribeVideoPicture(planes, chroma, x, y, width, height, options);
  if (luxGfxWriteVideoPicture(texture, picture)) return true;

  // On the CPU, straight into the texture, whose rows are its surface width apart.
  uint32_t* bits = lux->Gfx_LockTexture(texture, false);
  if (!bits) return false;
  ConvertVideoPicture(planes, chroma, x, y, width, height, options, bits, lux->Gfx_GetTextureWidth(texture));
  lux->Gfx_UnlockTexture(texture);
  return true;
}

}  // namespace SOLVFramework
