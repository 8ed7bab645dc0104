#include "platform/pictures/PictureDecoder.h"

#include <SDL.h>
#include <SDL_image.h>
#include <libdeflate.h>
#include <png.h>

#include "platform/pictures/PicturePrefetch.h"

#include <atomic>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace {

uint32_t Read32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

uint32_t ReadBig32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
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

// Each pixel's alpha (the top byte of its ARGB value) into `alpha`, sixteen
// pixels a step where the processor has SSE2.
void ReadAlpha(const uint32_t* px, uint8_t* alpha, size_t n) {
  size_t i = 0;
#if defined(__SSE2__)
  for (; i + 16 <= n; i += 16) {
    __m128i a[4];
    for (int k = 0; k < 4; ++k)
      a[k] = _mm_srli_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(px + i + 4 * k)), 24);
    const __m128i words = _mm_packs_epi32(a[0], a[1]), words2 = _mm_packs_epi32(a[2], a[3]);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(alpha + i), _mm_packus_epi16(words, words2));
  }
#endif
  for (; i < n; ++i) alpha[i] = static_cast<uint8_t>(px[i] >> 24);
}

// Pixels in bytes R, G, B, A become ARGB values (bytes B, G, R, A), and their
// alphas go into `alpha` while the row is in the cache: four pixels a step
// where the processor has SSE2 (every x86-64 one).
void SwapRedBlueReadAlpha(const uint8_t* src, uint32_t* dst, uint8_t* alpha, size_t n) {
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i greenAlpha = _mm_set1_epi32(static_cast<int>(0xFF00FF00u));
  const __m128i low = _mm_set1_epi32(0xFF);
  for (; i + 4 <= n; i += 4) {
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * i));
    const __m128i swapped = _mm_or_si128(
        _mm_and_si128(p, greenAlpha),
        _mm_or_si128(_mm_slli_epi32(_mm_and_si128(p, low), 16), _mm_and_si128(_mm_srli_epi32(p, 16), low)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), swapped);
  }
#endif
  for (; i < n; ++i) {
    uint32_t p;
    std::memcpy(&p, src + 4 * i, 4);
    dst[i] = (p & 0xFF00FF00u) | ((p & 0xFFu) << 16) | ((p >> 16) & 0xFFu);
  }
  ReadAlpha(dst, alpha, n);
}

// --- The common PNG form without libpng ---------------------------------------
//
// 8-bit RGB or RGBA, not interlaced, without a transparent colour: most
// pictures a game ships. The compressed stream is inflated whole with
// libdeflate (about twice zlib's speed, and inflating is three quarters of a
// PNG's decoding), then each row is unfiltered and turned into ARGB values
// while it is in the cache. Anything else, and anything unexpected, is left to
// libpng, which reads it or says why not.

// A row's filter, undone in place: `row` holds the row's bytes, `prior` the
// row above, already undone (zeros above the first row), `bpp` bytes a pixel.
void UndoPaeth(uint8_t* row, const uint8_t* prior, size_t bytes, size_t bpp) {
#if defined(__SSE2__)
  // One pixel a step, its channels as 16-bit lanes. The four bytes loaded for a
  // 3-byte pixel end inside the row's buffer: each row is followed by the next
  // row's filter byte, or by the spare byte after the last row.
  const __m128i zero = _mm_setzero_si128();
  __m128i a = zero, c = zero;  // the pixels to the left and above the left
  auto load = [zero](const uint8_t* p) {
    int v;
    std::memcpy(&v, p, 4);
    return _mm_unpacklo_epi8(_mm_cvtsi32_si128(v), zero);
  };
  auto abs16 = [zero](__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(zero, v)); };
  for (size_t i = 0; i < bytes; i += bpp) {
    const __m128i b = load(prior + i);
    const __m128i pa = abs16(_mm_sub_epi16(b, c)), pb = abs16(_mm_sub_epi16(a, c));
    const __m128i pc = abs16(_mm_add_epi16(_mm_sub_epi16(b, c), _mm_sub_epi16(a, c)));
    const __m128i smallest = _mm_min_epi16(pc, _mm_min_epi16(pa, pb));
    const __m128i useA = _mm_cmpeq_epi16(smallest, pa);
    const __m128i useB = _mm_andnot_si128(useA, _mm_cmpeq_epi16(smallest, pb));
    const __m128i useC = _mm_andnot_si128(_mm_or_si128(useA, useB), _mm_set1_epi16(-1));
    const __m128i predicted =
        _mm_or_si128(_mm_or_si128(_mm_and_si128(useA, a), _mm_and_si128(useB, b)), _mm_and_si128(useC, c));
    const __m128i x = _mm_and_si128(_mm_add_epi16(load(row + i), predicted), _mm_set1_epi16(0xFF));
    const int packed = _mm_cvtsi128_si32(_mm_packus_epi16(x, zero));
    std::memcpy(row + i, &packed, bpp);
    a = x;
    c = b;
  }
