#pragma once
// The device under the renderer: the few operations the engine's drawing needs,
// in the terms of the old fixed-function pipeline (blend factors, a colour
// operation, two texture stages, stencil modes). GlBackend implements it on OpenGL
// 3.3 core; tests use a recording fake that counts calls.
//
// Conventions: every framebuffer (the screen's back buffer and render targets) has
// its row 0 at the top, so viewports are given from the top-left corner and a
// render target's texture has v = 0 at the top of what was drawn into it, the same
// as a picture loaded from a file. Pixels are 32-bit ARGB (bytes B, G, R, A).

#include <cstdint>

#include "platform/gpu/DisplayGeometry.h"
#include "platform/gpu/GfxTypes.h"

namespace lux::gpu {

enum class BlendFactor {
  Zero,
  One,
  SrcColor,
  InvSrcColor,
  SrcAlpha,
  InvSrcAlpha,
  DestAlpha,
  InvDestAlpha,
  DestColor,
  InvDestColor,
};

enum class PrimKind { Lines, Triangles, Quads };

using GpuTexture = uint32_t;      // 0 = none
using GpuFramebuffer = uint32_t;  // 0 = the screen's back buffer

class IGpuBackend {
 public:
  virtual ~IGpuBackend() = default;

  // Textures. Pixels may be null (contents undefined). rgbOnly: the texture has no
  // alpha channel (it samples as opaque), as render targets in the screen's format.
  virtual GpuTexture CreateTexture(int w, int h, const uint32_t* argb, bool mipmaps, bool rgbOnly) = 0;
  // Replaces a rectangle; rowPitch in pixels.
  virtual void UpdateTexture(GpuTexture tex, int x, int y, int w, int h, const uint32_t* argb, int rowPitch) = 0;
  // Reads the whole top level (w x h pixels, rows from the top).
  virtual bool ReadTexture(GpuTexture tex, int w, int h, uint32_t* argb) = 0;
  virtual void DeleteTexture(GpuTexture tex) = 0;
  virtual int MaxTextureSize() = 0;

  // Converts a video picture into the texture's upper-left picture.width x
  // picture.height pixels on the device (see luxVideoPicture), keeping what it
  // needs for the texture's next pictures until the texture is deleted. False when
  // the device cannot (nothing is changed): the caller converts on the CPU.
  virtual bool ConvertVideoPicture(GpuTexture target, const luxVideoPicture& picture) { return false; }
  // A place for the texture's upper-left w x h pixels (rows w apart; what it
  // holds is undefined) that the device copies into the texture at
  // UnmapTextureWrite, while the caller goes on: for textures written anew every
  // frame. Null (the default) when the device has no such place: the caller
  // then writes the pixels with UpdateTexture.
  virtual uint32_t* MapTextureWrite(GpuTexture tex, int w, int h) { return nullptr; }
  virtual void UnmapTextureWrite(GpuTexture tex) {}

  // Render targets: a framebuffer over a texture, with depth and stencil when asked.
  virtual GpuFramebuffer CreateFramebuffer(GpuTexture tex, int w, int h, bool depth) = 0;
  virtual void DeleteFramebuffer(GpuFramebuffer fb) = 0;
  virtual void BindFramebuffer(GpuFramebuffer fb) = 0;

  // Render states.
  virtual void SetBlendFactors(BlendFactor src, BlendFactor dst) = 0;
  virtual void SetColorAdd(bool add) = 0;  // stage 0 colour: texture + diffuse (else times)
  virtual void SetDepthWrite(bool on) = 0;
  virtual void SetDepthTest(bool on) = 0;
  virtual void SetStencilTest(bool on) = 0;
  virtual void SetStencilMode(int mode) = 0;                // 0..4
  virtual void SetTextureFilter(bool linear) = 0;           // stage 0
  virtual void SetTextureClamp(bool clamp) = 0;             // stage 0 (else wrap)
  virtual void BindTexture(int stage, GpuTexture tex) = 0;  // 0 unbinds
  // Viewport and clipping rectangle of the bound framebuffer, from its top-left.
  virtual void SetViewport(int x, int y, int w, int h) = 0;
  virtual void SetProjection(const Matrix4& m) = 0;
  virtual void SetView(const Matrix4& m) = 0;

  // Draws count primitives from the vertices (quads: four vertices each, drawn
  // as the triangles 0-1-2 and 2-3-0).
  virtual void Draw(PrimKind kind, const luxQuadVertex* vertices, int count) = 0;
  // Clears the viewport's area; flags LUX_CLEAR_COLOR | _DEPTH | _STENCIL.
  virtual void Clear(int flags, uint32_t argb, float depth, int stencil) = 0;
  // Reads pixels of the bound framebuffer (rows from the top).
  virtual bool ReadPixels(int x, int y, int w, int h, uint32_t* argb) = 0;
  // Sends the commands given so far to the device without waiting for them, so
  // that it draws while the caller goes on.
  virtual void Flush() {}
  // Shows the screen's back buffer (scaled to the window's drawable size).
  virtual void Present() = 0;
  // Makes the screen's back buffer w x h (mode switches); its contents are lost.
  virtual bool ResizeBackBuffer(int w, int h) = 0;
  virtual void SetVSync(bool on) = 0;
};

}  // namespace lux::gpu
