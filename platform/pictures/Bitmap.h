// 32-bit BGRA bitmaps over owned or borrowed pixel blocks, the edge repeat that
// keeps filtering at a picture's edge from reaching a texture's spare area, and
// texture pixels viewed or copied as bitmaps.
#pragma once

#include <cstdint>

#include "platform/core/LUX.h"

namespace Graphics {

// One pixel: bytes in memory blue, green, red, alpha (a little-endian ARGB value).
using TColor_t = uint32_t;

// A bitmap of `width` x `height` used pixels in a block of `pitch` x
// `allocHeight` pixels, row after row. It either owns its block (Allocate,
// Create, Assign) or views a block it does not own (Attach, given back by
// Detach before it goes). Out-of-range pixel reads and writes land on a scratch
// pixel reset to `border` first.
class TBitmap_t {
 public:
  // A view of one row: out-of-range x gives the row's scratch pixel reset to the border.
  class Row {
   public:
    Row(TColor_t* pixels, int width, TColor_t border) : mPixels(pixels), mWidth(width), mBorder(border) {}
    TColor_t& Pixel(int x) {
      if (mPixels == nullptr || x < 0 || x >= mWidth) {
        mScratch = mBorder;
        return mScratch;
      }
      return mPixels[x];
    }
    int Width() const { return mWidth; }
    TColor_t* Bits() const { return mPixels; }

   private:
    TColor_t* mPixels;
    int mWidth;
    TColor_t mScratch = 0;
    TColor_t mBorder;
  };

  TBitmap_t() = default;
  virtual ~TBitmap_t();
  TBitmap_t(const TBitmap_t&) = delete;
  TBitmap_t& operator=(const TBitmap_t&) = delete;

  // Allocate, then a copy of pitch x allocHeight pixels of the given block.
  virtual void Create(const TColor_t* pixels, int width, int height, int pitch, int allocHeight);
  // Create from the other's block and sizes; takes its border too.
  virtual void Assign(const TBitmap_t& other);

  // A block of pitch x allocHeight zero pixels (kept when it has that many
  // already); width and height are limited to pitch and allocHeight. Negative
  // sizes count as 0.
  void Allocate(int width, int height, int pitch, int allocHeight);
  void Resize(int width, int height) { Allocate(width, height, width, height); }
  void SetWidth(int width, int pitch);
  void SetHeight(int height, int allocHeight);
  // Views a block it does not own; null changes nothing.
  void Attach(TColor_t* pixels, int width, int height, int pitch, int allocHeight);
  void Attach(TColor_t* pixels, int width, int height) { Attach(pixels, width, height, width, height); }
  // Gives the block back without freeing it; the bitmap is empty afterwards.
  TColor_t* Detach();
  void Free();

  int GetWidth() const { return mWidth; }
  int GetHeight() const { return mHeight; }
  int GetPitch() const { return mPitch; }
  int GetAllocatedHeight() const { return mAllocHeight; }
  TColor_t* GetBits() const { return mBits; }
  TColor_t GetBorder() const { return mBorder; }
  void SetBorder(TColor_t border) { mBorder = border; }

  Row GetRow(int y) const;
  TColor_t& Pixel(int x, int y);

  // Copies min(count, both widths) pixels when the source row exists.
  static void CopyRow(Row destination, Row source, int count);
  // Copies the top-left width x height pixels that both bitmaps hold.
  static void Blit(TBitmap_t& destination, const TBitmap_t& source, int width, int height);

 private:
  int mWidth = 0, mHeight = 0, mPitch = 0, mAllocHeight = 0;
  TColor_t* mBits = nullptr;
  bool mOwned = false;
  TColor_t mScratch = 0;
  TColor_t mBorder = 0;
};

}  // namespace Graphics

// One extra column, then one extra row, repeating the picture's last column and
// row, when the block has room for them (the rest of the spare area is left).
void ExtendBitmapEdges(Graphics::TBitmap_t& bitmap);
// The same over a block of texture-sized rows holding a picture of the given size.
void ExtendEdges(uint32_t* pixels, int pictureWidth, int pictureHeight, int textureWidth, int textureHeight);
// ExtendEdges over the locked pixels of a texture, with its picture and surface sizes.
void ExtendTextureEdges(uint32_t* pixels, HTEXTURE texture);
// Locks the whole texture for writing, repeats its edges and unlocks it. A
// texture that cannot be locked is left as it is.
void PadTextureEdges(HTEXTURE texture);

// The whole texture locked for writing and viewed by a bitmap (a new one when
// none is given; the caller deletes it). The texture stays locked until
// DetachTextureBitmap or UnlockTextureBitmap. A lock that fails gives an empty bitmap.
Graphics::TBitmap_t* LockTextureAsBitmap(Graphics::TBitmap_t* bitmap, HTEXTURE texture);
// A copy of the texture's whole block (picture size used, surface size kept);
// null when the texture cannot be locked. The caller deletes it.
Graphics::TBitmap_t* CopyTextureToBitmap(HTEXTURE texture);
// Gives the block back to the texture and unlocks it; the bitmap stays.
void DetachTextureBitmap(Graphics::TBitmap_t* bitmap, HTEXTURE texture);
// DetachTextureBitmap, then the bitmap is deleted.
void UnlockTextureBitmap(Graphics::TBitmap_t* bitmap, HTEXTURE texture);

// The same operations on the texture of a quad record.
Graphics::TBitmap_t* LockQuadTextureAsBitmap(const luxQuadRecord& quad, Graphics::TBitmap_t* bitmap);
Graphics::TBitmap_t* CopyQuadTextureToBitmap(const luxQuadRecord& quad);
void DetachQuadTextureBitmap(Graphics::TBitmap_t* bitmap, const luxQuadRecord& quad);
void UnlockQuadTextureBitmap(Graphics::TBitmap_t* bitmap, const luxQuadRecord& quad);
Graphics::TBitmap_t* NewBitmap();
void DeleteBitmap(Graphics::TBitmap_t* bitmap);

// Gives the colour texture the alpha of a grey picture of the same surface
// size: each pixel's alpha becomes the red channel of the alpha texture's pixel.
// Textures of different surface sizes, or that cannot be locked, are left alone.
void MergeAlphaTexture(HTEXTURE colour, HTEXTURE alpha);
// MergeAlphaTexture(colour quad's texture, alpha quad's texture).
void MergeAlphaOfQuads(const luxQuadRecord& alphaQuad, const luxQuadRecord& colourQuad);
