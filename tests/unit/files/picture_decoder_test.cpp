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
      {"small.png", 4, 3, true}, {"small.bmp", 4, 3, true}, {"small.tga", 4, 3, true},
      {"rle.tga", 4, 3, true},   {"small.jpg", 8, 8, true}, {"argb.dds", 4, 3, true},
      {"dxt1.dds", 4, 4, true},  {"dxt5.dds", 4, 4, true},  {"huge_header.png", 60000, 60000, false},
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
  // Data without a readable header has no declared size.
  int w = 0, h = 0;
  EXPECT_FALSE(ReadPictureSize("garbage", 7, w, h));
  EXPECT_FALSE(ReadPictureSize("\x89PNG\r\n\x1a\n", 8, w, h));
}
