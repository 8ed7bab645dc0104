#pragma once
// IGpuBackend on OpenGL 3.3 core (through libepoxy) in an SDL window.
//
// The screen's back buffer is the window's own when the window's drawable has the
// mode's size (and a stencil, and no alpha): the picture is drawn straight into it
// and Present only swaps. Otherwise (a scaled or letterboxed picture, or no clip
// control in the driver) it is an off-screen buffer of the mode's size (colour
// without alpha, depth 24 and stencil 8) that Present draws into the window (a
// textured quad), scaled, before swapping. Either way the engine sees row 0 at the top: drawing
// into the window sets the clip origin to the upper left and turns rectangles
// over, and reading turns the rows back. A screenshot taken after the
// swap, before anything new is drawn, reads the window's front buffer (the frame
// on show). Shaders stand in for the
// fixed-function texture stages: stage 0 modulates (or adds) the texture and the
// vertex colour, stage 1 multiplies by the mask texture (clamped to a transparent
// border), and fragments with alpha 0 are discarded (the alpha test). Each
// combination of stages has its own program, linked on its first use; the first
// frames after the first present draw with every one of them (warming them), so
// no later frame builds one.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/gpu/GpuBackend.h"
#include "platform/gpu/ProgramCache.h"

struct SDL_Window;

namespace lux::gpu {

class GlBackend final : public IGpuBackend {
 public:
  // SDL attributes for the window's GL context; call before the window's context is
  // made (the window must be created with SDL_WINDOW_OPENGL).
  static void PrepareContextAttributes();
  // Creates the context on the window and everything drawing needs. Null with the
  // reason in error when OpenGL 3.3 core is not available. programCache: the file
  // that keeps the linked programs between runs (see ProgramCache.h); none if empty.
  static std::unique_ptr<GlBackend> Create(SDL_Window* window, std::string& error,
                                           const std::string& programCache = "");
  ~GlBackend() override;

  const std::string& RendererName() const { return mRendererName; }
  const std::string& VersionText() const { return mVersionText; }
  // Whether the screen may be drawn straight into the window (when the sizes
  // allow); off, every frame goes through the off-screen buffer. Tests compare the two.
  void AllowWindowFramebuffer(bool allow);
  bool DrawsIntoWindow() const { return mDirect; }

  GpuTexture CreateTexture(int w, int h, const uint32_t* argb, bool mipmaps, bool rgbOnly) override;
  void UpdateTexture(GpuTexture tex, int x, int y, int w, int h, const uint32_t* argb, int rowPitch) override;
  bool ReadTexture(GpuTexture tex, int w, int h, uint32_t* argb) override;
  void DeleteTexture(GpuTexture tex) override;
  int MaxTextureSize() override { return mMaxTextureSize; }
  GpuFramebuffer CreateFramebuffer(GpuTexture tex, int w, int h, bool depth) override;
  void DeleteFramebuffer(GpuFramebuffer fb) override;
  void BindFramebuffer(GpuFramebuffer fb) override;
  void SetBlendFactors(BlendFactor src, BlendFactor dst) override;
  void SetColorAdd(bool add) override;
  void SetDepthWrite(bool on) override;
  void SetDepthTest(bool on) override;
  void SetStencilTest(bool on) override;
  void SetStencilMode(int mode) override;
  void SetTextureFilter(bool linear) override;
  void SetTextureClamp(bool clamp) override;
  void BindTexture(int stage, GpuTexture tex) override;
  void SetViewport(int x, int y, int w, int h) override;
  void SetProjection(const Matrix4& m) override;
  void SetView(const Matrix4& m) override;
  void Draw(PrimKind kind, const luxQuadVertex* vertices, int count) override;
  void Clear(int flags, uint32_t argb, float depth, int stencil) override;
  bool ReadPixels(int x, int y, int w, int h, uint32_t* argb) override;
  void Flush() override;
  void Present() override;
  // The first half of Present: the back buffer drawn into the window's back
  // buffer (dw x dh), not yet shown.
  void DrawBackBufferToWindow(int dw, int dh);
  // Every program has been linked and drawn with in its usual states (the
  // presents after the first do it, one program each: see WarmNextProgram).
  bool ProgramsWarm() const { return mWarmed == kWarmDrawCount; }
  // Programs linked so far, and how many of them came from the program cache.
  int ProgramsLinked() const { return mLinkedPrograms; }
  int ProgramsFromCache() const { return mProgramsFromCache; }
  bool ResizeBackBuffer(int w, int h) override;
  void SetVSync(bool on) override;
  bool ConvertVideoPicture(GpuTexture target, const luxVideoPicture& picture) override;
  uint32_t* MapTextureWrite(GpuTexture tex, int w, int h) override;
  void UnmapTextureWrite(GpuTexture tex) override;
  // Whether video pictures are converted by the device's program. Off by default
  // on a software rasterizer (Mesa's llvmpipe and softpipe), where the program's
  // work is CPU work too, and many times the CPU conversion's (for a 720p movie
  // on llvmpipe, about as much as decoding the frame): there the caller converts
  // (tests turn it on to check the program).
  void SetConvertsVideo(bool on) { mConvertsVideo = on; }
  bool ConvertsVideo() const { return mConvertsVideo; }
  static bool IsSoftwareRasterizer(const std::string& rendererName);

