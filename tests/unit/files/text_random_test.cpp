#include <gtest/gtest.h>

#include "platform/core/RandomGenerator.h"
#include "platform/files/TextConvert.h"

TEST(TextConvert, HexToIntTable) {
  struct {
    const char* text;
    uint32_t value;
  } cases[] = {
      {"0", 0},
      {"ff", 0xFF},
      {"FF", 0xFF},
      {"0xFF00FF80", 0xFF00FF80u},
      {"0xff", 0xFFFu},
      {"zz", 0xFF},
      {"123456789", 0x23456789u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.value, HexToInt(c.text));
  }
}

TEST(TextConvert, FormatHex32) {
  EXPECT_EQ("0x000000FF", FormatHex32(255));
  EXPECT_EQ("0xDEADBEEF", FormatHex32(0xDEADBEEFu));
}

// Every form a colour string takes: "0x" with any number of digits reads the
// digits after the prefix (fewer than eight are the low digits); without the
// prefix a colour string is decimal, a hexadecimal colour (texts, list boxes)
// hexadecimal either way.
TEST(TextConvert, ColourStringsInEveryForm) {
  struct {
    const char* text;
    uint32_t colour;     // ParseColorString
    uint32_t hexColour;  // ParseHexColorString
  } cases[] = {
      {"0x80FF0000", 0x80FF0000u, 0x80FF0000u},
      {"0xaabbccdd", 0xAABBCCDDu, 0xAABBCCDDu},
      {"0xFF", 0x000000FFu, 0x000000FFu},
      {"0xFF0000", 0x00FF0000u, 0x00FF0000u},
      {"0x7", 0x7u, 0x7u},
      {"0x", 0u, 0u},
      {"0x1FFFFFFFF", 0xFFFFFFFFu, 0xFFFFFFFFu},  // only the last eight digits stay
      {"0XFF", 0u, 0xFFu},                        // upper-case X: decimal, so 0
      {"FF", 0u, 0xFFu},
      {"80FFFFFF", 80u, 0x80FFFFFFu},
      {"255", 255u, 0x255u},  // blue, alpha 0
      {"4294967295", 0xFFFFFFFFu, 0x94967295u},
      {"-1", 0xFFFFFFFFu, 0xF1u},
      {" 42", 42u, 0xF42u},
      {"white", 0u, 0xFFFFEu},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.colour, ParseColorString(c.text));
    EXPECT_EQ(c.hexColour, ParseHexColorString(c.text));
  }
}

TEST(TextConvert, MakeAbsolutePath) {
  std::string folder = GetProgramFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ('/', folder.back());
  EXPECT_EQ(folder + "data/a.png", MakeAbsolutePath("data\\a.png"));
  EXPECT_EQ("/abs/a.png", MakeAbsolutePath("/abs/a.png"));
}

TEST(TextConvert, LogSafeTextEscapesAndCuts) {
  struct Case {
    std::string in;
    size_t max;
    std::string out;
  } cases[] = {
      {"plain name.png", 260, "plain name.png"},
      {"caf\xC3\xA9 \xE2\x82\xAC", 260, "caf\xC3\xA9 \xE2\x82\xAC"},  // UTF-8 stays
      {"a\nb\tc\x7F", 260, "a\\x0Ab\\x09c\\x7F"},
      {"\xFF\xC3(\xE2\x82", 260, "\\xFF\\xC3(\\xE2\\x82"},  // broken sequences, byte by byte
      {"\xED\xA0\x80", 260, "\\xED\\xA0\\x80"},             // a surrogate is not UTF-8
      {"abcdefgh", 5, "abcde..."},
      {"ab\xC3\xA9", 3, "ab..."},  // never half a character
      {"ab\x01", 4, "ab..."},      // nor half an escape
      {"", 5, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.out, LogSafeText(c.in, c.max)) << c.in;
  EXPECT_EQ(263u, LogSafeText(std::string(1 << 20, 'x')).size());
}

TEST(RandomGenerator, FixedSequenceForASeed) {
  RandomGenerator r;
  r.Seed(1);
  EXPECT_EQ(9, r.Int(0, 9));
  // The generator's own recurrence, checked step by step.
  uint32_t s = 1u * 214013u + 2531011u;
  for (int i = 0; i < 100; ++i) {
    s = s * 214013u + 2531011u;
    int expected = static_cast<int>(5u + ((s ^ (s >> 15)) % 20u));
    ASSERT_EQ(expected, r.Int(5, 24)) << i;
  }
}

TEST(RandomGenerator, EmptyAndFullRanges) {
  RandomGenerator r;
  r.Seed(7);
  EXPECT_EQ(3, r.Int(3, 2));  // max one below min: no division by zero
  EXPECT_EQ(4, r.Int(4, 4));
  int v = r.Int(INT32_MIN, INT32_MAX);
  (void)v;  // any value; must not divide by zero
  for (int i = 0; i < 1000; ++i) {
    int x = r.Int(-3, 3);
    ASSERT_GE(x, -3);
    ASSERT_LE(x, 3);
  }
}

TEST(RandomGenerator, FloatReachesBothEnds) {
  RandomGenerator r;
  // Choose a seed whose next state has all high 16 bits set: state = 0xFFFF0000.
  // Solve s * 214013 + 2531011 = 0xFFFF0000 (mod 2^32) with the inverse of 214013.
  uint32_t inv = 1;
  for (int i = 0; i < 5; ++i) inv *= 2u - 214013u * inv;  // Newton step for the 2-adic inverse
  uint32_t seed = (0xFFFF0000u - 2531011u) * inv;
  if (seed == 0) GTEST_SKIP();
  r.Seed(seed);
  EXPECT_EQ(1.0f, r.Float(0.0f, 1.0f));
  for (int i = 0; i < 10000; ++i) {
    float f = r.Float(0.0f, 1.0f);
    ASSERT_GE(f, 0.0f);
    ASSERT_LE(f, 1.0f);
  }
}
