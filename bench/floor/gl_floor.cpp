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
//       program could do as well (see Options in FloorGl.h): --heap, --glthread, --parts N,
//       --first-share S, --buffer orphan|subdata|ring, --late-swap. Without any, the plainest way.
//   gl_floor startup [--fullscreen] [SWITCHES]
//       A bare window with a GL 3.3 context (1024 x 768; full screen at that
//       size with --fullscreen), cleared and swapped once. Prints
//       "first-frame-ms T", from LUMARIS_T0_NS (nanoseconds of the real-time
//       clock, set by the caller just before starting the program) or else from
//       the program's own start. The switches that count here: --heap,
//       --large-pages, --glthread.
//   gl_floor png FILE COUNT
//       Decodes FILE COUNT times with SDL_image on one thread. Prints
//       "load-ms M": the median time of one decode.
//   gl_floor scene FILE FRAMES WARMUP [SWITCHES]
//       The hidden-object scene described by FILE (see SceneFloor.cpp), timed
//       and printed as the sprites are; with --canvas drawn into a texture of
//       the logical screen's size, which is then scaled into the window.
//   gl_floor pictures ROUNDS FILE... [SWITCHES]
//       Loads every FILE as a texture, ROUNDS times: read and decoded with
//       SDL_image, uploaded into a GL texture as the decoder gave it, freed.
//       Prints "load-ms M": the median time of a round (all the files).
//   gl_floor theora FILE FRAMES WARMUP [--show] [SWITCHES]
//       Decodes the Theora movie FILE (TheoraFloor.h; from the start again at
//       its end) for WARMUP + FRAMES frames. Prints "frame-ms M", the median time
//       per decoded frame after WARMUP, and "frame-times ...". With --show each
//       frame is also shown as a bare player would: its three planes uploaded as
//       textures and drawn into the 1024 x 768 window (the whole width, centred)
//       converted to RGB by a shader, then the swap; each frame's time is then
//       from one swap to the next. By default each pixel takes its nearest
//       texels; with --filtered the planes are sampled with linear filtering
//       and the picture is blended over the frame, the picture and the work of
//       the engine's movie entity, which draws its picture filtered and blended.
//   gl_floor write-sprite FILE
//       Writes the benchmark's sprite picture as a PNG file.
//   gl_floor write-layers FOLDER
//       Writes the hidden-object scene's four full-screen layers, layer1.png to
//       layer4.png.
#include <SDL.h>
#include <SDL_image.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "bench/floor/FloorGl.h"
#include "bench/floor/SpriteMotion.h"
#include "bench/floor/TheoraFloor.h"
#include "bench/floor/Timing.h"

using namespace floorgl;

namespace {

const auto kStart = std::chrono::steady_clock::now();

int Sprites(const Options& o, int count, int size, int frames, int warmup) {
  Window w;
  if (!w.Open(bench::kScreenW, bench::kScreenH)) return Fail("no window");
  if (!TexturedProgram(bench::kScreenW, bench::kScreenH)) return Fail("no shader program");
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
  const std::vector<int> ends = PartEnds(o, count);
  return RunFrames(
      o, w.window, frames, warmup, [&] { bench::Move(sprites, size); },
      [&] {
        stream.BeginFrame();
        glClear(GL_COLOR_BUFFER_BIT);
        int from = 0;
        for (const int to : ends) {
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
          if (to < count) glFlush();
          from = to;
        }
        stream.EndFrame();
        return true;
      });
}

int Startup(bool fullScreen) {
  Window w;
  if (!w.Open(bench::kScreenW, bench::kScreenH, fullScreen)) return Fail("no window");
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
  if (!w.Open(bench::kScreenW, bench::kScreenH)) return Fail("no window");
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

// The same conversion from planes sampled with linear filtering (normalised
// textures): 255 * (Y' - 16) * 298 / 256 and the same factors as above.
const char* kYuvFragmentFiltered = R"(#version 330 core
in vec2 vTex;
uniform sampler2D uY, uCb, uCr;
out vec4 fragColor;
void main() {
  float y = (texture(uY, vTex).r * 255.0 - 16.0) * (298.0 / 256.0);
  float cb = texture(uCb, vTex).r * 255.0 - 128.0, cr = texture(uCr, vTex).r * 255.0 - 128.0;
  vec3 rgb = vec3(y) + vec3(409.0 * cr, -100.0 * cb - 208.0 * cr, 516.0 * cb) / 256.0;
  fragColor = vec4(clamp(rgb / 255.0, 0.0, 1.0), 1.0);
})";

const char* kYuvVertex = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 2) in vec2 aTex;
out vec2 vTex;
void main() {
  gl_Position = vec4(aPos.x / 512.0 - 1.0, 1.0 - aPos.y / 384.0, 0.0, 1.0);
  vTex = aTex;
})";

