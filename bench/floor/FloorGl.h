// What the floor programs of the speed benchmark (gl_floor) share: the window,
// the process switches a bare program may set for itself, the quad stream, the
// textured program and the frame loop. SDL2 and raw OpenGL 3.3 only, no engine code.
#pragma once

#include <SDL.h>
#include <epoxy/gl.h>

#include <cstdint>
#include <string>
#include <vector>

namespace floorgl {

double NowMs();
int Fail(const char* what);  // reports what failed (with SDL's error text); returns 1

// What a bare program may do for itself, as the engine does (bench/speed_table.py
// runs several of these variants and compares the engine with the fastest).
struct Options {
  bool heap = false;      // --heap: the C library keeps freed memory (the engine's thresholds)
  bool glthread = false;  // --glthread: Mesa's threaded GL dispatch
  int parts = 1;          // --parts N: a frame handed to the driver in N parts (a flush after each)
  int firstShare = 1;     // --first-share S: a frame in parts starts with a part S times smaller than the others
  enum Buffer { kOrphan, kSubData, kRing } buffer = kOrphan;  // --buffer orphan|subdata|ring
  bool lateSwap = false;  // --late-swap: a frame is shown after the next frame's update, as the engine does
  // --large-pages (with --heap): the start's heap in large pages where the system
  // offers them, their pages made on a thread of their own while the window opens
  bool largePages = false;
  bool canvas = false;  // --canvas (scene): drawn into a texture of the logical size, scaled into the window once
  // --filtered (theora --show): the planes sampled with linear filtering and the
  // picture blended over the frame, as the engine draws a movie's picture
  bool filtered = false;
  int shotFrame = -1;   // --shot N FILE: frame N (counted from 0) is written to FILE (BMP), to compare pictures
  std::string shotFile;
};

// Reads the switches from args; false for one it does not know. Call before the
// window opens: the settings of the process take effect here.
bool ParseOptions(int argc, char** argv, Options& o);

// Where a frame of `count` items (quads) handed over in o.parts parts is cut: the
// ends of its parts, in order. The parts are count / o.parts items each, the first
// one o.firstShare times smaller (then one part more, the last one smaller).
std::vector<int> PartEnds(const Options& o, int count);

struct Window {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  // A w x h window with a GL 3.3 core context, vsync off; full screen at the
  // desktop's size when fullScreen.
  bool Open(int w, int h, bool fullScreen = false);
  ~Window();
};

struct Vertex {
  float x, y;
  uint32_t color;  // ARGB
  float u, v;
};

// The program that draws Vertex quads: positions in pixels of a logical screen of
// screenW x screenH (mapped onto the viewport), texture times colour.
GLuint TexturedProgram(int screenW, int screenH);
// Compiles and links a vertex and a fragment shader; 0 on failure.
GLuint LinkProgram(const char* vertex, const char* fragment);
// A texture of 32-bit ARGB pixels (undefined where argb is null), linear, clamped.
GLuint MakeTexture(int w, int h, const uint32_t* argb);

// The vertices of a frame's quads, streamed to GL in one of three ways: a buffer
// orphaned every frame and mapped per draw; the same buffer written with
// glBufferSubData; or a ring of three frames mapped once for good (buffer
// storage), each frame's third reused once the fence after its draws has passed.
// Quads are drawn with one index buffer (4n, 4n+1, 4n+2, 4n+2, 4n+3, 4n) and a
// base vertex. Its vertex array stays bound.
class QuadStream {
 public:
  QuadStream(Options::Buffer kind, int maxQuads);
  bool Ok() const { return mKind != Options::kRing || mRing != nullptr; }
  void Bind() const { glBindVertexArray(mVao); }
  // Before a frame's first Write: its storage.
  void BeginFrame();
  // Room for n quads' vertices, drawn by the next Draw (null if the buffer could not be mapped).
  Vertex* Write(int n);
  // Draws the quads of the last Write.
  void Draw();
  // After the frame's last draw.
  void EndFrame();
  int QuadsLeft() const { return mMaxQuads - mUsed; }

 private:
  static constexpr int kRingFrames = 3;
  Options::Buffer mKind;
  int mMaxQuads;
  GLsizeiptr mFrameBytes = 0;
  GLuint mVao = 0, mVbo = 0, mIbo = 0;
  Vertex* mRing = nullptr;
  int mRegion = 0;
  GLsync mFences[kRingFrames] = {};
  std::vector<Vertex> mStaging;
  int mUsed = 0, mPending = 0;
};

// The frame loop: update, then draw (false: stop with an error), then the swap,
// timed from one swap to the next; prints the frame times (bench::PrintFrameTimes).
// With lateSwap the frame drawn last is flushed and swapped after the next
// update, so that the update runs while the driver draws.
int RunFrames(const Options& o, SDL_Window* window, int frames, int warmup, void (*update)(void*), bool (*draw)(void*),
              void* data);

template <typename Update, typename Draw>
int RunFrames(const Options& o, SDL_Window* window, int frames, int warmup, Update update, Draw draw) {
  struct Both {
    Update* u;
    Draw* d;
  } both{&update, &draw};
  return RunFrames(
      o, window, frames, warmup, [](void* p) { (*static_cast<Both*>(p)->u)(); },
      [](void* p) { return (*static_cast<Both*>(p)->d)(); }, &both);
}

// The hidden-object scene (see SceneFloor.cpp).
int Scene(const Options& o, const std::string& file, int frames, int warmup);

}  // namespace floorgl
