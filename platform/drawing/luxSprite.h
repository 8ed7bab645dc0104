// A sprite: a textured quad with a source rectangle in its texture, a hot spot
// (the point that lands on the drawing position), a colour and depth per
// corner, a blend mode, horizontal and vertical flips and an optional mask
// texture drawn on the second texture stage. Every draw fills the sprite's quad
// record and hands it to the platform's batched quad drawing.
//
// A sprite holds one reference on the platform interface for its lifetime; it
// owns neither of its textures. Scripts may hold sprites that their owner
// deletes, so a sprite is a live object (see platform/core/LiveObject.h).
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/LUX.h"
#include "platform/core/LiveObject.h"
#include "platform/core/luxTypes.h"

// Sets a quad record to its defaults: every vertex field 0, no textures, mask
// offset 0, mask scale 1, stencil mode 0, clamping on. The blend mode is left alone.
void InitQuad(luxQuadRecord& quad);

namespace Orrery {
template <class T>
class TOwnedPicture;
}

// Scripts may hold sprites (and animations) that the resource script's purge
// deletes: a live object, so that such a use is a script error.
class luxSprite : public Orrery::CLiveObject {
 public:
  luxSprite(HTEXTURE texture, float x, float y, float width, float height);
  luxSprite(const luxSprite& other);
  luxSprite& operator=(const luxSprite& other);
  virtual ~luxSprite();

  // Drawing.
  void DrawAt(float x, float y);
  // Rotation (radians) about the hot spot; vscale 0 means vscale = hscale.
  void DrawTransformed(float x, float y, float rotation, float hscale = 1.0f, float vscale = 0.0f);
  // What DrawTransformed puts into the quad record (positions, mask offset),
  // without drawing it. When `offsets` is given it receives the corners less
  // (x, y), in vertex order (x0, y0, x1, y1, ...): each corner is exactly its
  // offset + the position, so a caller may move the placed quad by adding a new
  // position to the same offsets.
  void PlaceTransformed(float x, float y, float rotation, float hscale = 1.0f, float vscale = 0.0f,
                        float* offsets = nullptr);
  // Hands a quad to the platform's batched drawing, as a sprite's draw does.
  static void SubmitQuad(const luxQuadRecord& quad) {
    if (sLux) sLux->Gfx_DrawQuad(quad);
  }

  // Called with `owner` after every change of what the sprite draws (texture,
  // rectangles, hot spot, flips, colours, depth, blend, mask, stencil and
  // addressing modes), never for a draw; null removes it. Copies do not take it.
  using ChangeHook = void (*)(void* owner);
  void SetChangeHook(ChangeHook hook, void* owner) {
    mChangeHook = hook;
    mChangeOwner = owner;
  }
  bool HasChangeHook(void* owner) const { return mChangeHook && mChangeOwner == owner; }
  // Into the rectangle (x1, y1)-(x2, y2); the hot spot is ignored.
  void DrawStretched(float x1, float y1, float x2, float y2);
  // The four corners in vertex order (top-left, top-right, bottom-right, bottom-left).
  void DrawCorners(float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3);

