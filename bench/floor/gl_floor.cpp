// The floor of the speed benchmark (bench/speed_table.py): the same workloads as
// the engine's, done the plainest way with SDL2, SDL2_image and raw OpenGL 3.3
// core, no engine code.
//
//   gl_floor sprites COUNT SIZE FRAMES WARMUP [SWITCHES]
//       COUNT moving SIZE x SIZE alpha-blended textured sprites (the seeded motion
//       of SpriteMotion.h) in a 1024 x 768 window, vsync off: one streamed vertex
//       buffer, one draw call per frame (per part), the frame ended by the buffer
//       swap. Prints "frame-ms M", the median time between swaps after WARMUP
//       frames, and "frame-times T1 T2 ...", each of those frames' times.
//       The switches are what the engine does for its own process and a bare
//       program could do as well (see Options): --heap, --glthread, --parts N,
//       --buffer orphan|subdata|ring, --late-swap. Without any, the plainest way.
//   gl_floor startup
//       A bare window with a GL 3.3 context, cleared and swapped once. Prints
//       "first-frame-ms T", from LUMARIS_T0_NS (nanoseconds of the real-time
//       clock, set by the caller just before starting the program) or else from
//       the program's own start.
//   gl_floor png FILE COUNT
//       Decodes FILE COUNT times with SDL_image on one thread. Prints
//       "load-ms M": the median time of one decode.
//   gl_floor write-sprite FILE
//       Writes the benchmark's sprite picture as a PNG file.
#include <SDL.h>
#include <SDL_image.h>
#include <epoxy/gl.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "bench/floor/SpriteMotion.h"
#include "bench/floor/Timing.h"

namespace {

const auto kStart = std::chrono::steady_clock::now();

double NowMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

int Fail(const char* what) {
  std::fprintf(stderr, "gl_floor: %s: %s\n", what, SDL_GetError());
  return 1;
}

struct Window {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  bool Open() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    window = SDL_CreateWindow("floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, bench::kScreenW,
                              bench::kScreenH, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    if (!window) return false;
    context = SDL_GL_CreateContext(window);
    if (!context) return false;
    SDL_GL_SetSwapInterval(0);
    return true;
  }
  ~Window() {
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
  }
};

const char* kVertex = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aTex;
out vec4 vColor;
out vec2 vTex;
void main() {
  gl_Position = vec4(aPos.x / 512.0 - 1.0, 1.0 - aPos.y / 384.0, 0.0, 1.0);
  vColor = aColor;
  vTex = aTex;
})";

const char* kFragment = R"(#version 330 core
in vec4 vColor;
in vec2 vTex;
uniform sampler2D uTex;
out vec4 fragColor;
void main() { fragColor = texture(uTex, vTex) * vColor; })";

GLuint Program() {
  auto compile = [](GLenum type, const char* src) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    return s;
  };
  GLuint p = glCreateProgram();
  GLuint vs = compile(GL_VERTEX_SHADER, kVertex), fs = compile(GL_FRAGMENT_SHADER, kFragment);
  glAttachShader(p, vs);
  glAttachShader(p, fs);
  glLinkProgram(p);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  return ok ? p : 0;
}

struct Vertex {
  float x, y;
  uint32_t color;
  float u, v;
};

// What a bare program may do for itself, as the engine does (bench/speed_table.py
// runs several of these variants and compares the engine with the fastest).
struct Options {
  bool heap = false;      // --heap: the C library keeps freed memory (the engine's thresholds)
  bool glthread = false;  // --glthread: Mesa's threaded GL dispatch
  int parts = 1;          // --parts N: each frame handed to the driver in N parts (a flush after each)
  enum Buffer { kOrphan, kSubData, kRing } buffer = kOrphan;  // --buffer orphan|subdata|ring
  bool lateSwap = false;  // --late-swap: a frame is shown after the next frame's update, as the engine does
};

// Reads the switches from args; false for one it does not know. Call before the
// window opens: the settings of the process take effect here.
bool ParseOptions(int argc, char** argv, Options& o) {
  for (int i = 0; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--heap") {
      o.heap = true;
    } else if (a == "--glthread") {
      o.glthread = true;
    } else if (a == "--late-swap") {
      o.lateSwap = true;
    } else if (a == "--parts" && i + 1 < argc) {
      o.parts = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--buffer" && i + 1 < argc) {
      const std::string b = argv[++i];
      if (b == "orphan") o.buffer = Options::kOrphan;
      else if (b == "subdata") o.buffer = Options::kSubData;
      else if (b == "ring") o.buffer = Options::kRing;
      else return false;
    } else {
      return false;
    }
  }
  if (o.heap) {
    // The engine's values (platform/os/MemoryReuse.h): blocks up to 32 MB from the
    // heap, 128 MB of free memory kept at its top.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
  }
  if (o.glthread) {
    setenv("mesa_glthread", "true", 1);
    setenv("MESA_DEBUG", "silent", 0);
  }
  return true;
}

