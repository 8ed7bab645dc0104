/*
 * Holds what the floor programs share, in the order they use it. ParseOptions comes first because
 * it sets the C library's heap thresholds and the driver's environment before any window or
 * context exists. Window::Open, TexturedProgram and MakeTexture then set up GL. Each frame,
 * QuadStream takes BeginFrame, then Write/Draw pairs, then EndFrame. RunFrames drives update, draw
 * and swap, and reports the times through the frame recorder.
 */
#include "bench/floor/FloorGl.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "bench/floor/Timing.h"

namespace floorgl {

// Steady-clock milliseconds since the clock's own epoch, so only differences between two calls
// mean anything.
double NowMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Returns 1 so a caller can hand it straight back as the exit status; the SDL text may be stale
// when SDL was not what failed.
int Fail(const char* what) {
  std::fprintf(stderr, "gl_floor: %s: %s\n", what, SDL_GetError());
  return 1;
}

namespace {

// The engine's way (platform/os/MemoryReuse.h), done plainly: the next 28 MB of
// the heap marked for large pages (a block taken, marked and freed: the heap
// keeps it under the thresholds above), its pages made on a thread of their own
// while the main thread opens the window.
void LargePageHeap() {
#if defined(MADV_HUGEPAGE)
  // The kernel brackets the active mode; large pages are only asked for when that mode is always
  // or madvise.
  std::ifstream in("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string modes;
  if (!std::getline(in, modes) ||
      (modes.find("[always]") == std::string::npos && modes.find("[madvise]") == std::string::npos))
    return;
  // 2 MB large pages, 28 MB of heap; one page more is taken so a 2 MB-aligned span of the full 28
  // MB fits inside the block.
  const std::uintptr_t page = 2u << 20, bytes = 28u << 20;
  void* block = std::malloc(bytes + page);
  if (!block) return;
  const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(block);
  // Example: start 0x1001000 gives begin 0x1200000 and end 0x2E00000, exactly 28 MB on 2 MB
  // boundaries.
  const std::uintptr_t begin = (start + page - 1) & ~(page - 1), end = (start + bytes + page) & ~(page - 1);
  const std::uintptr_t small = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  // The same block rounded to small pages instead; this wider span is the one whose pages get
  // made.
  const std::uintptr_t from = (start + small - 1) & ~(small - 1), to = (start + bytes + page) & ~(small - 1);
  // Marked before the free; the heap keeps the freed memory and its marking, so later allocations
  // land in it.
  const bool marked = madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE) == 0;
  std::free(block);
  if (!marked) return;
  // Detached and unchecked: the main thread goes on opening the window, and a kernel that rejects
  // advice 23 leaves the pages to be made on first touch.
  std::thread([from, to, page] {
    for (std::uintptr_t at = from; at < to; at += page)  // MADV_POPULATE_WRITE (Linux 5.14)
      madvise(reinterpret_cast<void*>(at), std::min<std::uintptr_t>(page, to - at), 23);
  }).detach();
#endif
}

}  // namespace

// Example: count 1000, 4 parts gives 250, 500, 750, 1000; with first share 2 it gives 125, 375,
// 625, 875, 1000.
std::vector<int> PartEnds(const Options& o, int count) {
  std::vector<int> ends;
  // Parts are kept between 1 and count; count 0 gives one part ending at 0.
  const int parts = std::max(1, std::min(o.parts, count));
  if (o.firstShare <= 1) {
    // Widened so count * p cannot overflow int.
    for (int p = 1; p <= parts; ++p) ends.push_back(static_cast<int>(static_cast<long long>(count) * p / parts));
    return ends;
  }
  const int per = std::max(1, count / parts);
  for (int at = std::max(1, per / o.firstShare); at < count; at += per) ends.push_back(at);
  ends.push_back(count);
  return ends;
}

bool ParseOptions(int argc, char** argv, Options& o) {
  // Every entry from index 0 must be a switch, so argv is expected to hold switches only. A switch
  // lacking its values reaches the final else and fails.
  for (int i = 0; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--heap") {
      o.heap = true;
    } else if (a == "--glthread") {
      o.glthread = true;
    } else if (a == "--late-swap") {
      o.lateSwap = true;
    } else if (a == "--shot" && i + 2 < argc) {
      o.shotFrame = std::atoi(argv[++i]);
      o.shotFile = argv[++i];
    } else if (a == "--parts" && i + 1 < argc) {
      // Zero, negative or non-numeric values become 1.
      o.parts = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--first-share" && i + 1 < argc) {
      o.firstShare = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--large-pages") {
      o.largePages = true;
    } else if (a == "--canvas") {
      o.canvas = true;
    } else if (a == "--filtered") {
      o.filtered = true;
    } else if (a == "--buffer" && i + 1 < argc) {
      const std::string b = argv[++i];
      if (b == "orphan")
        o.buffer = Options::kOrphan;
      else if (b == "subdata")
        o.buffer = Options::kSubData;
      else if (b == "ring")
        o.buffer = Options::kRing;
      else
        return false;
    } else {
      return false;
    }
  }
  // Applied only after every switch is read, so --large-pages works in either order but only
  // together with --heap.
  if (o.heap) {
    // The engine's values (platform/os/MemoryReuse.h): blocks up to 32 MB from the
    // heap, 128 MB of free memory kept at its top.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
    if (o.largePages) LargePageHeap();
  }
  if (o.glthread) {
    // Set before the context is created, which is when the driver reads it; MESA_DEBUG is not
    // overwritten if already set.
    setenv("mesa_glthread", "true", 1);
    setenv("MESA_DEBUG", "silent", 0);  // else the driver says on the error output that the variable was read
  }
  return true;
}

