// The engine's platform drawing for the speed benchmark (bench/speed_table.py):
// the floor's workloads (bench/floor/gl_floor.cpp) done through the engine's
// platform, without entities or scripts.
//
//   bench_platform_sprites sprites COUNT SIZE FRAMES WARMUP PICTURE
//       COUNT moving SIZE x SIZE sprites of PICTURE (its top-left SIZE x SIZE
//       pixels, centred on their positions; seeded motion of SpriteMotion.h)
//       drawn with luxSprite in a 1024 x 768 window, vsync off. Prints
//       "frame-ms M": the median time between presents after WARMUP frames, and
//       "frame-times T1 T2 ...": each of those frames' times.
//   bench_platform_sprites png FILE COUNT
//       Loads FILE as a texture (read, decode, upload) and frees it, COUNT times.
//       Prints "load-ms M": the median time of one load.
//   bench_platform_sprites pictures ROUNDS FILE...
//       Loads every FILE as a texture and frees it, ROUNDS times. Prints
//       "load-ms M": the median time of a round (all the files).
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/BenchPlatform.h"
#include "bench/floor/SpriteMotion.h"
#include "bench/floor/Timing.h"
#include "platform/drawing/luxSprite.h"

namespace {

// A signal to end (SIGTERM, as bench/frame_timeline.py sends): the frames end and
// those measured are printed. (The platform's own handling turns it into a quit
// event that only the engine's loop reads.)
volatile std::sig_atomic_t gEnd = 0;

double NowMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

int Sprites(LUX* lux, int count, int size, int frames, int warmup, const char* picture) {
  HTEXTURE tex = lux->Gfx_LoadTexture(picture);
  if (!tex) {
    std::fprintf(stderr, "bench_platform_sprites: cannot load %s\n", picture);
    return 1;
  }
  luxSprite sprite(tex, 0, 0, static_cast<float>(size), static_cast<float>(size));
  sprite.SetHotSpot(size / 2.0f, size / 2.0f);
  std::vector<bench::MovingSprite> sprites = bench::MakeSprites(count, size);
  bench::FrameRecorder recorder(warmup, frames);
  std::signal(SIGTERM, [](int) { gEnd = 1; });
  for (int f = 0; f < warmup + frames && !gEnd; ++f) {
    bench::Move(sprites, size);
    lux->Gfx_BeginScene(nullptr);
    lux->Gfx_ClearScreen(0xFF000000u);
    for (const bench::MovingSprite& s : sprites) sprite.DrawAt(static_cast<float>(s.x), static_cast<float>(s.y));
    lux->Gfx_PresentScene();
    recorder.Presented(f);
  }
  lux->Gfx_FreeTexture(tex);
  recorder.Print();
  return 0;
}

int Png(LUX* lux, const char* file, int count) {
  std::vector<double> times;
  for (int i = 0; i < count; ++i) {
    const double t = NowMs();
    HTEXTURE tex = lux->Gfx_LoadTexture(file);
    if (!tex) return 1;
    times.push_back(NowMs() - t);
    lux->Gfx_FreeTexture(tex);
  }
  std::printf("load-ms %.4f\n", bench::Median(times));
  return 0;
}

int Pictures(LUX* lux, int rounds, char** files, int count) {
  std::vector<double> times;
  for (int r = 0; r < rounds; ++r) {
    const double t = NowMs();
    for (int i = 0; i < count; ++i) {
      HTEXTURE tex = lux->Gfx_LoadTexture(files[i]);
      if (!tex) {
        std::fprintf(stderr, "bench_platform_sprites: cannot load %s\n", files[i]);
        return 1;
      }
      lux->Gfx_FreeTexture(tex);
    }
    times.push_back(NowMs() - t);
  }
  std::printf("load-ms %.4f\n", bench::Median(times));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  const bool sprites = mode == "sprites" && argc == 7, png = mode == "png" && argc == 4,
             pictures = mode == "pictures" && argc >= 4;
  if (!sprites && !png && !pictures) {
    std::fprintf(stderr,
                 "usage: bench_platform_sprites sprites COUNT SIZE FRAMES WARMUP PICTURE | png FILE COUNT\n"
                 "       | pictures ROUNDS FILE...\n");
    return 1;
  }
  LUX* lux = StartBenchPlatform();
  if (!lux) {
    std::fprintf(stderr, "bench_platform_sprites: the platform did not start\n");
    return 1;
  }
  int rc = sprites
               ? Sprites(lux, std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), argv[6])
           : png ? Png(lux, argv[2], std::atoi(argv[3]))
                 : Pictures(lux, std::atoi(argv[2]), argv + 3, argc - 3);
  lux->ReleaseRef();
  return rc;
}