// The vertices of a frame's quads, streamed to GL in one of three ways: a buffer
// orphaned every frame and mapped per draw; the same buffer written with
// glBufferSubData; or a ring of three frames mapped once for good (buffer
// storage), each frame's third reused once the fence after its draws has passed.
// Quads are drawn with one index buffer (4n, 4n+1, 4n+2, 4n+2, 4n+3, 4n) and a
// base vertex.
class QuadStream {
 public:
  QuadStream(Options::Buffer kind, int maxQuads) : mKind(kind), mMaxQuads(maxQuads) {
    glGenVertexArrays(1, &mVao);
    glBindVertexArray(mVao);
    glGenBuffers(1, &mVbo);
    glBindBuffer(GL_ARRAY_BUFFER, mVbo);
    mFrameBytes = static_cast<GLsizeiptr>(maxQuads) * 4 * sizeof(Vertex);
    if (mKind == Options::kRing) {
      const GLbitfield flags = GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT | GL_MAP_COHERENT_BIT;
      glBufferStorage(GL_ARRAY_BUFFER, kRingFrames * mFrameBytes, nullptr, flags);
      mRing = static_cast<Vertex*>(glMapBufferRange(GL_ARRAY_BUFFER, 0, kRingFrames * mFrameBytes, flags));
    } else {
      glBufferData(GL_ARRAY_BUFFER, mFrameBytes, nullptr, GL_STREAM_DRAW);
    }
    if (mKind == Options::kSubData) mStaging.resize(static_cast<size_t>(maxQuads) * 4);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), reinterpret_cast<void*>(8));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(12));
    std::vector<uint32_t> indices(static_cast<size_t>(maxQuads) * 6);
    for (int n = 0; n < maxQuads; ++n) {
      const uint32_t b = 4u * n;
      uint32_t* p = &indices[6 * static_cast<size_t>(n)];
      p[0] = b; p[1] = b + 1; p[2] = b + 2; p[3] = b + 2; p[4] = b + 3; p[5] = b;
    }
    glGenBuffers(1, &mIbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mIbo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, indices.size() * 4, indices.data(), GL_STATIC_DRAW);
  }
  bool Ok() const { return mKind != Options::kRing || mRing != nullptr; }

  // Before a frame's first Write: its storage.
  void BeginFrame() {
    mUsed = 0;
    if (mKind == Options::kRing) {
      mRegion = (mRegion + 1) % kRingFrames;
      if (GLsync f = mFences[mRegion]) {
        while (glClientWaitSync(f, GL_SYNC_FLUSH_COMMANDS_BIT, 1000000000) == GL_TIMEOUT_EXPIRED) {
        }
        glDeleteSync(f);
        mFences[mRegion] = nullptr;
      }
    } else {
      glBufferData(GL_ARRAY_BUFFER, mFrameBytes, nullptr, GL_STREAM_DRAW);  // orphan
    }
  }
  // Room for n quads' vertices, drawn by the next Draw.
  Vertex* Write(int n) {
    mPending = n;
    const size_t first = static_cast<size_t>(mUsed) * 4;
    switch (mKind) {
      case Options::kRing:
        return mRing + static_cast<size_t>(mRegion) * mMaxQuads * 4 + first;
      case Options::kSubData:
        return mStaging.data() + first;
      case Options::kOrphan:
        break;
    }
    return static_cast<Vertex*>(glMapBufferRange(GL_ARRAY_BUFFER, static_cast<GLintptr>(first * sizeof(Vertex)),
                                                 static_cast<GLsizeiptr>(n) * 4 * sizeof(Vertex),
                                                 GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT |
                                                     GL_MAP_UNSYNCHRONIZED_BIT));
  }
  // Draws the quads of the last Write.
  void Draw() {
    const GLintptr first = static_cast<GLintptr>(mUsed) * 4;
    if (mKind == Options::kOrphan) glUnmapBuffer(GL_ARRAY_BUFFER);
    if (mKind == Options::kSubData)
      glBufferSubData(GL_ARRAY_BUFFER, first * static_cast<GLintptr>(sizeof(Vertex)),
                      static_cast<GLsizeiptr>(mPending) * 4 * sizeof(Vertex), mStaging.data() + first);
    GLint base = static_cast<GLint>(first);
    if (mKind == Options::kRing) base += mRegion * mMaxQuads * 4;
    glDrawElementsBaseVertex(GL_TRIANGLES, mPending * 6, GL_UNSIGNED_INT, nullptr, base);
    mUsed += mPending;
    mPending = 0;
  }
  // After the frame's last draw.
  void EndFrame() {
    if (mKind == Options::kRing) mFences[mRegion] = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  }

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

GLuint MakeTexture(int w, int h, const uint32_t* argb) {
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, argb);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  return tex;
}

