/*
 * Implements the bitmap's block handling and the texture helpers built on it. A bitmap's used
 * width and height stay within its pitch and allocated height: Allocate, Attach and the setters
 * clamp them, and Free and Detach reset all four sizes together. The texture helpers lock a
 * texture through the LUX_Impl instance and attach the locked pixels to a bitmap that does not own
 * them. Such a bitmap must be detached before it is freed or destroyed, and the texture is
 * unlocked only when the lock gave pixels.
 */
#include "platform/pictures/Bitmap.h"

#include <algorithm>
#include <cstring>

#include "platform/core/LUX_Impl.h"
#include "platform/core/luxTypes.h"

namespace Graphics {

TBitmap_t::~TBitmap_t() { Free(); }

// The block is kept only when the bitmap owns it and it already holds the same pixel count. A
// borrowed block is always replaced by a new one of zeros. Example: an owned 64 x 32 block
// allocated again as 32 x 64 keeps its memory (2048 pixels both times) and its old pixels.
void TBitmap_t::Allocate(int width, int height, int pitch, int allocHeight) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  pitch = std::max(pitch, 0);
  allocHeight = std::max(allocHeight, 0);
  const std::size_t count = static_cast<std::size_t>(pitch) * static_cast<std::size_t>(allocHeight);
  const std::size_t have = static_cast<std::size_t>(mPitch) * static_cast<std::size_t>(mAllocHeight);
  if (mBits == nullptr || !mOwned || count != have) {
    Free();
    if (count > 0) {
      mBits = new TColor_t[count]();
      mOwned = true;
    }
  }
  // A count of 0 leaves nothing allocated, and Free has already set every size to 0, so the
  // requested width and height are dropped.
  if (mBits == nullptr) return;  // no block: every size stays 0
  mPitch = pitch;
  mAllocHeight = allocHeight;
  mWidth = std::min(width, pitch);
  mHeight = std::min(height, allocHeight);
}

void TBitmap_t::Create(const TColor_t* pixels, int width, int height, int pitch, int allocHeight) {
  Allocate(width, height, pitch, allocHeight);
  // The whole block is copied at 4 bytes a pixel, so `pixels` must hold at least pitch x
  // allocHeight pixels.
  if (mBits != nullptr && pixels != nullptr)
    std::memcpy(mBits, pixels, static_cast<std::size_t>(mPitch) * static_cast<std::size_t>(mAllocHeight) * 4);
}

void TBitmap_t::Assign(const TBitmap_t& other) {
  if (&other == this) return;
  Create(other.mBits, other.mWidth, other.mHeight, other.mPitch, other.mAllocHeight);
  mBorder = other.mBorder;
}

// A new pitch goes through Allocate, which keeps the height and keeps the contents only when the
// pixel count is unchanged. The same pitch only moves the used width, clamped to 0..pitch.
void TBitmap_t::SetWidth(int width, int pitch) {
  if (pitch != mPitch) {
    Allocate(width, mHeight, pitch, mAllocHeight);
  } else {
    mWidth = std::max(0, std::min(width, mPitch));
  }
}

void TBitmap_t::SetHeight(int height, int allocHeight) {
  if (allocHeight != mAllocHeight) {
    Allocate(mWidth, height, mPitch, allocHeight);
  } else {
    mHeight = std::max(0, std::min(height, mAllocHeight));
  }
}

// Any owned block is freed first. The view is marked as not owned, so Free and the destructor
// never delete it.
void TBitmap_t::Attach(TColor_t* pixels, int width, int height, int pitch, int allocHeight) {
  if (pixels == nullptr) return;
  Free();
  mBits = pixels;
  mOwned = false;
  mPitch = std::max(pitch, 0);
  mAllocHeight = std::max(allocHeight, 0);
  mWidth = std::max(0, std::min(width, mPitch));
  mHeight = std::max(0, std::min(height, mAllocHeight));
}

// Clearing the owned flag hands the block to the caller; an owned block returned here is no longer
// freed by the bitmap.
TColor_t* TBitmap_t::Detach() {
  TColor_t* bits = mBits;
  mBits = nullptr;
  mOwned = false;
  mWidth = mHeight = mPitch = mAllocHeight = 0;
  return bits;
}

void TBitmap_t::Free() {
  if (mOwned) delete[] mBits;
  mBits = nullptr;
  mOwned = false;
  mWidth = mHeight = mPitch = mAllocHeight = 0;
}