bool Window::Open(int w, int h, bool fullScreen) {
  // The GL attributes must be set before the window and context are created to apply to them.
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  window = SDL_CreateWindow("floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                            SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN | (fullScreen ? SDL_WINDOW_FULLSCREEN : 0));
  if (!window) return false;
  context = SDL_GL_CreateContext(window);
  if (!context) return false;
  // Vsync off, so frame times measure the work rather than the display's rate.
  SDL_GL_SetSwapInterval(0);
  return true;
}

// The context goes before the window it was made for; members left null by a failed Open are
// skipped.
Window::~Window() {
  if (context) SDL_GL_DeleteContext(context);
  if (window) SDL_DestroyWindow(window);
  SDL_Quit();
}

// Compile status is not checked: a shader that fails to compile shows up as a failed link,
// returning 0.
GLuint LinkProgram(const char* vertex, const char* fragment) {
  auto compile = [](GLenum type, const char* src) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    return s;
  };
  GLuint p = glCreateProgram();
  GLuint vs = compile(GL_VERTEX_SHADER, vertex), fs = compile(GL_FRAGMENT_SHADER, fragment);
  glAttachShader(p, vs);
  glAttachShader(p, fs);
  glLinkProgram(p);
  // The shaders are only flagged here and are freed together with the program.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  return ok ? p : 0;
}

// The logical size is baked into the shader text. For 1024 x 768, x/512 - 1 maps 0..1024 to -1..1,
// and y is flipped so 0 is the top. The program is left in use with uTex on unit 0.
GLuint TexturedProgram(int screenW, int screenH) {
  const std::string vertex = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aTex;
out vec4 vColor;
out vec2 vTex;
void main() {
  gl_Position = vec4(aPos.x / )" +
                             std::to_string(screenW / 2) + R"(.0 - 1.0, 1.0 - aPos.y / )" +
                             std::to_string(screenH / 2) + R"(.0, 0.0, 1.0);
  vColor = aColor;
  vTex = aTex;
})";
  const char* fragment = R"(#version 330 core
in vec4 vColor;
in vec2 vTex;
uniform sampler2D uTex;
out vec4 fragColor;
void main() { fragColor = texture(uTex, vTex) * vColor; })";
  const GLuint p = LinkProgram(vertex.c_str(), fragment);
  if (p) {
    glUseProgram(p);
    glUniform1i(glGetUniformLocation(p, "uTex"), 0);
  }
  return p;
}

GLuint MakeTexture(int w, int h, const uint32_t* argb) {
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  // BGRA with 8_8_8_8_REV reads each uint32 as 0xAARRGGBB whatever the byte order.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, argb);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // A single level keeps the texture complete without mipmaps.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  return tex;
}

QuadStream::QuadStream(Options::Buffer kind, int maxQuads) : mKind(kind), mMaxQuads(maxQuads) {
  glGenVertexArrays(1, &mVao);
  glBindVertexArray(mVao);
  glGenBuffers(1, &mVbo);
  glBindBuffer(GL_ARRAY_BUFFER, mVbo);
  // Example: 1000 quads x 4 vertices x 20 bytes = 80,000 bytes per frame.
  mFrameBytes = static_cast<GLsizeiptr>(maxQuads) * 4 * sizeof(Vertex);
  if (mKind == Options::kRing) {
    const GLbitfield flags = GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT | GL_MAP_COHERENT_BIT;
    // Ring: three frames of storage, mapped persistently and coherently for the object's lifetime.
    glBufferStorage(GL_ARRAY_BUFFER, kRingFrames * mFrameBytes, nullptr, flags);
    mRing = static_cast<Vertex*>(glMapBufferRange(GL_ARRAY_BUFFER, 0, kRingFrames * mFrameBytes, flags));
  } else {
    glBufferData(GL_ARRAY_BUFFER, mFrameBytes, nullptr, GL_STREAM_DRAW);
  }
  if (mKind == Options::kSubData) mStaging.resize(static_cast<size_t>(maxQuads) * 4);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(0));
  glEnableVertexAttribArray(1);
  // Size GL_BGRA with normalized bytes lets the shader see the packed ARGB colour as rgba.
  glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), reinterpret_cast<void*>(8));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(12));
  std::vector<uint32_t> indices(static_cast<size_t>(maxQuads) * 6);
  // Quad n is triangles (4n, 4n+1, 4n+2) and (4n+2, 4n+3, 4n); one frame's worth of indices,
  // reused for every draw via the base vertex.
  for (int n = 0; n < maxQuads; ++n) {
    const uint32_t b = 4u * n;
    uint32_t* p = &indices[6 * static_cast<size_t>(n)];
    p[0] = b;
    p[1] = b + 1;
    p[2] = b + 2;
    p[3] = b + 2;
    p[4] = b + 3;
    p[5] = b;
  }
  glGenBuffers(1, &mIbo);
  // Bound while the vertex array is bound, so the array records it.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mIbo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, indices.size() * 4, indices.data(), GL_STATIC_DRAW);
}

