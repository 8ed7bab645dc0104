#pragma once
// The drawing side of the platform: render states, the batch, textures and render
// targets, over an IGpuBackend. One instance lives while the graphics device
// exists; everything runs on the thread that owns the GL context.
//
// The batch collects primitives of one kind with one texture pair, blend mode,
// stencil mode and addressing mode in a vertex array of 4000 vertices and sends
// them in one draw call when any of these changes, when the array is full and when
// the scene ends.

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/gpu/DisplayGeometry.h"
#include "platform/gpu/GfxTypes.h"
#include "platform/gpu/GpuBackend.h"

// A texture made by the platform. Callers hold it as an opaque handle.
struct luxTexture {
  lux::gpu::GpuTexture id = 0;
  int width = 0, height = 0;          // the surface as the device holds it
  int recordedW = 0, recordedH = 0;   // as requested or as the picture had it
  bool listed = false;                // in the texture list (not a render target's)
  luxRenderTarget* target = nullptr;  // the render target owning it, if any
  std::vector<uint32_t> copy;         // CPU-side copy of the pixels, when kept
  bool keepCopy = false;              // keep the copy after unlocking (pixels are read here)
  bool locked = false, lockReadOnly = true;
  int lockX = 0, lockY = 0, lockW = 0, lockH = 0;
  // A frame write begun (Renderer::BeginFrameWrite): its size, and whether it is
  // written into the device's place (else into the copy).
  int frameW = 0, frameH = 0;
  bool frameOnDevice = false;
};

struct luxRenderTarget {
  int width = 0, height = 0;
  luxTexture* tex = nullptr;
  lux::gpu::GpuFramebuffer fb = 0;
  bool depth = false;
};

namespace lux::gpu {

struct RendererConfig {
  int screenW = 800, screenH = 600;
  int desktopW = 800, desktopH = 600;
  int contentW = -1, contentH = -1;
  bool desktopScaled = false;  // the desktop-scaled mode is active
  bool zBuffer = false;
  bool textureFilter = true;
  bool clampTextures = false;
  bool stencilTest = false;
  // The fewest vertices in a part of a frame handed to the device (see
  // Renderer::kFrameParts); Renderer::ChooseFrameParts sets it for the machine.
  int minPartVertices = 4096;
  // The parts of a frame of small triangles (see Renderer::kSortBoundPixelsPerVertex);
  // Renderer::ChooseFrameParts sets it for the machine.
  int sortBoundFrameParts = 8;
  // A frame in parts starts with a part this many times smaller than the others
  // (see Renderer::kFirstPartShare); Renderer::ChooseFrameParts sets it for the machine.
  int firstPartShare = 1;
};

// Capacity of the vertex array and of one batch.
constexpr int kMaxVertices = 4000;
constexpr int kMaxLines = 2000, kMaxTriangles = 1333, kMaxQuads = 1000;
constexpr int kStencilUnset = -0x7FFFFFFF;
// Primitive types (vertices per primitive), as LUX_PRIM_LINES/TRIPLES/QUADS.
constexpr int kPrimLines = 2, kPrimTriangles = 3, kPrimQuads = 4;

class Renderer {
 public:
  using ErrorFn = std::function<void(const std::string&)>;

  // The backend must outlive the renderer. Errors are reported through onError
  // (the platform logs them and keeps them as its error text).
  Renderer(IGpuBackend& backend, const RendererConfig& config, ErrorFn onError);
  ~Renderer();  // frees every texture and render target
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  const DisplayGeometry& Geometry() const { return mGeometry; }
  const RendererConfig& Config() const { return mConfig; }
  // After a mode switch or resize: new geometry, back buffer, every fixed state
  // applied again. Render targets keep their contents (nothing is lost in GL).
  bool Restore(const RendererConfig& config);

