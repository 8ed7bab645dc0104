// Video: colour conversion, the colour key and soft edges; the Ogg Theora reader
// (stream choice, pixel formats); the movie entity's results and end modes; the
// video kit decoding alone and on worker threads. Movies are written at test
// time by the repository's generator.
#include <gtest/gtest.h>

#include <ogg/ogg.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Orrery/Core/Log/GameLog.h"
#include "media/core/AudioManager.h"
#include "media/video/MovieEntity.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/Mixer.h"
#include "platform/os/Threads.h"
#include "platform/video/ColourConvert.h"
#include "platform/video/OggTheoraReader.h"
#include "platform/video/TheoraLibrary.h"
#include "platform/video/VideoKit.h"
#include "support/FileText.h"
#include "support/SoundFiles.h"
#include "support/TempDir.h"

using namespace lux::video;

namespace {

// Writes a movie with the generator; the path of the file.
std::string MakeMovie(const testsupport::TempDir& dir, const std::string& name, const std::string& options) {
  const std::string path = (dir / name).string();
  const std::string command = std::string(LUMARIS_BINARY_DIR) + "/bin/lumaris-make-movie '" + path + "' " + options;
  EXPECT_EQ(0, std::system(command.c_str())) << command;
  return path;
}

// The movie `from` written to `to` with its Theora identification header
// changed by `edit`, which is given a writer of big-endian fields (offset in the
// header, value, bytes); the packets are left as they are and the page's
// checksum is set again: what a hostile file declares.
std::string WithIdentHeader(const std::string& from, const std::string& to,
                            const std::function<void(const std::function<void(int, uint32_t, int)>&)>& edit) {
  std::ifstream in(from, std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const unsigned char ident[] = {0x80, 't', 'h', 'e', 'o', 'r', 'a'};
  for (size_t at = 0; at + 27 <= bytes.size();) {
    const size_t headerLen = 27 + bytes[at + 26];
    long bodyLen = 0;
    for (size_t i = at + 27; i < at + headerLen; ++i) bodyLen += bytes[i];
    unsigned char* body = &bytes[at + headerLen];
    if (bodyLen >= 30 && std::equal(ident, ident + 7, body)) {
      edit([&](int offset, uint32_t value, int size) {
        for (int i = 0; i < size; ++i) body[offset + i] = static_cast<unsigned char>(value >> (8 * (size - 1 - i)));
      });
      ogg_page page{&bytes[at], static_cast<long>(headerLen), body, bodyLen};
      ogg_page_checksum_set(&page);
    }
    at += headerLen + static_cast<size_t>(bodyLen);
  }
  std::ofstream(to, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return to;
}

// The movie `from` written to `to` with its header declaring another frame and
// picture (the picture's offset from the frame's left and bottom), the packets
// left as they are.
std::string WithDeclaredSize(const std::string& from, const std::string& to, int frameW, int frameH, int picW, int picH,
                             int picX = 0, int picYFromBottom = 0, int major = 3) {
  return WithIdentHeader(from, to, [&](const std::function<void(int, uint32_t, int)>& put) {
    put(10, static_cast<uint32_t>((frameW + 15) / 16), 2);
    put(12, static_cast<uint32_t>((frameH + 15) / 16), 2);
    put(14, static_cast<uint32_t>(picW), 3);
    put(17, static_cast<uint32_t>(picH), 3);
    put(7, static_cast<uint32_t>(major), 1);
    put(20, static_cast<uint32_t>(picX), 1);
    put(21, static_cast<uint32_t>(picYFromBottom), 1);
  });
}

// The movie `from` written to `to` with its header declaring the frame rate
// numerator / denominator (each any 32-bit number).
std::string WithFrameRate(const std::string& from, const std::string& to, uint32_t numerator, uint32_t denominator) {
  return WithIdentHeader(from, to, [&](const std::function<void(int, uint32_t, int)>& put) {
    put(22, numerator, 4);
    put(26, denominator, 4);
  });
}

// The movie `from` written to `to` with the granule position of its last page
// set to `granule` (what a hostile file, or a stream cut out of a longer one,
// claims); the packets are left as they are.
std::string WithLastGranule(const std::string& from, const std::string& to, int64_t granule) {
  std::ifstream in(from, std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t last = 0;
  for (size_t at = 0; at + 27 <= bytes.size();) {
    last = at;
    const size_t headerLen = 27 + bytes[at + 26];
    size_t bodyLen = 0;
    for (size_t i = at + 27; i < at + headerLen; ++i) bodyLen += bytes[i];
    at += headerLen + bodyLen;
  }
  for (int i = 0; i < 8; ++i)
    bytes[last + 6 + i] = static_cast<unsigned char>(static_cast<uint64_t>(granule) >> (8 * i));
  const size_t headerLen = 27 + bytes[last + 26];
  ogg_page page{&bytes[last], static_cast<long>(headerLen), &bytes[last + headerLen],
                static_cast<long>(bytes.size() - last - headerLen)};
  ogg_page_checksum_set(&page);
  std::ofstream(to, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return to;
}

// The movie `from` written to `to` with its video packet `index` (0 the first
// after the three headers) damaged: its first bit is set, which marks a header,
// and the decoder refuses it in a frame's place.
std::string WithDamagedPacket(const std::string& from, const std::string& to, int index) {
  std::ifstream in(from, std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  int packet = 0;  // packets begun so far
  for (size_t at = 0; at + 27 <= bytes.size();) {
    const int segments = bytes[at + 26];
    const size_t headerLen = 27 + static_cast<size_t>(segments);
    size_t offset = at + headerLen;
    bool begins = (bytes[at + 5] & 1) == 0;  // not the rest of a packet from the page before
    bool changed = false;
    for (int i = 0; i < segments; ++i) {
      const int lace = bytes[at + 27 + static_cast<size_t>(i)];
      if (begins && packet++ == index + 3) {
        EXPECT_GT(lace, 0) << "an empty packet cannot be damaged";
        bytes[offset] |= 0x80;
        changed = true;
      }
      offset += static_cast<size_t>(lace);
      begins = lace < 255;
    }
    if (changed) {
      ogg_page page{&bytes[at], static_cast<long>(headerLen), &bytes[at + headerLen],
                    static_cast<long>(offset - at - headerLen)};
      ogg_page_checksum_set(&page);
    }
    at = offset;
  }
  EXPECT_GT(packet, index + 3) << "the movie has no packet " << index;
  std::ofstream(to, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return to;
}

uint32_t Rgb(uint32_t argb) { return argb & 0xFFFFFFu; }
int Channel(uint32_t argb, int shift) { return static_cast<int>((argb >> shift) & 0xFF); }

// The ARGB colour at (x, y) of the frame the reader decoded last.
uint32_t PixelOfLastFrame(COggTheoraReader& reader, int x, int y) {
  SFramePlanes planes;
  EXPECT_TRUE(reader.GetFrame(planes));
  const SPictureFormat& f = reader.Format();
  std::vector<uint32_t> out(static_cast<size_t>(f.width) * f.height);
  ConvertPicture(planes.planes, f.chroma, f.x, f.y, f.width, f.height, SColourKey(), false, 0, 0, out.data(), f.width);
  return out[static_cast<size_t>(y) * f.width + x];
}

// A kit frame's picture as ARGB pixels.
std::vector<uint32_t> ArgbOf(const SVideoFrame& frame) {
  std::vector<uint32_t> out(static_cast<size_t>(frame.width) * frame.height);
  frame.ToArgb(out.data(), frame.width);
  return out;
}

}  // namespace

TEST(ColourConvert, StudioRangeToRgb) {
  struct {
    uint8_t y, cb, cr;
    uint32_t rgb;
  } cases[] = {
      {16, 128, 128, 0x000000},  {235, 128, 128, 0xFFFFFF},
      {126, 128, 128, 0x808080}, {145, 54, 34, 0x00FF01},  // BT.601 green
      {81, 90, 240, 0xFF0000},                             // BT.601 red
  };
  for (const auto& c : cases) {
    const uint32_t argb = YCbCrToArgb(PackYCbCr(c.y, c.cb, c.cr), SColourKey());
    EXPECT_EQ(0xFFu, argb >> 24);
    EXPECT_EQ(c.rgb, Rgb(argb)) << int(c.y) << "," << int(c.cb) << "," << int(c.cr);
  }
}

TEST(ColourConvert, PicturesConvertPixelByPixelInEveryChromaLayout) {
  // Planes of made-up values; the picture starts at an odd column and row.
  const int fw = 20, fh = 12, picX = 3, picY = 1, w = 15, h = 10;
  std::vector<uint8_t> y(fw * fh), cb(fw * fh), cr(fw * fh);
  for (size_t i = 0; i < y.size(); ++i) {
    y[i] = static_cast<uint8_t>(i * 37 + 11);
    cb[i] = static_cast<uint8_t>(i * 53 + 7);
    cr[i] = static_cast<uint8_t>(i * 29 + 201);
  }
  struct {
    EChroma chroma;
    int cx, cy;
  } layouts[] = {{EChroma::k420, 1, 1}, {EChroma::k422, 1, 0}, {EChroma::k444, 0, 0}};
  for (const auto& l : layouts) {
    const SPlane planes[3] = {{y.data(), fw}, {cb.data(), fw >> l.cx}, {cr.data(), fw >> l.cx}};
    std::vector<uint32_t> out(w * h);
    ConvertPicture(planes, l.chroma, picX, picY, w, h, SColourKey(), false, 0, 0, out.data(), w);
    for (int r = 0; r < h; ++r)
      for (int c = 0; c < w; ++c) {
        const int lx = picX + c, ly = picY + r;
        const uint32_t want = YCbCrToArgb(PackYCbCr(y[ly * fw + lx], cb[(ly >> l.cy) * (fw >> l.cx) + (lx >> l.cx)],
                                                    cr[(ly >> l.cy) * (fw >> l.cx) + (lx >> l.cx)]),
                                          SColourKey());
        ASSERT_EQ(want, out[r * w + c]) << static_cast<int>(l.chroma) << " at " << c << "," << r;
      }
  }
}

TEST(ColourConvert, EveryChromaPairWithManyLumaValuesGivesTheExactTerms) {
  // 4:2:0: chroma sample (i, j) is Cb i, Cr j, so all 65,536 pairs appear, each
  // under four luma values; two luma patterns put every luma value under each
  // Cb and each Cr. Rows start at both chroma phases (the conversion runs
  // eight pixels at a time from a chroma pair).
  const int w = 512, h = 512;
  std::vector<uint8_t> cb(256 * 256), cr(256 * 256), y(w * h);
  for (int j = 0; j < 256; ++j)
    for (int i = 0; i < 256; ++i) {
      cb[j * 256 + i] = static_cast<uint8_t>(i);
      cr[j * 256 + i] = static_cast<uint8_t>(j);
    }
  for (int pattern = 0; pattern < 2; ++pattern) {
    for (int r = 0; r < h; ++r)
      for (int c = 0; c < w; ++c) y[r * w + c] = static_cast<uint8_t>(pattern ? c * 7 + r * 13 : c + (r >> 1) * 3);
    const SPlane planes[3] = {{y.data(), w}, {cb.data(), 256}, {cr.data(), 256}};
    for (int picX : {0, 1}) {
      const int pw = w - picX;
      std::vector<uint32_t> out(static_cast<size_t>(pw) * h);
      ConvertPicture(planes, EChroma::k420, picX, 0, pw, h, SColourKey(), false, 0, 0, out.data(), pw);
      for (int r = 0; r < h; ++r)
        for (int c = 0; c < pw; ++c) {
          const int lx = picX + c;
          const uint32_t want = YCbCrToArgb(
              PackYCbCr(y[r * w + lx], cb[(r >> 1) * 256 + (lx >> 1)], cr[(r >> 1) * 256 + (lx >> 1)]), SColourKey());
          ASSERT_EQ(want, out[static_cast<size_t>(r) * pw + c])
              << "pattern " << pattern << ", start " << picX << ", pixel " << c << "," << r;
        }
    }
  }
}

TEST(ColourConvert, ColourKeyTable) {
  SColourKey green;
  green.on = true;
  struct {
    uint32_t in, out;
  } cases[] = {
      {0xFF00FF00, 0x00000000},  // pure key colour: transparent, the cast removed
      {0xFF808080, 0xFF808080},  // grey: unchanged and opaque
      {0xFF64A064, 0xB9646464},  // green 60 above the mean: alpha 185
      {0xFF649664, 0xFF646464},  // 50 above: opaque, the cast still removed
      {0xFF10FF10, 0x00101010},  // more than 200 above: transparent
      {0xFFFF8000, 0xFFFF8000},  // green not the largest: unchanged
  };
  for (const auto& c : cases) EXPECT_EQ(c.out, ApplyColourKey(c.in, green)) << std::hex << c.in;
  SColourKey blue = green;
  blue.channel = 2;
  EXPECT_EQ(0x00000000u, ApplyColourKey(0xFF0000FF, blue));
  EXPECT_EQ(0xFF00FF00u, ApplyColourKey(0xFF00FF00, blue));
}

TEST(ColourConvert, SoftEdges) {
  struct {
    int x, y;
    int alpha;
  } cases[] = {
      {0, 240, 0}, {10, 240, 127},  {19, 240, 255},  {10, 10, 63},  {320, 240, 255},
      {320, 0, 0}, {630, 240, 127}, {320, 470, 127}, {639, 479, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(c.alpha, SoftEdgeAlpha(c.x, c.y, 640, 480, 20, 20, 255)) << c.x << "," << c.y;
  // Interior pixels keep the colour key's transparency unless it is nearly opaque.
  EXPECT_EQ(100, SoftEdgeAlpha(320, 240, 640, 480, 20, 20, 100));
  EXPECT_EQ(255, SoftEdgeAlpha(320, 240, 640, 480, 20, 20, 245));
}

// Soft sizes are any int a script gives (below 1 counts as 1): 65536 by
// 65536 made the corners' divisor 0 in 32 bits (the program died of SIGFPE),
// and sizes near the int range overflowed w - sx and the corners' product.
// Every pixel of the picture, and a few outside it, gets an alpha within
// 0..255 (the sanitizer build reports any overflow or division by zero).
TEST(ColourConvert, SoftEdgesOfAnySize) {
  constexpr int kMax = std::numeric_limits<int>::max(), kMin = std::numeric_limits<int>::min();
  const int sizes[] = {kMin, -5, 0, 1, 20, 46341, 65536, 1 << 24, kMax - 1, kMax};
  const int xs[] = {kMin, -1, 0, 1, 10, 319, 320, 639, 640, kMax};
  for (int sx : sizes)
    for (int sy : sizes)
      for (int x : xs)
        for (int y : xs) {
          const int a = SoftEdgeAlpha(x, y, 640, 480, sx, sy, 255);
          ASSERT_TRUE(a >= 0 && a <= 255) << sx << " " << sy << " " << x << " " << y;
        }
  // A ramp wider than the picture: the corner share of the square of sizes.
  EXPECT_EQ(0, SoftEdgeAlpha(0, 240, 640, 480, 65536, 65536, 255));
  EXPECT_EQ(255LL * 320 * 240 / (65536LL * 65536), SoftEdgeAlpha(320, 240, 640, 480, 65536, 65536, 255));
  EXPECT_EQ(0, SoftEdgeAlpha(639, 479, 640, 480, kMax, kMax, 255));
  // The sizes of before keep their alphas (the table above).
  EXPECT_EQ(63, SoftEdgeAlpha(10, 10, 640, 480, 20, 20, 255));
  // Through the whole picture's conversion, as the movie entity makes it.
  std::vector<uint8_t> luma(64 * 48, 128), chroma(32 * 24, 128);
  const SPlane planes[3] = {{luma.data(), 64}, {chroma.data(), 32}, {chroma.data(), 32}};
  std::vector<uint32_t> out(64 * 48);
  for (int size : {65536, kMax}) {
    ConvertPicture(planes, EChroma::k420, 0, 0, 64, 48, SColourKey(), true, size, size, out.data(), 64);
    EXPECT_EQ(0u, out[0] >> 24) << size;
  }
}

TEST(ColourConvert, AlphaHalfOfAFrame) {
  // A 4x1 frame: two colour pixels, then the grey alpha picture.
  const uint32_t frame[4] = {0xFF112233, 0xFF445566, 0xFF7F0000, 0xFF200000};
  uint32_t out[2] = {0, 0};
  CopyFrameRows(frame, 4, 1, 2, 1, true, out, 2);
  EXPECT_EQ(0x7F112233u, out[0]);
  EXPECT_EQ(0x20445566u, out[1]);
}

TEST(OggTheora, LowestSerialTheoraStreamIsChosenOtherStreamsDropped) {
  testsupport::TempDir dir("video");
  // Theora 7 (grey frames), Theora 3 (green), Vorbis 5.
  const std::string file = MakeMovie(dir, "streams.ogv", "--serial 7 --second 3 --vorbis 5 --frames 6");
  COggTheoraReader reader;
  ASSERT_TRUE(reader.Open(CDataSource::OpenFile(file)));
  EXPECT_EQ(3u, reader.TheoraSerial());
  int frames = 0, shown = 0;
  for (int r; (r = reader.DecodeNextPacket()) != -1; ++frames) {
    if (r == 0 && ++shown == 1) {
      const uint32_t c = PixelOfLastFrame(reader, 10, 10);
      EXPECT_LT(Channel(c, 16), 20);
      EXPECT_GT(Channel(c, 8), 230);
    }
  }
  EXPECT_EQ(6, frames);
  EXPECT_NEAR(6.0 / 25.0, reader.FrameTime(), 1e-9);
}

TEST(OggTheora, PixelFormatsAreHonoured) {
  testsupport::TempDir dir("video");
  for (const char* format : {"420", "422", "444"}) {
    const std::string file = MakeMovie(dir, std::string("green") + format + ".ogv",
                                       std::string("--pattern green --frames 2 --size 48x32 --format ") + format);
    COggTheoraReader reader;
    ASSERT_TRUE(reader.Open(CDataSource::OpenFile(file))) << format;
    ASSERT_EQ(0, reader.DecodeNextPacket());
    for (int x : {0, 23, 47}) {
      const uint32_t c = PixelOfLastFrame(reader, x, 31);
      EXPECT_NEAR(0, Channel(c, 16), 8) << format << " x " << x;
      EXPECT_NEAR(255, Channel(c, 8), 8) << format << " x " << x;
      EXPECT_NEAR(0, Channel(c, 0), 8) << format << " x " << x;
    }
  }
}

TEST(OggTheora, RefusesWhatIsNoTheoraMovie) {
  COggTheoraReader reader;
  EXPECT_FALSE(reader.Open(nullptr));
  EXPECT_FALSE(reader.Open(CDataSource::FromBytes(std::vector<uint8_t>(5000, 0x4F), "garbage")));
  EXPECT_FALSE(reader.HasTheora());
  EXPECT_EQ(-1, reader.DecodeNextPacket());
  EXPECT_EQ(0.0, reader.FrameTime());
}

// The decoder library is opened by the first movie; a library that is missing,
// or lacks a function, refuses every movie with a report that says so.
TEST(OggTheora, DecoderLibraryThatCannotBeLoadedRefusesMoviesWithItsReason) {
  testsupport::TempDir dir("video");
  const std::string file = MakeMovie(dir, "frames.ogv", "--frames 2");
  ASSERT_TRUE(TheoraLibrary().Ready()) << TheoraLibrary().Error();
  struct SCase {
    const char* soname;
    const char* reason;  // in the report
  } cases[] = {
      {"libno-such-video-decoder.so.1", "libno-such-video-decoder.so.1"},
      {"libogg.so.0", "libogg.so.0 has no function th_info_init"},  // loads, but is no decoder
  };
  for (const SCase& c : cases) {
    const CTheoraLibrary library(c.soname);
    EXPECT_FALSE(library.Ready()) << c.soname;
    SetTheoraLibraryForTests(&library);
    COggTheoraReader reader;
    EXPECT_FALSE(reader.Open(CDataSource::OpenFile(file))) << c.soname;
    const std::string report = reader.FailureText("frames.ogv");
    EXPECT_EQ(0u, report.find("Can't play movie file frames.ogv: the video decoder is missing (")) << report;
    EXPECT_NE(std::string::npos, report.find(c.reason)) << report;
    SOLVFramework::CMovieEntity movie;
    EXPECT_EQ(0, movie.PlayMovie(file, "")) << c.soname;
    CVideoManager* manager = CVideoManager::Create(0);
    std::string error;
    EXPECT_EQ(nullptr, manager->CreateClip(CDataSource::OpenFile(file), 8, &error));
    EXPECT_NE(std::string::npos, error.find(c.reason)) << error;
    CVideoManager::Destroy();
    SetTheoraLibraryForTests(nullptr);
  }
  // The process's library plays it.
  COggTheoraReader reader;
  ASSERT_TRUE(reader.Open(CDataSource::OpenFile(file)));
  EXPECT_EQ(0, reader.DecodeNextPacket());
  COggTheoraReader junk;
  EXPECT_FALSE(junk.Open(CDataSource::FromBytes(std::vector<uint8_t>(100, 1), "junk.ogv")));
  EXPECT_EQ("Can't find theora stream in file: junk.ogv", junk.FailureText("junk.ogv"));
}

// The frame a header declares is checked before the decoder is made: a frame
// larger than a movie may have is refused with that reason, by the reader, the
// movie entity and the video kit alike.
TEST(OggTheora, DeclaredSizesThatCannotPlayAreRefusedWithTheReason) {
  testsupport::TempDir dir("video");
  testsupport::TempDir logDir("videolog");
  CGameLog::Instance().SetPath((logDir / "Log.html").string());
  CGameLog::Instance().WriteSystemInfo();
  const std::string small = MakeMovie(dir, "small.ogv", "--frames 4 --size 64x48");
  struct {
    int frameW, frameH, picW, picH, picX, picYFromBottom;
    const char* refusal;  // empty: it plays
    int major = 3;        // the Theora version's first number
  } cases[] = {
      {4096, 4096, 4096, 4096, 0, 0,
       "its frame of 4096 x 4096 pixels is larger than a movie may have (4096 on a side, 4194304 pixels)"},
      {8192, 16, 8192, 16, 0, 0, "its frame of 8192 x 16 pixels is larger than a movie may have"},
      {4096, 1040, 4000, 1040, 0, 0, "its frame of 4096 x 1040 pixels is larger than a movie may have"},
      // Headers the decoder itself refuses: the reason is read from the header.
      {0, 0, 0, 0, 0, 0, "its frame of 0 x 0 pixels is empty"},
      {64, 48, 100, 100, 0, 0, "its picture of 100 x 100 pixels is larger than its frame of 64 x 48 pixels"},
      {64, 48, 64, 48, 10, 0, "its picture of 64 x 48 pixels at 10, 0 lies outside its frame of 64 x 48 pixels"},
      {64, 48, 64, 48, 0, 10, "its picture of 64 x 48 pixels at 0, -10 lies outside its frame of 64 x 48 pixels"},
      {64, 48, 64, 48, 0, 0, "its Theora version 4.", 4},
      {2048, 2048, 2048, 2048, 0, 0, ""},
      {3840, 1088, 3840, 1080, 0, 0, ""},  // a 1920 x 1080 video with its alpha half
  };
  for (const auto& c : cases) {
    const std::string name = "declared" + std::to_string(c.frameW) + "x" + std::to_string(c.frameH) + "+" +
                             std::to_string(c.picX) + "+" + std::to_string(c.picYFromBottom) + "-" +
                             std::to_string(c.picW) + "-v" + std::to_string(c.major) + ".ogv";
    SCOPED_TRACE(name);
    const std::string file = WithDeclaredSize(small, (dir / name).string(), c.frameW, c.frameH, c.picW, c.picH, c.picX,
                                              c.picYFromBottom, c.major);
    COggTheoraReader reader;
    const bool opened = reader.Open(CDataSource::OpenFile(file));
    CVideoManager* manager = CVideoManager::Create(0);
    std::string error;
    CVideoClip* clip = manager->CreateClip(CDataSource::OpenFile(file), 8, &error);
    SOLVFramework::CMovieEntity movie;
    const int played = movie.PlayMovie(file, "");
    if (*c.refusal) {
      EXPECT_FALSE(opened);
      const std::string report = reader.FailureText(file);
      EXPECT_EQ(0u, report.find("Can't play movie file " + file + ": " + c.refusal)) << report;
      EXPECT_EQ(nullptr, clip);
      EXPECT_EQ(report, error);
      EXPECT_EQ(0, played);
      EXPECT_NE(std::string::npos, testsupport::ReadFile(logDir / "Log.html").find(CGameLog::Escape(report)));
    } else {
      EXPECT_TRUE(opened);
      EXPECT_EQ(c.picW, reader.Format().width);
      ASSERT_NE(nullptr, clip);
      // The frames queued ahead stay within their byte bound: 4 frames of about 16 MB.
      EXPECT_EQ(8, clip->GetPrecachedFrames());
      EXPECT_EQ(4, clip->QueueLength());
      EXPECT_EQ(1, played);
      movie.StopMovie();
    }
    if (clip) manager->DestroyClip(clip);
    CVideoManager::Destroy();
  }
  CGameLog::Instance().SetPath("");
}

TEST(MovieEntity, ResultsAndEndModes) {
  testsupport::TempDir dir("video");
  const std::string file = MakeMovie(dir, "frames.ogv", "--frames 10 --fps 25");
  {
    SOLVFramework::CMovieEntity movie;
    EXPECT_EQ(0, movie.PlayMovie((dir / "missing.ogv").string(), ""));
    EXPECT_EQ(1, movie.PlayMovie(file, ""));
    EXPECT_EQ(-1, movie.PlayMovie(file, ""));
    // The first frame shows at once; after that only the last frame decoded
    // in an update is converted.
    EXPECT_EQ(1, movie.FramesShown());
    movie.Update(0.2f);
    EXPECT_EQ(2, movie.FramesShown());
    // The length comes from a second handle: playback goes on afterwards.
    EXPECT_NEAR(0.4f, movie.GetDuration(), 1e-6);
    movie.Update(0.04f);
    EXPECT_TRUE(movie.IsPlaying());
    EXPECT_EQ(3, movie.FramesShown());
    // Destroy on end (the default): closed at the end, the entity stays.
    movie.Update(1.0f);
    EXPECT_FALSE(movie.IsPlaying());
    EXPECT_EQ(0.0f, movie.GetTimePosition());
  }
  {
    SOLVFramework::CMovieEntity movie;
    movie.SetRepeat(true);
    ASSERT_EQ(1, movie.PlayMovie(file, ""));
    for (int i = 0; i < 5; ++i) movie.Update(0.3f);
    EXPECT_TRUE(movie.IsPlaying());  // restarted at every end
  }
  {
    SOLVFramework::CMovieEntity movie;
    movie.SetDestroyOnEnd(false);
    ASSERT_EQ(1, movie.PlayMovie(file, ""));
    movie.Update(2.0f);
    EXPECT_FALSE(movie.IsPlaying());
    EXPECT_NEAR(0.4f, movie.GetTimePosition(), 1e-6);  // the last frame stays
    // A movie that ended this way is closed before the next one plays.
    EXPECT_EQ(1, movie.PlayMovie(file, ""));
  }
  SOLVFramework::CMovieEntity modes;
  modes.SetAlpha(true, 7);
  EXPECT_EQ(2, modes.ColourKey().channel);
}

// However far behind its clock a movie is (a long stall, or packets whose
// times never reach the clock), one update decodes a bounded number of packets;
// the following updates catch up.
TEST(MovieEntity, AnUpdateFarBehindItsClockDecodesABoundedNumberOfPackets) {
  testsupport::TempDir dir("video");
  const std::string file = MakeMovie(dir, "long.ogv", "--frames 200 --fps 25 --size 16x16");
  SOLVFramework::CMovieEntity movie;
  ASSERT_EQ(1, movie.PlayMovie(file, ""));
  EXPECT_NEAR(1 / 25.0f, movie.GetTimePosition(), 1e-6);
  movie.Update(100.0f);
  EXPECT_TRUE(movie.IsPlaying());
  EXPECT_NEAR((1 + COggTheoraReader::kMaxStepPackets) / 25.0f, movie.GetTimePosition(), 1e-5);
  int updates = 1;
  while (movie.IsPlaying() && updates < 10) {
    movie.Update(0.0f);
    ++updates;
  }
  EXPECT_FALSE(movie.IsPlaying());
  EXPECT_EQ(4, updates);  // 199 packets, 64 an update
}

TEST(MovieEntity, TheSoundIsTheClockAndItsEndEndsTheMovie) {
  testsupport::TempDir dir("video");
  // 12 frames (0.48 s) against a sound of 0.2 s at 22,050 Hz.
  const std::string file = MakeMovie(dir, "frames.ogv", "--frames 12 --fps 25");
  const std::string sound = (dir / "sound.wav").string();
  testsupport::ToneSpec tone;
  tone.rate = 22050;
  tone.frames = 4410;
  ASSERT_TRUE(testsupport::WriteTone(sound, tone));
  CAudioManager audio;
  audio.SetDevice(lux::audio::CAudioDevice::CreateManual(22050));
  SOLVFramework::CMovieEntity movie;
  movie.SetAudioManager(&audio);
  ASSERT_EQ(1, movie.PlayMovie(file, sound));
  ASSERT_NE(nullptr, movie.Sound());
  EXPECT_TRUE(movie.Sound()->IsStreamed());  // not decoded whole before the first frame
  // The clock is the sound's position, not the time steps: nothing moves until
  // sound is played out.
  movie.Update(1.0f);
  EXPECT_TRUE(movie.IsPlaying());
  EXPECT_LT(movie.GetTimePosition(), 0.05f);
  std::vector<float> buffer(2 * 2205);
  audio.GetDevice()->Mixer().Render(buffer.data(), 2205);  // 0.1 s
  movie.Update(0.0f);
  EXPECT_NEAR(0.12f, movie.GetTimePosition(), 0.041f);
  // The sound ends first: the rest of the video is decoded in that update and
  // the movie ends (and closes, by default).
  audio.GetDevice()->Mixer().Render(buffer.data(), 2205);
  audio.GetDevice()->Mixer().Render(buffer.data(), 2205);
  const int shownBefore = movie.FramesShown();
  movie.Update(0.0f);
  EXPECT_FALSE(movie.IsPlaying());
  EXPECT_EQ(shownBefore, movie.FramesShown());  // the frames decoded at the end are not shown
}

// A movie's sound is heard at its group's volume from its first sample: the
// mixer ramps a change of volume over one buffer, so a sound started before its
// volume is set began that buffer at full volume (a 0.5 source peaked at 0.4995
// with the sound volume at 0). Each entity's sound follows the sound volume by
// default, the music volume with SetUseSfxVolume(false); the first buffer, and
// the first after a pause, peak at the source's level times that volume.
TEST(MovieEntity, ItsSoundIsHeardAtItsVolumeFromTheFirstSample) {
  testsupport::TempDir dir("video");
  const std::string file = MakeMovie(dir, "frames.ogv", "--frames 12 --fps 25");
  const std::string sound = (dir / "sound.wav").string();
  testsupport::ToneSpec tone;  // a constant level of 0.5
  tone.rate = 22050;
  tone.frames = 11025;
  ASSERT_TRUE(testsupport::WriteTone(sound, tone));
  struct Case {
    bool sfx;
    float soundVolume, musicVolume, peak;
  } cases[] = {{true, 0.0f, 1.0f, 0.0f}, {false, 1.0f, 0.0f, 0.0f}, {true, 0.5f, 1.0f, 0.25f}};
  auto peakOf = [](CAudioManager& audio) {
    std::vector<float> buffer(2 * 1024);
    audio.GetDevice()->Mixer().Render(buffer.data(), 1024);
    float peak = 0.0f;
    for (float v : buffer) peak = std::max(peak, std::fabs(v));
    return peak;
  };
  for (const Case& c : cases) {
    CAudioManager audio;
    audio.SetDevice(lux::audio::CAudioDevice::CreateManual(22050));
    audio.SetSoundVolume(c.soundVolume);
    audio.SetMusicVolume(c.musicVolume);
    SOLVFramework::CMovieEntity movie;
    movie.SetAudioManager(&audio);
    if (!c.sfx) movie.SetUseSfxVolume(false);
    ASSERT_EQ(1, movie.PlayMovie(file, sound));
    EXPECT_NEAR(c.peak, peakOf(audio), 1e-3) << c.sfx << " " << c.soundVolume;
    // Paused while the volumes change: it goes on at the new volume.
    movie.Stop();
    audio.SetSoundVolume(c.musicVolume);
    audio.SetMusicVolume(c.soundVolume);
    movie.Go();
    EXPECT_NEAR(c.sfx ? 0.5f * c.musicVolume : 0.5f * c.soundVolume, peakOf(audio), 1e-3) << c.sfx << " after a pause";
  }
}

// The movie's own thread decodes ahead of the frame on show, and the frames
// shown are those of decoding each packet when the clock reaches it: the same
// pictures at the same times, through a catch-up, a damaged packet and restarts.
// Where the thread cannot be started, the movie decodes on the updating thread
// and says so.
TEST(MovieEntity, DecodingAheadShowsTheFramesOfDecodingOnTheUpdatingThread) {
  testsupport::TempDir dir("video");
  testsupport::TempDir logDir("videolog");
  CGameLog::Instance().SetPath((logDir / "Log.html").string());
  CGameLog::Instance().WriteSystemInfo();
  const std::string plain = MakeMovie(dir, "plain.ogv", "--pattern detail --frames 14 --fps 25 --size 40x30");
  const std::string file = WithDamagedPacket(plain, (dir / "damaged.ogv").string(), 5);
  {
    COggTheoraReader reader;
    ASSERT_TRUE(reader.Open(CDataSource::OpenFile(file)));
    std::vector<int> results;
    for (int i = 0; i < 7; ++i) results.push_back(reader.DecodeNextPacket());
    EXPECT_EQ((std::vector<int>{0, 0, 0, 0, 0, results[5], 0}), results);
    EXPECT_LT(results[5], -1);  // refused, and the packets after it decode
  }
  struct SShown {
    float time;
    std::vector<uint8_t> picture;
    bool operator==(const SShown& o) const { return time == o.time && picture == o.picture; }
  };
  // Time steps: frame by frame, a step of several frames, nothing, and past the
  // end (the movie repeats) twice.
  const float steps[] = {0.04f, 0.04f, 0.04f, 0.2f,  0.0f,  0.04f, 0.04f, 0.04f, 0.04f, 0.04f, 0.04f,
                         0.04f, 0.4f,  0.04f, 0.04f, 0.04f, 0.6f,  0.04f, 0.12f, 0.04f, 0.04f};
  auto play = [&](bool threads) {
    lux::os::LimitThreadStartsForTests(threads ? -1 : 0);
    std::vector<SShown> shown;
    SOLVFramework::CMovieEntity movie;
    movie.SetRepeat(true);
    movie.WatchFramesForTests([&](const SPlane planes[3], int x, int y) {
      SVideoFrame picture;
      picture.CopyPicture(planes, EChroma::k420, x, y, 40, 30);
      shown.push_back({movie.GetTimePosition(), picture.bytes});
    });
    EXPECT_EQ(1, movie.PlayMovie(file, ""));
    EXPECT_EQ(threads, movie.DecodesAhead());
    for (float dt : steps) {
      movie.Update(dt);
      EXPECT_TRUE(movie.IsPlaying());
    }
    lux::os::LimitThreadStartsForTests(-1);
    return shown;
  };
  const std::vector<SShown> alone = play(false);
  const std::string log = testsupport::ReadFile(logDir / "Log.html");
  EXPECT_NE(std::string::npos,
            log.find(CGameLog::Escape("Movie file " + file +
                                      " is decoded on the main thread: its decoding thread could not be started (")))
      << log;
  const std::vector<SShown> ahead = play(true);
  EXPECT_EQ(log, testsupport::ReadFile(logDir / "Log.html"));  // no row when the thread runs
  CGameLog::Instance().SetPath("");
  ASSERT_EQ(alone.size(), ahead.size());
  for (size_t i = 0; i < alone.size(); ++i) EXPECT_TRUE(alone[i] == ahead[i]) << "frame " << i << " shown";
  // The walk went through restarts (one within a single step), and the
  // pictures of different times differ.
  EXPECT_GE(alone.size(), 14u);
  int restarts = 0;
  for (size_t i = 1; i < alone.size(); ++i) {
    restarts += alone[i].time <= alone[i - 1].time;
    if (alone[i].time != alone[i - 1].time) {
      EXPECT_NE(alone[i].picture, alone[i - 1].picture) << "frame " << i;
    }
  }
  EXPECT_EQ(3, restarts);
}

// A movie closed, stopped or destroyed while its thread decodes the next
// packets stops cleanly, and plays again from the start.
TEST(MovieEntity, AMovieEndedWhileItsNextPacketsAreDecodedStopsCleanly) {
  testsupport::TempDir dir("video");
  const std::string file = MakeMovie(dir, "long.ogv", "--pattern detail --frames 60 --fps 25 --size 320x240");
  const struct {
    const char* name;
    std::function<void(SOLVFramework::CMovieEntity&)> end;
  } cases[] = {
      {"stopped at once", [](SOLVFramework::CMovieEntity& m) { m.StopMovie(); }},
      {"stopped after a step",
       [](SOLVFramework::CMovieEntity& m) {
         m.Update(0.1f);
         m.StopMovie();
       }},
      {"destroyed by its owner", [](SOLVFramework::CMovieEntity&) {}},
      {"paused, resumed and stopped",
       [](SOLVFramework::CMovieEntity& m) {
         m.Stop();
         m.Go();
         m.Update(0.04f);
         m.StopMovie();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto movie = std::make_unique<SOLVFramework::CMovieEntity>();
    ASSERT_EQ(1, movie->PlayMovie(file, ""));
    EXPECT_TRUE(movie->DecodesAhead());
    c.end(*movie);
    if (movie->IsPlaying()) {
      movie.reset();
      continue;
    }
    EXPECT_EQ(0.0f, movie->GetTimePosition());
    ASSERT_EQ(1, movie->PlayMovie(file, ""));
    EXPECT_NEAR(1 / 25.0f, movie->GetTimePosition(), 1e-6);
    movie->Update(0.05f);
    EXPECT_NEAR(2 / 25.0f, movie->GetTimePosition(), 1e-6);
  }
}

TEST(VideoKit, ThreadedDecodingGivesTheSameFramesAsDecodingAlone) {
  testsupport::TempDir dir("video");
  const std::string file = MakeMovie(dir, "frames.ogv", "--frames 12 --fps 25 --size 32x32");
  auto sequence = [&](int workers) {
    CVideoManager::Destroy();
    CVideoManager* manager = CVideoManager::Create(workers);
    CVideoClip* clip = manager->CreateClip(CDataSource::LoadFile(file), 4);
    EXPECT_NE(nullptr, clip);
    std::vector<int> seen;
    if (!clip) return seen;
    EXPECT_EQ(12, clip->FrameCount());
    EXPECT_EQ(25, clip->Fps());
    EXPECT_NEAR(12.0 / 25.0, clip->Duration(), 1e-9);
    clip->Play();
    for (int step = 0; step < 40 && !clip->IsDone(); ++step) {
      // Wait for the frame due now (threads decode it in the background).
      const SVideoFrame* frame = clip->NextFrame();
      for (int wait = 0; wait < 5000 && !frame; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        frame = clip->NextFrame();
      }
      if (!frame) break;
      seen.push_back(frame->number * 1000 + Channel(ArgbOf(*frame)[0], 8));
      clip->PopFrame();
      clip->Update(1.0f / 25.0f);
    }
    EXPECT_TRUE(clip->IsDone());
    manager->DestroyClip(clip);
    return seen;
  };
  const std::vector<int> alone = sequence(0);
  const std::vector<int> threaded = sequence(3);
  CVideoManager::Destroy();
  ASSERT_EQ(12u, alone.size());
  EXPECT_EQ(alone, threaded);
}

// Decoding on the calling thread (no workers) decodes a bounded number of
// packets per call; a seek asked for again while its frame is being decoded
// (as the last-frame wait does) goes on instead of starting over.
TEST(VideoKit, ASeekAskedForAgainGoesOnAndEachCallDecodesABoundedNumber) {
  testsupport::TempDir dir("video");
  const std::string file = MakeMovie(dir, "long.ogv", "--frames 200 --fps 25 --size 16x16");
  CVideoManager* manager = CVideoManager::Create(0);
  CVideoClip* clip = manager->CreateClip(CDataSource::OpenFile(file), 8);
  ASSERT_NE(nullptr, clip);
  const SVideoFrame* frame = nullptr;
  int calls = 0;
  for (; !frame && calls < 10; ++calls) {
    clip->Seek(6.0);
    frame = clip->NextFrame();
  }
  ASSERT_NE(nullptr, frame);
  EXPECT_EQ(3, calls);  // 150 frames before 6 s, 64 a call
  EXPECT_EQ(150, frame->number);
  manager->DestroyClip(clip);
  CVideoManager::Destroy();
}

// Before: after Seek(1e300) the clock read inf. A seek before the start is at
// the start, one past the end at the end, whatever the number; a clock run on
// past the last frame reads the end too.
TEST(VideoKit, ASeekPastTheEndIsAtTheEnd) {
  testsupport::TempDir dir("video");
  const std::string file = MakeMovie(dir, "frames.ogv", "--frames 10 --fps 25 --size 16x16");
  CVideoManager* manager = CVideoManager::Create(0);
  CVideoClip* clip = manager->CreateClip(CDataSource::OpenFile(file), 4);
  ASSERT_NE(nullptr, clip);
  const double end = clip->Duration();
  ASSERT_NEAR(0.4, end, 1e-9);
  const struct {
    double seek, time;
    bool done;  // no frame left to show
  } cases[] = {
      {0.2, 0.2, false},
      {-1.0, 0.0, false},
      {std::nan(""), 0.0, false},
      {-std::numeric_limits<double>::infinity(), 0.0, false},
      {end, end, true},
      {3.0, end, true},
      {1e300, end, true},
      {std::numeric_limits<double>::infinity(), end, true},
      {std::numeric_limits<double>::max(), end, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seek);
    clip->Seek(c.seek);
    EXPECT_EQ(c.time, clip->TimePosition());
    EXPECT_EQ(c.done, clip->IsDone());
    EXPECT_EQ(c.time, clip->TimePosition());
  }
  // Played on past its end: the clock reads the end.
  clip->Seek(0.0);
  clip->Play();
  for (int frame = 0; frame < 30; ++frame) {
    while (clip->NextFrame()) clip->PopFrame();
    clip->Update(1.0f / 25.0f);
    EXPECT_LE(clip->TimePosition(), end);
  }
  EXPECT_EQ(end, clip->TimePosition());
  EXPECT_TRUE(clip->IsDone());
  manager->DestroyClip(clip);
  CVideoManager::Destroy();
}

// A worker thread that cannot be started (no memory, no thread left) leaves the
// manager with those that started, and says so; with none, clips decode alone.
TEST(VideoKit, WorkersThatCannotStartLeaveTheOnesThatDid) {
  testsupport::TempDir dir("video");
  const std::string file = MakeMovie(dir, "frames.ogv", "--frames 4 --fps 25 --size 16x16");
  CVideoManager::Destroy();
  lux::os::LimitThreadStartsForTests(2);
  CVideoManager* manager = CVideoManager::Create(4);
  EXPECT_EQ(2, manager->WorkerThreads());
  EXPECT_EQ(0u, manager->StartFailure().find("Video: 2 of 4 decoding threads could be started ("))
      << manager->StartFailure();
  lux::os::LimitThreadStartsForTests(0);
  manager->SetWorkerThreads(3);
  EXPECT_EQ(0, manager->WorkerThreads());
  EXPECT_EQ(0u, manager->StartFailure().find("Video: 0 of 3 decoding threads")) << manager->StartFailure();
  lux::os::LimitThreadStartsForTests(-1);
  CVideoClip* clip = manager->CreateClip(CDataSource::OpenFile(file), 8);
  ASSERT_NE(nullptr, clip);
  EXPECT_NE(nullptr, clip->NextFrame());
  manager->SetWorkerThreads(1);
  EXPECT_EQ(1, manager->WorkerThreads());
  EXPECT_EQ("", manager->StartFailure());
  manager->DestroyClip(clip);
  CVideoManager::Destroy();
}

TEST(VideoKit, AlphaVideoHalfWidthTakesItsAlphaFromTheRightHalf) {
  testsupport::TempDir dir("video");
  const std::string file = MakeMovie(dir, "alpha.ogv", "--pattern alpha --size 1280x720 --frames 2");
  CVideoManager* manager = CVideoManager::Create(0);
  CVideoClip* clip = manager->CreateClip(CDataSource::OpenFile(file), 2);
  ASSERT_NE(nullptr, clip);
  EXPECT_EQ(1280, clip->Width());
  EXPECT_EQ(720, clip->Height());
  const SVideoFrame* frame = clip->NextFrame();
  ASSERT_NE(nullptr, frame);
  const std::vector<uint32_t> pixels = ArgbOf(*frame);
  std::vector<uint32_t> texture(640 * 720, 0);
  CopyFrameRows(pixels.data(), frame->width, frame->height, 640, 720, true, texture.data(), 640);
  EXPECT_EQ(Channel(pixels[20 * 1280 + 650], 16), Channel(texture[20 * 640 + 10], 24));
  EXPECT_EQ(Rgb(pixels[20 * 1280 + 10]), Rgb(texture[20 * 640 + 10]));
  manager->DestroyClip(clip);
  CVideoManager::Destroy();
}

TEST(VideoKit, MissingFilesAndNonMovies) {
  CVideoManager* manager = CVideoManager::Create(1);
  std::string error;
  EXPECT_EQ(nullptr, manager->CreateClip(CDataSource::OpenFile("/no/such/video.ogv"), 8, &error));
  EXPECT_EQ(nullptr, manager->CreateClip(CDataSource::FromBytes(std::vector<uint8_t>(100, 1), "junk.ogv"), 8, &error));
  EXPECT_EQ("Can't find theora stream in file: junk.ogv", error);
  CVideoManager::Destroy();
}

// The frames of every frame rate are where the rate puts them, and a seek to
// LastFrameTime() shows the last one (the last-frame wait's seek). Before, that
// wait sought to (frame count - 1) / Fps(), the rate rounded to a whole number:
// at 30000/1001 that lay within frame 298 of 300, at 25/2 within frame 18 of
// 20. A header's rate read as ints turned numbers from 2^31 up negative: the
// frame span was wrong (0xFFFFFFFF / 0x80000000 frames per second took 0.04 s
// for 0.5), every frame came late and the first was not due at 0.
TEST(VideoKit, EveryFrameRateHasItsFramesWhereTheyBelong) {
  testsupport::TempDir dir("video");
  const struct {
    const char* fps;  // as the generator writes it
    int frames;
    uint32_t numerator, denominator;  // the header's rate (0: as written)
  } cases[] = {
      {"25", 10, 0, 0},
      {"30000/1001", 300, 0, 0},
      {"24000/1001", 48, 0, 0},
      {"25/2", 20, 0, 0},
      {"1", 3, 0, 0},
      {"7/3", 5, 0, 0},
      {"25", 10, 0xFFFFFFFFu, 0x80000000u},
      {"25", 6, 0x80000000u, 0x80000000u},
      {"25", 6, 0x80000000u, 1u},
  };
  CVideoManager* manager = CVideoManager::Create(0);
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.fps << " (" << c.numerator << "/" << c.denominator << "), " << c.frames
                                      << " frames");
    std::string file = MakeMovie(dir, "rate" + std::to_string(n) + ".ogv",
                                 std::string("--size 16x16 --frames ") + std::to_string(c.frames) + " --fps " + c.fps);
    if (c.numerator != 0)
      file = WithFrameRate(file, (dir / ("hostile" + std::to_string(n) + ".ogv")).string(), c.numerator, c.denominator);
    ++n;
    uint32_t num = c.numerator, den = c.denominator;
    if (num == 0 && std::sscanf(c.fps, "%u/%u", &num, &den) < 2) den = 1;
    const double span = static_cast<double>(den) / num;
    CVideoClip* clip = manager->CreateClip(CDataSource::OpenFile(file), 4);
    ASSERT_NE(nullptr, clip);
    EXPECT_EQ(c.frames, clip->FrameCount());
    EXPECT_NEAR(c.frames * span, clip->Duration(), 1e-9 * c.frames * span);
    EXPECT_GE(clip->Fps(), 1);
    // The first frame is due at 0.
    const SVideoFrame* first = clip->NextFrame();
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(0, first->number);
    EXPECT_EQ(0.0, first->time);
    // A seek to the last frame's time shows the last frame.
    const double last = clip->LastFrameTime();
    EXPECT_GT(last, (c.frames - 1) * span);
    EXPECT_LT(last, clip->Duration());
    clip->Seek(last);
    const SVideoFrame* frame = clip->NextFrame();
    for (int tries = 0; !frame && tries < 20; ++tries) {
      clip->UpdateToNextFrame();
      frame = clip->NextFrame();
    }
    ASSERT_NE(nullptr, frame);
    EXPECT_EQ(c.frames - 1, frame->number);
    EXPECT_NEAR((c.frames - 1) * span, frame->time, 1e-9 * c.frames * span);
    manager->DestroyClip(clip);
  }
  CVideoManager::Destroy();
}

// The clock stays within the clip whatever numbers a script gives the seek, the
// playback speed and the time step, playing or paused, looping or not: it reads
// from 0 to the duration, stands still while paused (or at speed 0, NaN or
// below), runs by step x speed otherwise, and once past the end reads the end
// (or the start again, looping) instead of growing or wrapping.
TEST(VideoKit, TheClockStaysWithinTheClipWhateverTheNumbers) {
  testsupport::TempDir dir("video");
  const std::string file = MakeMovie(dir, "frames.ogv", "--frames 10 --fps 25 --size 16x16");
  CVideoManager* manager = CVideoManager::Create(0);
  CVideoClip* clip = manager->CreateClip(CDataSource::OpenFile(file), 4);
  ASSERT_NE(nullptr, clip);
  const double end = clip->Duration();
  const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
  const float finf = std::numeric_limits<float>::infinity(), fnan = std::nanf(""),
              fmax = std::numeric_limits<float>::max();
  const double seeks[] = {nan, inf, -inf, 1e300, -1e300, -1.0, end + 1e-9, end, 0.2, 0.0};
  const float speeds[] = {1.0f, 0.0f, -1.0f, fnan, finf, fmax};
  const float steps[] = {0.04f, -1.0f, fnan, finf, fmax, 1e-30f};
  for (double seek : seeks)
    for (float speed : speeds)
      for (float step : steps)
        for (int mode = 0; mode < 4; ++mode) {
          const bool paused = (mode & 1) != 0, loop = (mode & 2) != 0;
          SCOPED_TRACE(::testing::Message() << "seek " << seek << ", speed " << speed << ", step " << step
                                            << (paused ? ", paused" : ", playing") << (loop ? ", loop" : ""));
          clip->Restart();
          clip->SetPlaybackSpeed(speed);
          paused ? clip->Pause() : clip->Play();
          clip->Seek(seek);
          double expected = seek > 0.0 ? std::min(seek, end) : 0.0;  // the clock, unbounded
          ASSERT_EQ(expected, clip->TimePosition());
          const bool runs = !paused && step > 0.0f && std::isfinite(step) && speed > 0.0f;
          for (int frame = 0; frame < 12; ++frame) {
            clip->Update(step);
            while (clip->NextFrame()) clip->PopFrame();
            if (runs) expected += static_cast<double>(step) * speed;
            const double t = clip->TimePosition();
            ASSERT_TRUE(t >= 0.0 && t <= end) << t;
            ASSERT_EQ(std::min(expected, end), t);
            if (clip->IsDone()) {
              ASSERT_NEAR(end, t, 1e-4);  // due within the kit's slack
              if (loop && !paused) {      // as the entity loops
                clip->Restart();
                expected = 0.0;
                ASSERT_EQ(0.0, clip->TimePosition());
              }
            }
          }
        }
  manager->DestroyClip(clip);
  CVideoManager::Destroy();
}

// A clip lasts its frames, whatever granule position its last page claims: it
// plays its frames and ends, and a movie's "GetDuration" reads their time too.
// Before, the duration was the claim's (2^52: 2.8e12 s for 10 frames of 0.4 s):
// the clock ran on past the last frame, the video never ended (nor started
// again, looping), and "GetDuration" read the claim.
TEST(VideoKit, AClipLastsItsFramesWhateverItsLastPageClaims) {
  testsupport::TempDir dir("video");
  const std::string file = MakeMovie(dir, "frames.ogv", "--frames 10 --fps 25 --size 16x16");
  CVideoManager* manager = CVideoManager::Create(0);
  const int64_t claims[] = {int64_t{1} << 52, int64_t{3} << 6, 0, std::numeric_limits<int64_t>::max()};
  for (const int64_t claim : claims) {
    SCOPED_TRACE(claim);
    const std::string claimed = WithLastGranule(file, (dir / "claimed.ogv").string(), claim);
    CVideoClip* clip = manager->CreateClip(CDataSource::OpenFile(claimed), 4);
    ASSERT_NE(nullptr, clip);
    EXPECT_EQ(10, clip->FrameCount());
    EXPECT_NEAR(0.4, clip->Duration(), 1e-9);
    clip->Play();
    std::vector<int> shown;
    int frames = 0;
    for (; frames < 50 && !clip->IsDone(); ++frames) {
      clip->Update(0.04f);
      while (const SVideoFrame* frame = clip->NextFrame()) {
        shown.push_back(frame->number);
        clip->PopFrame();
      }
    }
    EXPECT_TRUE(clip->IsDone());
    EXPECT_LE(frames, 11);
    EXPECT_EQ(10u, shown.size());
    EXPECT_NEAR(0.4, clip->TimePosition(), 1e-4);
    manager->DestroyClip(clip);
    SOLVFramework::CMovieEntity movie;
    ASSERT_EQ(1, movie.PlayMovie(claimed, ""));
    EXPECT_NEAR(0.4f, movie.GetDuration(), 1e-6);
  }
  CVideoManager::Destroy();
}
