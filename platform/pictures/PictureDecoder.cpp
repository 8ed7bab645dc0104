#include "platform/pictures/PictureDecoder.h"

#include <SDL.h>
#include <SDL_image.h>

#include "platform/pictures/PicturePrefetch.h"

#include <atomic>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <mutex>

namespace {

uint32_t Read32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

uint32_t FourCC(const char* s) {
  return static_cast<uint32_t>(static_cast<uint8_t>(s[0])) | (static_cast<uint32_t>(static_cast<uint8_t>(s[1])) << 8) |
         (static_cast<uint32_t>(static_cast<uint8_t>(s[2])) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(s[3])) << 24);
}

// A channel taken out of a packed pixel by its mask and scaled to 0..255.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  uint32_t max = 0;
  explicit Channel(uint32_t m) : mask(m) {
    if (!m) return;
    while (!((m >> shift) & 1)) ++shift;
    max = m >> shift;
  }
  uint32_t Get(uint32_t v, uint32_t absent) const {
    if (!mask) return absent;
    uint32_t raw = (v & mask) >> shift;
    return max == 255 ? raw : static_cast<uint32_t>((static_cast<uint64_t>(raw) * 255 + max / 2) / max);
  }
};

uint32_t Rgb565(uint16_t c) {
  uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
  return ((r * 255 + 15) / 31) << 16 | ((g * 255 + 31) / 63) << 8 | ((b * 255 + 15) / 31);
}

// Decodes the colour part of a DXT block into 16 ARGB values (alpha 255, or 0
// for the transparent colour of a three-colour DXT1 block).
void DecodeColourBlock(const uint8_t* b, bool dxt1, uint32_t out[16]) {
  uint16_t c0 = static_cast<uint16_t>(b[0] | (b[1] << 8));
  uint16_t c1 = static_cast<uint16_t>(b[2] | (b[3] << 8));
  uint32_t col[4];
  col[0] = Rgb565(c0) | 0xFF000000u;
  col[1] = Rgb565(c1) | 0xFF000000u;
  auto mix = [&](int w0, int w1, int d) {
    uint32_t r = 0;
    for (int s = 0; s < 24; s += 8) {
      uint32_t a = (col[0] >> s) & 0xFF, c = (col[1] >> s) & 0xFF;
      r |= ((a * w0 + c * w1) / d) << s;
    }
    return r | 0xFF000000u;
  };
  if (!dxt1 || c0 > c1) {
    col[2] = mix(2, 1, 3);
    col[3] = mix(1, 2, 3);
  } else {
    col[2] = mix(1, 1, 2);
    col[3] = 0;  // transparent black
  }
  uint32_t bits = Read32(b + 4);
  for (int i = 0; i < 16; ++i) out[i] = col[(bits >> (2 * i)) & 3];
}

bool DecodeBlocks(const uint8_t* data, size_t size, int w, int h, uint32_t format, DecodedPicture& out) {
  bool dxt1 = format == FourCC("DXT1");
  bool dxt3 = format == FourCC("DXT2") || format == FourCC("DXT3");
  bool dxt5 = format == FourCC("DXT4") || format == FourCC("DXT5");
  if (!dxt1 && !dxt3 && !dxt5) return false;
  size_t blockBytes = dxt1 ? 8 : 16;
  size_t bw = (static_cast<size_t>(w) + 3) / 4, bh = (static_cast<size_t>(h) + 3) / 4;
  if (size < bw * bh * blockBytes) return false;
  out.pixels.assign(static_cast<size_t>(w) * h, 0);
  for (size_t by = 0; by < bh; ++by) {
    for (size_t bx = 0; bx < bw; ++bx) {
      const uint8_t* b = data + (by * bw + bx) * blockBytes;
      uint32_t px[16];
      DecodeColourBlock(b + (dxt1 ? 0 : 8), dxt1, px);
      if (dxt3) {
        for (int i = 0; i < 16; ++i) {
          uint32_t a = (b[i / 2] >> ((i & 1) * 4)) & 15;
          px[i] = (px[i] & 0x00FFFFFFu) | ((a * 17) << 24);
        }
      } else if (dxt5) {
        uint32_t a0 = b[0], a1 = b[1], alpha[8];
        alpha[0] = a0;
        alpha[1] = a1;
        if (a0 > a1) {
          for (int i = 1; i <= 6; ++i) alpha[1 + i] = ((7 - i) * a0 + i * a1) / 7;
        } else {
          for (int i = 1; i <= 4; ++i) alpha[1 + i] = ((5 - i) * a0 + i * a1) / 5;
          alpha[6] = 0;
          alpha[7] = 255;
        }
        uint64_t bits = 0;
        for (int i = 0; i < 6; ++i) bits |= static_cast<uint64_t>(b[2 + i]) << (8 * i);
        for (int i = 0; i < 16; ++i) px[i] = (px[i] & 0x00FFFFFFu) | (alpha[(bits >> (3 * i)) & 7] << 24);
      }
      for (int i = 0; i < 16; ++i) {
        size_t x = bx * 4 + (i & 3), y = by * 4 + (i >> 2);
        if (x < static_cast<size_t>(w) && y < static_cast<size_t>(h)) out.pixels[y * w + x] = px[i];
      }
    }
  }
  out.compressed = true;
  return true;
}

