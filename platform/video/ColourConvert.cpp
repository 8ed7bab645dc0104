#include "platform/video/ColourConvert.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
  // In 64 bits: a script may set soft sizes up to the int range (65536 by
  // 65536 made sx * sy 0 in 32 bits, and the division by it ended the
  // program), and w - sx of such sizes is far below any pixel.
  const int64_t X = x, Y = y, W = w, H = h, SX = sx, SY = sy;
  const bool left = X<SX, right = X> W - SX, top = Y<SY, bottom = Y> H - SY;
  if ((left || right) && (top || bottom)) {
    // Within the picture 0 <= dx < sx and 0 <= dy < sy here, so the share is
    // below 255; outside it a distance is cut to that range. The product of
    // two sizes near the int range and 255 needs more than 64 bits.
    const int64_t dx = std::clamp<int64_t>(left ? X : W - X, 0, SX);
    const int64_t dy = std::clamp<int64_t>(top ? Y : H - Y, 0, SY);
    const unsigned __int128 share =
        static_cast<unsigned __int128>(dx * dy) * 255u / static_cast<unsigned __int128>(SX * SY);
    return static_cast<uint8_t>(std::min<unsigned __int128>(share, 255u));
  }
  int64_t a = alpha;
  if (left)
    a = X * 255 / SX;
  else if (right)
    a = (W - X) * 255 / SX;
  else if (top)
    a = Y * 255 / SY;
  else if (bottom)
    a = (H - Y) * 255 / SY;
  a = std::clamp<int64_t>(a, 0, 255);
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

#if defined(__SSE2__)
// Eight pixels that start on a chroma pair: 8 luma values, 4 of each chroma
// (each for two pixels), in the same integer terms as the tables: each sum is
// formed in 32 bits from pairs of 16-bit products, shifted (rounding down, as
// >> does), and clamped to 0..255 by the saturating packs.
inline void ConvertEight(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint32_t* out) {
  const __m128i zero = _mm_setzero_si128();
  int32_t cbBytes, crBytes;
  std::memcpy(&cbBytes, cb, 4);
  std::memcpy(&crBytes, cr, 4);
  __m128i u = _mm_cvtsi32_si128(cbBytes), v = _mm_cvtsi32_si128(crBytes);
  u = _mm_sub_epi16(_mm_unpacklo_epi8(_mm_unpacklo_epi8(u, u), zero), _mm_set1_epi16(128));
  v = _mm_sub_epi16(_mm_unpacklo_epi8(_mm_unpacklo_epi8(v, v), zero), _mm_set1_epi16(128));
  const __m128i l =
      _mm_sub_epi16(_mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(y)), zero), _mm_set1_epi16(16));
  const __m128i one = _mm_set1_epi16(1);
  const __m128i lu[2] = {_mm_unpacklo_epi16(l, u), _mm_unpackhi_epi16(l, u)};
  const __m128i lv[2] = {_mm_unpacklo_epi16(l, v), _mm_unpackhi_epi16(l, v)};
  const __m128i v1[2] = {_mm_unpacklo_epi16(v, one), _mm_unpackhi_epi16(v, one)};
  // (a, b) pairs of 16-bit factors.
  auto pair = [](int a, int b) {
    return _mm_set1_epi32(static_cast<int>((static_cast<uint32_t>(b) << 16) | (a & 0xFFFF)));
  };
  const __m128i kR = pair(298, 409), kB = pair(298, 516), kG = pair(298, -100), kGv = pair(-208, 128);
  const __m128i half = _mm_set1_epi32(128);
  __m128i r[2], g[2], b[2];
  for (int i = 0; i < 2; ++i) {
    r[i] = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(lv[i], kR), half), 8);
    g[i] = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(lu[i], kG), _mm_madd_epi16(v1[i], kGv)), 8);
    b[i] = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(lu[i], kB), half), 8);
  }
  const __m128i r8 = _mm_packus_epi16(_mm_packs_epi32(r[0], r[1]), zero);
  const __m128i g8 = _mm_packus_epi16(_mm_packs_epi32(g[0], g[1]), zero);
  const __m128i b8 = _mm_packus_epi16(_mm_packs_epi32(b[0], b[1]), zero);
  // Bytes B, G, R, A of each pixel.
  const __m128i bg = _mm_unpacklo_epi8(b8, g8), ra = _mm_unpacklo_epi8(r8, _mm_set1_epi8(-1));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi16(bg, ra));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4), _mm_unpackhi_epi16(bg, ra));
}
#endif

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
#if defined(__SSE2__)
      for (; c + 8 <= w; c += 8) ConvertEight(yRow + c, cbRow + ((picX + c) >> 1), crRow + ((picX + c) >> 1), o + c);
#endif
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

void ConvertPicture(const SPlane planes[3], EChroma chroma, int picX, int picY, int w, int h, const SColourKey& key,
                    bool softEdges, int sx, int sy, uint32_t* out, int outStride) {
  const int cxShift = chroma == EChroma::k444 ? 0 : 1;
  const int cyShift = chroma == EChroma::k420 ? 1 : 0;
  ConvertPlain(planes, cxShift, cyShift, picX, picY, w, h, out, outStride);
  if (!key.on && !softEdges) return;
  // Then the key on each colour, and the soft edges on its alpha.
  for (int r = 0; r < h; ++r) {
    uint32_t* o = out + static_cast<long>(r) * outStride;
    for (int c = 0; c < w; ++c) {
      uint32_t colour = key.on ? ApplyColourKey(o[c], key) : o[c];
      if (softEdges) {
        const uint8_t a = SoftEdgeAlpha(c, r, w, h, sx, sy, static_cast<uint8_t>(colour >> 24));
        colour = (colour & 0x00FFFFFFu) | (static_cast<uint32_t>(a) << 24);
      }
      o[c] = colour;
    }
  }
}

}  // namespace lux::video