  // --- scenes ---
  bool BeginScene(luxRenderTarget* target);
  // Flushes and closes the batch; true when the scene went to the screen (the
  // caller then presents it).
  bool EndScene();
  void Present();
  // Presenting a frame later: the device starts drawing the frame and it is kept
  // as pending, to be shown by the next frame's scene on the screen (before it
  // touches the back buffer), by a mode change, or by PresentPending. The caller
  // meanwhile runs the next update while the device draws. A pending frame is
  // shown once; one still pending when the renderer goes is dropped.
  void SubmitFrame();
  // A frame on the screen is handed to the device in about this many parts as it
  // is drawn, not only when it is submitted (each part at least the config's
  // minPartVertices, sized from the frame before). A software rasterizer (Mesa's llvmpipe) sorts a
  // frame's triangles into screen tiles and draws none of them before it is handed
  // the frame; in parts, its raster threads draw the first ones while its driver
  // thread sorts the rest and the game walks its entities. On a GPU a hand-over is
  // a cheap submit.
  //
  // A part costs the rasterizer: its threads wake, and load and store the tiles
  // the part touches, again. It pays off while other processors are free to draw
  // the first parts as the rest is sorted, or while sorting is the frame's long
  // work (many small triangles). With fewer than kFramePartsMinProcessors
  // processors (the game's thread and the driver's sharing them) only the second
  // holds, so a part is then at least kFewProcessorsMinPartVertices: on 2 cores,
  // 10,000 32x32 sprites (40,000 vertices, a frame of filling) took 69 ms a frame
  // in 8 parts against 57 ms at once, and 100,000 4x4 sprites (400,000 vertices,
  // a frame of sorting) 71 ms in parts against 84 ms at once.
  //
  // A frame of small triangles, fewer than kSortBoundPixelsPerVertex pixels drawn per
  // vertex on average (a quad under about 6x6 pixels), is sorting more than filling:
  // the driver thread's sorting is the frame's long work. Sorted while the raster
  // threads draw the parts before, it slows down (on 8 cores, 100,000 4x4 sprites:
  // 32 ms of the driver thread's time a frame in 8 parts, 21 ms in 2), so with
  // enough processors such a frame goes in kSortBoundFrameParts: 31 ms a frame
  // against 35.5 in 8 parts. Frames of bigger triangles keep their 8 parts (30,000
  // 16x16 sprites: 24 ms a frame in 8 parts, 26 ms in 2). On fewer processors the
  // driver thread is not slowed that way (100,000 4x4 sprites on 2 cores: 21 ms of
  // its time in 2 parts or in 6), and more parts pay (68-77 ms a frame against
  // 82-86 in 2).
  static constexpr int kFrameParts = 8, kMinPartVertices = 4096;
  static constexpr unsigned kFramePartsMinProcessors = 4;
  static constexpr int kFewProcessorsMinPartVertices = 65536;
  static constexpr int kSortBoundFrameParts = 2;
  // The device's rasterizer waits for a frame's first part with nothing to draw
  // (the frame before is shown by then), so with processors to spare that part is
  // a quarter of the others, cut at its exact size rather than at the end of a
  // batch: the wait is shorter and the rest is sorted while the first part is
  // drawn. On 8 cores, 10,000 32x32 sprites moved from a script: the raster
  // threads idled 1.75-2.8 ms at each frame's start with a first part as big as
  // the others, 1.1 ms with a quarter (as long as a bare program handing its
  // frame over in 8 equal parts), and the frame took 0.35-1.1 ms less (about
  // 21.5 -> 20.7 ms). With few processors the
  // driver's and the game's threads fill such a wait, and the part would only
  // cost: the first part is then as big as the others. So it is in a frame of
  // small triangles (kSortBoundFrameParts), whose sorting would slow down beside
  // the raster threads drawing the first part.
  static constexpr int kFirstPartShare = 4;
  static constexpr float kSortBoundPixelsPerVertex = 8.0f;
  // Sets config's part sizes for a process that may run on that many processors.
  static void ChooseFrameParts(RendererConfig& config, unsigned processors) {
    const bool many = processors >= kFramePartsMinProcessors;
    config.minPartVertices = many ? kMinPartVertices : kFewProcessorsMinPartVertices;
    config.sortBoundFrameParts = many ? kSortBoundFrameParts : kFrameParts;
    config.firstPartShare = many ? kFirstPartShare : 1;
  }
  // Shows the pending frame now (before long work, so that what it shows is seen
  // during the work); true when there was one.
  bool PresentPending();
  bool HasPendingFrame() const { return mPending; }
  bool IsBatchOpen() const { return mOpen; }
  void ClearBuffers(uint32_t color, float depth, int stencil, int flags);
  void ClearScreen(uint32_t color);
  void SetClipRect(int x, int y, int w, int h);
  void SetViewTransform(float x, float y, float dx, float dy, float rot, float hs, float vs);