// A TGA header whose picture could not come from the data that follows it
// (the format has no signature, so any data can look like a huge TGA whose
// reading would allocate and fill hundreds of megabytes for nothing).
bool PlausibleTga(const uint8_t* b, size_t size) {
  if (size < 18) return false;
  const size_t idLength = b[0];
  const int type = b[2];
  const size_t w = static_cast<size_t>(b[12] | (b[13] << 8)), h = static_cast<size_t>(b[14] | (b[15] << 8));
  const size_t bytesPerPixel = (static_cast<size_t>(b[16]) + 7) / 8;
  if (w == 0 || h == 0 || bytesPerPixel == 0 || bytesPerPixel > 4 || size < 18 + idLength) return false;
  const size_t payload = size - 18 - idLength;
  switch (type) {
    case 1:
    case 2:
    case 3:  // uncompressed: every pixel is there
      return w * h * bytesPerPixel <= payload;
    case 9:
    case 10:
    case 11:  // run-length: a packet of 1 + bytesPerPixel bytes gives at most 128 pixels
      return w * h <= (payload / (1 + bytesPerPixel) + 1) * 128;
    default: return false;
  }
}

// A BMP header whose size the data cannot hold (the reader would ask for a
// block of the declared size first).
bool PlausibleBmp(const uint8_t* b, size_t size) {
  if (size < 26) return false;
  const uint32_t headerSize = Read32(b + 14);
  int64_t w = 0, h = 0;
  uint32_t bpp = 0, compression = 0;
  if (headerSize == 12) {
    w = b[18] | (b[19] << 8);
    h = b[20] | (b[21] << 8);
    bpp = b[24] | (b[25] << 8);
  } else if (headerSize >= 40 && size >= 34) {
    w = static_cast<int32_t>(Read32(b + 18));
    h = static_cast<int32_t>(Read32(b + 22));
    bpp = b[28] | (b[29] << 8);
    compression = Read32(b + 30);
  } else {
    return false;
  }
  if (h < 0) h = -h;
  if (w <= 0 || h <= 0 || w > kMaxPictureSide || h > kMaxPictureSide) return false;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
  const uint64_t pixels = static_cast<uint64_t>(w) * static_cast<uint64_t>(h);
  if (compression == 1 || compression == 2)  // run-length: two bytes give at most 255 pixels
    return pixels <= static_cast<uint64_t>(size) * 128;
  const uint64_t rowBytes = (static_cast<uint64_t>(w) * bpp + 31) / 32 * 4;
  return rowBytes * static_cast<uint64_t>(h) <= size;
}

std::once_flag gImageInit;

