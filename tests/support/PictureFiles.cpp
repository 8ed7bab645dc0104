/*
 * Builds picture files as byte strings. PNG, JPEG and BMP copy the ARGB pixels into a 32-bit SDL
 * surface and let SDL_image or SDL save it into a fixed memory buffer. TGA and DDS headers are
 * written field by field with the little-endian helpers. EncodePngLayout drives libpng directly,
 * so a test can choose colour type, bit depth, interlace, palette, transparency and filter. Each
 * encoder returns the bytes, and WriteFile puts them on disk.
 */
#include "PictureFiles.h"

#include "support/LittleEndian.h"

#include <SDL.h>
#include <SDL_image.h>
#include <png.h>

#include <csetjmp>
#include <fstream>

namespace testsupport {
namespace {

// The copy goes pixel by pixel because surface rows may be padded: row y starts at y * pitch, not
// y * width * 4, and the ARGB8888 format matches TestPicture's values.
SDL_Surface* ToSurface(const TestPicture& p) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, p.width, p.height, 32, SDL_PIXELFORMAT_ARGB8888);
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x)
      reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch)[x] =
          p.argb[static_cast<size_t>(y) * p.width + x];
  return s;
}

template <class Save>
std::string SaveThrough(SDL_Surface* s, Save save) {
  // The memory area is sized at 8 bytes per pixel plus 4096 for headers; for example, 16x16 gives
  // 2048 + 4096 = 6144 bytes.
  std::vector<char> buf(static_cast<size_t>(s->w) * s->h * 8 + 4096);
  SDL_RWops* rw = SDL_RWFromMem(buf.data(), static_cast<int>(buf.size()));
  save(s, rw);
  // The write position after saving is the encoded length; a tell of zero or less yields an empty
  // string.
  Sint64 n = SDL_RWtell(rw);
  SDL_RWclose(rw);
  // SaveThrough owns the surface that ToSurface made and frees it here, after the bytes are taken.
  SDL_FreeSurface(s);
  return std::string(buf.data(), static_cast<size_t>(n > 0 ? n : 0));
}

}  // namespace

std::string EncodePng(const TestPicture& p) {
  return SaveThrough(ToSurface(p), [](SDL_Surface* s, SDL_RWops* rw) { IMG_SavePNG_RW(s, rw, 0); });
}

namespace {

// This is libpng's write callback: each piece of output is appended to the std::string registered
// as the io pointer (out in WritePng).
void AppendPngBytes(png_structp png, png_bytep data, png_size_t size) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), size);
}
// Nothing is buffered, so flushing has nothing to do.
void FlushPng(png_structp) {}

// libpng jumps back here on a failure: only plain locals live in this frame.
bool WritePng(png_structp png, png_infop info, const PngLayout& l, std::vector<png_bytep>& rows,
              std::vector<png_color>& palette, std::string& out) {
  // A nonzero return means libpng came back through longjmp; the caller then throws away any
  // partial bytes in out.
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, &out, AppendPngBytes, FlushPng);
  png_set_IHDR(png, info, static_cast<png_uint_32>(l.width), static_cast<png_uint_32>(l.height), l.bitDepth,
               l.colourType, l.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  // Grey and red both take key[0], so the same key serves grey and RGB images.
  png_color_16 key{};
  key.gray = key.red = l.key[0];
  key.green = l.key[1];
  key.blue = l.key[2];
  // A palette alpha list wins over transparentColour, and only one tRNS chunk is set.
  if (!l.paletteAlpha.empty())
    png_set_tRNS(png, info, l.paletteAlpha.data(), static_cast<int>(l.paletteAlpha.size()), nullptr);
  else if (l.transparentColour)
    png_set_tRNS(png, info, nullptr, 0, &key);
  // The shift turns the filter number into libpng's mask bit; for example, filter 2 (Up) gives
  // PNG_FILTER_NONE << 2, which is PNG_FILTER_UP.
  if (l.filter >= 0) png_set_filter(png, 0, PNG_FILTER_NONE << l.filter);
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

std::string EncodePngLayout(const PngLayout& l) {
  std::string out;
  // The row length comes from dividing the samples evenly by the height, so 24 bytes over 4 rows
  // gives 6 bytes per row; a zero height gives no rows.
  const size_t rowBytes = l.height > 0 ? l.rows.size() / static_cast<size_t>(l.height) : 0;
  std::vector<png_bytep> rows;
  // A copy is taken because png_write_image takes non-const row pointers while the layout is
  // const.
  std::vector<uint8_t> samples = l.rows;
  for (int y = 0; y < l.height; ++y) rows.push_back(samples.data() + static_cast<size_t>(y) * rowBytes);
  std::vector<png_color> palette;
  // Palette bytes are taken three at a time, and a trailing incomplete entry is dropped; for
  // example, 7 bytes give 2 entries.
  for (size_t i = 0; i + 2 < l.palette.size(); i += 3)
    palette.push_back({l.palette[i], l.palette[i + 1], l.palette[i + 2]});
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  // If either libpng struct cannot be made, nothing is written and the result is empty.
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (info && !WritePng(png, info, l, rows, palette, out)) out.clear();
  png_destroy_write_struct(&png, &info);
  return out;
}

std::string EncodeJpeg(const TestPicture& p, int quality) {
  return SaveThrough(ToSurface(p), [quality](SDL_Surface* s, SDL_RWops* rw) { IMG_SaveJPG_RW(s, rw, 0, quality); });
}

std::string EncodeBmp(const TestPicture& p) {
  return SaveThrough(ToSurface(p), [](SDL_Surface* s, SDL_RWops* rw) { SDL_SaveBMP_RW(s, rw, 0); });
}

// This writes the 18-byte header: id length, colour-map type, image type 2, five colour-map bytes,
// x and y origin, width, height, 32 bits per pixel and the descriptor.
std::string EncodeTga(const TestPicture& p) {
  std::string out;
  out += '\0';  // id length
  out += '\0';  // no colour map
  out += '\2';  // true colour, uncompressed
  out += std::string(5, '\0');
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, static_cast<uint32_t>(p.width));
  Put16(out, static_cast<uint32_t>(p.height));
  out += static_cast<char>(32);
  out += static_cast<char>(0x28);           // top-left origin, 8 alpha bits
  // A little-endian ARGB value lands in TGA's own 32-bit byte order, so no reordering is needed.
  for (uint32_t v : p.argb) Put32(out, v);  // B, G, R, A
  return out;
}