  // --- drawing (ignored outside a scene) ---
  void DrawLine(float x1, float y1, float x2, float y2, uint32_t color, float z);
  void DrawTriangle(const luxTripleRecord& t);
  void DrawQuad(const luxQuadRecord& q);
  // Draws nothing when the index count is not a multiple of 3 or an index names
  // no vertex.
  void DrawIndexedMesh(const luxIndexedMesh& mesh);
  luxQuadVertex* OpenBatch(int primType, luxTexture* tex, luxTexture* tex2, int blend, int* maxPrim);
  void CloseBatch(int primCount);
  void FlushBatch(bool closing);

  // --- states the platform's flags set ---
  void SetZBuffer(bool on);
  void SetTextureFilter(bool linear);
  void SetClampTextures(bool clamp);
  void SetStencilTest(bool on);
  void SetStencilMode(int mode);
  int StencilMode() const { return mStencilMode; }
  bool ClampTextures() const { return mConfig.clampTextures; }
  void SetVSync(bool on) { mBackend.SetVSync(on); }

  // --- textures ---
  luxTexture* CreateTexture(int w, int h);
  // A texture from 32-bit ARGB pixels (rows from the top, w x h). The recorded
  // size is the picture's own (0 = w, h). keepCopy keeps the pixels on the CPU
  // side for later reads (hit tests); otherwise the first lock reads them back.
  luxTexture* CreateTextureFromPixels(int w, int h, const uint32_t* argb, bool mipmaps, bool keepCopy,
                                      int recordedW = 0, int recordedH = 0);
  // Writes w x h pixels (rows rowPitch pixels apart) at (x, y) of a texture
  // made from pixels; false for a bad texture or rectangle, or a locked one.
  // A texture made with null pixels is filled this way, a band of rows at a time.
  bool WriteTexturePixels(luxTexture* tex, int x, int y, int w, int h, const uint32_t* argb, int rowPitch);
  // Converts a video picture into the upper-left pixels of a texture made from
  // pixels (a video's frame texture), on the device; the texture's other pixels
  // stay. False (nothing changed) for a bad texture or size, a locked one, or a
  // device that cannot convert: the caller then converts on the CPU and writes
  // the pixels.
  bool WriteVideoPicture(luxTexture* tex, const luxVideoPicture& picture);
  // Writing the upper-left w x h pixels of a texture made from pixels anew, as a
  // video's frame does every frame: BeginFrameWrite gives the place to write all
  // of them (rows *rowPitch pixels apart; what it holds before is undefined), a
  // place the device copies them from at EndFrameWrite while the caller goes on
  // (else the texture's CPU-side copy). Null for a bad texture or size, or one
  // that is locked or being written.
  uint32_t* BeginFrameWrite(luxTexture* tex, int w, int h, int* rowPitch);
  void EndFrameWrite(luxTexture* tex);
  void FreeTexture(luxTexture* tex);
  bool IsTexture(const luxTexture* tex) const { return tex && mTextures.count(const_cast<luxTexture*>(tex)); }
  int GetTextureWidth(luxTexture* tex, bool recorded) const;
  int GetTextureHeight(luxTexture* tex, bool recorded) const;
  int GetTextureSize(luxTexture* tex, bool recorded) const;
  // Pointer to the pixel (left, top); rows are the surface width apart. The whole
  // surface when width or height is 0. readOnly: nothing is written back.
  uint32_t* LockTexture(luxTexture* tex, bool readOnly, int left, int top, int width, int height);
  void UnlockTexture(luxTexture* tex);
  size_t TextureCount() const { return mTextures.size(); }
  // What the live textures hold: their surfaces on the device and their CPU-side copies, in bytes.
  size_t TextureBytes() const;