// The row's width is the used width, not the pitch. Rows outside the used height give a null row
// whose Pixel always returns the border.
TBitmap_t::Row TBitmap_t::GetRow(int y) const {
  if (mBits == nullptr || y < 0 || y >= mHeight) return Row(nullptr, 0, mBorder);
  return Row(mBits + static_cast<std::size_t>(y) * mPitch, mWidth, mBorder);
}

// Out-of-range writes land on mScratch, which is reset to the border on the next such call, so
// they are lost.
TColor_t& TBitmap_t::Pixel(int x, int y) {
  if (mBits == nullptr || x < 0 || y < 0 || x >= mWidth || y >= mHeight) {
    mScratch = mBorder;
    return mScratch;
  }
  return mBits[static_cast<std::size_t>(y) * mPitch + x];
}

void TBitmap_t::CopyRow(Row destination, Row source, int count) {
  if (source.Bits() == nullptr || destination.Bits() == nullptr) return;
  // Example: count 10, source width 8, destination width 6 copies 6 pixels. memmove allows source
  // and destination to overlap within one block.
  const int n = std::min({count, source.Width(), destination.Width()});
  if (n > 0) std::memmove(destination.Bits(), source.Bits(), static_cast<std::size_t>(n) * 4);
}

void TBitmap_t::Blit(TBitmap_t& destination, const TBitmap_t& source, int width, int height) {
  for (int y = 0; y < height; ++y) {
    // Copying stops at the shorter of the two used heights.
    if (y >= source.mHeight || y >= destination.mHeight) break;
    CopyRow(destination.GetRow(y), source.GetRow(y), width);
  }
}

}  // namespace Graphics

using Graphics::TBitmap_t;
using Graphics::TColor_t;

void ExtendBitmapEdges(TBitmap_t& bitmap) {
  TColor_t* bits = bitmap.GetBits();
  if (bits == nullptr) return;
  const int pitch = bitmap.GetPitch();
  int width = bitmap.GetWidth();
  int height = bitmap.GetHeight();
  // The column is added before the row, so the copied row carries the new column's pixel and fills
  // the corner too. Example: 30 x 20 in a 32 x 32 block: column 30 copies column 29 on 20 rows,
  // then row 20 copies row 19 over 31 pixels.
  if (width < pitch) {
    ++width;
    for (int y = 0; y < height; ++y) {
      TColor_t* row = bits + static_cast<std::size_t>(y) * pitch;
      // A picture with no columns has nothing to repeat, so its new column takes the border.
      row[width - 1] = width >= 2 ? row[width - 2] : bitmap.GetBorder();
    }
    // The pitch is unchanged, so only the used width moves and a borrowed block is never
    // reallocated.
    bitmap.SetWidth(width, pitch);
  }
  if (height < bitmap.GetAllocatedHeight()) {
    ++height;
    if (height >= 2)
      std::memcpy(bits + static_cast<std::size_t>(height - 1) * pitch,
                  bits + static_cast<std::size_t>(height - 2) * pitch, static_cast<std::size_t>(width) * 4);
    bitmap.SetHeight(height, bitmap.GetAllocatedHeight());
  }
}

void ExtendEdges(uint32_t* pixels, int pictureWidth, int pictureHeight, int textureWidth, int textureHeight) {
  if (pixels == nullptr) return;
  TBitmap_t view;
  // The picture size is clamped to the texture's, so the view never reaches past the block.
  view.Attach(pixels, std::min(pictureWidth, textureWidth), std::min(pictureHeight, textureHeight), textureWidth,
              textureHeight);
  ExtendBitmapEdges(view);
  // Detaching before `view` goes out of scope keeps its destructor away from the caller's pixels.
  view.Detach();
}

void ExtendTextureEdges(uint32_t* pixels, HTEXTURE texture) {
  LUX_Impl* lux = LUX_Impl::Instance();
  if (lux == nullptr || texture == nullptr) return;
  ExtendEdges(pixels, lux->Gfx_GetTextureWidth(texture, true), lux->Gfx_GetTextureHeight(texture, true),
              lux->Gfx_GetTextureWidth(texture, false), lux->Gfx_GetTextureHeight(texture, false));
}

TBitmap_t* LockTextureAsBitmap(TBitmap_t* bitmap, HTEXTURE texture) {
  if (bitmap == nullptr) bitmap = new TBitmap_t();
  LUX_Impl* lux = LUX_Impl::Instance();
  // Attach ignores a null lock result, so a failed lock leaves the bitmap as it was.
  if (lux == nullptr || texture == nullptr) return bitmap;
  bitmap->Attach(lux->Gfx_LockTexture(texture, false, 0, 0, 0, 0), lux->Gfx_GetTextureWidth(texture, true),
                 lux->Gfx_GetTextureHeight(texture, true), lux->Gfx_GetTextureWidth(texture, false),
                 lux->Gfx_GetTextureHeight(texture, false));
  return bitmap;
}