// The frame loop of both workloads: update (the motion), then draw (in parts),
// then the swap, timed from one swap to the next. With --late-swap the frame
// drawn last is swapped after the next update, so that the update runs while
// the driver draws.
template <typename Update, typename Draw>
int RunFrames(const Options& o, SDL_Window* window, int frames, int warmup, Update update, Draw draw) {
  std::vector<double> times;
  times.reserve(static_cast<size_t>(frames));
  double last = NowMs();
  bool drawn = false;
  auto swap = [&](int f) {
    SDL_GL_SwapWindow(window);
    const double now = NowMs();
    if (f >= warmup) times.push_back(now - last);
    last = now;
  };
  for (int f = 0; f < warmup + frames + (o.lateSwap ? 1 : 0); ++f) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
    }
    update();
    if (drawn) swap(f - 1);
    if (f == warmup + frames) break;
    if (!draw()) return Fail("cannot map the vertex buffer");
    if (o.lateSwap) {
      glFlush();
      drawn = true;
    } else {
      swap(f);
    }
  }
  bench::PrintFrameTimes(times);
  return 0;
}

int Sprites(const Options& o, int count, int size, int frames, int warmup) {
  Window w;
  if (!w.Open()) return Fail("no window");
  const GLuint program = Program();
  if (!program) return Fail("no shader program");
  glUseProgram(program);
  glUniform1i(glGetUniformLocation(program, "uTex"), 0);
  const std::vector<uint32_t> picture = bench::SpritePicture();
  MakeTexture(32, 32, picture.data());
  QuadStream stream(o.buffer, count);
  if (!stream.Ok()) return Fail("no buffer storage");
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glViewport(0, 0, bench::kScreenW, bench::kScreenH);
  glClearColor(0, 0, 0, 1);

  std::vector<bench::MovingSprite> sprites = bench::MakeSprites(count, size);
  const float half = size / 2.0f, uv = size / 32.0f;  // the picture's top-left size x size texels
  const int parts = std::min(o.parts, count);
  return RunFrames(
      o, w.window, frames, warmup, [&] { bench::Move(sprites, size); },
      [&] {
        stream.BeginFrame();
        glClear(GL_COLOR_BUFFER_BIT);
        for (int p = 0; p < parts; ++p) {
          const int from = static_cast<int>(static_cast<long long>(count) * p / parts);
          const int to = static_cast<int>(static_cast<long long>(count) * (p + 1) / parts);
          Vertex* v = stream.Write(to - from);
          if (!v) return false;
          for (int i = from; i < to; ++i) {
            const bench::MovingSprite& s = sprites[static_cast<size_t>(i)];
            const float x0 = static_cast<float>(s.x) - half, y0 = static_cast<float>(s.y) - half;
            const float x1 = x0 + size, y1 = y0 + size;
            v[0] = {x0, y0, 0xFFFFFFFFu, 0, 0};
            v[1] = {x1, y0, 0xFFFFFFFFu, uv, 0};
            v[2] = {x1, y1, 0xFFFFFFFFu, uv, uv};
            v[3] = {x0, y1, 0xFFFFFFFFu, 0, uv};
            v += 4;
          }
          stream.Draw();
          if (parts > 1 && p + 1 < parts) glFlush();
        }
        stream.EndFrame();
        return true;
      });
}

int Startup() {
  Window w;
  if (!w.Open()) return Fail("no window");
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  SDL_GL_SwapWindow(w.window);
  std::printf("first-frame-ms %.3f\n", bench::MsSinceLaunch(kStart));
  return 0;
}

int Png(const char* file, int count) {
  IMG_Init(IMG_INIT_PNG);
  std::vector<double> times;
  for (int i = 0; i < count; ++i) {
    const double t = NowMs();
    SDL_Surface* s = IMG_Load(file);
    if (!s) return Fail("cannot decode");
    times.push_back(NowMs() - t);
    SDL_FreeSurface(s);
  }
  std::printf("load-ms %.4f\n", bench::Median(times));
  return 0;
}

int WriteSprite(const char* file) {
  std::vector<uint32_t> px = bench::SpritePicture();
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(px.data(), 32, 32, 32, 32 * 4, SDL_PIXELFORMAT_ARGB8888);
  if (!s) return Fail("no surface");
  const int rc = IMG_SavePNG(s, file);
  SDL_FreeSurface(s);
  return rc == 0 ? 0 : Fail("cannot write the picture");
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  Options options;
  if (mode == "sprites" && argc >= 6 && ParseOptions(argc - 6, argv + 6, options))
    return Sprites(options, std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]));
  if (mode == "startup" && argc == 2) return Startup();
  if (mode == "png" && argc == 4) return Png(argv[2], std::atoi(argv[3]));
  if (mode == "write-sprite" && argc == 3) return WriteSprite(argv[2]);
  std::fprintf(stderr,
               "usage: gl_floor sprites COUNT SIZE FRAMES WARMUP [SWITCHES] | startup | png FILE COUNT | write-sprite FILE\n"
               "switches: --heap --glthread --parts N --buffer orphan|subdata|ring --late-swap\n");
  return 1;
}
