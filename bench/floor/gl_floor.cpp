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
//   gl_floor pictures ROUNDS FILE... [SWITCHES]
//       Loads every FILE as a texture, ROUNDS times: read and decoded with
//       SDL_image, uploaded into a GL texture as the decoder gave it, freed.
//       Prints "load-ms M": the median time of a round (all the files).
//   gl_floor theora FILE FRAMES WARMUP [--show] [SWITCHES]
//       Decodes the Theora movie FILE with libogg and libtheora (from the start
//       again at its end) for WARMUP + FRAMES frames. Prints "frame-ms M", the
//       median time per decoded frame after WARMUP, and "frame-times ...". With
//       --show each frame is also shown as a player would: its three planes
//       uploaded as textures and drawn into the 1024 x 768 window (the whole
//       width, centred) converted to RGB by a shader, then the swap; each frame's
//       time is then from one swap to the next.
//   gl_floor write-sprite FILE
//       Writes the benchmark's sprite picture as a PNG file.
#include <SDL.h>
#include <SDL_image.h>
#include <dlfcn.h>
#include <epoxy/gl.h>
#include <ogg/ogg.h>
#include <theora/theoradec.h>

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

int Pictures(int rounds, const std::vector<const char*>& files) {
  Window w;
  if (!w.Open()) return Fail("no window");
  IMG_Init(IMG_INIT_PNG);
  std::vector<double> times;
  for (int i = 0; i < rounds; ++i) {
    const double t = NowMs();
    for (const char* file : files) {
      SDL_Surface* s = IMG_Load(file);
      if (!s) return Fail("cannot decode");
      // As the decoder gave it: bytes R, G, B (A) in rows `pitch` bytes apart.
      const bool alpha = s->format->BytesPerPixel == 4;
      if (s->format->BytesPerPixel != 3 && !alpha) return Fail("not an RGB or RGBA picture");
      GLuint tex = 0;
      glGenTextures(1, &tex);
      glBindTexture(GL_TEXTURE_2D, tex);
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      glPixelStorei(GL_UNPACK_ROW_LENGTH, s->pitch / s->format->BytesPerPixel);
      glTexImage2D(GL_TEXTURE_2D, 0, alpha ? GL_RGBA8 : GL_RGB8, s->w, s->h, 0, alpha ? GL_RGBA : GL_RGB,
                   GL_UNSIGNED_BYTE, s->pixels);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
      SDL_FreeSurface(s);
      glDeleteTextures(1, &tex);
    }
    times.push_back(NowMs() - t);
  }
  std::printf("load-ms %.4f\n", bench::Median(times));
  return 0;
}

// libtheora, opened when a movie is played (as the engine does): a program that
// links it loads the libraries it pulls in (cairo, fonts, pictures) at every
// start, which the start-up floor must not pay for. libogg is linked (static).
struct TheoraCalls {
  void (*info_init)(th_info*);
  void (*info_clear)(th_info*);
  void (*comment_init)(th_comment*);
  void (*comment_clear)(th_comment*);
  int (*decode_headerin)(th_info*, th_comment*, th_setup_info**, ogg_packet*);
  th_dec_ctx* (*decode_alloc)(const th_info*, const th_setup_info*);
  void (*setup_free)(th_setup_info*);
  void (*decode_free)(th_dec_ctx*);
  int (*decode_packetin)(th_dec_ctx*, const ogg_packet*, ogg_int64_t*);
  int (*decode_ycbcr_out)(th_dec_ctx*, th_ycbcr_buffer);
  bool ok = false;
};

const TheoraCalls& Theora() {
  static const TheoraCalls calls = [] {
    TheoraCalls c{};
    void* th = dlopen("libtheoradec.so.1", RTLD_NOW);
    if (!th) return c;
    bool all = true;
    auto get = [&](void* lib, auto& fn, const char* name) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
      all = all && fn;
    };
    get(th, c.info_init, "th_info_init");
    get(th, c.info_clear, "th_info_clear");
    get(th, c.comment_init, "th_comment_init");
    get(th, c.comment_clear, "th_comment_clear");
    get(th, c.decode_headerin, "th_decode_headerin");
    get(th, c.decode_alloc, "th_decode_alloc");
    get(th, c.setup_free, "th_setup_free");
    get(th, c.decode_free, "th_decode_free");
    get(th, c.decode_packetin, "th_decode_packetin");
    get(th, c.decode_ycbcr_out, "th_decode_ycbcr_out");
    c.ok = all;
    return c;
  }();
  return calls;
}