  // Geometry and appearance.
  void SetSourceRect(float x, float y, float width, float height);
  void GetSourceRect(float* x, float* y, float* width, float* height) const;
  void AssignTexture(HTEXTURE texture);
  void SetFlip(bool flipX, bool flipY, bool flipHotSpot = false);
  void GetFlip(bool* flipX, bool* flipY) const;
  void SetHotSpot(float x, float y) {
    mHotX = x;
    mHotY = y;
    Touched();
  }
  void GetHotSpot(float* x, float* y) const;
  float GetHotX() const { return mHotX; }
  float GetHotY() const { return mHotY; }
  void SetBlendMode(int mode) {
    mQuad.blend = mode;
    Touched();
  }
  int GetBlendMode() const { return mQuad.blend; }
  HTEXTURE GetTexture() const { return mQuad.tex; }
  // The texture's surface size as the sprite measured it when the texture was
  // given (1 x 1 without one): texture coordinates times it are texels.
  void GetTextureSurfaceSize(float* width, float* height) const {
    if (width) *width = mTexWidth;
    if (height) *height = mTexHeight;
  }
  float GetWidth() const { return mWidth; }
  float GetHeight() const { return mHeight; }
  // Index -1 sets all four corners, 0..3 one corner; any other index does nothing.
  void SetVertexColor(uint32_t color, int index = -1);
  // The colour of corner 0..3; 0 for any other index.
  uint32_t GetColor(int index = 0) const;
  void SetVertexZ(float z);
  float GetVertexZ() const { return mQuad.v[0].z; }
  // The axis-aligned bounds of the sprite as DrawTransformed would place it
  // (vscale 0 is used as it is here).
  luxRect* GetTransformedBounds(float x, float y, float rotation, float hscale, float vscale, luxRect* rect) const;

  // Mask (second texture stage). A null texture with a zero rectangle removes it.
  void SetMaskTexture(HTEXTURE texture, float x, float y, float width, float height);
  HTEXTURE GetMaskTexture() const { return mQuad.tex2; }
  void SetMaskOffset(float x, float y) {
    mMaskOffsetX = x;
    mMaskOffsetY = y;
    Touched();
  }
  void GetMaskOffset(float* x, float* y) const;
  void SetMaskHotSpot(float x, float y) {
    mMaskHotX = x;
    mMaskHotY = y;
    Touched();
  }
  void SetMaskScale(float x, float y) {
    mQuad.maskScaleX = x;
    mQuad.maskScaleY = y;
    Touched();
  }
  void GetMaskScale(float* x, float* y) const;
  void SetClampMode(bool clamp) {
    mQuad.clampTextures = clamp;
    Touched();
  }
  bool GetClampMode() const { return mQuad.clampTextures; }
  void SetStencilMode(int mode) {
    mQuad.stencilMode = mode;
    Touched();
  }

  // The quad record of the last draw (positions, mask offset) and the current
  // texture coordinates.
  const luxQuadRecord& Quad() const { return mQuad; }

  // The object that owns the picture and deletes it (an entity that shows
  // it), or null for a picture nobody took (a script's, until it hands it to
  // an object). Only an owning holder (Orrery::TOwnedPicture,
  // platform/drawing/OwnedPicture.h) sets it; a copy is nobody's.
  const Orrery::CLiveObject* GetOwner() const { return mOwner; }

  // Script helpers: colours as text ("0xAARRGGBB" or a decimal number).
  void SetColorText(const std::string& text) { SetVertexColor(ParseColorText(text), -1); }
  static uint32_t ParseColorText(const std::string& text);

 protected:
  // Texture coordinates of the rectangle in the unflipped corner order, then
  // the current flips applied again.
  void SetTextureCoords(float left, float top, float right, float bottom);
  void ReapplyFlips();
  void SetPlainMaskOffset();
  void Submit();
  void Touched() {
    if (mChangeHook) mChangeHook(mChangeOwner);
  }

  static LUX* sLux;

  luxQuadRecord mQuad;
  float mSrcX = 0, mSrcY = 0, mWidth = 0, mHeight = 0;
  float mTexWidth = 1, mTexHeight = 1;
  float mHotX = 0, mHotY = 0;
  bool mFlipX = false, mFlipY = false, mFlipHotSpot = false;
  float mMaskHotX = 0, mMaskHotY = 0;
  float mMaskOffsetX = 0, mMaskOffsetY = 0;
  ChangeHook mChangeHook = nullptr;
  void* mChangeOwner = nullptr;

 private:
  template <class T>
  friend class Orrery::TOwnedPicture;
  // Neither copied nor assigned (see the copy constructor and operator=).
  const Orrery::CLiveObject* mOwner = nullptr;
};