#else
  for (size_t i = 0; i < bytes; ++i) {
    const int a = i >= bpp ? row[i - bpp] : 0, b = prior[i], c = i >= bpp ? prior[i - bpp] : 0;
    const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
    row[i] = static_cast<uint8_t>(row[i] + (pa <= pb && pa <= pc ? a : pb <= pc ? b : c));
  }
#endif
}

bool UndoFilter(int filter, uint8_t* row, const uint8_t* prior, size_t bytes, size_t bpp) {
  switch (filter) {
    case 0: return true;
    case 1:  // the byte to the left
      for (size_t i = bpp; i < bytes; ++i) row[i] = static_cast<uint8_t>(row[i] + row[i - bpp]);
      return true;
    case 2:  // the byte above
      for (size_t i = 0; i < bytes; ++i) row[i] = static_cast<uint8_t>(row[i] + prior[i]);
      return true;
    case 3:  // the mean of both
      for (size_t i = 0; i < bpp; ++i) row[i] = static_cast<uint8_t>(row[i] + (prior[i] >> 1));
      for (size_t i = bpp; i < bytes; ++i) row[i] = static_cast<uint8_t>(row[i] + ((row[i - bpp] + prior[i]) >> 1));
      return true;
    case 4: UndoPaeth(row, prior, bytes, bpp); return true;
    default: return false;
  }
}

// Bytes R, G, B become ARGB values of alpha 255.
void RgbToArgb(const uint8_t* src, uint32_t* dst, size_t n) {
  for (size_t i = 0; i < n; ++i, src += 3)
    dst[i] = 0xFF000000u | static_cast<uint32_t>(src[0]) << 16 | static_cast<uint32_t>(src[1]) << 8 | src[2];
}

// The chunks of a PNG file, walked with every length checked.
struct PngChunk {
  uint32_t length = 0;
  char type[5] = {};
  const uint8_t* body = nullptr;
};

bool NextChunk(const uint8_t* data, size_t size, size_t& at, PngChunk& chunk) {
  if (size - at < 12) return false;
  chunk.length = ReadBig32(data + at);
  if (chunk.length > size - at - 12) return false;
  std::memcpy(chunk.type, data + at + 4, 4);
  chunk.body = data + at + 8;
  // The CRC covers the type and the body.
  if (libdeflate_crc32(0, data + at + 4, size_t{chunk.length} + 4) != ReadBig32(chunk.body + chunk.length))
    return false;
  at += size_t{chunk.length} + 12;
  return true;
}

// Inflating needs a decompressor per thread; it is kept for the thread's next picture.
struct Inflater {
  libdeflate_decompressor* d = libdeflate_alloc_decompressor();
  ~Inflater() { libdeflate_free_decompressor(d); }
};

bool DecodeTrueColourPng(const uint8_t* data, size_t size, DecodedPicture& out) {
  size_t at = 8;
  PngChunk chunk;
  if (!NextChunk(data, size, at, chunk) || std::strcmp(chunk.type, "IHDR") != 0 || chunk.length != 13) return false;
  const uint32_t width = ReadBig32(chunk.body), height = ReadBig32(chunk.body + 4);
  const uint8_t depth = chunk.body[8], colourType = chunk.body[9];
  if (width == 0 || height == 0 || width > kMaxPictureSide || height > kMaxPictureSide || depth != 8 ||
      (colourType != 2 && colourType != 6) || chunk.body[10] != 0 || chunk.body[11] != 0 || chunk.body[12] != 0)
    return false;
  // Up to the pixels: a palette (a suggestion, for true colour) and ancillary
  // chunks (a lower-case first letter) are passed over, except a transparent
  // colour; any other chunk is libpng's to judge.
  std::vector<std::pair<const uint8_t*, uint32_t>> parts;
  size_t compressed = 0;
  while (NextChunk(data, size, at, chunk)) {
    if (std::strcmp(chunk.type, "IDAT") == 0) {
      parts.emplace_back(chunk.body, chunk.length);
      compressed += chunk.length;
      continue;
    }
    if (!parts.empty()) break;  // the pixels end with their last chunk
    if (std::strcmp(chunk.type, "tRNS") == 0) return false;
    if (std::strcmp(chunk.type, "PLTE") != 0 && !(chunk.type[0] & 0x20)) return false;
  }
  if (parts.empty()) return false;
  std::vector<uint8_t> stream;
  const uint8_t* in = parts[0].first;
  if (parts.size() > 1) {
    stream.reserve(compressed);
    for (const auto& part : parts) stream.insert(stream.end(), part.first, part.first + part.second);
    in = stream.data();
  }
  const size_t bpp = colourType == 6 ? 4 : 3, rowBytes = size_t{width} * bpp;
  // Each row's filter byte and bytes, and one spare byte (see UndoPaeth).
  std::vector<uint8_t> raw((rowBytes + 1) * height + 1);
  thread_local Inflater inflater;
  if (!inflater.d ||
      libdeflate_zlib_decompress(inflater.d, in, compressed, raw.data(), raw.size() - 1, nullptr) != LIBDEFLATE_SUCCESS)
    return false;
  DecodedPicture picture;
  picture.width = static_cast<int>(width);
  picture.height = static_cast<int>(height);
  picture.opaque = colourType == 2;
  picture.pixels.resize(size_t{width} * height);
  if (!picture.opaque) picture.alpha.resize(picture.pixels.size());
  const std::vector<uint8_t> zeros(rowBytes + 1, 0);
  const uint8_t* prior = zeros.data();
  for (uint32_t y = 0; y < height; ++y) {
    uint8_t* row = raw.data() + (rowBytes + 1) * y;
    if (!UndoFilter(row[0], row + 1, prior, rowBytes, bpp)) return false;
    uint32_t* pixels = picture.pixels.data() + size_t{y} * width;
    if (picture.opaque)
      RgbToArgb(row + 1, pixels, width);
    else
      SwapRedBlueReadAlpha(row + 1, pixels, picture.alpha.data() + size_t{y} * width, width);
    prior = row + 1;
  }
  out = std::move(picture);
  return true;
}