void PadTextureEdges(HTEXTURE texture) {
  TBitmap_t bitmap;
  LockTextureAsBitmap(&bitmap, texture);
  // Whether the lock succeeded is taken before the edges are extended, so only a real lock is
  // undone.
  const bool locked = bitmap.GetBits() != nullptr;
  ExtendBitmapEdges(bitmap);
  bitmap.Detach();
  if (locked) LUX_Impl::Instance()->Gfx_UnlockTexture(texture);
}

TBitmap_t* CopyTextureToBitmap(HTEXTURE texture) {
  LUX_Impl* lux = LUX_Impl::Instance();
  if (lux == nullptr || texture == nullptr) return nullptr;
  uint32_t* pixels = lux->Gfx_LockTexture(texture, false, 0, 0, 0, 0);
  if (pixels == nullptr) return nullptr;
  auto* bitmap = new TBitmap_t();
  bitmap->Create(pixels, lux->Gfx_GetTextureWidth(texture, true), lux->Gfx_GetTextureHeight(texture, true),
                 lux->Gfx_GetTextureWidth(texture, false), lux->Gfx_GetTextureHeight(texture, false));
  // Create has copied the block, so the texture can be unlocked at once; the bitmap owns its copy.
  lux->Gfx_UnlockTexture(texture);
  return bitmap;
}

void DetachTextureBitmap(TBitmap_t* bitmap, HTEXTURE texture) {
  if (bitmap == nullptr) return;
  const bool locked = bitmap->Detach() != nullptr;
  if (locked && texture != nullptr)
    if (LUX_Impl* lux = LUX_Impl::Instance()) lux->Gfx_UnlockTexture(texture);
}

void UnlockTextureBitmap(TBitmap_t* bitmap, HTEXTURE texture) {
  DetachTextureBitmap(bitmap, texture);
  delete bitmap;
}

TBitmap_t* LockQuadTextureAsBitmap(const luxQuadRecord& quad, TBitmap_t* bitmap) {
  return LockTextureAsBitmap(bitmap, quad.tex);
}
TBitmap_t* CopyQuadTextureToBitmap(const luxQuadRecord& quad) { return CopyTextureToBitmap(quad.tex); }
void DetachQuadTextureBitmap(TBitmap_t* bitmap, const luxQuadRecord& quad) { DetachTextureBitmap(bitmap, quad.tex); }
void UnlockQuadTextureBitmap(TBitmap_t* bitmap, const luxQuadRecord& quad) { UnlockTextureBitmap(bitmap, quad.tex); }
TBitmap_t* NewBitmap() { return new TBitmap_t(); }
void DeleteBitmap(TBitmap_t* bitmap) { delete bitmap; }

void MergeAlphaTexture(HTEXTURE colour, HTEXTURE alpha) {
  LUX_Impl* lux = LUX_Impl::Instance();
  if (lux == nullptr || colour == nullptr || alpha == nullptr) return;
  const int w = lux->Gfx_GetTextureWidth(colour, false), h = lux->Gfx_GetTextureHeight(colour, false);
  if (w <= 0 || h <= 0 || w != lux->Gfx_GetTextureWidth(alpha, false) || h != lux->Gfx_GetTextureHeight(alpha, false))
    return;
  uint32_t* dst = lux->Gfx_LockTexture(colour, false, 0, 0, 0, 0);
  if (dst == nullptr) return;
  if (const uint32_t* src = lux->Gfx_LockTexture(alpha, true, 0, 0, 0, 0)) {
    const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    // Example: destination 0x80102030 with alpha pixel 0x00C0C0C0 becomes 0xC0102030, the alpha
    // pixel's red byte moved into the alpha byte.
    for (std::size_t i = 0; i < n; ++i) dst[i] = (dst[i] & 0x00FFFFFFu) | ((src[i] & 0x00FF0000u) << 8);
    lux->Gfx_UnlockTexture(colour);
    lux->Gfx_UnlockTexture(alpha);
    return;
  }
  // The alpha texture could not be locked, so the colour texture is unlocked unchanged.
  lux->Gfx_UnlockTexture(colour);
}

void MergeAlphaOfQuads(const luxQuadRecord& alphaQuad, const luxQuadRecord& colourQuad) {
  MergeAlphaTexture(colourQuad.tex, alphaQuad.tex);
}
