#pragma once
// Records of everything the platform draws, and the opaque handles of textures and
// render targets. Every drawn primitive uses luxQuadVertex (32 bytes, the vertex
// buffer's layout).

#include <cstdint>
#include <vector>

// Opaque handles: callers only pass them back to the platform (null = none).
struct luxTexture;
struct luxRenderTarget;

struct luxQuadVertex {
  float x = 0.0f, y = 0.0f;
  float z = 0.0f;                // depth, 0 (near) to 1 (far)
  uint32_t col = 0;              // ARGB
  float tx = 0.0f, ty = 0.0f;    // first texture, 0..1 over the texture's surface
  float tx2 = 0.0f, ty2 = 0.0f;  // second (mask) texture
};
static_assert(sizeof(luxQuadVertex) == 32, "the vertex buffer's layout is 32 bytes");

struct luxTripleRecord {
  luxQuadVertex v[3];
  luxTexture* tex = nullptr;
  int blend = 2;
};

// Four vertices around the quad (triangles 0-1-2 and 2-3-0; 0->1 runs along the
// texture's x axis, 1->2 along its y axis).
struct luxQuadRecord {
  luxQuadVertex v[4];
  luxTexture* tex = nullptr;
  int blend = 2;
  luxTexture* tex2 = nullptr;  // mask
  float maskOffsetX = 0.0f, maskOffsetY = 0.0f;
  float maskScaleX = 1.0f, maskScaleY = 1.0f;
  int stencilMode = 0;
  bool clampTextures = true;
};

// Triangles over a vertex list: three indices per triangle.
struct luxIndexedMesh {
  std::vector<luxQuadVertex> vertices;
  std::vector<uint16_t> indices;
  luxTexture* tex = nullptr;
  int blend = 2;
  luxTexture* tex2 = nullptr;
  float maskOffsetX = 0.0f, maskOffsetY = 0.0f;
  float maskScaleX = 1.0f, maskScaleY = 1.0f;
  int stencilMode = 0;
  bool clampTextures = true;
};

// A decoded video picture in 8-bit Y'CbCr planes (BT.601 studio range), and how
// it becomes the 32-bit ARGB pixels of a texture (`Renderer::WriteVideoPicture`):
// the same pixels as the video layer's CPU conversion (platform/video/ColourConvert.h).
struct luxVideoPicture {
  const uint8_t* planes[3] = {nullptr, nullptr, nullptr};  // Y', Cb, Cr; rows from the top
  int strides[3] = {0, 0, 0};                              // bytes from a row to the next (may be negative)
  int chromaShiftX = 1, chromaShiftY = 1;                  // 4:2:0 is 1, 1; 4:2:2 is 1, 0; 4:4:4 is 0, 0
  int x = 0, y = 0;                                        // the picture's origin in the luma plane
  int width = 0, height = 0;                               // the pixels written, from the texture's upper left
  // A frame whose right part is a grey picture of the left one's alpha: pixel
  // (x, y) takes as its alpha the red of pixel (x + alphaOffset, y). 0: opaque.
  int alphaOffset = 0;
  // The colour key (channel 0 red, 1 green, 2 blue) and the soft edges' ramps.
  bool key = false;
  int keyChannel = 1, keyLow = 50, keyBoost = 10, keyHigh = 200;
  bool softEdges = false;
  int softX = 20, softY = 20;
};

// The primitive types of a batch (LUX_PRIM_LINES 2, LUX_PRIM_TRIPLES 3,
// LUX_PRIM_QUADS 4: the vertices of one primitive) are declared with LUX in
// platform/core/LUX.h.

// Blend-mode bits. Standard form (bit 0x8 clear): colour add instead of modulate,
// alpha blending instead of additive, depth writes.
enum : int {
  LUX_BLEND_COLORADD = 0x1,
  LUX_BLEND_ALPHABLEND = 0x2,
  LUX_BLEND_ZWRITE = 0x4,
  LUX_BLEND_CUSTOM = 0x8,
  // Custom form (0x8 set): first set source-factor bit wins, default source alpha.
  LUX_BLEND_SRC_ZERO = 0x10,
  LUX_BLEND_SRC_ONE = 0x20,
  LUX_BLEND_SRC_SRCCOLOR = 0x40,
  LUX_BLEND_SRC_INVSRCCOLOR = 0x80,
  LUX_BLEND_SRC_SRCALPHA = 0x100,
  LUX_BLEND_SRC_INVSRCALPHA = 0x200,
  LUX_BLEND_SRC_DESTALPHA = 0x400,
  LUX_BLEND_SRC_INVDESTALPHA = 0x800,
  LUX_BLEND_SRC_DESTCOLOR = 0x1000,
  LUX_BLEND_SRC_INVDESTCOLOR = 0x2000,
  // First set destination-factor bit wins, default inverse source alpha.
  LUX_BLEND_DST_ZERO = 0x4000,
  LUX_BLEND_DST_ONE = 0x8000,
  LUX_BLEND_DST_SRCCOLOR = 0x10000,
  LUX_BLEND_DST_INVSRCCOLOR = 0x20000,
  LUX_BLEND_DST_SRCALPHA = 0x40000,
  LUX_BLEND_DST_INVSRCALPHA = 0x80000,
  LUX_BLEND_DST_DESTALPHA = 0x100000,
  LUX_BLEND_DST_INVDESTALPHA = 0x200000,
  LUX_BLEND_DST_DESTCOLOR = 0x400000,
  LUX_BLEND_DST_INVDESTCOLOR = 0x800000,
  LUX_BLEND_DEFAULT = LUX_BLEND_ALPHABLEND,
};

// Clear flags of Gfx_ClearBuffers.
enum : int { LUX_CLEAR_COLOR = 1, LUX_CLEAR_DEPTH = 2, LUX_CLEAR_STENCIL = 4 };