void QuadStream::BeginFrame() {
  mUsed = 0;
  if (mKind == Options::kRing) {
    // The region drawn three frames ago is reused only after the fence EndFrame set then has
    // passed; the wait repeats in one-second steps.
    mRegion = (mRegion + 1) % kRingFrames;
    if (GLsync f = mFences[mRegion]) {
      while (glClientWaitSync(f, GL_SYNC_FLUSH_COMMANDS_BIT, 1000000000) == GL_TIMEOUT_EXPIRED) {
      }
      glDeleteSync(f);
      mFences[mRegion] = nullptr;
    }
  } else {
    // Fresh storage each frame means the driver need not wait on last frame's draws. This relies
    // on GL_ARRAY_BUFFER still holding mVbo, as the constructor left it.
    glBufferData(GL_ARRAY_BUFFER, mFrameBytes, nullptr, GL_STREAM_DRAW);  // orphan
  }
}

// mUsed quads are already drawn this frame, so writing starts after them. n must fit QuadsLeft()
// and must be drawn before the next Write, since mPending is overwritten.
Vertex* QuadStream::Write(int n) {
  mPending = n;
  const size_t first = static_cast<size_t>(mUsed) * 4;
  switch (mKind) {
    case Options::kRing: return mRing + static_cast<size_t>(mRegion) * mMaxQuads * 4 + first;
    case Options::kSubData: return mStaging.data() + first;
    case Options::kOrphan: break;
  }
  // Unsynchronized and invalidating is possible because this range has not been used since the
  // buffer was orphaned.
  return static_cast<Vertex*>(glMapBufferRange(
      GL_ARRAY_BUFFER, static_cast<GLintptr>(first * sizeof(Vertex)), static_cast<GLsizeiptr>(n) * 4 * sizeof(Vertex),
      GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_UNSYNCHRONIZED_BIT));
}

void QuadStream::Draw() {
  if (mPending == 0) return;
  // Indices always start at 0, so the base vertex selects the quads. Example: region 2, 1000 max
  // quads, 10 used gives base 40 + 8000 = 8040.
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

void QuadStream::EndFrame() {
  // BeginFrame waits on this fence when the region comes round again.
  if (mKind == Options::kRing) mFences[mRegion] = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
}

// The back buffer as a BMP file (rows turned to come from the top).
void Shot(SDL_Window* window, const std::string& file) {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window, &w, &h);
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!s) return;
  std::vector<uint32_t> px(static_cast<size_t>(w) * h);
  // Reads the back buffer, since RunFrames calls this before the swap.
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, px.data());
  // GL's row 0 is the bottom: for h 768, surface row 0 gets GL row 767. The surface's pitch is
  // honoured.
  for (int y = 0; y < h; ++y)
    std::copy(&px[static_cast<size_t>(h - 1 - y) * w], &px[static_cast<size_t>(h - y) * w],
              reinterpret_cast<uint32_t*>(static_cast<char*>(s->pixels) + y * s->pitch));
  SDL_SaveBMP(s, file.c_str());
  SDL_FreeSurface(s);
}

int RunFrames(const Options& o, SDL_Window* window, int frames, int warmup, void (*update)(void*), bool (*draw)(void*),
              void* data) {
  bench::FrameRecorder recorder(warmup, frames);
  bool drawn = false;
  auto swap = [&](int f) {
    if (f == o.shotFrame) Shot(window, o.shotFile);
    SDL_GL_SwapWindow(window);
    recorder.Presented(f);
  };
  bool quit = false;
  // With lateSwap there is one extra pass that only updates and swaps the last drawn frame.
  // Example: warmup 2, frames 3 gives passes 0 to 5, with frame 4 swapped in pass 5 before the
  // break.
  for (int f = 0; f < warmup + frames + (o.lateSwap ? 1 : 0) && !quit; ++f) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      // The current pass still runs; the loop test stops the next one.
      if (e.type == SDL_QUIT) quit = true;  // the window closed, or a signal to end (SIGTERM)
    }
    update(data);
    if (drawn) swap(f - 1);
    if (f == warmup + frames) break;
    // Returns without printing the recorded times.
    if (!draw(data)) return Fail("cannot map the vertex buffer");
    if (o.lateSwap) {
      // The flush starts the driver on the frame while the next update runs.
      glFlush();
      drawn = true;
    } else {
      swap(f);
    }
  }
  recorder.Print();
  return 0;
}

}  // namespace floorgl
