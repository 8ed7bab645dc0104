// Pictures decoded early at start-up: a load of the same bytes takes the
// decoded picture instead of decoding again; anything else falls back to the
// ordinary decode with the same result. The start-up list: the resource
// script's group-1 textures and the fonts' pages.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "platform/os/Threads.h"
#include "platform/pictures/PictureDecoder.h"
#include "platform/pictures/PicturePrefetch.h"
#include "platform/resources/StartupPictures.h"
#include "support/LogRowCapture.h"
#include "support/PictureFiles.h"
#include "support/TempDir.h"

using namespace testsupport;
namespace pic = lux::pictures;

namespace {

TestPicture Pattern(int w, int h, uint32_t seed) {
  TestPicture p(w, h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p.At(x, y) = 0xFF000000u | ((seed + uint32_t(x) * 7u + uint32_t(y) * 131u) & 0xFFFFFFu);
  return p;
}

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every test leaves nothing behind for the next.
class PicturePrefetch : public ::testing::Test {
 protected:
  void TearDown() override { pic::FinishPrefetch(); }
};

}  // namespace

TEST_F(PicturePrefetch, ALoadTakesTheEarlyPictureAndNothingIsDecodedTwice) {
  TempDir dir("prefetch");
  std::vector<std::string> files;
  std::vector<TestPicture> pictures;
  for (uint32_t i = 0; i < 3; ++i) {
    pictures.push_back(Pattern(20 + int(i), 10, i * 1000));
    files.push_back((dir.path() / ("p" + std::to_string(i) + ".png")).string());
    ASSERT_TRUE(WriteFile(files.back(), EncodePng(pictures.back())));
  }
  static const std::string block = EncodePng(Pattern(8, 8, 77));  // lives as long as the program

  const pic::PrefetchCounts before = pic::GetPrefetchCounts();
  pic::PrefetchPictures(files, {{block.data(), block.size()}});
  pic::WaitForPrefetch();
  EXPECT_EQ(pic::GetPrefetchCounts().decoded - before.decoded, 4u);

  const uint64_t decodes = PictureDecodeCount();
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i]);
    const std::string bytes = Read(files[i]);  // as a load reads it: its own copy
    DecodedPicture out;
    ASSERT_TRUE(DecodePicture(bytes.data(), bytes.size(), out));
    EXPECT_EQ(out.width, pictures[i].width);
    EXPECT_EQ(out.pixels, pictures[i].argb);
  }
  DecodedPicture fromBlock;
  ASSERT_TRUE(DecodePicture(block.data(), block.size(), fromBlock));
  EXPECT_EQ(fromBlock.pixels, Pattern(8, 8, 77).argb);
  EXPECT_EQ(PictureDecodeCount(), decodes);  // all four taken, none decoded here
  EXPECT_EQ(pic::GetPrefetchCounts().taken - before.taken, 4u);

  // Each is taken once: a second load of the same bytes decodes them.
  DecodedPicture again;
  ASSERT_TRUE(DecodePicture(block.data(), block.size(), again));
  EXPECT_EQ(again.pixels, fromBlock.pixels);
  EXPECT_EQ(PictureDecodeCount(), decodes + 1);
}

// Before: without a thread to be had (an address-space limit) the start aborted
// on the worker's std::thread. Now nothing is decoded early: the loads decode
// each picture as they would without the worker, and a Warning row says so; a
// later call, with a thread to be had, decodes early again.
TEST_F(PicturePrefetch, WithoutAThreadEachPictureIsDecodedByItsLoad) {
  TempDir dir("prefetch-no-thread");
  const TestPicture picture = Pattern(12, 9, 5);
  const std::string file = (dir.path() / "p.png").string();
  ASSERT_TRUE(WriteFile(file, EncodePng(picture)));
  testsupport::LogRowCapture rows;
  const pic::PrefetchCounts before = pic::GetPrefetchCounts();
  bool listed = false;
  lux::os::LimitThreadStartsForTests(0);
  pic::PrefetchPictures({file}, {}, [&] {
    listed = true;
    return std::vector<std::string>{file};
  });
  lux::os::LimitThreadStartsForTests(-1);
  pic::WaitForPrefetch();  // returns at once: nothing runs
  EXPECT_FALSE(listed);
  testsupport::ExpectThreadRefusedRow(rows.Taken(), "Pictures decoded early",
                                      "each picture is decoded when it is loaded");

  const uint64_t decodes = PictureDecodeCount();
  const std::string bytes = Read(file);
  DecodedPicture out;
  ASSERT_TRUE(DecodePicture(bytes.data(), bytes.size(), out));
  EXPECT_EQ(out.pixels, picture.argb);
  EXPECT_EQ(PictureDecodeCount(), decodes + 1);  // decoded here
  EXPECT_EQ(pic::GetPrefetchCounts().decoded, before.decoded);

  pic::PrefetchPictures({file});
  pic::WaitForPrefetch();
  EXPECT_EQ(pic::GetPrefetchCounts().decoded, before.decoded + 1);
  pic::FinishPrefetch();
  EXPECT_EQ(rows.Taken().size(), 1u);
}

