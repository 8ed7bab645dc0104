#include "platform/text/luxFont.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/FakeResourceBackend.h"
#include "support/TempDir.h"

namespace {

// Glyph widths of the test font ("[LUXFONT]" form, pre and post 0).
const char* kTestFont =
    "[LUXFONT]\n"
    "Bitmap = sheet.png\n"
    "Char=\"a\",0,0,10,20,0,0\n"
    "Char=\"b\",0,0,20,20,0,0\n"
    "Char=\"c\",0,0,30,20,0,0\n"
    "Char=\"d\",0,0,40,20,0,0\n"
    "Char=\" \",0,0,5,20,0,0\n"
    "Char=\"?\",0,0,7,20,0,0\n"
    "Char=\"x\",0,0,8,20,0,0\n"
    "Char=\"y\",0,0,9,24,0,0\n";

class FontTest : public ::testing::Test {
 protected:
  std::unique_ptr<luxFont> Make(const std::string& text, const std::string& name = "test.lux") {
    fake.resources[name] = text;
    auto f = std::make_unique<luxFont>(name, false);
    fake.quads.clear();
    return f;
  }
  // Left edges of the drawn quads.
  std::vector<float> Lefts() const {
    std::vector<float> v;
    for (const auto& q : fake.quads) v.push_back(q.v[0].x);
    return v;
  }
  FakeResourceBackend fake;
};

// The process's own folder, removed when the test program ends.
std::string TempDir() {
  static const testsupport::TempDir dir("font");
  return dir.path().string();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

}  // namespace

TEST_F(FontTest, LuxFontForm) {
  auto f = Make(std::string(kTestFont) +
                "Char=\"a\",0,0,99,20,0,0\n"  // a second definition: the first counts
                "Char=7F,1,2,3,4,5,6\n"
                "Char=7f,9,9,9,9,9,9\n"
                "Char=100,0,0,50,20,0,0\n"     // above FF: skipped
                "Char=\"\n"                    // cut short after the quote: skipped
                "Char=\"\"\",0,0,11,20,0,0\n"  // three quotes define the quote
                "Char=41 , 1 ,2\n"             // missing numbers count as 0
                "nonsense line\n");
  EXPECT_EQ(f->GetHeight(), 24.0f);
  EXPECT_FALSE(f->HasBitmapMetrics());
  EXPECT_EQ(f->FindGlyph('a')->sprite->width, 10.0f);
  ASSERT_TRUE(f->FindGlyph(0x7F));
  EXPECT_EQ(f->FindGlyph(0x7F)->pre, 5.0f);
  EXPECT_EQ(f->FindGlyph(0x7F)->post, 6.0f);
  EXPECT_FALSE(f->FindGlyph(0x100));
  ASSERT_TRUE(f->FindGlyph('"'));
  EXPECT_EQ(f->FindGlyph('"')->sprite->width, 11.0f);
  ASSERT_TRUE(f->FindGlyph('A'));
  EXPECT_EQ(f->FindGlyph('A')->sprite->y, 2.0f);
  EXPECT_EQ(f->FindGlyph('A')->sprite->width, 0.0f);
  EXPECT_EQ(fake.Loads("sheet.png"), 1);
  EXPECT_TRUE(fake.log.empty());
}

TEST_F(FontTest, LuxFontRejectsWrongHeader) {
  for (const char* text : {"[LUXFONT] \nChar=\"a\",0,0,1,1,0,0\n", "", "[luxfont]\n"}) {
    fake.log.clear();
    auto f = Make(text, "bad.lux");
    EXPECT_EQ(f->GlyphCount(), 0u) << text;
    ASSERT_EQ(fake.log.size(), 1u);
    EXPECT_EQ(fake.log[0], "Font bad.lux has incorrect format.");
  }
}

TEST_F(FontTest, BitmapPathFollowsFontFolder) {
  fake.resources["data\\Font\\x.lux"] = "[LUXFONT]\r\n\r\nBitmap=pic.png\r\nChar=\"a\",0,0,1,1,0,0";
  luxFont f("data\\Font\\x.lux", false);
  EXPECT_EQ(fake.Loads("data\\Font\\pic.png"), 1);
  EXPECT_TRUE(f.FindGlyph('a'));
  fake.failing.insert("gone.png");
  fake.resources["y.lux"] = "[LUXFONT]\nBitmap = gone.png\nChar=\"a\",0,0,1,1,0,0\n";
  luxFont g("y.lux", false);
  EXPECT_FALSE(g.FindGlyph('a'));
}

TEST_F(FontTest, MeasureAndColourTags) {
  auto f = Make(kTestFont);
  EXPECT_EQ(f->MeasureTextUtf8(""), 0.0f);
  f->Render(0, 0, 0, "");
  EXPECT_TRUE(fake.quads.empty());

  f->SetColor(0x80FFFFFFu);
  f->Render(0, 0, 0, "a<color:ff0000>b</color>c");
  ASSERT_EQ(fake.quads.size(), 3u);
  EXPECT_EQ(fake.quads[0].v[0].col, 0x80FFFFFFu);
  EXPECT_EQ(fake.quads[1].v[2].col, 0x80FF0000u);
  EXPECT_EQ(fake.quads[2].v[0].col, 0x80FFFFFFu);
  EXPECT_EQ(Lefts(), (std::vector<float>{0, 10, 30}));
  EXPECT_EQ(f->MeasureTextUtf8("a<color:ff0000>b</color>c"), 60.0f);

  // The tag's top byte is ignored; the colour lasts after the draw.
  fake.quads.clear();
  f->Render(0, 0, 0, "<color:ff00ff00>a");
  ASSERT_EQ(fake.quads.size(), 1u);
  EXPECT_EQ(fake.quads[0].v[0].col, 0x8000FF00u);
  EXPECT_EQ(f->GetColor(), 0x8000FF00u);
  // The next text starts in the font's own colour: a row that leaves a tag
  // open does not colour the rows after it.
  fake.quads.clear();
  f->Render(0, 20, 0, "b");
  ASSERT_EQ(fake.quads.size(), 1u);
  EXPECT_EQ(fake.quads[0].v[0].col, 0x80FFFFFFu);
  f->SetColor(0xFFFFFFFFu);
  EXPECT_EQ(f->GetColor(), 0xFFFFFFFFu);
}

TEST_F(FontTest, TagsMissingGlyphsAndStrays) {
  auto f = Make(kTestFont);
  struct Case {
    const char* text;
    size_t quads;
    float width;
  } cases[] = {
      {"x<abc>y", 2, 17},
      {"x<y", 1, 8},   // an unclosed tag runs to the end
      {"a>b", 3, 30},  // a stray '>' is drawn (as '?') but never measured
      {"z", 1, 7},     // missing glyph: '?'
      {"<COLOR:ff0000>a", 1, 10},
      {"100%", 4, 28},  // '%' is a plain character
  };
  for (const auto& c : cases) {
    fake.quads.clear();
    f->Render(0, 0, 0, c.text);
    EXPECT_EQ(fake.quads.size(), c.quads) << c.text;
    EXPECT_EQ(f->MeasureTextUtf8(c.text), c.width) << c.text;
  }
  // Without '?' a missing glyph takes no room.
  auto g = Make("[LUXFONT]\nBitmap=s.png\nChar=\"a\",0,0,10,20,0,0\n", "noq.lux");
  g->Render(0, 0, 0, "aza");
  EXPECT_EQ(fake.quads.size(), 2u);
  EXPECT_EQ(Lefts(), (std::vector<float>{0, 10}));
  EXPECT_EQ(g->MeasureTextUtf8("aza"), 20.0f);
}

TEST_F(FontTest, LiteralTextDrawsEveryCharacterAndNoTag) {
  auto f = Make(kTestFont);
  f->SetColor(0xFF102030u);
  struct Case {
    const char* text;
    size_t quads;
  } cases[] = {
      {"'<b>' a", 7},            // ' < b > ' blank a: the missing glyphs draw '?'
      {"a<color:ff0000>b", 16},  // no colour change
      {"x<y", 3},                // an unclosed '<' is a character too
  };
  for (const auto& c : cases) {
    fake.quads.clear();
    f->RenderLiteral(0, 0, 0, c.text);
    ASSERT_EQ(fake.quads.size(), c.quads) << c.text;
    for (const auto& q : fake.quads) EXPECT_EQ(q.v[0].col, 0xFF102030u) << c.text;
  }
  // Drawing as markup afterwards still reads the tags.
  fake.quads.clear();
  f->Render(0, 0, 0, "a<color:ff0000>b");
  ASSERT_EQ(fake.quads.size(), 2u);
  EXPECT_EQ(fake.quads[1].v[0].col, 0xFFFF0000u);
}

TEST_F(FontTest, AlignmentAndLines) {
  auto f = Make(kTestFont);
  f->Render(100, 0, luxFont::AlignRight, "ab\nabcd");
  ASSERT_EQ(fake.quads.size(), 6u);
  EXPECT_EQ(fake.quads[0].v[0].x, 70.0f);
  EXPECT_EQ(fake.quads[2].v[0].x, 0.0f);
  EXPECT_EQ(fake.quads[2].v[0].y, 24.0f);  // line advance = height
  fake.quads.clear();
  f->Render(100, 0, luxFont::AlignCenter, "abx\n");  // width 38: shift by 19
  EXPECT_EQ(fake.quads[0].v[0].x, 81.0f);
  fake.quads.clear();
  f->Render(100, 0, luxFont::AlignCenter, "aby");  // width 39: shift by trunc(19.5)
  EXPECT_EQ(fake.quads[0].v[0].x, 81.0f);
  // Multi-line measuring: the widest line, runs of line ends skipped.
  EXPECT_EQ(f->MeasureTextUtf8("ab\n\r\n\nabcd\nc"), 100.0f);
  EXPECT_EQ(f->MeasureText(u"ab\nabcd", false), 30.0f);
  // Scale, proportion and tracking.
  f->scale = 2.0f;
  f->proportion = 0.5f;
  f->tracking = 1.0f;
  EXPECT_EQ(f->MeasureText(u"ab", false), 32.0f);
}

TEST_F(FontTest, JustifiedLines) {
  auto f = Make(kTestFont);
  f->justifyWidth = 200;
  f->Render(0, 0, 0, "a b c\nlast");
  ASSERT_GE(fake.quads.size(), 5u);
  const auto& c = fake.quads[4];
  EXPECT_FLOAT_EQ(c.v[1].x, 200.0f);  // the first line spans the width
  // The last line is not widened: "last" is drawn as l,a,s,t with '?' for l,s,t.
  EXPECT_FLOAT_EQ(fake.quads[5].v[0].x, 0.0f);
  EXPECT_FLOAT_EQ(fake.quads[6].v[0].x, 7.0f);
  EXPECT_EQ(f->GetTextWidth(u"a b c\nlast", true), 200.0f);
  EXPECT_EQ(f->GetTextWidth(u"a b c", false), 70.0f);
}

TEST_F(FontTest, BoxWrapping) {
  auto f = Make(kTestFont);
  float x = 0, y = 0;
  int breaks = 0;
  // A word wider than the box stays whole on its own line.
  EXPECT_EQ(f->LayoutInBox(0, 0, 40, 100, 0, u"a dddd b", &x, &y, &breaks), u"a\ndddd\nb");
  EXPECT_EQ(breaks, 2);
  // Line feeds of the text count; box alignment.
  EXPECT_EQ(f->LayoutInBox(10, 20, 100, 100, luxFont::AlignRight | luxFont::AlignBottom, u"ab\nc", &x, &y, &breaks),
            u"ab\nc");
  EXPECT_EQ(breaks, 1);
  EXPECT_EQ(x, 110.0f);
  EXPECT_EQ(y, 20.0f + 100.0f - 48.0f);
  f->LayoutInBox(0, 0, 100, 100, luxFont::AlignCenter | luxFont::AlignMiddle, u"a", &x, &y, &breaks);
  EXPECT_EQ(x, 50.0f);
  EXPECT_EQ(y, 38.0f);

  // Drawn text keeps '%' and friends as they are.
  fake.quads.clear();
  f->RenderFormattedInBox(0, 0, 1000, 100, 0, "%s%d%n");
  EXPECT_EQ(fake.quads.size(), 6u);

  // Longer than 2047 units: cut.
  std::u16string longText(3000, u'a');
  EXPECT_EQ(f->LayoutInBox(0, 0, 1e9f, 100, 0, longText, &x, &y, &breaks).size(), luxFont::kMaxBoxText);
}

TEST_F(FontTest, IdeographicBreaking) {
  auto f = Make(kTestFont);
  auto glyph = f->FindGlyph('c');  // 30 pixels wide
  for (char16_t c : {u'\u4E00', u'\u4E8C', u'\u4E09', u'\u300C', u'\u3002'}) f->AddGlyph(c, glyph);
  float x, y;
  int breaks;
  // Three ideographs in a box for two: two on the first line, one on the second.
  EXPECT_EQ(f->LayoutInBox(0, 0, 65, 100, 0, u"\u4E00\u4E8C\u4E09", &x, &y, &breaks), u"\u4E00\u4E8C\n\u4E09");
  EXPECT_EQ(breaks, 1);
  // No break after an opening bracket, none before a full stop.
  EXPECT_EQ(f->LayoutInBox(0, 0, 65, 100, 0, u"\u4E00\u300C\u4E8C", &x, &y, &breaks), u"\u4E00\n\u300C\u4E8C");
  EXPECT_EQ(f->LayoutInBox(0, 0, 65, 100, 0, u"\u4E00\u4E8C\u3002", &x, &y, &breaks), u"\u4E00\n\u4E8C\u3002");
}

TEST_F(FontTest, CountWrappedLines) {
  auto f = Make(kTestFont);
  struct Case {
    float width;
    const char* text;
    int lines;
  } cases[] = {
      {60, "dddddddd ab", 2},  // the long word alone, then the short one
      {1000, "", 1},          {1000, "ab\nab", 2}, {45, "ab ab ab", 3},
      {45, "ab ab\nab", 3},   {1, "abcd", 1},  // one word never breaks
      {30, "ab 100%d %s", 3},
  };
  for (const auto& c : cases) EXPECT_EQ(f->CountWrappedLines(c.width, c.text), c.lines) << c.text;
}

TEST_F(FontTest, WideConversionAndBoundedCache) {
  auto f = Make(kTestFont);
  EXPECT_EQ(f->ToWide("h\xC3\xA9\xE2\x82\xAC"), u"h\u00E9\u20AC");
  EXPECT_EQ(f->ToWide("a\xFF"
                      "b\xC3"),
            u"a\uFFFDb\uFFFD");
  f->Render(0, 0, 0, "\xE0\x80\x80 broken");  // drawn, never thrown
  for (int i = 0; i < 5000; ++i) f->MeasureTextUtf8("Score: " + std::to_string(i));
  EXPECT_LE(f->WideCacheSize(), luxFont::kWideCacheLimit);
  EXPECT_EQ(f->ToWide("Score: 4999"), u"Score: 4999");
}

TEST_F(FontTest, BitmapTextBinaryAndXmlForms) {
  const std::string dir = TempDir();
  // Text form, picked by anything but the other headers.
  WriteFile(dir + "/t.fnt",
            "info face=\"x\"\ncommon lineHeight=30 base=20 scaleW=64 scaleH=64 pages=1 packed=0\n"
            "page id=0 file=\"t_0.png\"\n"
            "char id=97 x=1 y=2 width=10 height=12 xoffset=1 yoffset=3 xadvance=11 page=0 chnl=15\n"
            "char id=98 x=1 y=2 width=10 height=12 xoffset=-2 yoffset=3 xadvance=5 page=0 chnl=15\n");
  luxFont t(dir + "/t.fnt", false);
  EXPECT_TRUE(t.HasBitmapMetrics());
  EXPECT_EQ(t.GetHeight(), 30.0f);
  EXPECT_EQ(t.MeasureTextUtf8("ab"), 16.0f);
  fake.quads.clear();
  t.Render(100, 50, 0, "ab");
  ASSERT_EQ(fake.quads.size(), 2u);
  EXPECT_EQ(fake.quads[0].v[0].x, 101.0f);
  EXPECT_EQ(fake.quads[0].v[0].y, 53.0f);
  EXPECT_EQ(fake.quads[1].v[0].x, 109.0f);

  // Binary form.
  std::string bin = "BMF\3";
  auto le16 = [](int v) { return std::string{char(v & 255), char((v >> 8) & 255)}; };
  auto le32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  std::string common = le16(28) + le16(20) + le16(64) + le16(64) + le16(1) + char(0);
  bin += char(2) + le32(uint32_t(common.size())) + common;
  std::string pages = std::string("b_0.png") + '\0';
  bin += char(3) + le32(uint32_t(pages.size())) + pages;
  std::string ch = le32(65) + le16(0) + le16(0) + le16(5) + le16(5) + le16(0) + le16(0) + le16(6) + char(0) + char(15);
  bin += char(4) + le32(uint32_t(ch.size())) + ch;
  WriteFile(dir + "/b.fnt", bin);
  luxFont b(dir + "/b.fnt", false);
  EXPECT_EQ(b.GetHeight(), 28.0f);
  EXPECT_EQ(b.MeasureTextUtf8("AA"), 12.0f);

  // XML form.
  WriteFile(dir + "/x.fnt",
            "<?xml version=\"1.0\"?>\n<font><info spacing=\"2,3\"/><common lineHeight=\"40\"/>"
            "<pages><page id=\"0\" file=\"x_0.png\"/></pages>"
            "<chars count=\"1\"><char id=\"97\" x=\"0\" y=\"0\" width=\"9\" height=\"22\" xoffset=\"0\" "
            "yoffset=\"0\" xadvance=\"10\" page=\"0\" chnl=\"15\"/>"
            "<char id=\"98\" x=\"0\" y=\"0\" width=\"9\" height=\"22\" page=\"3\"/></chars></font>");
  luxFont x(dir + "/x.fnt", false);
  EXPECT_TRUE(x.HasBitmapMetrics());
  EXPECT_EQ(fake.Loads(dir + "/x_0.png"), 1);
  EXPECT_EQ(x.GetHeight(), 22.0f);
  EXPECT_EQ(x.MeasureTextUtf8("aa"), 24.0f);  // spacingX + xAdvance per glyph
  EXPECT_FALSE(x.FindGlyph('b'));             // its page has no texture

  // A file that starts like XML but does not parse: the "[LUXFONT]" reading
  // of it rejects it with the format message.
  WriteFile(dir + "/broken.fnt", "<?xml version=\"1.0\"?><font><info></font>");
  fake.resources[dir + "/broken.fnt"] = "<?xml version=\"1.0\"?><font><info></font>";
  fake.log.clear();
  luxFont broken(dir + "/broken.fnt", false);
  ASSERT_EQ(fake.log.size(), 1u);
  EXPECT_EQ(fake.log[0], "Font " + dir + "/broken.fnt has incorrect format.");

  // A page that does not load: no glyphs.
  fake.failing.insert(dir + "/x_0.png");
  luxFont nx(dir + "/x.fnt", false);
  EXPECT_EQ(nx.GlyphCount(), 0u);
}

// The sample's own font cut short (as a damaged copy would be) gives one row
// naming the file and what is missing; the glyphs read before the cut are used.
TEST_F(FontTest, TextFormCutShortGivesARowNamingIt) {
  const std::string dir = TempDir();
  std::ifstream in(std::string(LUMARIS_SOURCE_DIR) + "/data/Font/comics.fnt", std::ios::binary);
  const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(whole.size(), 20000u);
  struct {
    size_t size;
    const char* problem;
  } cases[] = {
      {150, "(it holds no characters)"},
      {whole.size() / 3, "(it declares 199 characters and holds "},
      {whole.size(), nullptr},
  };
  for (const auto& c : cases) {
    const std::string path = dir + "/cut" + std::to_string(c.size) + ".fnt";
    SCOPED_TRACE(path);
    WriteFile(path, whole.substr(0, c.size));
    fake.log.clear();
    luxFont font(path, false);
    if (!c.problem) {
      EXPECT_TRUE(fake.log.empty());
      EXPECT_EQ(199u, font.GlyphCount());
      continue;
    }
    ASSERT_EQ(1u, fake.log.size());
    EXPECT_EQ(0u, fake.log[0].find("Font " + path + " is damaged or cut short " + c.problem)) << fake.log[0];
    EXPECT_NE(std::string::npos, fake.log[0].find("; only the part before the damage is used."));
  }
}

TEST_F(FontTest, SystemFontAndTexturesFreed) {
  size_t size = 0;
  const unsigned char* png = luxFont::SystemFontPicture(&size);
  ASSERT_GT(size, 8u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(png) + 1, 3), "PNG");
  EXPECT_EQ(luxFont::SystemFontDescription().size(), 6208u);
  {
    luxTexture* sheet = fake.LoadTexture(reinterpret_cast<const char*>(png), uint32_t(size), false);
    luxFont f(sheet);
    EXPECT_EQ(f.GetName(), "SystemFont");
    EXPECT_EQ(f.GlyphCount(), 224u);
    EXPECT_EQ(f.GetHeight(), 32.0f);
    auto q = f.FindGlyph('"');
    ASSERT_TRUE(q);
    EXPECT_EQ(q->sprite->x, 23.0f);
    EXPECT_EQ(q->sprite->width, 14.0f);
    auto last = f.FindGlyph(255);
    EXPECT_EQ(last->sprite->y, 265.0f);
    EXPECT_EQ(f.MeasureText(u"AB", false), (18 - 2 + 22 - 2));
  }
  EXPECT_EQ(fake.LiveTextures(), 0u);  // the font freed its sheet
  EXPECT_EQ(fake.badFrees, 0);
}