  // The vertex stream (see Stream): a ring mapped for good when the driver has
  // buffer storage, else a buffer mapped per draw. Tests choose the kind and the
  // ring's first and largest sizes (in vertices; the largest at least twice a
  // draw's largest). The first ring is small, since a software driver zeroes a
  // buffer's memory when it makes it (a 4 MB ring cost 12-15 ms of the start):
  // it holds a few frames of a usual scene and grows when a frame needs more.
  static constexpr int kDrawMaxVertices = 64 * 1024;  // a draw's largest
  static constexpr int kRingFirstVertices = 16 * 1024, kRingMaxVertices = 16 * kDrawMaxVertices;
  void ConfigureStream(bool persistent, int firstVertices = kRingFirstVertices, int maxVertices = kRingMaxVertices);
  bool StreamIsPersistent() const { return mStreamData != nullptr; }
  static bool HasBufferStorage();  // of the current context
  int StreamCapacity() const { return mStreamCapacity; }

  // Frames the device may still be drawing when Present returns, the one just
  // presented included: Present waits for the older ones to be drawn. A swap that
  // returns before its frame is drawn (a driver that queues frames, an off-screen
  // surface) would otherwise let the game run frame after frame ahead of what is
  // shown, each queued frame holding its vertices (the ring grew to hold them)
  // and the driver's memory for it, and the player's input reaching the screen
  // that many frames late.
  static constexpr int kMaxFramesInFlight = 2;
  int FramesInFlight() const { return mFramesInFlight; }

 private:
  GlBackend() = default;
  bool Init(std::string& error);
  void BindStage0Sampler();
  bool LinkProgram(int i, std::string& error);
  void WriteProgramCache();
  bool UseProgram(int i);
  bool UseProgramForState();
  void WarmNextProgram();
  // The screen's framebuffer: the window's (0) or the off-screen one.
  unsigned ScreenFbo() const { return mDirect ? 0u : mBackFbo; }
  bool DrawingIntoWindow() const { return mDirect && mScreenBound; }
  // Chooses the window's framebuffer or the off-screen one for the next frames.
  void ChooseScreenPath();
  bool MakeBackFbo();
  void ApplyViewport();
  void ClearPendingDepthStencil();
  void AwaitWindowCommand();
  int Stream(const luxQuadVertex* vertices, int vertexCount);
  void MakeStreamBuffer(int vertices);
  bool MakeStreamRoom(uint64_t end);
  void FenceFrame();
  void ReleaseStream(bool wait);
  void DropStreamFences();

  SDL_Window* mWindow = nullptr;
  void* mContext = nullptr;
  std::string mRendererName, mVersionText;
  int mMaxTextureSize = 2048;