// The PNG file in memory that libpng reads from.
struct PngSource {
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t at = 0;
};

void ReadPngBytes(png_structp png, png_bytep out, png_size_t count) {
  auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
  if (count > source->size - source->at) png_error(png, "the file ends early");
  std::memcpy(out, source->data + source->at, count);
  source->at += count;
}

// libpng's messages: a failure is reported by the result, not printed.
void PngFailed(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarned(png_structp, png_const_charp) {}

// What the reading needs beyond libpng's own state; it outlives the jump back
// that ends a failed reading, so nothing in it is lost or leaked then.
struct PngReading {
  PngSource source;
  std::vector<png_bytep> rows;  // interlaced pictures: every row's place
};

// Reads the picture into `out`: libpng turns every colour type and depth into
// bytes B, G, R, A (the engine's ARGB values) written straight into the
// result's rows. A failure inside libpng jumps back here, so this function
// holds no object with a destructor of its own (what it fills belongs to the
// caller).
bool ReadPngInto(png_structp png, png_infop info, PngReading& reading, DecodedPicture& out) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, &reading.source, ReadPngBytes);
  png_set_user_limits(png, kMaxPictureSide, kMaxPictureSide);
  png_read_info(png, info);
  png_uint_32 width = 0, height = 0;
  int depth = 0, colourType = 0, interlace = 0;
  png_get_IHDR(png, info, &width, &height, &depth, &colourType, &interlace, nullptr, nullptr);
  if (width == 0 || height == 0 || width > kMaxPictureSide || height > kMaxPictureSide) return false;
  const bool transparentColour = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  const bool alpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0 || transparentColour;
  if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colourType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (transparentColour) png_set_tRNS_to_alpha(png);
  if (depth == 16) png_set_strip_16(png);
  if ((colourType & PNG_COLOR_MASK_COLOR) == 0) png_set_gray_to_rgb(png);
  png_set_bgr(png);
  if (!alpha) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != static_cast<size_t>(width) * 4) return false;

  out.width = static_cast<int>(width);
  out.height = static_cast<int>(height);
  out.compressed = false;
  out.opaque = !alpha;
  out.pixels.resize(static_cast<size_t>(width) * height);
  if (alpha) out.alpha.resize(out.pixels.size());
  uint32_t* const pixels = out.pixels.data();
  if (passes > 1) {
    // Every pass adds pixels to every part of the picture: the rows are all
    // written first, and the alpha read afterwards.
    reading.rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y) reading.rows[y] = reinterpret_cast<png_bytep>(pixels + size_t{y} * width);
    png_read_image(png, reading.rows.data());
    if (alpha) ReadAlpha(pixels, out.alpha.data(), out.pixels.size());
    return true;
  }
  for (png_uint_32 y = 0; y < height; ++y) {
    uint32_t* row = pixels + size_t{y} * width;
    png_read_row(png, reinterpret_cast<png_bytep>(row), nullptr);
    if (alpha) ReadAlpha(row, out.alpha.data() + size_t{y} * width, width);  // while the row is in the cache
  }
  return true;
}

}  // namespace

