// The credits roll: where it starts and how it moves, the layout steps, the
// edition logo's shift, the roll's height and its restart.
#include <gtest/gtest.h>

#include "src/Credits/CreditsText.h"
#include "support/FakeResourceBackend.h"

using Orrery::CCreditsText;

namespace {

struct CreditsFixture : ::testing::Test {
  FakeResourceBackend backend;  // logo pictures without a graphics device
};

// Logos of known heights: maker 80, game 100, edition 40.
struct Roll : CCreditsText {
  float LogoHeight(ELogo logo) const override { return logo == MakerLogo ? 80.0f : logo == GameLogo ? 100.0f : 40.0f; }
};

const int kNames[] = {8, 5, 3, 10, 5, 2, 3, 2};

}  // namespace

TEST_F(CreditsFixture, StartsBelowTheRectangleAndMovesUp) {
  Roll roll;
  roll.SetRect(100, 50, 400, 500);
  EXPECT_FLOAT_EQ(550.0f, roll.GetPosition());
  roll.Update(1.0f);
  EXPECT_FLOAT_EQ(520.0f, roll.GetPosition());
  // Before the first drawing the roll has no height and never comes back.
  roll.Update(1000.0f);
  EXPECT_FLOAT_EQ(-29480.0f, roll.GetPosition());
  EXPECT_FALSE(roll.IsMeasured());
}

TEST_F(CreditsFixture, LayoutStepsAndHeight) {
  Roll roll;
  roll.SetRect(100, 50, 400, 500);
  const auto items = roll.Layout(false);
  ASSERT_GE(items.size(), 3u);
  EXPECT_EQ(CCreditsText::SItem::Logo, items[0].kind);
  EXPECT_FLOAT_EQ(300.0f, items[0].x);  // the rectangle's middle
  EXPECT_FLOAT_EQ(550.0f, items[0].y);
  EXPECT_FLOAT_EQ(630.0f, items[1].y);  // below the maker logo's full height
  // The first heading: 0.7 x the game logo's height - 100 below it.
  size_t i = 2;
  float heading = 630.0f + 70.0f - 100.0f;
  for (int n : kNames) {
    ASSERT_EQ(CCreditsText::SItem::Heading, items[i].kind);
    EXPECT_FLOAT_EQ(heading, items[i].y);
    float line = heading + 52.0f;  // the first name 52 below its heading
    for (int k = 0; k < n; ++k, line += 27.0f) {
      ASSERT_EQ(CCreditsText::SItem::Line, items[i + 1 + k].kind);
      EXPECT_FLOAT_EQ(line, items[i + 1 + k].y);
    }
    heading = line - 27.0f + 75.0f;  // the next heading 75 below the last name
    i += 1 + n;
  }
  EXPECT_EQ(CCreditsText::SItem::Heading, items[i].kind);  // the closing notice
  EXPECT_EQ(items.size(), i + 1);
  // Height: the maker logo, 0.7 x 100 + 30, every section's steps, 27 at the end.
  EXPECT_FLOAT_EQ(80.0f + 100.0f + 8 * 100.0f + 38 * 27.0f + 27.0f, roll.GetRollHeight());
  // The height is measured once.
  roll.Layout(true);
  EXPECT_FLOAT_EQ(2033.0f, roll.GetRollHeight());
  // Past the top by the whole height, the roll comes up from the bottom again.
  roll.Update((550.0f - 50.0f + 2033.0f + 1.0f) / 30.0f);
  EXPECT_FLOAT_EQ(50.0f + 500.0f + 40.0f, roll.GetPosition());
}

TEST_F(CreditsFixture, TheEditionLogoMovesEverythingBelowIt) {
  Roll plain, edition;
  plain.SetRect(0, 0, 200, 100);
  edition.SetRect(0, 0, 200, 100);
  const auto a = plain.Layout(false);
  const auto b = edition.Layout(true);
  ASSERT_EQ(a.size() + 1, b.size());
  EXPECT_EQ(CCreditsText::SItem::Logo, b[2].kind);
  EXPECT_FLOAT_EQ(a[2].y, b[2].y);  // the edition logo where the first heading was
  EXPECT_FLOAT_EQ(a[2].y + 0.7f * 40.0f + 20.0f, b[3].y);
  EXPECT_FLOAT_EQ(a.back().y + 48.0f, b.back().y);
  EXPECT_FLOAT_EQ(plain.GetRollHeight(), edition.GetRollHeight());  // not counted
}
