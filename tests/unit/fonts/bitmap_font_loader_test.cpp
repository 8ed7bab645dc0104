/*
 * Tests the two bitmap font loaders, one for the text form and one for the binary form. Each
 * loader reads a memory stream into a BitmapFontData. Load returns 0 when the whole font was read
 * and -1 otherwise; for the text form, Problem then names what is missing, and whatever was read
 * before the failure stays in the data. The helpers build the streams: text as written, binary as
 * a signature followed by blocks of little-endian fields.
 */
#include "platform/text/BitmapFont.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace acGraphics;

namespace {

// fmemopen over a private copy: the loader closes the stream itself.
struct MemFile {
  std::string bytes;
  // The size is raised to 1 for an empty string because fmemopen may refuse a zero-length buffer.
  FILE* Open() { return fmemopen(bytes.data(), bytes.size() ? bytes.size() : 1, "rb"); }
};

// Empty text becomes one line feed so there is a real byte to open. The font name's folder is
// placed in front of page file names with backslashes: data/Font/ gives data\Font\comics_0.png.
int LoadText(const std::string& text, BitmapFontData& data, const std::string& name = "data/Font/comics.fnt",
             std::string* problem = nullptr) {
  MemFile m{text};
  if (text.empty()) m.bytes = "\n";
  CFontLoaderTextFormat loader(m.Open(), &data, name);
  // Problem is read only after Load, which fills it in.
  const int r = loader.Load();
  if (problem) *problem = loader.Problem();
  return r;
}

int LoadBinary(const std::string& bytes, BitmapFontData& data) {
  MemFile m{bytes};
  CFontLoaderBinaryFormat loader(m.Open(), &data, "f.fnt");
  return loader.Load();
}

// Low byte first. Le16(-3) gives 0xFD then 0xFF, which the loader reads back as a signed -3.
std::string Le16(int v) { return std::string{char(v & 0xFF), char((v >> 8) & 0xFF)}; }
std::string Le32(uint32_t v) {
  return std::string{char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
}
// A binary block is one type byte, a four-byte content size, then the content. Block(2, "abc") is
// 02 03 00 00 00 followed by "abc".
std::string Block(int type, const std::string& content) {
  return std::string(1, char(type)) + Le32(uint32_t(content.size())) + content;
}
// One character record is 20 bytes: a four-byte id, seven two-byte fields, then page and channel
// bytes. Two records take 40 bytes.
std::string CharRec(uint32_t id, int x, int y, int w, int h, int xo, int yo, int xa, int page, int ch) {
  return Le32(id) + Le16(x) + Le16(y) + Le16(w) + Le16(h) + Le16(xo) + Le16(yo) + Le16(xa) + char(page) + char(ch);
}

}  // namespace

// id=-1 fills defaultChar rather than the map, so the map holds only 65, 66 and 67. The second
// record for 65 and the unknown "bogus" line leave nothing behind. chnl=4 becomes 0x00000001 and
// chnl=3 becomes 0. Kerning is stored on the first character as flat pairs of second id and
// amount.
TEST(BitmapFontText, ReadsAllKeys) {
  BitmapFontData d;
  EXPECT_EQ(LoadText("info face=\"Deja Vu Sans\" size=32 outline=1\n"
                     "common lineHeight=37 base=30 scaleW=256 scaleH=128 pages=2 packed=1\n"
                     "page id=0 file=\"comics_0.png\"\n"
                     "page id=1 file=\"comics_1.png\"\n"
                     "char id=65 x=1 y=2 width=3 height=4 xoffset=-1 yoffset=5 xadvance=7 page=1 chnl=4\n"
                     "char id=66 x=9   y=9 chnl=3\r\n"
                     "char id=-1 x=11 xadvance=2\n"
                     "kerning first=65 second=66 amount=-2\n"
                     "kerning first=67 second=65 amount=1\n"
                     "bogus key=1\n"
                     "char id=65 x=100\n"
                     "char id=67 x=5",  // no final line feed
                     d),
            0);
  EXPECT_EQ(d.lineHeight, 37);
  EXPECT_EQ(d.base, 30);
  EXPECT_EQ(d.scaleW, 256);
  EXPECT_TRUE(d.hasOutline);
  ASSERT_EQ(d.pages.size(), 2u);
  EXPECT_EQ(d.pages[0], "data\\Font\\comics_0.png");
  EXPECT_EQ(d.pages[1], "data\\Font\\comics_1.png");
  ASSERT_EQ(d.chars.size(), 3u);
  const auto& a = *d.chars.at(65);
  EXPECT_EQ(a.x, 1);  // the first record of an id wins
  EXPECT_EQ(a.xOffset, -1);
  EXPECT_EQ(a.xAdvance, 7);
  EXPECT_EQ(a.page, 1);
  EXPECT_EQ(a.channel, 0x00000001u);
  EXPECT_EQ(a.kerning, (std::vector<int32_t>{66, -2}));
  EXPECT_EQ(d.chars.at(66)->channel, 0u);
  EXPECT_EQ(d.chars.at(67)->x, 5);
  EXPECT_EQ(d.defaultChar.x, 11);
  EXPECT_EQ(d.defaultChar.xAdvance, 2);
}

// A text font cut short still reads line by line; what it declares against what
// it holds tells the loader that something is missing: the result is -1 and the
// problem is named, and what was read stays in the data.
TEST(BitmapFontText, DamageIsFoundByWhatTheFileDeclares) {
  // When the stream ends early the loader compares the counts a file declares with what it
  // actually read.
  const std::string head = "info face=\"x\" size=12\n";
  const std::string common =
      "common lineHeight=20 base=16 scaleW=64 scaleH=64 pages=1 packed=0\n"
      "page id=0 file=\"f_0.png\"\n";
  const std::string chars =
      "chars count=3\n"
      "char id=97 x=1 y=1 width=5 height=9 xoffset=0 yoffset=2 xadvance=6 page=0 chnl=15\n"
      "char id=98 x=7 y=1 width=5 height=9 xoffset=0 yoffset=2 xadvance=6 page=0 chnl=15\n"
      "char id=99 x=13 y=1 width=5 height=9 xoffset=0 yoffset=2 xadvance=6 page=0 chnl=15\n";
  const std::string kernings =
      "kernings count=2\nkerning first=97 second=98 amount=-1\n"
      "kerning first=98 second=99 amount=1\n";
  struct {
    std::string text;
    const char* problem;  // empty: read whole
    size_t chars;
  } cases[] = {
      {head + common + chars + kernings, "", 3},
      {head + common + "char id=97 x=1 xadvance=6\n", "", 1},  // no counts: nothing to compare
      {head + common + chars + kernings.substr(0, 40), "it declares 2 kerning pairs and holds 1", 3},
      {head + common + chars.substr(0, chars.find("char id=98")), "it declares 3 characters and holds 1", 1},
      {head + common, "it holds no characters", 0},
      {head + "comm", "it has no common line", 0},
      {head, "it has no common line", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    BitmapFontData d;
    std::string problem;
    // An expected problem means -1; an empty one means 0 and an empty Problem.
    EXPECT_EQ(*c.problem ? -1 : 0, LoadText(c.text, d, "f.fnt", &problem));
    EXPECT_EQ(c.problem, problem);
    EXPECT_EQ(c.chars, d.chars.size());
  }
}

// A page line before the common line leaves nothing, and page id 5 is beyond pages=1, so one page
// remains. Its name is the unquoted x cut to nothing.
TEST(BitmapFontText, PageOrderAndFileNames) {
  BitmapFontData d;
  LoadText("page id=0 file=\"early.png\"\ncommon pages=1\npage id=0 file=x\npage id=5 file=\"y.png\"\n", d,
           "comics.fnt");
  ASSERT_EQ(d.pages.size(), 1u);
  EXPECT_EQ(d.pages[0], "");  // "x" loses its first and last character: nothing is left

  BitmapFontData e;
  LoadText("common pages=1\npage id=0 file=\"a b.png\"\ncommon pages=1\n", e, "comics.fnt");
  EXPECT_EQ(e.pages.at(0), "");  // a later common line clears the names

  BitmapFontData f;
  LoadText("common pages=1\npage id=0 file=\"a b.png\"\n", f, "fonts\\x.fnt");
  EXPECT_EQ(f.pages.at(0), "fonts\\a b.png");
}

// Info byte 13 set to 2 gives hasOutline. The record with id 0xFFFFFFFF fills defaultChar, and the
// five extra bytes are too few for a third record. Channel byte 8 becomes 0x01000000. Binary page
// names get no folder in front.
TEST(BitmapFontBinary, ReadsBlocks) {
  std::string info(14, '\0');
  info[13] = 2;
  std::string common = Le16(40) + Le16(31) + Le16(512) + Le16(256) + Le16(2) + char(1);
  std::string pages = std::string("p0.png") + '\0' + "p1.png" + '\0';
  std::string chars = CharRec(65, 1, 2, 3, 4, -5, 6, 7, 1, 8) + CharRec(0xFFFFFFFFu, 9, 0, 0, 0, 0, 0, 3, 0, 0) +
                      "xxxxx";  // 45 bytes: two records and five bytes that are not read
  // Each kerning pair is 10 bytes: first and second ids, four bytes each, then a two-byte amount.
  std::string kern = Le32(65) + Le32(66) + Le16(-3) + Le32(300) + Le32(1) + Le16(1);
  BitmapFontData d;
  EXPECT_EQ(LoadBinary(std::string("BMF\3") + Block(1, info) + Block(2, common) + Block(3, pages) + Block(4, chars) +
                           Block(5, kern),
                       d),
            0);
  EXPECT_EQ(d.lineHeight, 40);
  EXPECT_EQ(d.scaleW, 512);
  EXPECT_TRUE(d.hasOutline);
  ASSERT_EQ(d.pages.size(), 2u);
  EXPECT_EQ(d.pages[1], "p1.png");
  ASSERT_EQ(d.chars.size(), 1u);
  EXPECT_EQ(d.chars.at(65)->xOffset, -5);
  EXPECT_EQ(d.chars.at(65)->channel, 0x01000000u);
  EXPECT_EQ(d.chars.at(65)->kerning, (std::vector<int32_t>{66, -3}));
  EXPECT_EQ(d.defaultChar.x, 9);
}

// Every case returns -1. Characters read before the bad block are kept: one in the unknown-block
// case. The size cases declare 0xFFFFFFF0 bytes, 1000 bytes with only 20 present, and a size cut
// to one byte; the common block here has 3 bytes.
TEST(BitmapFontBinary, RejectsBadInputWithoutReadingPastIt) {
  struct Case {
    const char* what;
    std::string bytes;
    int chars;
  } cases[] = {
      {"wrong signature", "BMX\3", 0},
      {"wrong version", "BMF\2", 0},
      {"short header", "BM", 0},
      {"unknown block after a good one", "BMF\3" + Block(4, CharRec(65, 0, 0, 0, 0, 0, 0, 0, 0, 0)) + Block(6, "zz"),
       1},
      {"negative size", "BMF\3" + std::string(1, '\4') + Le32(0xFFFFFFF0u), 0},
      {"size past the end", "BMF\3" + std::string(1, '\4') + Le32(1000) + std::string(20, '\0'), 0},
      {"truncated size", "BMF\3\4\1", 0},
      {"short common block", "BMF\3" + Block(2, "abc"), 0},
  };
  for (auto& c : cases) {
    BitmapFontData d;
    EXPECT_EQ(LoadBinary(c.bytes, d), -1) << c.what;
    EXPECT_EQ(int(d.chars.size()), c.chars) << c.what;
  }
  // A short info block is ignored, not read past.
  BitmapFontData d;
  // A two-byte info block lacks byte 13, so hasOutline stays false and the load still returns 0.
  EXPECT_EQ(LoadBinary("BMF\3" + Block(1, "ab"), d), 0);
  EXPECT_FALSE(d.hasOutline);
}