// Pixels in bytes R, G, B, A become ARGB values (bytes B, G, R, A), and their
// alphas go into `alpha`: one pass, four pixels a step where the processor has
// SSE2 (every x86-64 one).
void SwapRedBlueReadAlpha(const uint32_t* src, uint32_t* dst, uint8_t* alpha, size_t n) {
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i greenAlpha = _mm_set1_epi32(static_cast<int>(0xFF00FF00u));
  const __m128i low = _mm_set1_epi32(0xFF);
  for (; i + 16 <= n; i += 16) {
    __m128i a[4];
    for (int k = 0; k < 4; ++k) {
      const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 4 * k));
      const __m128i swapped = _mm_or_si128(
          _mm_and_si128(p, greenAlpha),
          _mm_or_si128(_mm_slli_epi32(_mm_and_si128(p, low), 16), _mm_and_si128(_mm_srli_epi32(p, 16), low)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i + 4 * k), swapped);
      a[k] = _mm_srli_epi32(p, 24);  // 0..255 in each 32-bit lane
    }
    const __m128i words = _mm_packs_epi32(a[0], a[1]), words2 = _mm_packs_epi32(a[2], a[3]);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(alpha + i), _mm_packus_epi16(words, words2));
  }
#endif
  for (; i < n; ++i) {
    const uint32_t p = src[i];
    dst[i] = (p & 0xFF00FF00u) | ((p & 0xFFu) << 16) | ((p >> 16) & 0xFFu);
    alpha[i] = static_cast<uint8_t>(p >> 24);
  }
}

bool DecodeWithLibrary(const void* data, size_t size, DecodedPicture& out) {
  std::call_once(gImageInit, [] { IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG); });
  if (size > static_cast<size_t>(INT32_MAX)) return false;
  SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
  if (!rw) return false;
  // Only the formats the game's pictures come in (PNG, JPEG, BMP/DIB, TGA): the
  // signature picks the reader; TGA has none, so anything else is read as TGA.
  const uint8_t* b = static_cast<const uint8_t*>(data);
  const char* type = "TGA";
  if (size >= 8 && std::memcmp(b, "\x89PNG\r\n\x1a\n", 8) == 0)
    type = "PNG";
  else if (size >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF)
    type = "JPG";
  else if (size >= 2 && b[0] == 'B' && b[1] == 'M')
    type = "BMP";
  if ((std::strcmp(type, "TGA") == 0 && !PlausibleTga(b, size)) ||
      (std::strcmp(type, "BMP") == 0 && !PlausibleBmp(b, size))) {
    SDL_RWclose(rw);
    return false;
  }
  SDL_Surface* surface = IMG_LoadTyped_RW(rw, 0, type);
  SDL_RWclose(rw);
  if (!surface) return false;
  bool ok = false;
  if (surface->w > 0 && surface->h > 0 && surface->w <= kMaxPictureSide && surface->h <= kMaxPictureSide) {
    out.width = surface->w;
    out.height = surface->h;
    out.compressed = false;
    out.pixels.resize(static_cast<size_t>(surface->w) * surface->h);
    // Straight into the result: one pass. Palettes and colour keys (which become
    // transparent pixels) need the surface conversion.
    const Uint32 format = surface->format->format;
    if (format == SDL_PIXELFORMAT_ABGR8888 && !SDL_HasColorKey(surface)) {
      // Bytes R, G, B, A (what the PNG reader gives for pictures with alpha):
      // red and blue change places; the alpha plane (which hit tests keep) is
      // read on the way.
      out.alpha.resize(out.pixels.size());
      for (int y = 0; y < surface->h; ++y) {
        const uint32_t* src = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface->pixels) +
                                                                static_cast<size_t>(y) * surface->pitch);
        SwapRedBlueReadAlpha(src, &out.pixels[static_cast<size_t>(y) * surface->w],
                             &out.alpha[static_cast<size_t>(y) * surface->w], static_cast<size_t>(surface->w));
      }
      ok = true;
    } else if (!SDL_ISPIXELFORMAT_INDEXED(format) && !SDL_HasColorKey(surface) &&
               SDL_ConvertPixels(surface->w, surface->h, surface->format->format, surface->pixels, surface->pitch,
                                 SDL_PIXELFORMAT_ARGB8888, out.pixels.data(), surface->w * 4) == 0) {
      ok = true;
    } else if (SDL_Surface* argb = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0)) {
      SDL_LockSurface(argb);
      for (int y = 0; y < argb->h; ++y)
        std::memcpy(&out.pixels[static_cast<size_t>(y) * argb->w],
                    static_cast<const uint8_t*>(argb->pixels) + static_cast<size_t>(y) * argb->pitch,
                    static_cast<size_t>(argb->w) * 4);
      SDL_UnlockSurface(argb);
      SDL_FreeSurface(argb);
      ok = true;
    }
    if (!ok) out = DecodedPicture();
  }
  SDL_FreeSurface(surface);
  return ok;
}

}  // namespace