// A movie's packets decoded in turn, from its start again at its end.
class TheoraDecoder {
 public:
  explicit TheoraDecoder(const char* file) : t(Theora()) {
    if (!t.ok) return;
    if (std::FILE* f = std::fopen(file, "rb")) {
      char block[65536];
      for (size_t n; (n = std::fread(block, 1, sizeof block, f)) > 0;) mFile.insert(mFile.end(), block, block + n);
      std::fclose(f);
    }
    Start();
  }
  ~TheoraDecoder() {
    if (t.ok) Stop();
  }
  const th_info& Info() const { return mInfo; }
  // The next frame's planes; false when the file holds none.
  bool Next(th_ycbcr_buffer out) {
    if (!t.ok) return false;
    for (int tries = 0; tries < 2; ++tries) {
      ogg_packet packet;
      while (NextPacket(packet)) {
        ogg_int64_t granule = 0;
        if (mDecoder && t.decode_packetin(mDecoder, &packet, &granule) == 0) {
          t.decode_ycbcr_out(mDecoder, out);
          return true;
        }
      }
      Stop();  // at the end: from the start again
      Start();
    }
    return false;
  }

 private:
  void Start() {
    ogg_sync_init(&mSync);
    char* buffer = ogg_sync_buffer(&mSync, static_cast<long>(mFile.size()));
    std::copy(mFile.begin(), mFile.end(), buffer);
    ogg_sync_wrote(&mSync, static_cast<long>(mFile.size()));
    t.info_init(&mInfo);
    t.comment_init(&mComment);
    // The headers, up to the first data packet (kept for Next).
    ogg_packet packet;
    while (!mDecoder && NextPacket(packet)) {
      if (t.decode_headerin(&mInfo, &mComment, &mSetup, &packet) > 0) continue;
      mDecoder = t.decode_alloc(&mInfo, mSetup);
      mHeld = packet;
      mHasHeld = true;
    }
  }
  void Stop() {
    if (mDecoder) t.decode_free(mDecoder);
    mDecoder = nullptr;
    t.setup_free(mSetup);
    mSetup = nullptr;
    t.comment_clear(&mComment);
    t.info_clear(&mInfo);
    if (mStream) ogg_stream_clear(&mStreamState);
    mStream = false;
    ogg_sync_clear(&mSync);
    mHasHeld = false;
  }
  bool NextPacket(ogg_packet& packet) {
    if (mHasHeld) {
      packet = mHeld;
      mHasHeld = false;
      return true;
    }
    while (!mStream || ogg_stream_packetout(&mStreamState, &packet) != 1) {
      ogg_page page;
      if (ogg_sync_pageout(&mSync, &page) != 1) return false;
      if (!mStream) {
        ogg_stream_init(&mStreamState, ogg_page_serialno(&page));
        mStream = true;
      }
      ogg_stream_pagein(&mStreamState, &page);
    }
    return true;
  }

  const TheoraCalls& t;
  std::vector<char> mFile;
  ogg_sync_state mSync{};
  ogg_stream_state mStreamState{};
  bool mStream = false;
  th_info mInfo{};
  th_comment mComment{};
  th_setup_info* mSetup = nullptr;
  th_dec_ctx* mDecoder = nullptr;
  ogg_packet mHeld{};
  bool mHasHeld = false;
};

const char* kYuvFragment = R"(#version 330 core
in vec2 vTex;
uniform usampler2D uY, uCb, uCr;
out vec4 fragColor;
void main() {
  ivec2 l = ivec2(vTex * vec2(textureSize(uY, 0)));
  int y = 298 * (int(texelFetch(uY, l, 0).r) - 16) + 128;
  int cb = int(texelFetch(uCb, l >> 1, 0).r) - 128, cr = int(texelFetch(uCr, l >> 1, 0).r) - 128;
  ivec3 rgb = clamp((ivec3(y) + ivec3(409 * cr, -100 * cb - 208 * cr, 516 * cb)) >> 8, 0, 255);
  fragColor = vec4(vec3(rgb) / 255.0, 1.0);
})";

