#include "platform/video/ColourConvert.h"

#include <algorithm>

namespace lux::video {
namespace {

inline int Clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

}  // namespace

uint32_t YCbCrToArgb(uint32_t packed, const SColourKey& key) {
  const int y = static_cast<int>((packed >> 16) & 0xFF) - 16;
  const int cb = static_cast<int>((packed >> 8) & 0xFF) - 128;
  const int cr = static_cast<int>(packed & 0xFF) - 128;
  const int c = 298 * y;
  const uint32_t argb = 0xFF000000u | (static_cast<uint32_t>(Clamp255((c + 409 * cr + 128) >> 8)) << 16) |
                        (static_cast<uint32_t>(Clamp255((c - 100 * cb - 208 * cr + 128) >> 8)) << 8) |
                        static_cast<uint32_t>(Clamp255((c + 516 * cb + 128) >> 8));
  return key.on ? ApplyColourKey(argb, key) : argb;
}

uint32_t ApplyColourKey(uint32_t argb, const SColourKey& key) {
  if (!key.on) return argb;
  int rgb[3] = {static_cast<int>((argb >> 16) & 0xFF), static_cast<int>((argb >> 8) & 0xFF),
                static_cast<int>(argb & 0xFF)};
  int alpha = static_cast<int>(argb >> 24);
  {
    const int k = std::min(std::max(key.channel, 0), 2);
    const int o1 = rgb[(k + 1) % 3], o2 = rgb[(k + 2) % 3];
    if (rgb[k] > o1 && rgb[k] > o2) {
      const int avg = (o1 + o2) / 2;
      const int d = rgb[k] - avg;
      if (d > key.low) {
        const int v = d > key.high ? 255 : std::min(d + key.boost, 255);
        alpha = 255 - v;
      }
      rgb[k] = avg;
    }
  }
  return (static_cast<uint32_t>(alpha) << 24) | (static_cast<uint32_t>(rgb[0]) << 16) |
         (static_cast<uint32_t>(rgb[1]) << 8) | static_cast<uint32_t>(rgb[2]);
}

uint8_t SoftEdgeAlpha(int x, int y, int w, int h, int sx, int sy, uint8_t alpha) {
  if (sx < 1) sx = 1;
  if (sy < 1) sy = 1;
  const bool left = x < sx, right = x > w - sx, top = y < sy, bottom = y > h - sy;
  if ((left || right) && (top || bottom)) {
    const int dx = left ? x : w - x;
    const int dy = top ? y : h - y;
    return static_cast<uint8_t>(Clamp255(dx * dy * 255 / (sx * sy)));
  }
  int a = alpha;
  if (left) a = x * 255 / sx;
  else if (right) a = (w - x) * 255 / sx;
  else if (top) a = y * 255 / sy;
  else if (bottom) a = (h - y) * 255 / sy;
  a = Clamp255(a);
  return static_cast<uint8_t>(a > 240 ? 255 : a);
}

void CopyFrameRows(const uint32_t* frame, int frameWidth, int frameHeight, int width, int height, bool alphaHalf,
                   uint32_t* out, int stride) {
  width = std::min(width, std::min(stride, alphaHalf ? frameWidth - width : frameWidth));
  height = std::min(height, frameHeight);
  if (width <= 0) return;
  for (int y = 0; y < height; ++y) {
    const uint32_t* src = frame + static_cast<size_t>(y) * frameWidth;
    uint32_t* dst = out + static_cast<size_t>(y) * stride;
    if (!alphaHalf) {
      std::copy(src, src + width, dst);
      continue;
    }
    for (int x = 0; x < width; ++x) dst[x] = (src[x] & 0x00FFFFFFu) | (((src[x + width] >> 16) & 0xFFu) << 24);
  }
}

namespace {

// The conversion's terms by byte value, computed once.
struct STables {
  int y[256], rv[256], gu[256], gv[256], bu[256];
  STables() {
    for (int i = 0; i < 256; ++i) {
      y[i] = 298 * (i - 16) + 128;
      rv[i] = 409 * (i - 128);
      gu[i] = -100 * (i - 128);
      gv[i] = -208 * (i - 128);
      bu[i] = 516 * (i - 128);
    }
  }
};
const STables& Tables() {
  static const STables t;
  return t;
}

inline uint32_t Compose(int yTerm, int r, int g, int b) {
  return 0xFF000000u | (static_cast<uint32_t>(Clamp255((yTerm + r) >> 8)) << 16) |
         (static_cast<uint32_t>(Clamp255((yTerm + g) >> 8)) << 8) | static_cast<uint32_t>(Clamp255((yTerm + b) >> 8));
}

// No key and no soft edges: the pixels that share a chroma sample take its
// terms once.
void ConvertPlain(const SPlane planes[3], int cxShift, int cyShift, int picX, int picY, int w, int h, uint32_t* out,
                  int outStride) {
  const STables& t = Tables();
  for (int r = 0; r < h; ++r) {
    const int ly = picY + r;
    const uint8_t* yRow = planes[0].data + static_cast<long>(ly) * planes[0].stride + picX;
    const uint8_t* cbRow = planes[1].data + static_cast<long>(ly >> cyShift) * planes[1].stride;
    const uint8_t* crRow = planes[2].data + static_cast<long>(ly >> cyShift) * planes[2].stride;
    uint32_t* o = out + static_cast<long>(r) * outStride;
    int c = 0;
    if (cxShift == 1) {
      // Chroma pairs start at even luma columns of the coded frame.
      if (picX & 1) {
        const int cb = cbRow[picX >> 1], cr = crRow[picX >> 1];
        o[0] = Compose(t.y[yRow[0]], t.rv[cr], t.gu[cb] + t.gv[cr], t.bu[cb]);
        c = 1;
      }
      for (; c + 1 < w; c += 2) {
        const int ci = (picX + c) >> 1;
        const int cb = cbRow[ci], cr = crRow[ci];
        const int rv = t.rv[cr], g = t.gu[cb] + t.gv[cr], bu = t.bu[cb];
        o[c] = Compose(t.y[yRow[c]], rv, g, bu);
        o[c + 1] = Compose(t.y[yRow[c + 1]], rv, g, bu);
      }
    }
    for (; c < w; ++c) {
      const int ci = (picX + c) >> cxShift;
      const int cb = cbRow[ci], cr = crRow[ci];
      o[c] = Compose(t.y[yRow[c]], t.rv[cr], t.gu[cb] + t.gv[cr], t.bu[cb]);
    }
  }
}

}  // namespace

void ConvertPicture(const SPlane planes[3], EChroma chroma, int picX, int picY, int w, int h,
                    const SColourKey& key, bool softEdges, int sx, int sy, uint32_t* out, int outStride) {
  const int cxShift = chroma == EChroma::k444 ? 0 : 1;
  const int cyShift = chroma == EChroma::k420 ? 1 : 0;
  if (!key.on && !softEdges) {
    ConvertPlain(planes, cxShift, cyShift, picX, picY, w, h, out, outStride);
    return;
  }
  uint32_t lastPacked = 0xFFFFFFFFu, lastColour = 0;
  for (int r = 0; r < h; ++r) {
    const int ly = picY + r;
    const uint8_t* yRow = planes[0].data + static_cast<long>(ly) * planes[0].stride;
    const uint8_t* cbRow = planes[1].data + static_cast<long>(ly >> cyShift) * planes[1].stride;
    const uint8_t* crRow = planes[2].data + static_cast<long>(ly >> cyShift) * planes[2].stride;
    uint32_t* o = out + static_cast<long>(r) * outStride;
    for (int c = 0; c < w; ++c) {
      const int lx = picX + c;
      const uint32_t packed = PackYCbCr(yRow[lx], cbRow[lx >> cxShift], crRow[lx >> cxShift]);
      if (packed != lastPacked) {
        lastPacked = packed;
        lastColour = YCbCrToArgb(packed, key);
      }
      uint32_t colour = lastColour;
      if (softEdges) {
        const uint8_t a = SoftEdgeAlpha(c, r, w, h, sx, sy, static_cast<uint8_t>(colour >> 24));
        colour = (colour & 0x00FFFFFFu) | (static_cast<uint32_t>(a) << 24);
      }
      o[c] = colour;
    }
  }
}

}  // namespace lux::video
