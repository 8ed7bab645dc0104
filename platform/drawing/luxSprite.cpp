/*
 * Implements sprites by keeping one quad record per sprite. Setters rewrite its texture
 * coordinates, colours, depth and mask fields, then call Touched so a change hook hears of it.
 * Each draw method writes the four corner positions, works out the mask offset for that kind of
 * placement and hands the record to the platform through Submit. Texture coordinates are divided
 * by the texture size measured when the texture was given, so the source rectangle is kept in
 * pixels and converted whenever the rectangle or texture changes. Flips are swaps of those
 * coordinates between corners, which is why SetSourceRect reapplies them after rewriting the
 * coordinates.
 */
#include "platform/drawing/luxSprite.h"

#include "platform/core/LUX_Impl.h"
#include "platform/files/TextConvert.h"

#include <cmath>
#include <utility>

// Shared by all sprites. Every constructor stores the platform instance here and takes one
// reference, and each destructor releases one. Until a sprite is constructed it is null, and
// SubmitQuad draws nothing.
LUX* luxSprite::sLux = nullptr;

namespace {

// The size of a texture in pixels, into w and h when there is a texture. One
// the platform cannot measure counts as 1 x 1 rather than dividing by zero.
void MeasureTexture(LUX* lux, HTEXTURE texture, float& w, float& h) {
  if (!texture) return;
  w = static_cast<float>(lux->Gfx_GetTextureWidth(texture, false));
  h = static_cast<float>(lux->Gfx_GetTextureHeight(texture, false));
  if (w <= 0) w = 1;
  if (h <= 0) h = 1;
}

}  // namespace

void InitQuad(luxQuadRecord& quad) {
  // Kept aside because assigning a fresh record below would also reset the blend mode.
  int blend = quad.blend;
  quad = luxQuadRecord();
  for (luxQuadVertex& v : quad.v) v = luxQuadVertex();
  quad.blend = blend;
  quad.tex = nullptr;
  quad.tex2 = nullptr;
  quad.maskOffsetX = quad.maskOffsetY = 0.0f;
  quad.maskScaleX = quad.maskScaleY = 1.0f;
  quad.stencilMode = 0;
  quad.clampTextures = true;
}

luxSprite::luxSprite(HTEXTURE texture, float x, float y, float width, float height) {
  InitQuad(mQuad);
  sLux = LUX_Impl::AcquireInstance();
  mSrcX = x;
  mSrcY = y;
  mWidth = width;
  mHeight = height;
  // Without a texture the size stays at its default 1 x 1, so the texture coordinates below are
  // the raw pixel numbers. With a 256 x 128 texture and the rectangle (64, 0, 32, 32) they become
  // 0.25, 0, 0.375, 0.25.
  MeasureTexture(sLux, texture, mTexWidth, mTexHeight);
  for (luxQuadVertex& v : mQuad.v) {
    // Opaque white at every corner leaves the texture's own colours; 0.5 is the starting depth for
    // all four corners.
    v.col = 0xFFFFFFFFu;
    v.z = 0.5f;
  }
  mQuad.tex = texture;
  mQuad.blend = LUX_BLEND_ALPHABLEND;
  SetTextureCoords(x / mTexWidth, y / mTexHeight, (x + width) / mTexWidth, (y + height) / mTexHeight);
}

luxSprite::luxSprite(const luxSprite& other)
    : Orrery::CLiveObject(other),
      mQuad(other.mQuad),
      mSrcX(other.mSrcX),
      mSrcY(other.mSrcY),
      mWidth(other.mWidth),
      mHeight(other.mHeight),
      mTexWidth(other.mTexWidth),
      mTexHeight(other.mTexHeight),
      mHotX(other.mHotX),
      mHotY(other.mHotY),
      mFlipX(other.mFlipX),
      mFlipY(other.mFlipY),
      mFlipHotSpot(other.mFlipHotSpot),
      mMaskHotX(other.mMaskHotX),
      mMaskHotY(other.mMaskHotY),
      mMaskOffsetX(other.mMaskOffsetX),
      mMaskOffsetY(other.mMaskOffsetY) {
  // The copy takes its own platform reference so that its destructor's release is balanced. The
  // change hook and owner are not copied and stay null.
  sLux = LUX_Impl::AcquireInstance();
}