bool DecodeDDS(const void* data, size_t size, DecodedPicture& out) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  if (!p || size < 128 || std::memcmp(p, "DDS ", 4) != 0 || Read32(p + 4) != 124) return false;
  int h = static_cast<int>(Read32(p + 12)), w = static_cast<int>(Read32(p + 16));
  if (w <= 0 || h <= 0 || w > kMaxPictureSide || h > kMaxPictureSide) return false;
  uint32_t pfFlags = Read32(p + 80), fourcc = Read32(p + 84), bits = Read32(p + 88);
  const uint8_t* body = p + 128;
  size_t bodySize = size - 128;
  DecodedPicture pic;
  pic.width = w;
  pic.height = h;
  if (pfFlags & 0x4) {  // FOURCC
    if (!DecodeBlocks(body, bodySize, w, h, fourcc, pic)) return false;
  } else {
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
    size_t bpp = bits / 8;
    size_t rowBytes = static_cast<size_t>(w) * bpp;
    if (bodySize < rowBytes * h) return false;
    Channel r(Read32(p + 92)), g(Read32(p + 96)), b(Read32(p + 100));
    Channel a((pfFlags & 0x3) ? Read32(p + 104) : 0);  // ALPHAPIXELS or ALPHA
    bool luminance = (pfFlags & 0x20000) != 0;
    bool alphaOnly = (pfFlags & 0x2) && !(pfFlags & 0x40) && !luminance;
    if (!luminance && !alphaOnly && !(pfFlags & 0x40)) return false;
    pic.pixels.resize(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
      const uint8_t* row = body + rowBytes * y;
      for (int x = 0; x < w; ++x) {
        uint32_t v = 0;
        for (size_t k = 0; k < bpp; ++k) v |= static_cast<uint32_t>(row[x * bpp + k]) << (8 * k);
        uint32_t A = a.Get(v, 255), R, G, B;
        if (alphaOnly) {
          R = G = B = 0;
        } else if (luminance) {
          R = G = B = r.Get(v, 0);
        } else {
          R = r.Get(v, 0);
          G = g.Get(v, 0);
          B = b.Get(v, 0);
        }
        pic.pixels[static_cast<size_t>(y) * w + x] = (A << 24) | (R << 16) | (G << 8) | B;
      }
    }
  }
  out = std::move(pic);
  return true;
}

namespace {

uint32_t ReadBig32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

// The frame header (SOFn) of a JPEG stream, found by walking its segments.
bool JpegSize(const uint8_t* b, size_t size, int& width, int& height) {
  size_t p = 2;
  while (p + 4 <= size) {
    if (b[p] != 0xFF) return false;
    const uint8_t marker = b[p + 1];
    if (marker == 0xFF) {  // fill byte
      ++p;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length
      p += 2;
      continue;
    }
    const size_t length = (static_cast<size_t>(b[p + 2]) << 8) | b[p + 3];
    if (length < 2) return false;
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (p + 9 > size) return false;
      height = (b[p + 5] << 8) | b[p + 6];
      width = (b[p + 7] << 8) | b[p + 8];
      return true;
    }
    if (marker == 0xDA || marker == 0xD9) return false;  // image data before any frame header
    p += 2 + length;
  }
  return false;
}

}  // namespace

