// Bitmaps over owned and borrowed pixel blocks and the edge repeat.
#include <gtest/gtest.h>

#include <vector>

#include "platform/pictures/Bitmap.h"

using Graphics::TBitmap_t;

TEST(Bitmap, AllocateAttachDetachAndOutOfRangePixels) {
  TBitmap_t b;
  EXPECT_EQ(nullptr, b.GetBits());
  b.Allocate(10, 3, 4, 2);  // width and height limited to the block
  EXPECT_EQ(4, b.GetWidth());
  EXPECT_EQ(2, b.GetHeight());
  EXPECT_EQ(0u, b.Pixel(3, 1));
  b.Pixel(3, 1) = 7;
  EXPECT_EQ(7u, b.GetBits()[7]);
  b.SetBorder(0xFF00FF00u);
  b.Pixel(4, 0) = 99;  // outside: the scratch pixel, reset to the border first
  EXPECT_EQ(0xFF00FF00u, b.Pixel(-1, 0));
  EXPECT_EQ(0xFF00FF00u, b.GetRow(5).Pixel(0));
  EXPECT_EQ(0xFF00FF00u, b.GetRow(0).Pixel(4));

  std::vector<uint32_t> block(6, 1);
  b.Attach(nullptr, 3, 2);  // null changes nothing
  EXPECT_EQ(4, b.GetPitch());
  b.Attach(block.data(), 3, 2);
  EXPECT_EQ(block.data(), b.GetBits());
  EXPECT_EQ(block.data(), b.Detach());
  EXPECT_EQ(0, b.GetWidth());
  EXPECT_EQ(nullptr, b.GetBits());
  b.Allocate(-3, 2, -1, 2);  // negative sizes: no block
  EXPECT_EQ(nullptr, b.GetBits());
  EXPECT_EQ(0, b.GetAllocatedHeight());
}

TEST(Bitmap, CreateAssignAndBlitCopyOnlyWhatBothHold) {
  std::vector<uint32_t> pixels{1, 2, 3, 4, 5, 6};
  TBitmap_t a;
  a.Create(pixels.data(), 3, 2, 3, 2);
  a.SetBorder(9);
  TBitmap_t copy;
  copy.Assign(a);
  EXPECT_EQ(6u, copy.Pixel(2, 1));
  EXPECT_EQ(9u, copy.GetBorder());
  EXPECT_NE(a.GetBits(), copy.GetBits());

  TBitmap_t small;
  small.Allocate(2, 3, 2, 3);
  TBitmap_t::Blit(small, a, 5, 5);  // only the common 2 x 2 corner
  EXPECT_EQ(1u, small.Pixel(0, 0));
  EXPECT_EQ(5u, small.Pixel(1, 1));
  EXPECT_EQ(0u, small.Pixel(0, 2));
}

TEST(Bitmap, EdgeRepeatFillsOneColumnThenOneRow) {
  // A 3 x 2 picture in a 5 x 4 block: column 3 repeats column 2, row 2 repeats
  // row 1 over 4 pixels; the rest keeps what it had.
  std::vector<uint32_t> px(20, 0xDEADu);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) px[y * 5 + x] = static_cast<uint32_t>(10 * y + x);
  TBitmap_t view;
  view.Attach(px.data(), 3, 2, 5, 4);
  ExtendBitmapEdges(view);
  EXPECT_EQ(4, view.GetWidth());
  EXPECT_EQ(3, view.GetHeight());
  EXPECT_EQ(2u, px[3]);
  EXPECT_EQ(12u, px[8]);
  for (int x = 0; x < 4; ++x) EXPECT_EQ(px[5 + x], px[10 + x]);
  EXPECT_EQ(0xDEADu, px[4]);
  EXPECT_EQ(0xDEADu, px[15]);
  view.Detach();

  // As wide and high as its block: nothing changes.
  std::vector<uint32_t> full{1, 2, 3, 4};
  TBitmap_t whole;
  whole.Attach(full.data(), 2, 2);
  ExtendBitmapEdges(whole);
  EXPECT_EQ((std::vector<uint32_t>{1, 2, 3, 4}), full);
  whole.Detach();

  // A bitmap that was 0 wide takes the border value into its new column.
  std::vector<uint32_t> narrow(4, 5);
  TBitmap_t empty;
  empty.Attach(narrow.data(), 0, 1, 2, 2);
  empty.SetBorder(0xABu);
  ExtendBitmapEdges(empty);
  EXPECT_EQ(0xABu, narrow[0]);
  EXPECT_EQ(0xABu, narrow[2]);  // then the row below repeats it
  empty.Detach();
}