luxSprite& luxSprite::operator=(const luxSprite& other) {
  if (this != &other) {
    // The platform reference stays the one this sprite already holds.
    mQuad = other.mQuad;
    mSrcX = other.mSrcX;
    mSrcY = other.mSrcY;
    mWidth = other.mWidth;
    mHeight = other.mHeight;
    mTexWidth = other.mTexWidth;
    mTexHeight = other.mTexHeight;
    mHotX = other.mHotX;
    mHotY = other.mHotY;
    mFlipX = other.mFlipX;
    mFlipY = other.mFlipY;
    mFlipHotSpot = other.mFlipHotSpot;
    mMaskHotX = other.mMaskHotX;
    mMaskHotY = other.mMaskHotY;
    mMaskOffsetX = other.mMaskOffsetX;
    mMaskOffsetY = other.mMaskOffsetY;
    Touched();  // the hook stays this sprite's own
  }
  return *this;
}

luxSprite::~luxSprite() {
  if (sLux) sLux->ReleaseRef();
}

void luxSprite::SetTextureCoords(float left, float top, float right, float bottom) {
  // Corners run top-left, top-right, bottom-right, bottom-left, the order the draw methods and
  // SetFlip rely on.
  mQuad.v[0].tx = left;
  mQuad.v[0].ty = top;
  mQuad.v[1].tx = right;
  mQuad.v[1].ty = top;
  mQuad.v[2].tx = right;
  mQuad.v[2].ty = bottom;
  mQuad.v[3].tx = left;
  mQuad.v[3].ty = bottom;
}

void luxSprite::ReapplyFlips() {
  bool fx = mFlipX, fy = mFlipY;
  // With both flags cleared, SetFlip sees every flip still wanted as a change and swaps the
  // freshly written coordinates again. Its hot-spot mirroring sees no flips, so the hot spot stays
  // where it is.
  mFlipX = mFlipY = false;
  SetFlip(fx, fy, mFlipHotSpot);
}

void luxSprite::Submit() { SubmitQuad(mQuad); }

void luxSprite::SetPlainMaskOffset() {
  if (!mQuad.tex2) return;
  float mw = static_cast<float>(sLux->Gfx_GetTextureWidth(mQuad.tex2, false));
  float mh = static_cast<float>(sLux->Gfx_GetTextureHeight(mQuad.tex2, false));
  if (mw <= 0) mw = 1;
  if (mh <= 0) mh = 1;
  // A mask scale of 0 (a script's mistake) leaves the offset unscaled instead of infinite.
  float sx = mQuad.maskScaleX != 0.0f ? mQuad.maskScaleX : 1.0f;
  float sy = mQuad.maskScaleY != 0.0f ? mQuad.maskScaleY : 1.0f;
  // The offset is divided by the mask scale, moved by the mask hot spot, then expressed in mask
  // texture units. An offset of 10, scale 2, hot spot 4 and a 64-pixel-wide mask give (10 / 2 - 4)
  // / 64 = 0.015625.
  mQuad.maskOffsetX = (mMaskOffsetX / sx - mMaskHotX) / mw;
  mQuad.maskOffsetY = (mMaskOffsetY / sy - mMaskHotY) / mh;
}

void luxSprite::DrawAt(float x, float y) {
  // The hot spot lands on (x, y) at the sprite's own size. A 32 x 32 sprite with hot spot (16, 16)
  // drawn at (100, 50) covers 84..116 by 34..66.
  float l = x - mHotX, t = y - mHotY, r = x + mWidth - mHotX, b = y + mHeight - mHotY;
  mQuad.v[0].x = l;
  mQuad.v[0].y = t;
  mQuad.v[1].x = r;
  mQuad.v[1].y = t;
  mQuad.v[2].x = r;
  mQuad.v[2].y = b;
  mQuad.v[3].x = l;
  mQuad.v[3].y = b;
  SetPlainMaskOffset();
  Submit();
}