bool ReadPictureSize(const void* data, size_t size, int& width, int& height) {
  const uint8_t* b = static_cast<const uint8_t*>(data);
  if (!b) return false;
  int64_t w = -1, h = -1;
  if (size >= 24 && std::memcmp(b, "\x89PNG\r\n\x1a\n", 8) == 0 && std::memcmp(b + 12, "IHDR", 4) == 0) {
    w = ReadBig32(b + 16);
    h = ReadBig32(b + 20);
  } else if (size >= 4 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) {
    int jw = 0, jh = 0;
    if (!JpegSize(b, size, jw, jh)) return false;
    w = jw;
    h = jh;
  } else if (size >= 20 && std::memcmp(b, "DDS ", 4) == 0) {
    h = Read32(b + 12);
    w = Read32(b + 16);
  } else if (size >= 26 && b[0] == 'B' && b[1] == 'M') {
    const uint32_t headerSize = Read32(b + 14);
    if (headerSize == 12) {
      w = b[18] | (b[19] << 8);
      h = b[20] | (b[21] << 8);
    } else {
      w = static_cast<int32_t>(Read32(b + 18));
      h = static_cast<int32_t>(Read32(b + 22));
      if (h < 0) h = -h;
    }
  } else if (size >= 18 && b[1] <= 1 &&
             (b[2] == 1 || b[2] == 2 || b[2] == 3 || b[2] == 9 || b[2] == 10 || b[2] == 11) &&
             (b[16] == 8 || b[16] == 15 || b[16] == 16 || b[16] == 24 || b[16] == 32)) {
    // TGA has no signature: a header with a known picture type and depth.
    w = b[12] | (b[13] << 8);
    h = b[14] | (b[15] << 8);
  } else {
    return false;
  }
  if (w < 0 || h < 0 || w > INT32_MAX || h > INT32_MAX) return false;
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  return true;
}

namespace {
std::atomic<uint64_t> gDecodes{0};
}  // namespace

uint64_t PictureDecodeCount() { return gDecodes.load(std::memory_order_relaxed); }

bool DecodePicture(const void* data, size_t size, DecodedPicture& out, int* firstCode, int* secondCode) {
  out.alpha.clear();
  if (firstCode) *firstCode = 0;
  if (secondCode) *secondCode = 0;
  // Decoding a picture allocates what its header declares: a few hundred bytes
  // can declare gigabytes. Such a picture is refused before anything is decoded.
  int declaredWidth = 0, declaredHeight = 0;
  if (ReadPictureSize(data, size, declaredWidth, declaredHeight) &&
      (declaredWidth > kMaxPictureSide || declaredHeight > kMaxPictureSide)) {
    if (firstCode) *firstCode = kPictureInvalidData;
    if (secondCode) *secondCode = kPictureInvalidData;
    return false;
  }
  // Decoded ahead while the program started: the same bytes give the same picture.
  if (lux::pictures::TakePrefetchedPicture(data, size, out)) return true;
  gDecodes.fetch_add(1, std::memory_order_relaxed);
  bool isDds = data && size >= 4 && std::memcmp(data, "DDS ", 4) == 0;
  bool ok = data && size > 0 && (isDds ? DecodeDDS(data, size, out) : DecodeWithLibrary(data, size, out));
  if (ok) return true;
  if (firstCode) *firstCode = kPictureInvalidData;
  ok = data && size > 0 && (isDds ? DecodeWithLibrary(data, size, out) : DecodeDDS(data, size, out));
  if (ok) return true;
  if (secondCode) *secondCode = kPictureInvalidData;
  return false;
}

std::string PictureFailureText(const void* data, size_t size, int firstCode, int secondCode) {
  std::string text =
      "Can't create texture, HRESULT1 = " + std::to_string(firstCode) + ", HRESULT2 = " + std::to_string(secondCode);
  int w = 0, h = 0;
  if (ReadPictureSize(data, size, w, h) && (w > kMaxPictureSide || h > kMaxPictureSide))
    text += " (the picture declares " + std::to_string(w) + " x " + std::to_string(h) + " pixels, more than " +
            std::to_string(kMaxPictureSide) + " on a side)";
  return text;
}