// The file is the 4-byte magic, then the 124-byte header: size, flags, height, width, pitch,
// depth, mip count, 44 reserved bytes, the 32-byte pixel format with ARGB masks, caps 0x1000, and
// 16 bytes of zero.
std::string EncodeDdsArgb(const TestPicture& p) {
  std::string out = "DDS ";
  Put32(out, 124);
  Put32(out, 0x100F);  // caps, height, width, pitch, pixel format
  Put32(out, static_cast<uint32_t>(p.height));
  Put32(out, static_cast<uint32_t>(p.width));
  // The pitch is in bytes per row: width * 4 for 32-bit pixels.
  Put32(out, static_cast<uint32_t>(p.width * 4));
  Put32(out, 0);
  Put32(out, 1);
  out += std::string(44, '\0');
  Put32(out, 32);
  Put32(out, 0x41);  // RGB with alpha
  Put32(out, 0);
  Put32(out, 32);
  Put32(out, 0x00FF0000);
  Put32(out, 0x0000FF00);
  Put32(out, 0x000000FF);
  Put32(out, 0xFF000000);
  Put32(out, 0x1000);
  out += std::string(16, '\0');
  for (uint32_t v : p.argb) Put32(out, v);
  return out;
}

std::string EncodeDdsDxt1Solid(int width, int height, uint16_t color565) {
  std::string out = "DDS ";
  Put32(out, 124);
  Put32(out, 0x81007);
  Put32(out, static_cast<uint32_t>(height));
  Put32(out, static_cast<uint32_t>(width));
  // DXT1 takes 8 bytes per 4x4 block, and partial blocks are rounded up; a 5x3 picture needs 2 x 1
  // blocks, so 16 bytes are recorded as the data size.
  int blocks = ((width + 3) / 4) * ((height + 3) / 4);
  Put32(out, static_cast<uint32_t>(blocks * 8));
  Put32(out, 0);
  Put32(out, 1);
  out += std::string(44, '\0');
  Put32(out, 32);
  // Flag 0x4 marks the FourCC that follows as the format; the 20 zero bytes fill the bit count and
  // the four mask fields.
  Put32(out, 0x4);
  out += "DXT1";
  out += std::string(20, '\0');
  Put32(out, 0x1000);
  out += std::string(16, '\0');
  for (int i = 0; i < blocks; ++i) {
    Put16(out, color565);
    Put16(out, 0);
    Put32(out, 0);  // every texel takes colour 0
  }
  return out;
}

// The result reports whether the stream is still good after writing; a path that cannot be opened
// leaves the stream failed, so false is returned.
bool WriteFile(const std::string& path, const std::string& data) {
  std::ofstream f(path, std::ios::binary);
  f.write(data.data(), static_cast<std::streamsize>(data.size()));
  return static_cast<bool>(f);
}

}  // namespace testsupport