namespace {

// The four corners of a transformed sprite less its position, in vertex order.
void CornerOffsets(float rotation, float hscale, float vscale, float width, float height, float hotX, float hotY,
                   float out[8]) {
  // Offsets are taken from the hot spot, so scaling and rotation both keep the hot spot fixed at
  // the drawing position.
  float left = -hotX * hscale, top = -hotY * vscale;
  float right = (width - hotX) * hscale, bottom = (height - hotY) * vscale;
  const float ax[4] = {left, right, right, left};
  const float ay[4] = {top, top, bottom, bottom};
  // Without rotation the scaled offsets are used as they are, sparing the sine and cosine.
  if (rotation == 0.0f) {
    for (int i = 0; i < 4; ++i) {
      out[2 * i] = ax[i];
      out[2 * i + 1] = ay[i];
    }
    return;
  }
  // Standard 2D rotation: a corner at (1, 0) goes to (cos r, sin r), so a quarter turn sends it to
  // (0, 1).
  float c = std::cos(rotation), s = std::sin(rotation);
  for (int i = 0; i < 4; ++i) {
    out[2 * i] = ax[i] * c - ay[i] * s;
    out[2 * i + 1] = ax[i] * s + ay[i] * c;
  }
}

}  // namespace

void luxSprite::DrawTransformed(float x, float y, float rotation, float hscale, float vscale) {
  PlaceTransformed(x, y, rotation, hscale, vscale);
  Submit();
}

void luxSprite::PlaceTransformed(float x, float y, float rotation, float hscale, float vscale, float* offsets) {
  // A vertical scale of 0 therefore never flattens the sprite here; it means the same scale both
  // ways.
  if (vscale == 0.0f) vscale = hscale;
  float own[8];
  float* p = offsets ? offsets : own;
  CornerOffsets(rotation, hscale, vscale, mWidth, mHeight, mHotX, mHotY, p);
  for (int i = 0; i < 4; ++i) {
    mQuad.v[i].x = p[2 * i] + x;
    mQuad.v[i].y = p[2 * i + 1] + y;
  }
  SetPlainMaskOffset();
  // The mask offset is turned by the same angle as the corners, so the mask keeps its place on the
  // rotated sprite.
  if (mQuad.tex2 && rotation != 0.0f) {
    float c = std::cos(rotation), s = std::sin(rotation);
    float ox = mQuad.maskOffsetX, oy = mQuad.maskOffsetY;
    mQuad.maskOffsetX = ox * c - oy * s;
    mQuad.maskOffsetY = oy * c + ox * s;
  }
}

void luxSprite::DrawStretched(float x1, float y1, float x2, float y2) {
  mQuad.v[0].x = x1;
  mQuad.v[0].y = y1;
  mQuad.v[1].x = x2;
  mQuad.v[1].y = y1;
  mQuad.v[2].x = x2;
  mQuad.v[2].y = y2;
  mQuad.v[3].x = x1;
  mQuad.v[3].y = y2;
  // Skipped for a degenerate rectangle, since both factors below divide by its sides.
  if (mQuad.tex2 && x2 != x1 && y2 != y1) {
    // The live texture size is measured here rather than the stored one; without a texture the
    // factor is 1.
    float tw = mQuad.tex ? static_cast<float>(sLux->Gfx_GetTextureWidth(mQuad.tex, false)) : 1.0f;
    float th = mQuad.tex ? static_cast<float>(sLux->Gfx_GetTextureHeight(mQuad.tex, false)) : 1.0f;
    float mw = static_cast<float>(sLux->Gfx_GetTextureWidth(mQuad.tex2, false));
    float mh = static_cast<float>(sLux->Gfx_GetTextureHeight(mQuad.tex2, false));
    if (mw <= 0) mw = 1;
    if (mh <= 0) mh = 1;
    // Texels of source per pixel of target: a 32-texel-wide source stretched to 64 pixels gives kx
    // 0.5. The sign turns negative when the source is flipped or the rectangle runs right to left.
    float kx = tw * (mQuad.v[1].tx - mQuad.v[0].tx) / (x2 - x1);
    float ky = th * (mQuad.v[2].ty - mQuad.v[1].ty) / (y2 - y1);
    // A zero-width source would divide by zero: keep the plain offset then.
    if (kx != 0.0f && ky != 0.0f) {
      // Equal to (kx * mask offset - mask hot spot) / mask width. With kx 0.5, offset 10, hot spot
      // 4 and a 64-pixel mask this is (5 - 4) / 64.
      mQuad.maskOffsetX = kx * (mMaskOffsetX - mMaskHotX / kx) / mw;
      mQuad.maskOffsetY = ky * (mMaskOffsetY - mMaskHotY / ky) / mh;
    } else {
      SetPlainMaskOffset();
    }
  }
  Submit();
}

