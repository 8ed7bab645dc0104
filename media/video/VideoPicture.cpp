/*
 * Shows a decoded Y'CbCr picture in a texture. ShowVideoPicture first hands the record built by
 * DescribeVideoPicture to the graphics device. Only when the device declines does it open the
 * texture's frame write area and let ConvertVideoPicture fill it on the CPU. ConvertVideoPicture
 * converts in one call when there is no alpha offset. Otherwise it converts a wider frame, folds
 * its right part into alpha, then applies the key and soft edges pixel by pixel.
 */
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
  // Each thread has its own buffer. Resizing it on later frames reuses its capacity instead of
  // allocating again.
  thread_local std::vector<uint32_t> frame;  // kept for the next frames
  frame.resize(static_cast<size_t>(frameWidth) * height);
  // Converted without key or soft edges so the alpha half keeps its raw red. Both are applied
  // below, after alpha has been merged.
  lux::video::ConvertPicture(planes, chroma, x, y, frameWidth, height, lux::video::SColourKey(), false, 0, 0,
                             frame.data(), frameWidth);
  lux::video::CopyFrameRows(frame.data(), frameWidth, height, width, height, true, out, stride);
  // Without key or soft edges, the merged pixels are already final.
  if (!options.key.on && !options.softEdges) return;
  for (int r = 0; r < height; ++r) {
    uint32_t* row = out + static_cast<size_t>(r) * stride;
    for (int c = 0; c < width; ++c) {
      uint32_t colour = lux::video::ApplyColourKey(row[c], options.key);
      // SoftEdgeAlpha receives the alpha left after keying. Only the top byte is replaced, so the
      // colour bits stay as keyed.
      if (options.softEdges)
        colour = (colour & 0x00FFFFFFu) | (static_cast<uint32_t>(lux::video::SoftEdgeAlpha(
                                               c, r, width, height, options.softX, options.softY, colour >> 24))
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
  // k444 gives shifts 0/0 and k420 gives 1/1. Any other chroma gives horizontal 1 and vertical 0.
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

bool ShowVideoPicture(HTEXTURE texture, const lux::video::SPlane planes[3], lux::video::EChroma chroma, int x, int y,
                      int width, int height, const SVideoPictureOptions& options) {
  // A null texture or an empty size counts as success and writes nothing.
  if (!texture || width <= 0 || height <= 0) return true;
  if (luxGfxWriteVideoPicture(texture, DescribeVideoPicture(planes, chroma, x, y, width, height, options))) return true;
  // On the CPU, into the place the device copies the frame from.
  int rowPitch = 0;
  uint32_t* pixels = luxGfxBeginFrameWrite(texture, width, height, &rowPitch);
  // Returns false only when the frame area cannot be had. In that case luxGfxEndFrameWrite is not
  // called.
  if (!pixels) return false;
  ConvertVideoPicture(planes, chroma, x, y, width, height, options, pixels, rowPitch);
  luxGfxEndFrameWrite(texture);
  return true;
}

}  // namespace SOLVFramework