TEST_F(PicturePrefetch, WrongGuessesFallBackToTheOrdinaryDecode) {
  TempDir dir("prefetch-wrong");
  const std::string changed = (dir.path() / "changed.png").string();
  const std::string garbage = (dir.path() / "garbage.png").string();
  const std::string missing = (dir.path() / "missing.png").string();
  const std::string unused = (dir.path() / "unused.png").string();
  const TestPicture oldPicture = Pattern(6, 6, 1), newPicture = Pattern(6, 6, 2);
  ASSERT_TRUE(WriteFile(changed, EncodePng(oldPicture)));
  ASSERT_TRUE(WriteFile(garbage, "not a picture at all"));
  ASSERT_TRUE(WriteFile(unused, EncodePng(Pattern(4, 4, 3))));
  pic::PrefetchPictures({changed, garbage, missing, unused});
  pic::WaitForPrefetch();

  // The file changed after the early decode: the load's bytes decide.
  ASSERT_TRUE(WriteFile(changed, EncodePng(newPicture)));
  uint64_t decodes = PictureDecodeCount();
  const std::string now = Read(changed);
  DecodedPicture out;
  ASSERT_TRUE(DecodePicture(now.data(), now.size(), out));
  EXPECT_EQ(out.pixels, newPicture.argb);
  EXPECT_EQ(PictureDecodeCount(), decodes + 1);

  // A failed early decode gives the ordinary failure, with its codes.
  const std::string bad = Read(garbage);
  int first = 0, second = 0;
  EXPECT_FALSE(DecodePicture(bad.data(), bad.size(), out, &first, &second));
  EXPECT_EQ(first, kPictureInvalidData);
  EXPECT_EQ(second, kPictureInvalidData);

  // What no load took is dropped at the end of the start: decoded afresh later.
  pic::FinishPrefetch();
  decodes = PictureDecodeCount();
  const std::string later = Read(unused);
  ASSERT_TRUE(DecodePicture(later.data(), later.size(), out));
  EXPECT_EQ(out.pixels, Pattern(4, 4, 3).argb);
  EXPECT_EQ(PictureDecodeCount(), decodes + 1);
}

TEST_F(PicturePrefetch, StartupListHoldsGroupOneTexturesAndFontPages) {
  TempDir dir("prefetch-list");
  const std::string root = dir.path().string();
  const std::string main = root + "/main.res", sub = root + "/sub.res", font = root + "/font.fnt";
  ASSERT_TRUE(WriteFile(main,
                        "; start-up pictures\n"
                        "Texture texA { filename = \"" +
                            root +
                            "/a.png\" resgroup = 1 }\n"
                            "Texture texB { filename = \"" +
                            root +
                            "/b.png\" }\n"
                            "Include \"" +
                            sub +
                            "\"\n"
                            "Texture texC : texA { resgroup = 1 }\n"
                            "Sprite sprA { texture = \"texA\" rect = 0, 0, 4, 4 resgroup = 1 }\n"
                            "Texture texE { resgroup = 1 filename = \"" +
                            root + "/A.PNG\" }\n"));
  ASSERT_TRUE(WriteFile(sub,
                        "Include \"" + main +
                            "\"\n"  // a cycle ends
                            "Texture texD { resgroup = 1 filename = \"" +
                            root + "/d.png\" mipmap = true }\n"));
  ASSERT_TRUE(WriteFile(font,
                        "info face=\"Test\" size=16\n"
                        "common lineHeight=16 base=12 scaleW=64 scaleH=64 pages=1 packed=0\n"
                        "page id=0 file=\"font_0.png\"\n"
                        "chars count=0\n"));
  std::string fontFolder = root + "/";
  for (char& c : fontFolder)
    if (c == '/') c = '\\';
  const std::vector<std::string> expected = {root + "/a.png", root + "/d.png", fontFolder + "font_0.png"};
  EXPECT_EQ(lux::res::StartupPictureFiles(main, {font, root + "/no-such.fnt"}), expected);
  EXPECT_TRUE(lux::res::StartupPictureFiles(root + "/no-such.res", {}).empty());
}