  // The fragment programs by state: [texture 0 none / modulate / add][mask], each
  // with the stamps of the matrices it was last given; then the present program.
  struct Program {
    unsigned id = 0;
    int locProj = -1, locView = -1;
    unsigned projStamp = 0, viewStamp = 0;
    bool failed = false;  // its link failed: it is not tried again
  };
  static constexpr int kPrograms = 6;
  static constexpr int kPresentProgram = kPrograms;  // draws the back buffer into the window
  // The programs every run links (and warms up); the program cache is written
  // once all of them are linked.
  static constexpr int kBasePrograms = kPrograms + 1;
  // The video pictures' conversions (see ConvertVideoPicture), linked by the first
  // picture that needs one: kVideoProgram + 1 with the colour key, + 2 with soft
  // edges, + 4 with the alpha taken from the picture's right part.
  static constexpr int kVideoProgram = kBasePrograms, kVideoPrograms = 8;
  static constexpr int kAllPrograms = kBasePrograms + kVideoPrograms;
  Program mPrograms[kAllPrograms];
  // The video programs' uniforms, by program (see kVideoFragmentShader).
  struct VideoUniforms {
    int phase = -1, shift = -1, size = -1, alphaOffset = -1, key = -1, soft = -1;
  };
  VideoUniforms mVideoUniforms[kVideoPrograms];
  Program* mCurrent = nullptr;
  unsigned mVertexShader = 0;  // compiled with the first program that is, kept until the base ones are linked
  int mLinkedPrograms = 0, mLinkedBase = 0;
  // The program cache: its file, its key, the programs read from it (each taken
  // once), how many came from it; stale: a program was compiled, so the file is
  // written once every program is linked.
  static constexpr long kMaxProgramCacheBytes = 4l << 20;
  std::string mCachePath;
  uint64_t mCacheKey = 0;
  std::vector<CachedProgram> mCached;
  int mProgramsFromCache = 0;
  bool mCacheStale = false;
  bool mColorAdd = false;
  unsigned mTex0 = 0, mTex1 = 0;          // the textures of the stages
  unsigned mBlendSrc = 0, mBlendDst = 0;  // the blend factors (GL enums)
  // The warm-up after the first present: a draw per present (see WarmNextProgram).
  struct WarmDraw {
    int program;
    bool additive;
  };
  static constexpr int kWarmDrawCount = 7;
  static const WarmDraw kWarmDraws[kWarmDrawCount];
  int mWarmed = 0;
  unsigned mWarmTex = 0;  // white, while warm-ups are left
  Matrix4 mProj = Matrix4::Identity(), mView = Matrix4::Identity();
  unsigned mProjStamp = 1, mViewStamp = 1;
  unsigned mVao = 0, mVbo = 0, mIbo = 0;
  // The vertex stream. Mapped per draw: the buffer's size, and the vertices written
  // since it was last orphaned. Ring: its mapping, capacity and largest capacity;
  // positions count vertices from the buffer's making (position p is at p % capacity):
  // the next free one, and the end that writes must stay within (a capacity beyond
  // the last position whose draws are known done); the fences after the draws, each
  // with the position it covers.
  static constexpr int kStreamVertices = kDrawMaxVertices;  // the buffer mapped per draw
  int mStreamUsed = 0;
  bool mStreamPersistentAllowed = true;
  void* mStreamData = nullptr;
  int mStreamCapacity = kStreamVertices;
  int mStreamFirstCapacity = kRingFirstVertices, mStreamMaxCapacity = kRingMaxVertices;
  bool mPresentedOnce = false;  // for the start-up marks
  uint64_t mStreamHead = 0, mStreamLimit = 0;
  // A fence after draws: it frees the ring up to its position once it has passed
  // (0: it frees nothing, as a fence of an earlier buffer); frame: the one after a
  // present (see kMaxFramesInFlight).
  struct StreamFence {
    void* sync;
    uint64_t position;
    bool frame;
  };
  std::deque<StreamFence> mStreamFences;
  int mFramesInFlight = 0;         // frame fences in mStreamFences
  unsigned mSamplers0[2][2] = {};  // [linear][clamp]
  unsigned mSampler1 = 0;
  bool mLinear = true, mClamp = false;