int Theora(const Options& o, const char* file, int frames, int warmup, bool show) {
  TheoraMovie movie(file);
  if (!movie.Ok()) return Fail("no Theora movie (or no libtheora)");
  th_ycbcr_buffer planes;
  if (!show) {
    std::vector<double> times;
    double last = NowMs();
    for (int f = 0; f < warmup + frames; ++f) {
      if (!movie.Next(planes)) return Fail("no Theora frames");
      const double now = NowMs();
      if (f >= warmup) times.push_back(now - last);
      last = now;
    }
    bench::PrintFrameTimes(times);
    return 0;
  }
  if (movie.Info().pixel_fmt != TH_PF_420) return Fail("not a 4:2:0 movie");
  Window w;
  if (!w.Open(bench::kScreenW, bench::kScreenH)) return Fail("no window");
  const GLuint program = LinkProgram(kYuvVertex, o.filtered ? kYuvFragmentFiltered : kYuvFragment);
  if (!program) return Fail("no shader program");
  glUseProgram(program);
  if (o.filtered) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  }
  const GLenum format = o.filtered ? GL_RED : GL_RED_INTEGER, filter = o.filtered ? GL_LINEAR : GL_NEAREST;
  const char* names[3] = {"uY", "uCb", "uCr"};
  GLuint tex[3];
  glGenTextures(3, tex);
  const int pw = static_cast<int>(movie.Info().pic_width), ph = static_cast<int>(movie.Info().pic_height);
  const int px = static_cast<int>(movie.Info().pic_x), py = static_cast<int>(movie.Info().pic_y);
  for (int i = 0; i < 3; ++i) {
    glActiveTexture(GL_TEXTURE0 + i);
    glBindTexture(GL_TEXTURE_2D, tex[i]);
    glTexImage2D(GL_TEXTURE_2D, 0, o.filtered ? GL_R8 : GL_R8UI, i ? pw / 2 : pw, i ? ph / 2 : ph, 0, format,
                 GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glUniform1i(glGetUniformLocation(program, names[i]), i);
  }
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // One quad over the whole width, centred, the picture's aspect kept.
  const float h = 1024.0f * ph / pw, top = (768.0f - h) / 2;
  const Vertex quad[4] = {{0, top, 0xFFFFFFFFu, 0, 0},
                          {1024, top, 0xFFFFFFFFu, 1, 0},
                          {1024, top + h, 0xFFFFFFFFu, 1, 1},
                          {0, top + h, 0xFFFFFFFFu, 0, 1}};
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
          // Rows from the top: the decoder's stride may be negative, then row by row.
          const unsigned char* first = planes[i].data + static_cast<long>(py >> s) * planes[i].stride + (px >> s);
          if (planes[i].stride > 0) {
            glPixelStorei(GL_UNPACK_ROW_LENGTH, planes[i].stride);
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, pw >> s, ph >> s, format, GL_UNSIGNED_BYTE, first);
          } else {
            glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
            for (int r = 0; r < (ph >> s); ++r)
              glTexSubImage2D(GL_TEXTURE_2D, 0, 0, r, pw >> s, 1, format, GL_UNSIGNED_BYTE,
                              first + static_cast<long>(r) * planes[i].stride);
          }
        }
        glActiveTexture(GL_TEXTURE0);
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