void luxSprite::DrawCorners(float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3) {
  mQuad.v[0].x = x0;
  mQuad.v[0].y = y0;
  mQuad.v[1].x = x1;
  mQuad.v[1].y = y1;
  mQuad.v[2].x = x2;
  mQuad.v[2].y = y2;
  mQuad.v[3].x = x3;
  mQuad.v[3].y = y3;
  if (mQuad.tex2) {
    float mw = static_cast<float>(sLux->Gfx_GetTextureWidth(mQuad.tex2, false));
    float mh = static_cast<float>(sLux->Gfx_GetTextureHeight(mQuad.tex2, false));
    if (mw <= 0) mw = 1;
    if (mh <= 0) mh = 1;
    // Arbitrary corners have no single scale, so the mask offset is taken unscaled, unlike
    // SetPlainMaskOffset, which divides by the mask scale.
    mQuad.maskOffsetX = (mMaskOffsetX - mMaskHotX) / mw;
    mQuad.maskOffsetY = (mMaskOffsetY - mMaskHotY) / mh;
  }
  Submit();
}

void luxSprite::SetSourceRect(float x, float y, float width, float height) {
  mSrcX = x;
  mSrcY = y;
  mWidth = width;
  mHeight = height;
  // Converted with the texture size stored when the texture was given, not measured again.
  SetTextureCoords(x / mTexWidth, y / mTexHeight, (x + width) / mTexWidth, (y + height) / mTexHeight);
  // SetTextureCoords writes the unflipped order, so the current flips are put back on the new
  // rectangle.
  ReapplyFlips();
  Touched();
}

void luxSprite::GetSourceRect(float* x, float* y, float* width, float* height) const {
  if (x) *x = mSrcX;
  if (y) *y = mSrcY;
  if (width) *width = mWidth;
  if (height) *height = mHeight;
}

void luxSprite::AssignTexture(HTEXTURE texture) {
  mQuad.tex = texture;
  // Fired before the early return, so the hook hears of a texture change even when the size is the
  // same.
  Touched();
  // Starting at 1 x 1 makes a null texture measure as 1 x 1, as in the constructor.
  float w = 1, h = 1;
  MeasureTexture(sLux, texture, w, h);
  if (w == mTexWidth && h == mTexHeight) return;
  // The current coordinates are turned back into texels with the old size, then divided by the new
  // one. 0.25 on a 256-wide texture is texel 64, which becomes 0.125 on a 512-wide one.
  float left = mQuad.v[0].tx * mTexWidth, top = mQuad.v[0].ty * mTexHeight;
  float right = mQuad.v[2].tx * mTexWidth, bottom = mQuad.v[2].ty * mTexHeight;
  mTexWidth = w;
  mTexHeight = h;
  left /= w;
  right /= w;
  top /= h;
  bottom /= h;
  // Vertices 0 and 2 are opposite corners, so this keeps the flips.
  SetTextureCoords(left, top, right, bottom);
}