  unsigned mBackFbo = 0, mBackColor = 0, mBackDepth = 0;
  int mBackW = 0, mBackH = 0;        // the screen's back buffer (the mode's size)
  int mBackFboW = 0, mBackFboH = 0;  // the off-screen buffer's storage
  bool mBackFboOk = false;
  unsigned mBoundFbo = 0;
  bool mScreenBound = true;  // the screen (not a render target) is bound
  bool mDirect = false;      // the screen is the window's framebuffer
  bool mAllowDirect = true;
  bool mWindowUsable = false;  // the window has stencil and depth, and no alpha
  bool mDoubleBuffered = true;
  unsigned mWindowDrawBuffer = 0x0405;  // GL_BACK
  bool mShownFromBack = false;          // direct: the back buffer was swapped, nothing drawn since
  bool mAwaitWindowCommand = false;     // direct: the next command for the window is waited for (see AwaitWindowCommand)
  bool mUpperLeft = false;              // the clip origin (and rectangles) set for the window
  // The screen's depth and stencil clears not done yet (see Clear).
  bool mPendingDepth = false, mPendingStencil = false;
  float mPendingDepthValue = 1.0f;
  int mPendingStencilValue = 0;
  std::unordered_map<unsigned, unsigned> mTargetDepth;  // framebuffer -> depth renderbuffer
  // Textures made with mipmaps (an update makes them again); kept here, as reading
  // GL's state would make a threaded driver catch up.
  std::unordered_set<unsigned> mMipmapped;

  // Textures written anew every frame (a video's frames), by the texture: what
  // writes them, in two sets used in turn. A set is a part of a buffer mapped for
  // good (where the driver has buffer storage), which the frame is written into
  // (its pixels by MapTextureWrite, or its planes for ConvertVideoPicture, which
  // also has plane textures per set and a framebuffer over the texture); the
  // device copies it into the texture from there, so Mesa's GL thread takes it
  // without catching up. A set is written again only once the fence after its
  // last copy has passed (the presents take in the passed fences), so neither
  // the driver's thread nor the rasterizer is waited for. The fence is made at
  // the next present, after the swap, not after the copy: making a fence makes
  // Mesa's GL thread catch up, and that thread, copying into a texture that the
  // frame before draws, first waits until the rasterizer has drawn that frame (a
  // video's frame is written in the game's update, before the frame before is
  // shown: the update waited there for most of a frame). A set is used again in
  // the same frame only when its texture is written twice in it: then the fence
  // is made at once and waited for.
  struct StreamSet {
    unsigned planes[3] = {0, 0, 0};
    void* fence = nullptr;
    bool copied = false;  // copied from since the last present, its fence not made yet
  };
  struct StreamedTexture {
    unsigned fb = 0;
    int planeW[3] = {0, 0, 0}, planeH[3] = {0, 0, 0};
    size_t offset[3] = {0, 0, 0};  // each plane's place in a set
    size_t setBytes = 0;
    unsigned buffer = 0;
    uint8_t* mapped = nullptr;     // the buffer, mapped for good (else null)
    std::vector<uint8_t> staging;  // a set, where the buffer cannot be mapped for good
    StreamSet sets[2];
    int next = 0;
    int writeW = 0, writeH = 0;  // the pixels of the write begun by MapTextureWrite
  };
  bool PrepareStreamBuffer(StreamedTexture& t, size_t setBytes, bool mappedOnly);
  bool PreparePlanes(StreamedTexture& t, GpuTexture target, const int (&w)[3], const int (&h)[3]);
  // The set to write next (waiting for its fence if it has not passed).
  int NextStreamSet(StreamedTexture& t);
  void ReleaseStreamed(StreamedTexture& t);
  void ReleaseStreamFence(bool wait, StreamSet& set);
  std::unordered_map<unsigned, StreamedTexture> mStreamed;
  // Whether ConvertVideoPicture converts (see SetConvertsVideo).
  bool mConvertsVideo = true;

  bool mDepthWrite = false, mDepthTest = false, mStencilTest = false;
  int mStencilRef = 0;  // the stencil test's reference value (GL's initial 0)
  int mViewport[4] = {0, 0, 0, 0};
};

}  // namespace lux::gpu