int Theora(const Options& o, const char* file, int frames, int warmup, bool show) {
  TheoraDecoder movie(file);
  th_ycbcr_buffer planes;
  if (!show) {
    std::vector<double> times;
    double last = NowMs();
    for (int f = 0; f < warmup + frames; ++f) {
      if (!movie.Next(planes)) return Fail("no Theora frames (or no libtheora)");
      const double now = NowMs();
      if (f >= warmup) times.push_back(now - last);
      last = now;
    }
    bench::PrintFrameTimes(times);
    return 0;
  }
  if (movie.Info().pixel_fmt != TH_PF_420) return Fail("not a 4:2:0 movie");
  Window w;
  if (!w.Open()) return Fail("no window");
  auto compile = [](GLenum type, const char* src) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    return s;
  };
  const GLuint program = glCreateProgram();
  glAttachShader(program, compile(GL_VERTEX_SHADER, kVertex));
  glAttachShader(program, compile(GL_FRAGMENT_SHADER, kYuvFragment));
  glLinkProgram(program);
  glUseProgram(program);
  const char* names[3] = {"uY", "uCb", "uCr"};
  GLuint tex[3];
  glGenTextures(3, tex);
  const int pw = static_cast<int>(movie.Info().pic_width), ph = static_cast<int>(movie.Info().pic_height);
  const int px = static_cast<int>(movie.Info().pic_x), py = static_cast<int>(movie.Info().pic_y);
  for (int i = 0; i < 3; ++i) {
    glActiveTexture(GL_TEXTURE0 + i);
    glBindTexture(GL_TEXTURE_2D, tex[i]);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8UI, i ? pw / 2 : pw, i ? ph / 2 : ph, 0, GL_RED_INTEGER, GL_UNSIGNED_BYTE,
                 nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glUniform1i(glGetUniformLocation(program, names[i]), i);
  }
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // One quad over the whole width, centred, the picture's aspect kept.
  const float h = 1024.0f * ph / pw, top = (768.0f - h) / 2;
  const Vertex quad[4] = {{0, top, 0xFFFFFFFFu, 0, 0}, {1024, top, 0xFFFFFFFFu, 1, 0},
                          {1024, top + h, 0xFFFFFFFFu, 1, 1}, {0, top + h, 0xFFFFFFFFu, 0, 1}};
  QuadStream stream(o.buffer, 1);
  if (!stream.Ok()) return Fail("no buffer storage");
  glViewport(0, 0, bench::kScreenW, bench::kScreenH);
  glClearColor(0, 0, 0, 1);
  bool ok = true;
  return RunFrames(
      o, w.window, frames, warmup,
      [&] {
        ok = movie.Next(planes);
        if (!ok) return;
        for (int i = 0; i < 3; ++i) {
          const int s = i ? 1 : 0;
          glActiveTexture(GL_TEXTURE0 + i);
          // Rows from the top: the decoder's stride may be negative, so row by row then.
          const unsigned char* first = planes[i].data + static_cast<long>(py >> s) * planes[i].stride + (px >> s);
          if (planes[i].stride > 0) {
            glPixelStorei(GL_UNPACK_ROW_LENGTH, planes[i].stride);
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, pw >> s, ph >> s, GL_RED_INTEGER, GL_UNSIGNED_BYTE, first);
          } else {
            glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
            for (int r = 0; r < (ph >> s); ++r)
              glTexSubImage2D(GL_TEXTURE_2D, 0, 0, r, pw >> s, 1, GL_RED_INTEGER, GL_UNSIGNED_BYTE,
                              first + static_cast<long>(r) * planes[i].stride);
          }
        }
      },
      [&] {
        if (!ok) return false;
        stream.BeginFrame();
        glClear(GL_COLOR_BUFFER_BIT);
        Vertex* v = stream.Write(1);
        if (!v) return false;
        std::copy(quad, quad + 4, v);
        stream.Draw();
        stream.EndFrame();
        return true;
      });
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
  if (mode == "pictures" && argc >= 4) {
    std::vector<const char*> files;
    int i = 3;
    for (; i < argc && std::strncmp(argv[i], "--", 2) != 0; ++i) files.push_back(argv[i]);
    if (!files.empty() && ParseOptions(argc - i, argv + i, options)) return Pictures(std::atoi(argv[2]), files);
  }
  if (mode == "theora" && argc >= 5) {
    const bool show = argc >= 6 && std::strcmp(argv[5], "--show") == 0;
    const int skip = show ? 6 : 5;
    if (ParseOptions(argc - skip, argv + skip, options))
      return Theora(options, argv[2], std::atoi(argv[3]), std::atoi(argv[4]), show);
  }
  if (mode == "write-sprite" && argc == 3) return WriteSprite(argv[2]);
  std::fprintf(stderr,
               "usage: gl_floor sprites COUNT SIZE FRAMES WARMUP [SWITCHES] | startup | png FILE COUNT |\n"
               "       pictures ROUNDS FILE... [SWITCHES] | theora FILE FRAMES WARMUP [--show] [SWITCHES] |\n"
               "       write-sprite FILE\n"
               "switches: --heap --glthread --parts N --buffer orphan|subdata|ring --late-swap\n");
  return 1;
}