bool DecodePng(const void* data, size_t size, DecodedPicture& out) {
  if (!data || size < 8 || png_sig_cmp(static_cast<png_const_bytep>(data), 0, 8) != 0) return false;
  try {
    if (DecodeTrueColourPng(static_cast<const uint8_t*>(data), size, out)) return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFailed, PngWarned);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  bool ok = false;
  if (info) {
    PngReading reading;
    reading.source.data = static_cast<const uint8_t*>(data);
    reading.source.size = size;
    DecodedPicture picture;
    try {
      ok = ReadPngInto(png, info, reading, picture);
    } catch (const std::bad_alloc&) {
      ok = false;
    }
    if (ok) out = std::move(picture);
  }
  png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  return ok;
}

namespace {

bool DecodeWithSdlImage(const void* data, size_t size, DecodedPicture& out) {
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
    out.opaque = false;
    out.alpha.clear();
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
        const uint8_t* src = static_cast<const uint8_t*>(surface->pixels) + static_cast<size_t>(y) * surface->pitch;
        SwapRedBlueReadAlpha(src, &out.pixels[static_cast<size_t>(y) * surface->w],
                             &out.alpha[static_cast<size_t>(y) * surface->w], static_cast<size_t>(surface->w));
      }
      ok = true;
    } else if (!SDL_ISPIXELFORMAT_INDEXED(format) && !SDL_HasColorKey(surface) &&
               SDL_ConvertPixels(surface->w, surface->h, surface->format->format, surface->pixels, surface->pitch,
                                 SDL_PIXELFORMAT_ARGB8888, out.pixels.data(), surface->w * 4) == 0) {
      // A format without alpha (JPEG, 24-bit BMP and TGA) gives alpha 255 everywhere.
      out.opaque = !SDL_ISPIXELFORMAT_ALPHA(format);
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

// PNG files with the PNG reader (the picture library reads what it refuses),
// everything else with the picture library.
bool DecodeWithLibrary(const void* data, size_t size, DecodedPicture& out) {
  if (DecodePng(data, size, out)) return true;
  return DecodeWithSdlImage(data, size, out);
}

}  // namespace

bool DecodeWithPictureLibrary(const void* data, size_t size, DecodedPicture& out) {
  return DecodeWithSdlImage(data, size, out);
}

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

// Deflate expands data at most 1032 times (a 258-byte match coded in two bits).
constexpr uint64_t kMaxDeflateRatio = 1032;

// True when a PNG's header declares more pixel bytes than the whole file could
// inflate to: a file of a few hundred bytes declaring 16384 x 16384 pixels would
// otherwise have a gigabyte reserved for them before its data is found short.
// The declared bytes counted are the pixels' alone (no filter bytes, no
// interlace passes), less than any such file really holds.
bool PngDeclaresMoreThanItHolds(const void* data, size_t size) {
  const uint8_t* b = static_cast<const uint8_t*>(data);
  if (!b || size < 26 || std::memcmp(b, "\x89PNG\r\n\x1a\n", 8) != 0 || std::memcmp(b + 12, "IHDR", 4) != 0)
    return false;
  const uint64_t w = ReadBig32(b + 16), h = ReadBig32(b + 20), depth = b[24];
  const uint8_t colourType = b[25];
  const uint64_t channels = colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
  const uint64_t rowBytes = (w * depth * channels + 7) / 8;
  return rowBytes * h > static_cast<uint64_t>(size) * kMaxDeflateRatio;
}

// A picture refused for what its header declares, before anything is decoded.
bool DeclaresTooMuch(const void* data, size_t size) {
  int w = 0, h = 0;
  return (ReadPictureSize(data, size, w, h) && (w > kMaxPictureSide || h > kMaxPictureSide)) ||
         PngDeclaresMoreThanItHolds(data, size);
}
}  // namespace

uint64_t PictureDecodeCount() { return gDecodes.load(std::memory_order_relaxed); }

bool DecodePicture(const void* data, size_t size, DecodedPicture& out, int* firstCode, int* secondCode) {
  out.alpha.clear();
  out.opaque = false;
  if (firstCode) *firstCode = 0;
  if (secondCode) *secondCode = 0;
  // Decoding a picture allocates what its header declares: a few hundred bytes
  // can declare gigabytes. Such a picture is refused before anything is decoded.
  if (DeclaresTooMuch(data, size)) {
    if (firstCode) *firstCode = kPictureInvalidData;
    if (secondCode) *secondCode = kPictureInvalidData;
    return false;
  }
  // Decoded ahead while the program started: the same bytes give the same picture.
  if (lux::pictures::TakePrefetchedPicture(data, size, out)) return true;
  gDecodes.fetch_add(1, std::memory_order_relaxed);
  const bool isDds = data && size >= 4 && std::memcmp(data, "DDS ", 4) == 0;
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
  else if (PngDeclaresMoreThanItHolds(data, size))
    text += " (the picture declares " + std::to_string(w) + " x " + std::to_string(h) + " pixels, more than its " +
            std::to_string(size) + " bytes can hold)";
  return text;
}