  // --- render targets ---
  luxRenderTarget* CreateRenderTarget(int w, int h, bool depth);
  void FreeRenderTarget(luxRenderTarget* target);
  luxTexture* GetTargetTexture(luxRenderTarget* target) const;
  luxRenderTarget* CurrentTarget() const { return mTarget; }

  // The screen's back buffer, rows from the top, bytes B, G, R, A (alpha 255).
  bool ReadBackBuffer(std::vector<uint8_t>& bgra, int& width, int& height);

 private:
  void ApplyFixedStates();
  void HandOverPart();
  void EndFrameParts();
  void ApplyBlend(int mode);
  void BindStage(int stage, luxTexture* tex);
  void LoadWholeClip();
  void StartQuadLikeBatch(int primType, luxTexture* tex, luxTexture* tex2, int blend, int stencil, bool clamp);
  bool NeedsNewQuadLikeBatch(int primType, int cap, luxTexture* tex, luxTexture* tex2, int blend, int stencil,
                             bool clamp) const;
  // True when the open batch on the screen completes the part being drawn: the
  // batch is drawn and the part handed over there, not at the next full batch,
  // so that the parts are the size the frame was cut into (the first one above
  // all: the rasterizer waits for it).
  bool PartFull() const {
    return !mTarget && mOpenPartTarget < mPartTarget && mPartVertices + mPrimType * mPrimCount >= mOpenPartTarget;
  }
  void Report(const std::string& text) {
    if (mOnError) mOnError(text);
  }

  IGpuBackend& mBackend;
  RendererConfig mConfig;
  ErrorFn mOnError;
  DisplayGeometry mGeometry;

  // Batch.
  bool mOpen = false;
  bool mPending = false;               // a frame drawn into the back buffer, not shown yet
  int mPartVertices = 0;               // drawn on the screen since the device was last handed the frame
  int mFrameVertices = 0;              // drawn on the screen in this frame
  double mFrameArea = 0.0;             // their triangles' area, in screen units
  // Whether a frame of small triangles is cut otherwise than others (not on few
  // processors): only then is a frame's area worth summing.
  bool SortBoundPartsDiffer() const { return mConfig.sortBoundFrameParts != kFrameParts; }
  int mPartTarget = kMinPartVertices;  // vertices per part
  int mOpenPartTarget = kMinPartVertices;  // of the part being drawn
  luxQuadVertex mVertices[kMaxVertices];
  int mPrimCount = 0;
  int mPrimType = 4;
  int mBlend = -1;
  luxTexture* mTex = nullptr;
  luxTexture* mTex2 = nullptr;
  int mStencilMode = kStencilUnset;

  // Device states as last sent (to send only what changes).
  bool mStatesKnown = false;
  bool mColorAdd = false, mDepthWrite = false;
  BlendFactor mSrc = BlendFactor::SrcAlpha, mDst = BlendFactor::InvSrcAlpha;

  luxRenderTarget* mTarget = nullptr;
  Matrix4 mView = Matrix4::Identity();

  std::unordered_set<luxTexture*> mTextures;  // every live texture (targets' too)
  std::unordered_set<luxRenderTarget*> mTargets;
};

}  // namespace lux::gpu
