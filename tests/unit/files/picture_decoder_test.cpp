#include <gtest/gtest.h>

#include "platform/pictures/PictureDecoder.h"
#include "support/FileText.h"
#include "support/PictureFiles.h"

using namespace testsupport;

namespace {

TestPicture Pattern(int w, int h) {
  TestPicture p(w, h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      p.At(x, y) = (static_cast<uint32_t>(40 + x * 10) << 24) | (static_cast<uint32_t>(x * 20) << 16) |
                   (static_cast<uint32_t>(y * 30) << 8) | 0x55u;
  return p;
}

bool Decode(const std::string& data, DecodedPicture& out) { return DecodePicture(data.data(), data.size(), out); }

// The CRC-32 that PNG chunks end with.
uint32_t Crc32(const std::string& bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (char ch : bytes) {
    crc ^= static_cast<uint8_t>(ch);
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// How a test PNG marks transparency.
enum class Transparency { None, Key, OneClearEntry, EntryAlphas };

// A width x height PNG of the given form, its samples spread over their whole
// range (a fixed seed), and the ARGB values it stands for. With a transparent
// colour, every third pixel has that colour and every fifth one differs from it
// only in the low byte of 16-bit samples, where a reader that compares 8-bit
// values would see the colour.
struct TestPng {
  PngLayout layout;
  std::vector<uint32_t> argb;
};

TestPng MakePng(int w, int h, int colourType, int depth, bool interlaced, Transparency t, int filter = -1) {
  TestPng png;
  PngLayout& l = png.layout;
  l.filter = filter;
  l.width = w;
  l.height = h;
  l.colourType = colourType;
  l.bitDepth = depth;
  l.interlaced = interlaced;
  const int channels = colourType == 0 || colourType == 3 ? 1 : colourType == 2 ? 3 : colourType == 4 ? 2 : 4;
  const uint32_t top = (1u << depth) - 1;
  uint32_t seed = 12345u + static_cast<uint32_t>(colourType * 100 + depth + (interlaced ? 7 : 0));
  auto next = [&seed, top] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) & top;
  };
  if (colourType == 3) {
    for (uint32_t i = 0; i <= top; ++i)
      for (int c = 0; c < 3; ++c) l.palette.push_back(static_cast<uint8_t>(next() * 255 / top));
    if (t == Transparency::OneClearEntry) l.paletteAlpha = {255, 0};
    if (t == Transparency::EntryAlphas)
      for (uint32_t i = 0; i <= top / 2; ++i) l.paletteAlpha.push_back(static_cast<uint8_t>((i * 97) & 255));
  }
  l.transparentColour = t == Transparency::Key;
  for (uint16_t& k : l.key) k = static_cast<uint16_t>(next());
  // A sample as 8 bits: 16-bit samples keep their high byte, smaller ones are scaled.
  auto eight = [depth, top](uint32_t v) { return depth == 16 ? v >> 8 : v * 255 / top; };
  const size_t rowBytes = (static_cast<size_t>(w) * channels * depth + 7) / 8;
  l.rows.assign(rowBytes * h, 0);
  for (int y = 0; y < h; ++y) {
    size_t bit = 0;
    for (int x = 0; x < w; ++x) {
      const int i = y * w + x;
      uint32_t v[4] = {0, 0, 0, 0};
      for (int c = 0; c < channels; ++c) {
        v[c] = next();
        if (l.transparentColour && i % 3 == 0) v[c] = l.key[c];
        if (l.transparentColour && i % 5 == 1 && depth == 16) v[c] = l.key[c] ^ 1u;
        for (int b = depth - 1; b >= 0; --b, ++bit)
          if ((v[c] >> b) & 1) l.rows[y * rowBytes + bit / 8] |= static_cast<uint8_t>(0x80u >> (bit % 8));
      }
      uint32_t a = 255, r = 0, g = 0, b = 0;
      switch (colourType) {
        case 0:
          r = g = b = eight(v[0]);
          if (l.transparentColour && v[0] == l.key[0]) a = 0;
          break;
        case 2:
          r = eight(v[0]), g = eight(v[1]), b = eight(v[2]);
          if (l.transparentColour && v[0] == l.key[0] && v[1] == l.key[1] && v[2] == l.key[2]) a = 0;
          break;
        case 3:
          r = l.palette[3 * v[0]], g = l.palette[3 * v[0] + 1], b = l.palette[3 * v[0] + 2];
          if (v[0] < l.paletteAlpha.size()) a = l.paletteAlpha[v[0]];
          break;
        case 4:
          r = g = b = eight(v[0]);
          a = eight(v[1]);
          break;
        default: r = eight(v[0]), g = eight(v[1]), b = eight(v[2]); a = eight(v[3]);
      }
      png.argb.push_back(a << 24 | r << 16 | g << 8 | b);
    }
  }
  return png;
}

}  // namespace

TEST(PictureDecoder, LosslessFormatsKeepEveryPixel) {
  TestPicture p = Pattern(5, 3);
  struct {
    const char* name;
    std::string data;
  } cases[] = {{"png", EncodePng(p)}, {"tga", EncodeTga(p)}, {"dds", EncodeDdsArgb(p)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DecodedPicture out;
    ASSERT_TRUE(Decode(c.data, out));
    EXPECT_EQ(5, out.width);
    EXPECT_EQ(3, out.height);
    EXPECT_EQ(p.argb, out.pixels);
    EXPECT_FALSE(out.compressed);
  }
}

TEST(PictureDecoder, AnAlphaPlaneReadOnTheWayIsThePixelsAlpha) {
  // A PNG with alpha gives its alpha plane in the decoding pass; every form gives
  // either none or the pixels' own, also when the result is decoded into again.
  TestPicture p = Pattern(5, 3);
  DecodedPicture out;
  ASSERT_TRUE(Decode(EncodePng(p), out));
  ASSERT_EQ(out.pixels.size(), out.alpha.size());
  // Wide rows go through the decoder's fast pass several pixels a step: every
  // channel byte of every pixel must land in its place, the row's tail too.
  TestPicture wide(37, 3, 0);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 37; ++x)
      wide.At(x, y) = (static_cast<uint32_t>(x * 7 + y) << 24) | (static_cast<uint32_t>(255 - x * 3) << 16) |
                      (static_cast<uint32_t>(x * 5 + y * 40) << 8) | static_cast<uint32_t>(x * 6 + 1);
  DecodedPicture wideOut;
  ASSERT_TRUE(Decode(EncodePng(wide), wideOut));
  EXPECT_EQ(wide.argb, wideOut.pixels);
  ASSERT_EQ(wide.argb.size(), wideOut.alpha.size());
  for (size_t i = 0; i < wide.argb.size(); ++i) EXPECT_EQ(wide.argb[i] >> 24, wideOut.alpha[i]) << i;

  const TestPicture faint(5, 3, 0x20FFFFFFu);  // the same size, other alphas
  for (const std::string& data : {EncodeTga(faint), EncodeDdsArgb(faint), EncodeJpeg(TestPicture(5, 3, 0xFF3080C0u)),
                                  EncodePng(faint), EncodePng(Pattern(4, 2))}) {
    ASSERT_TRUE(Decode(data, out));
    if (out.alpha.empty()) continue;
    ASSERT_EQ(out.pixels.size(), out.alpha.size());
    for (size_t i = 0; i < out.pixels.size(); ++i) EXPECT_EQ(out.pixels[i] >> 24, out.alpha[i]) << i;
  }
}

TEST(PictureDecoder, BmpAndJpeg) {
  TestPicture solid(8, 8, 0xFF3080C0u);
  DecodedPicture bmp, jpg;
  ASSERT_TRUE(Decode(EncodeBmp(solid), bmp));
  EXPECT_EQ(8, bmp.width);
  EXPECT_EQ(0x3080C0u, bmp.pixels[9] & 0xFFFFFFu);
  ASSERT_TRUE(Decode(EncodeJpeg(solid), jpg));
  ASSERT_EQ(64u, jpg.pixels.size());
  uint32_t px = jpg.pixels[27];
  EXPECT_EQ(0xFFu, px >> 24);  // a JPEG is opaque
  EXPECT_NEAR(0x30, static_cast<int>((px >> 16) & 0xFF), 6);
  EXPECT_NEAR(0x80, static_cast<int>((px >> 8) & 0xFF), 6);
  EXPECT_NEAR(0xC0, static_cast<int>(px & 0xFF), 6);
}

TEST(PictureDecoder, DxtBlocksAreDecodedAndMarkedCompressed) {
  DecodedPicture out;
  ASSERT_TRUE(Decode(EncodeDdsDxt1Solid(6, 5, 0xF800), out));  // pure red
  EXPECT_EQ(6, out.width);
  EXPECT_EQ(5, out.height);
  EXPECT_TRUE(out.compressed);
  for (uint32_t v : out.pixels) ASSERT_EQ(0xFFFF0000u, v);
}

TEST(PictureDecoder, BadDataFailsWithBothCodes) {
  std::string png = EncodePng(Pattern(4, 4));
  std::string dds = EncodeDdsArgb(Pattern(4, 4));
  const std::string bad[] = {"", "not a picture", png.substr(0, png.size() / 2), dds.substr(0, 140),
                             std::string("DDS ") + std::string(200, '\0')};
  for (const std::string& data : bad) {
    DecodedPicture out;
    int first = 0, second = 0;
    EXPECT_FALSE(DecodePicture(data.data(), data.size(), out, &first, &second));
    EXPECT_EQ(kPictureInvalidData, first);
    EXPECT_EQ(kPictureInvalidData, second);
  }
  DecodedPicture out;
  EXPECT_FALSE(DecodePicture(nullptr, 10, out));
}

TEST(PictureDecoder, HeadersThatTheDataCannotFillAreRefused) {
  // A run-length TGA header declaring 8224 x 8224 pixels over a few bytes.
  std::string tga("\x0a\x28\x0a", 3);
  tga += std::string(9, ' ');
  tga += "\x20\x20\x20\x20\x20\x20";
  tga += std::string(100, ' ');
  DecodedPicture out;
  EXPECT_FALSE(DecodePicture(tga.data(), tga.size(), out));
  // A BMP header declaring far more than the data holds.
  const std::string bmp(
      "\x42\x4d\x00\x09\x09\x00\x7f\x00\x00\x00\xff\xff\xff\x00\x09\x00\x9e\x00\x08\x23\x75\x75\x01\x01\x01\x01\x01\x01"
      "\x01\x00\x00\x00\x00\x00\x00\x00\x89\x01\x00\x00\xdf\x01\xbf\x8f\x01\x28\x01\x00\x08\x35",
      50);
  EXPECT_FALSE(DecodePicture(bmp.data(), bmp.size(), out));
  // Uncompressed with one pixel missing.
  std::string full = EncodeTga(Pattern(4, 4));
  EXPECT_TRUE(DecodePicture(full.data(), full.size(), out));
  std::string cut = full.substr(0, full.size() - 4);
  EXPECT_FALSE(DecodePicture(cut.data(), cut.size(), out));
}

TEST(PictureDecoder, DeclaredSizesAreReadFromTheHeaderAndCheckedFirst) {
  // The fuzz seeds: one file of each form, and a PNG declaring 60000 x 60000.
  const std::string seeds = std::string(LUMARIS_SOURCE_DIR) + "/fuzz/corpus/picture_decode/";
  struct Case {
    const char* file;
    int width, height;
    bool decodes;
  } cases[] = {
      {"small.png", 4, 3, true},
      {"small.bmp", 4, 3, true},
      {"small.tga", 4, 3, true},
      {"rle.tga", 4, 3, true},
      {"small.jpg", 8, 8, true},
      {"argb.dds", 4, 3, true},
      {"dxt1.dds", 4, 4, true},
      {"dxt5.dds", 4, 4, true},
      {"huge_header.png", 60000, 60000, false},
      {"palette_interlaced.png", 5, 5, true},
      {"grey16_key.png", 4, 3, true},
      {"rgb_filters.png", 5, 4, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string data = ReadFile(seeds + c.file);
    ASSERT_FALSE(data.empty());
    int w = 0, h = 0;
    ASSERT_TRUE(ReadPictureSize(data.data(), data.size(), w, h));
    EXPECT_EQ(c.width, w);
    EXPECT_EQ(c.height, h);
    DecodedPicture out;
    int first = 0, second = 0;
    EXPECT_EQ(c.decodes, DecodePicture(data.data(), data.size(), out, &first, &second));
    if (c.decodes) {
      EXPECT_EQ(c.width, out.width);
      EXPECT_EQ(c.height, out.height);
    } else {
      EXPECT_EQ(kPictureInvalidData, first);
      EXPECT_EQ(kPictureInvalidData, second);
      EXPECT_EQ(
          "Can't create texture, HRESULT1 = -2005529767, HRESULT2 = -2005529767 (the picture declares "
          "60000 x 60000 pixels, more than 16384 on a side)",
          PictureFailureText(data.data(), data.size(), first, second));
    }
  }
  // A JPEG whose frame header says 65535 x 65535 is refused the same way.
  std::string jpeg = ReadFile(seeds + "small.jpg");
  const size_t sof = jpeg.find("\xFF\xC0", 2);
  ASSERT_NE(std::string::npos, sof);
  jpeg.replace(sof + 5, 4, "\xFF\xFF\xFF\xFF");
  DecodedPicture out;
  EXPECT_FALSE(DecodePicture(jpeg.data(), jpeg.size(), out));
  // A PNG whose header declares more pixels than its bytes could inflate to is
  // refused before its pixels are reserved (a gigabyte for 16384 x 16384), with
  // the reason; the same header over enough data is still read.
  auto chunk = [](const std::string& type, const std::string& body) {
    std::string out;
    for (int shift : {24, 16, 8, 0}) out += static_cast<char>((body.size() >> shift) & 0xFF);
    const uint32_t crc = Crc32(type + body);
    out += type + body;
    for (int shift : {24, 16, 8, 0}) out += static_cast<char>((crc >> shift) & 0xFF);
    return out;
  };
  auto declaring = [&](uint32_t side, int colourType, int depth, size_t idatBytes) {
    std::string ihdr;
    for (uint32_t v : {side, side})
      for (int shift : {24, 16, 8, 0}) ihdr += static_cast<char>((v >> shift) & 0xFF);
    ihdr += {static_cast<char>(depth), static_cast<char>(colourType), 0, 0, 0};
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", std::string(idatBytes, '\0')) +
           chunk("IEND", "");
  };
  const struct {
    const char* name;
    std::string png;
    bool heldTooLittle;
  } shortCases[] = {
      {"16384 x 16384 RGBA in 100 bytes", declaring(16384, 6, 8, 40), true},
      {"16384 x 16384 grey, 1 bit, in 100 bytes", declaring(16384, 0, 1, 40), true},
      {"4096 x 4096 RGBA in 64 KB (damaged, but it could hold them)", declaring(4096, 6, 8, 1 << 16), false},
      {"8 x 8 RGB in 60 bytes (damaged)", declaring(8, 2, 8, 0), false},
  };
  for (const auto& c : shortCases) {
    SCOPED_TRACE(c.name);
    DecodedPicture picture;
    int first = 0, second = 0;
    EXPECT_FALSE(DecodePicture(c.png.data(), c.png.size(), picture, &first, &second));
    const std::string text = PictureFailureText(c.png.data(), c.png.size(), first, second);
    EXPECT_EQ(c.heldTooLittle, text.find("bytes can hold)") != std::string::npos) << text;
    if (c.heldTooLittle) {
      EXPECT_NE(std::string::npos, text.find("(the picture declares 16384 x 16384 pixels, more than its " +
                                             std::to_string(c.png.size()) + " bytes can hold)"))
          << text;
    }
  }
  // Data without a readable header has no declared size.
  int w = 0, h = 0;
  EXPECT_FALSE(ReadPictureSize("garbage", 7, w, h));
  EXPECT_FALSE(ReadPictureSize("\x89PNG\r\n\x1a\n", 8, w, h));
}

TEST(PictureDecoder, PngsOfEveryFormGiveTheirPixelsAsThePictureLibraryDoes) {
  // Every colour type, bit depth, transparency and interlace; what the PNG
  // reader gives is compared with the pixels the file stands for and with what
  // the picture library gives (where that is right: it mistakes a transparent
  // grey, and a 16-bit transparent colour by its low bytes).
  struct Case {
    const char* name;
    int colourType, depth;
    Transparency transparency;
    bool opaque, libraryRight;
    int filter = -1;
  } cases[] = {
      {"grey 1", 0, 1, Transparency::None, true, true},
      {"grey 2", 0, 2, Transparency::None, true, true},
      {"grey 4", 0, 4, Transparency::None, true, true},
      {"grey 8", 0, 8, Transparency::None, true, true},
      {"grey 16", 0, 16, Transparency::None, true, true},
      {"grey 1, transparent grey", 0, 1, Transparency::Key, false, false},
      {"grey 4, transparent grey", 0, 4, Transparency::Key, false, false},
      {"grey 8, transparent grey", 0, 8, Transparency::Key, false, false},
      {"grey 16, transparent grey", 0, 16, Transparency::Key, false, false},
      {"grey + alpha 8", 4, 8, Transparency::None, false, true},
      {"grey + alpha 16", 4, 16, Transparency::None, false, true},
      {"RGB 8", 2, 8, Transparency::None, true, true},
      {"RGB 16", 2, 16, Transparency::None, true, true},
      {"RGB 8, transparent colour", 2, 8, Transparency::Key, false, true},
      {"RGB 16, transparent colour", 2, 16, Transparency::Key, false, false},
      {"palette 1", 3, 1, Transparency::None, true, true},
      {"palette 2", 3, 2, Transparency::None, true, true},
      {"palette 4", 3, 4, Transparency::None, true, true},
      {"palette 8", 3, 8, Transparency::None, true, true},
      {"palette 8, one clear entry", 3, 8, Transparency::OneClearEntry, false, true},
      {"palette 4, entry alphas", 3, 4, Transparency::EntryAlphas, false, true},
      {"palette 8, entry alphas", 3, 8, Transparency::EntryAlphas, false, true},
      {"RGBA 8", 6, 8, Transparency::None, false, true},
      {"RGBA 16", 6, 16, Transparency::None, false, true},
      // Each row filter on 3- and 4-byte pixels.
      {"RGB 8, rows unfiltered", 2, 8, Transparency::None, true, true, 0},
      {"RGB 8, rows from the left", 2, 8, Transparency::None, true, true, 1},
      {"RGB 8, rows from above", 2, 8, Transparency::None, true, true, 2},
      {"RGB 8, rows from the mean", 2, 8, Transparency::None, true, true, 3},
      {"RGB 8, rows from the Paeth guess", 2, 8, Transparency::None, true, true, 4},
      {"RGBA 8, rows unfiltered", 6, 8, Transparency::None, false, true, 0},
      {"RGBA 8, rows from the left", 6, 8, Transparency::None, false, true, 1},
      {"RGBA 8, rows from above", 6, 8, Transparency::None, false, true, 2},
      {"RGBA 8, rows from the mean", 6, 8, Transparency::None, false, true, 3},
      {"RGBA 8, rows from the Paeth guess", 6, 8, Transparency::None, false, true, 4},
  };
  struct Size {
    int w, h;
  } sizes[] = {{37, 11}, {3, 2}};  // rows with a tail after the 16-pixel steps; passes that are empty
  for (const Case& c : cases) {
    for (const Size& size : sizes) {
      for (bool interlaced : {false, true}) {
        SCOPED_TRACE(std::string(c.name) + (interlaced ? ", interlaced " : ", ") + std::to_string(size.w) + "x" +
                     std::to_string(size.h));
        const TestPng test = MakePng(size.w, size.h, c.colourType, c.depth, interlaced, c.transparency, c.filter);
        const std::string png = EncodePngLayout(test.layout);
        ASSERT_FALSE(png.empty());
        DecodedPicture direct, library, whole;
        ASSERT_TRUE(DecodePng(png.data(), png.size(), direct));
        EXPECT_EQ(size.w, direct.width);
        EXPECT_EQ(size.h, direct.height);
        EXPECT_EQ(test.argb, direct.pixels);
        ASSERT_TRUE(DecodeWithPictureLibrary(png.data(), png.size(), library));
        if (c.libraryRight) {
          EXPECT_EQ(library.pixels, direct.pixels);
        }
        ASSERT_TRUE(Decode(png, whole));  // the whole decoder takes the PNG reader
        EXPECT_EQ(test.argb, whole.pixels);
        // The alpha plane, when there is one, is the pixels' own; an opaque picture needs none.
        EXPECT_EQ(c.opaque, direct.opaque);
        if (c.opaque) {
          EXPECT_TRUE(direct.alpha.empty());
        } else {
          ASSERT_EQ(direct.pixels.size(), direct.alpha.size());
          for (size_t i = 0; i < direct.pixels.size(); ++i) EXPECT_EQ(direct.pixels[i] >> 24, direct.alpha[i]) << i;
        }
      }
    }
  }
}

TEST(PictureDecoder, DamagedPngsAreRefusedAndTrailingBytesIgnored) {
  const std::string png = EncodePngLayout(MakePng(37, 11, 6, 8, false, Transparency::None).layout);
  ASSERT_FALSE(png.empty());
  const size_t idat = png.find("IDAT");
  ASSERT_NE(std::string::npos, idat);
  std::string badCrc = png, badStream = png, badHeader = png;
  badCrc[idat + 10] ^= 0x40;     // the chunk's data no longer matches its CRC
  badHeader[8 + 4 + 4 + 8] = 9;  // bit depth 9
  // A zlib stream that is not one (and a CRC made to fit it, as a crafted file would).
  badStream[idat + 4] = '\x7f';
  {
    const uint32_t length = (static_cast<uint32_t>(static_cast<uint8_t>(png[idat - 4])) << 24) |
                            (static_cast<uint32_t>(static_cast<uint8_t>(png[idat - 3])) << 16) |
                            (static_cast<uint32_t>(static_cast<uint8_t>(png[idat - 2])) << 8) |
                            static_cast<uint8_t>(png[idat - 1]);
    const uint32_t crc = Crc32(badStream.substr(idat, length + 4));
    for (int k = 0; k < 4; ++k) badStream[idat + 4 + length + k] = static_cast<char>(crc >> (24 - 8 * k));
  }
  struct Bad {
    const char* name;
    std::string data;
  } bad[] = {
      {"signature only", png.substr(0, 8)},
      {"cut in the header", png.substr(0, 20)},
      {"cut before the pixels", png.substr(0, idat)},
      {"cut in the pixels", png.substr(0, idat + 40)},
      {"damaged pixel chunk", badCrc},
      {"no compressed stream", badStream},
      {"damaged header (bit depth 9)", badHeader},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.name);
    DecodedPicture out;
    EXPECT_FALSE(DecodePng(b.data.data(), b.data.size(), out));
    int first = 0, second = 0;
    EXPECT_FALSE(DecodePicture(b.data.data(), b.data.size(), out, &first, &second));
    EXPECT_EQ(kPictureInvalidData, first);
    EXPECT_EQ(kPictureInvalidData, second);
  }
  DecodedPicture whole, cut, longer;
  ASSERT_TRUE(DecodePng(png.data(), png.size(), whole));
  const std::string noEnd = png.substr(0, png.size() - 12);  // the end chunk missing
  EXPECT_TRUE(DecodePng(noEnd.data(), noEnd.size(), cut));
  EXPECT_EQ(whole.pixels, cut.pixels);
  const std::string trailing = png + std::string(100, '\xAB');
  EXPECT_TRUE(DecodePng(trailing.data(), trailing.size(), longer));
  EXPECT_EQ(whole.pixels, longer.pixels);
}