TEST_F(FontTest, FileNamedLikeTheBuiltInFontIsTriedFirst) {
  // A "SystemFont" file in the working folder (here in the text form) is read
  // before the built-in description.
  const auto old = std::filesystem::current_path();
  const std::string dir = TempDir() + "/cwd";
  std::filesystem::create_directories(dir);
  std::filesystem::current_path(dir);
  WriteFile("SystemFont", "common lineHeight=50 pages=0\nchar id=65 width=3 xadvance=4\n");
  {
    luxFont f(fake.LoadTexture("sheet", 0, false));
    EXPECT_TRUE(f.HasBitmapMetrics());
    EXPECT_EQ(f.GetHeight(), 50.0f);
    EXPECT_EQ(f.GlyphCount(), 1u);
  }
  // A "[LUXFONT]" file of that name leads to the built-in description.
  WriteFile("SystemFont", "[LUXFONT]\nChar=\"A\",0,0,1,1,0,0\n");
  {
    luxFont f(fake.LoadTexture("sheet", 0, false));
    EXPECT_EQ(f.GlyphCount(), 224u);
  }
  std::filesystem::current_path(old);
}

TEST_F(FontTest, RenderFormattedFormatsCodeFormats) {
  auto f = Make(kTestFont);
  f->RenderFormatted(0, 0, 0, "%s%d", "ab", 7);  // "ab7": the 7 is drawn as '?'
  ASSERT_EQ(fake.quads.size(), 3u);
  EXPECT_EQ(Lefts(), (std::vector<float>{0, 10, 30}));
}