int WritePng(const std::vector<uint32_t>& px, int w, int h, const std::string& file) {
  SDL_Surface* s =
      SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(px.data()), w, h, 32, w * 4, SDL_PIXELFORMAT_ARGB8888);
  if (!s) return Fail("no surface");
  const int rc = IMG_SavePNG(s, file.c_str());
  SDL_FreeSurface(s);
  return rc == 0 ? 0 : Fail("cannot write a picture");
}

// The hidden-object scene's four full-screen layers (1024 x 768, with alpha):
// a sky, hills with a soft edge, bands of mist, and a dark frame that is clear
// in the middle.
int WriteLayers(const std::string& folder) {
  const int w = bench::kScreenW, h = bench::kScreenH;
  std::vector<uint32_t> px(static_cast<size_t>(w) * h);
  auto argb = [](int a, int r, int g, int b) {
    auto c = [](int v) { return static_cast<uint32_t>(std::clamp(v, 0, 255)); };
    return c(a) << 24 | c(r) << 16 | c(g) << 8 | c(b);
  };
  for (int layer = 1; layer <= 4; ++layer) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint32_t& p = px[static_cast<size_t>(y) * w + x];
        switch (layer) {
          case 1:  // the sky: opaque, a gradient with a glow low on the left
            p = argb(255, 40 + y / 6 + (x < 300 ? (300 - x) / 8 : 0), 60 + y / 5, 120 + y / 8);
            break;
          case 2: {  // hills below a wave, their edge soft
            const double edge = 430 + 60 * std::sin(x / 97.0) + 25 * std::sin(x / 31.0);
            p = argb(static_cast<int>((y - edge) * 8), 50 + (x * 7 + y * 3) % 40, 90 + y / 12, 60);
            break;
          }
          case 3: {  // mist in bands
            const double band = std::sin(y / 23.0) * std::sin(x / 151.0 + y / 301.0);
            p = argb(static_cast<int>(band * 140), 220, 225, 235);
            break;
          }
          default: {  // a frame, dark at the edges, clear in the middle
            const int d = std::min(std::min(x, w - 1 - x), std::min(y, h - 1 - y));
            p = argb(200 - d * 3, 20, 15, 10 + d / 4);
            break;
          }
        }
      }
    if (WritePng(px, w, h, folder + "/layer" + std::to_string(layer) + ".png") != 0) return 1;
  }
  return 0;
}

int WriteSprite(const char* file) { return WritePng(bench::SpritePicture(), 32, 32, file); }

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  Options options;
  if (mode == "sprites" && argc >= 6 && ParseOptions(argc - 6, argv + 6, options))
    return Sprites(options, std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]));
  if (mode == "scene" && argc >= 5 && ParseOptions(argc - 5, argv + 5, options))
    return Scene(options, argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
  if (mode == "startup" && argc >= 2) {
    const bool full = argc >= 3 && std::strcmp(argv[2], "--fullscreen") == 0;
    const int skip = full ? 3 : 2;
    if (ParseOptions(argc - skip, argv + skip, options)) return Startup(full);
  }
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
  if (mode == "write-layers" && argc == 3) return WriteLayers(argv[2]);
  std::fprintf(stderr,
               "usage: gl_floor sprites COUNT SIZE FRAMES WARMUP [SWITCHES] | scene FILE FRAMES WARMUP [SWITCHES]\n"
               "       | startup [--fullscreen] [SWITCHES] | png FILE COUNT | pictures ROUNDS FILE... [SWITCHES]\n"
               "       | theora FILE FRAMES WARMUP [--show] [SWITCHES] | write-sprite FILE | write-layers FOLDER\n"
               "switches: --heap --large-pages --glthread --parts N --first-share S --buffer orphan|subdata|ring\n"
               "          --late-swap --canvas --filtered --shot N FILE\n");
  return 1;
}
