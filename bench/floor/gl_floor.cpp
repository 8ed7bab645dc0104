// The floor of the speed benchmark (bench/speed_table.py): the same workloads as
// the engine's, done the plainest way with SDL2, SDL2_image and raw OpenGL 3.3
// core, no engine code.
//
//   gl_floor sprites COUNT SIZE FRAMES WARMUP
//       COUNT moving SIZE x SIZE alpha-blended textured sprites (the seeded motion
//       of SpriteMotion.h) in a 1024 x 768 window, vsync off: one streamed vertex
//       buffer, one draw call per frame, the frame ended by the buffer swap.
//       Prints "frame-ms M": the median time between swaps after WARMUP frames.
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

int Sprites(int count, int size, int frames, int warmup) {
  Window w;
  if (!w.Open()) return Fail("no window");
  const GLuint program = Program();
  if (!program) return Fail("no shader program");
  glUseProgram(program);
  glUniform1i(glGetUniformLocation(program, "uTex"), 0);

  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  const std::vector<uint32_t> picture = bench::SpritePicture();
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 32, 32, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, picture.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);

  GLuint vao = 0, vbo = 0, ibo = 0;
  glGenVertexArrays(1, &vao);
  glBindVertexArray(vao);
  glGenBuffers(1, &vbo);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  const GLsizeiptr bytes = static_cast<GLsizeiptr>(count) * 4 * sizeof(Vertex);
  glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_STREAM_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(0));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), reinterpret_cast<void*>(8));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(12));
  std::vector<uint32_t> indices(static_cast<size_t>(count) * 6);
  for (int n = 0; n < count; ++n) {
    const uint32_t b = 4u * n;
    uint32_t* p = &indices[6 * static_cast<size_t>(n)];
    p[0] = b; p[1] = b + 1; p[2] = b + 2; p[3] = b + 2; p[4] = b + 3; p[5] = b;
  }
  glGenBuffers(1, &ibo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, indices.size() * 4, indices.data(), GL_STATIC_DRAW);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glViewport(0, 0, bench::kScreenW, bench::kScreenH);
  glClearColor(0, 0, 0, 1);

  std::vector<bench::MovingSprite> sprites = bench::MakeSprites(count, size);
  const float half = size / 2.0f, uv = size / 32.0f;  // the picture's top-left size x size texels
  std::vector<double> times;
  double last = NowMs();
  for (int f = 0; f < warmup + frames; ++f) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
    }
    bench::Move(sprites, size);
    glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_STREAM_DRAW);  // orphan
    Vertex* v = static_cast<Vertex*>(
        glMapBufferRange(GL_ARRAY_BUFFER, 0, bytes, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT));
    if (!v) return Fail("cannot map the vertex buffer");
    for (const bench::MovingSprite& s : sprites) {
      const float x0 = static_cast<float>(s.x) - half, y0 = static_cast<float>(s.y) - half;
      const float x1 = x0 + size, y1 = y0 + size;
      v[0] = {x0, y0, 0xFFFFFFFFu, 0, 0};
      v[1] = {x1, y0, 0xFFFFFFFFu, uv, 0};
      v[2] = {x1, y1, 0xFFFFFFFFu, uv, uv};
      v[3] = {x0, y1, 0xFFFFFFFFu, 0, uv};
      v += 4;
    }
    glUnmapBuffer(GL_ARRAY_BUFFER);
    glClear(GL_COLOR_BUFFER_BIT);
    glDrawElements(GL_TRIANGLES, count * 6, GL_UNSIGNED_INT, nullptr);
    SDL_GL_SwapWindow(w.window);
    const double now = NowMs();
    if (f >= warmup) times.push_back(now - last);
    last = now;
  }
  std::printf("frame-ms %.4f\n", bench::Median(times));
  return 0;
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
  if (mode == "sprites" && argc == 6)
    return Sprites(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]));
  if (mode == "startup" && argc == 2) return Startup();
  if (mode == "png" && argc == 4) return Png(argv[2], std::atoi(argv[3]));
  if (mode == "write-sprite" && argc == 3) return WriteSprite(argv[2]);
  std::fprintf(stderr,
               "usage: gl_floor sprites COUNT SIZE FRAMES WARMUP | startup | png FILE COUNT | write-sprite FILE\n");
  return 1;
}