void luxSprite::SetFlip(bool flipX, bool flipY, bool flipHotSpot) {
  if (mFlipHotSpot) {
    if (mFlipX) mHotX = mWidth - mHotX;
    if (mFlipY) mHotY = mHeight - mHotY;
  }
  mFlipHotSpot = flipHotSpot;
  if (mFlipHotSpot) {
    if (mFlipX) mHotX = mWidth - mHotX;
    if (mFlipY) mHotY = mHeight - mHotY;
  }
  // Swapping vertex 0 with 1 and 3 with 2 exchanges the left and right columns. The flag toggles
  // only when it differs, so asking again for the current flips leaves the coordinates untouched.
  if (flipX != mFlipX) {
    std::swap(mQuad.v[0].tx, mQuad.v[1].tx);
    std::swap(mQuad.v[0].ty, mQuad.v[1].ty);
    std::swap(mQuad.v[3].tx, mQuad.v[2].tx);
    std::swap(mQuad.v[3].ty, mQuad.v[2].ty);
    mFlipX = !mFlipX;
  }
  if (flipY != mFlipY) {
    // Swapping vertex 0 with 3 and 1 with 2 exchanges the top and bottom rows.
    std::swap(mQuad.v[0].tx, mQuad.v[3].tx);
    std::swap(mQuad.v[0].ty, mQuad.v[3].ty);
    std::swap(mQuad.v[1].tx, mQuad.v[2].tx);
    std::swap(mQuad.v[1].ty, mQuad.v[2].ty);
    mFlipY = !mFlipY;
  }
  Touched();
}

void luxSprite::GetFlip(bool* flipX, bool* flipY) const {
  if (flipX) *flipX = mFlipX;
  if (flipY) *flipY = mFlipY;
}

void luxSprite::GetHotSpot(float* x, float* y) const {
  if (x) *x = mHotX;
  if (y) *y = mHotY;
}

void luxSprite::SetVertexColor(uint32_t color, int index) {
  if (index == -1) {
    for (luxQuadVertex& v : mQuad.v) v.col = color;
  } else if (index >= 0 && index <= 3) {
    mQuad.v[index].col = color;
  }
  // Fired for any index, including one that changed nothing.
  Touched();
}

uint32_t luxSprite::GetColor(int index) const { return (index >= 0 && index <= 3) ? mQuad.v[index].col : 0u; }

void luxSprite::SetVertexZ(float z) {
  for (luxQuadVertex& v : mQuad.v) v.z = z;
  Touched();
}

luxRect* luxSprite::GetTransformedBounds(float x, float y, float rotation, float hscale, float vscale,
                                         luxRect* rect) const {
  // A null rectangle is returned as given, with nothing computed.
  if (!rect) return rect;
  rect->Reset();
  float p[8];
  // Unlike PlaceTransformed, vscale 0 is passed on as it is, so without rotation every corner
  // lands on the row of y.
  CornerOffsets(rotation, hscale, vscale, mWidth, mHeight, mHotX, mHotY, p);
  for (int i = 0; i < 4; ++i) rect->AddPoint(p[2 * i] + x, p[2 * i + 1] + y);
  return rect;
}

void luxSprite::SetMaskTexture(HTEXTURE texture, float x, float y, float width, float height) {
  mQuad.tex2 = texture;
  // A new mask starts with its hot spot and offset at 0.
  mMaskHotX = mMaskHotY = 0;
  mMaskOffsetX = mMaskOffsetY = 0;
  float mw = 1, mh = 1;
  MeasureTexture(sLux, texture, mw, mh);
  // The mask rectangle is given in pixels and stored in mask texture units, in the unflipped
  // corner order; SetFlip does not touch these. With a null texture the divisor stays 1, so a zero
  // rectangle leaves them all 0.
  mQuad.v[0].tx2 = x / mw;
  mQuad.v[0].ty2 = y / mh;
  mQuad.v[1].tx2 = (x + width) / mw;
  mQuad.v[1].ty2 = y / mh;
  mQuad.v[2].tx2 = (x + width) / mw;
  mQuad.v[2].ty2 = (y + height) / mh;
  mQuad.v[3].tx2 = x / mw;
  mQuad.v[3].ty2 = (y + height) / mh;
  Touched();
}

void luxSprite::GetMaskOffset(float* x, float* y) const {
  if (x) *x = mMaskOffsetX;
  if (y) *y = mMaskOffsetY;
}

void luxSprite::GetMaskScale(float* x, float* y) const {
  if (x) *x = mQuad.maskScaleX;
  if (y) *y = mQuad.maskScaleY;
}

// Parsing is left to the text conversion helpers.
uint32_t luxSprite::ParseColorText(const std::string& text) { return ParseColorString(text); }
