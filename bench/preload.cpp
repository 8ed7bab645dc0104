// The background preloader against a level's worth of pictures.
//
//   bench_preload [FILES [FRAMES]]      (FRAMES 0: the throughput only)
//
// Makes FILES (default 40) generated 1024 x 768 PNG pictures in a temporary
// folder, then, in a 1024 x 768 offscreen window (vsync off), for two scenes:
// a light one of 300 moving sprites, and a level-like one that draws a full-
// screen 1024 x 768 background under the same sprites, as a level does:
//   1. frames without the preloader: FRAMES frames (default 2000);
//   2. frames while the preloader loads every picture at its own pace (one
//      picture per wake, 0.3 s apart, frame rate above 40): the frame times of
//      the whole loading time, and of the frames in which it wrote pixels;
//      once with textures written a band of rows per frame (the default),
//      once with each picture written in one frame, for comparison;
//   3. load throughput: the preloader's path (worker decode, main-thread
//      texture in bands) driven back to back without the gaps and with the
//      worker at normal priority, against a bare SDL_image decode loop over
//      the same files (IMG_Load, no texture) run before and after it.
// Prints the median, 99th percentile and largest frame time of runs 1 and 2,
// the frames that wrote pixels against run 1's median and against the frames
// of the same run that wrote nothing (on a busy machine the fair comparison:
// both see the same load), and the pictures per second of both loaders with
// their ratio. For each scene it also counts the frames over 1.5x the run's
// median while loading in bands, apart for the frames that made a texture
// (its storage), the frames that wrote a band, and the frames that wrote nothing.
#include <SDL.h>
#include <SDL_image.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchPlatform.h"
#include "bench/floor/SpriteMotion.h"
#include "platform/drawing/luxSprite.h"
#include "platform/resources/ResourceManager.h"
#include "platform/resources/ResourcePreloadManager.h"

namespace fs = std::filesystem;
using Orrery::CResourceManager;
using Orrery::CResourcePreloadManager;

namespace {

double NowMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Stats {
  double median = 0, p99 = 0, max = 0;
};

Stats Measure(std::vector<double> v) {
  Stats s;
  if (v.empty()) return s;
  std::sort(v.begin(), v.end());
  s.median = v[v.size() / 2];
  s.p99 = v[std::min(v.size() - 1, v.size() * 99 / 100)];
  s.max = v.back();
  return s;
}

// A picture of soft gradients, rings and a little noise: PNG data of a few
// hundred kilobytes that takes a real decode, different for each index.
bool MakePicture(const std::string& path, int index) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 1024, 768, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!s) return false;
  uint32_t seed = 12345u + uint32_t(index) * 7919u;
  for (int y = 0; y < 768; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < 1024; ++x) {
      seed = seed * 1103515245u + 12345u;
      const int noise = int((seed >> 16) & 7);
      const int dx = x - 512 - index * 5, dy = y - 384;
      const int ring = ((dx * dx + dy * dy) >> (8 + index % 3)) & 63;
      const uint32_t r = uint32_t((x / 4 + index * 9 + noise) & 255);
      const uint32_t g = uint32_t((y / 3 + ring + noise) & 255);
      const uint32_t b = uint32_t((ring * 3 + index * 17) & 255);
      row[x] = 0xFF000000u | (r << 16) | (g << 8) | b;
    }
  }
  const bool ok = IMG_SavePNG(s, path.c_str()) == 0;
  SDL_FreeSurface(s);
  return ok;
}

struct Scene {
  LUX* lux;
  luxSprite* sprite;
  std::vector<bench::MovingSprite> sprites;
  luxSprite* background = nullptr;  // drawn full screen under the sprites
  double last = NowMs();

  // Draws one frame; returns its time (the time since the previous present).
  double Frame() {
    bench::Move(sprites, 32);
    lux->Gfx_BeginScene(nullptr);
    lux->Gfx_ClearScreen(0xFF000000u);
    if (background) background->DrawAt(0, 0);
    for (const bench::MovingSprite& s : sprites) sprite->DrawAt(float(s.x), float(s.y));
    lux->Gfx_PresentScene();
    const double now = NowMs();
    const double t = now - last;
    last = now;
    return t;
  }
};

}  // namespace

int main(int argc, char** argv) {
  const int files = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;
  // FRAMES 0: only the throughput (run 3).
  const int frames = argc > 2 ? std::max(0, std::atoi(argv[2])) : 2000;
  LUX* lux = StartBenchPlatform();
  if (!lux) {
    std::fprintf(stderr, "bench_preload: the platform did not start\n");
    return 1;
  }
  const fs::path dir = fs::temp_directory_path() / ("lumaris-bench-preload-" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::vector<std::string> names;
  uintmax_t bytes = 0;
  for (int i = 0; i < files; ++i) {
    const std::string path = (dir / ("picture" + std::to_string(i) + ".png")).string();
    if (!MakePicture(path, i)) {
      std::fprintf(stderr, "bench_preload: cannot write %s\n", path.c_str());
      return 1;
    }
    bytes += fs::file_size(path);
    names.push_back(path);
  }
  std::printf("pictures %d of 1024x768, %.0f KB each on average\n", files, double(bytes) / files / 1024.0);

  // The scene: 300 moving 32 x 32 sprites of a small texture.
  std::vector<uint32_t> tile(32 * 32, 0xFFC08040u);
  HTEXTURE tileTex = lux->Gfx_CreateTexture(32, 32);
  if (uint32_t* px = lux->Gfx_LockTexture(tileTex, false, 0, 0, 0, 0)) {
    std::copy(tile.begin(), tile.end(), px);
    lux->Gfx_UnlockTexture(tileTex);
  }
  luxSprite sprite(tileTex, 0, 0, 32, 32);
  sprite.SetHotSpot(16, 16);
  Scene light{lux, &sprite, bench::MakeSprites(300, 32)};
  // The level-like scene's background: an opaque picture of the window's size.
  HTEXTURE backTex = lux->Gfx_CreateTexture(1024, 768);
  if (uint32_t* px = lux->Gfx_LockTexture(backTex, false, 0, 0, 0, 0)) {
    for (int y = 0; y < 768; ++y)
      for (int x = 0; x < 1024; ++x)
        px[y * 1024 + x] = 0xFF000000u | uint32_t(x / 4) << 16 | uint32_t(y / 3) << 8 | 0x40u;
    lux->Gfx_UnlockTexture(backTex);
  }
  luxSprite backSprite(backTex, 0, 0, 1024, 768);
  Scene level{lux, &sprite, bench::MakeSprites(300, 32), &backSprite};

  // 1. Without the preloader.
  auto plainRun = [&](Scene& scene) {
    for (int i = 0; i < 60; ++i) scene.Frame();  // warm-up
    std::vector<double> plain;
    for (int i = 0; i < frames; ++i) plain.push_back(scene.Frame());
    return plain;
  };
  const std::vector<double> plain = plainRun(light);
  const Stats a = Measure(plain);

  // 2. With the preloader at its own pace: textures written a band of rows per
  // frame (the preloader's way), then, for comparison, each in one frame.
  double fps = 0;
  CResourcePreloadManager::Options options;
  options.framesPerSecond = [&fps] { return float(fps); };
  struct Paced {
    Stats all, work;                     // every frame; the frames in which the preloader wrote pixels
    Stats update;                        // the preloader's Update in those frames
    Stats other;                         // the frames of the same run in which it wrote nothing
    Stats made;                          // the frames in which it made a texture (and wrote no rows)
    Stats madeUpdate;                    // the preloader's Update in those frames
    double workOver = 0, otherOver = 0;  // shares of those frames over 1.5x the run's median
    size_t frames = 0, workFrames = 0;
    // Frames over 1.5x the run's median, of all: the frames that made a
    // texture, the other frames that wrote pixels, the frames that wrote nothing.
    size_t madeOver = 0, madeFrames = 0, bandOver = 0, bandFrames = 0, restOver = 0, restFrames = 0;
    double seconds = 0, longestUpdate = 0;
  };
  auto runPaced = [&](Scene& scene, double plainMedian, uint32_t uploadBytes, const char* group) {
    Paced r;
    CResourcePreloadManager::Options o = options;
    o.uploadBytesPerUpdate = uploadBytes;
    CResourcePreloadManager preloader(o);
    if (!preloader.HasWorker()) std::printf("one processor: the preloader loads nothing\n");
    preloader.PreloadTextures(group, names);
    preloader.OnLevelScreenBuilt(group);
    preloader.SetThreadResourceLoadDelay(0.0f);
    std::vector<double> loading, work, updates, other, made, band, madeUpdates;
    const double start = NowMs();
    double frameMs = plainMedian;
    auto allKept = [&] {
      const auto groups = preloader.Groups();
      return !groups.empty() && groups[0].kept == groups[0].files;
    };
    while (frames > 0 && !allKept() && preloader.HasWorker() && NowMs() - start < 120000.0) {
      fps = 1000.0 / std::max(frameMs, 0.001);
      const bool before = preloader.HasUploadWork();
      const bool writing = preloader.IsWritingTexture();
      const double u0 = NowMs();
      preloader.Update(float(frameMs / 1000.0));
      const double updateMs = NowMs() - u0;
      r.longestUpdate = std::max(r.longestUpdate, updateMs);
      const bool wrote = before || preloader.HasUploadWork();
      const bool madeTexture = !writing && preloader.IsWritingTexture();
      if (wrote) updates.push_back(updateMs);
      frameMs = scene.Frame();
      loading.push_back(frameMs);
      (wrote ? work : other).push_back(frameMs);
      if (wrote) (madeTexture ? made : band).push_back(frameMs);
      if (madeTexture) madeUpdates.push_back(updateMs);
    }
    r.seconds = (NowMs() - start) / 1000.0;
    r.all = Measure(loading);
    r.work = Measure(work);
    r.update = Measure(updates);
    r.other = Measure(other);
    auto over = [&](const std::vector<double>& v) {
      size_t n = 0;
      for (double t : v) n += t > 1.5 * r.all.median;
      return v.empty() ? 0.0 : 100.0 * double(n) / double(v.size());
    };
    r.workOver = over(work);
    r.otherOver = over(other);
    r.made = Measure(made);
    r.madeUpdate = Measure(madeUpdates);
    auto count = [&](const std::vector<double>& v) {
      return size_t(std::count_if(v.begin(), v.end(), [&](double t) { return t > 1.5 * r.all.median; }));
    };
    r.madeOver = count(made), r.madeFrames = made.size();
    r.bandOver = count(band), r.bandFrames = band.size();
    r.restOver = count(other), r.restFrames = other.size();
    r.frames = loading.size();
    r.workFrames = work.size();
    preloader.SetDistanceToPurge(1);
    preloader.Purge();
    preloader.Purge();  // gives every texture back
    return r;
  };
  const Paced banded = runPaced(light, a.median, CResourcePreloadManager::kUploadBytesPerUpdate, "bench-bands");
  const Paced whole = runPaced(light, a.median, 0, "bench-whole");
  // The level-like scene, in bands.
  const std::vector<double> levelPlain = plainRun(level);
  const Stats la = Measure(levelPlain);
  const Paced levelBanded = runPaced(level, la.median, CResourcePreloadManager::kUploadBytesPerUpdate, "bench-level");

  // 3. Throughput: the preloader's path back to back (no gaps, no frame-rate
  // rule, the worker at normal priority so that the figure is the path's own
  // cost and not the share an idle thread gets on a busy machine), between two
  // runs of the bare decode loop over the same files.
  auto bareLoop = [&] {
    const double t0 = NowMs();
    for (const std::string& n : names) {
      SDL_Surface* s = IMG_Load(n.c_str());
      if (!s) std::exit(1);
      SDL_FreeSurface(s);
    }
    return NowMs() - t0;
  };
  const double bareBefore = bareLoop();
  double pipelineMs = 0;
  {
    CResourcePreloadManager::Options direct = options;
    direct.idleWorker = false;
    CResourcePreloadManager preloader(direct);
    preloader.SetFPSBufferSize(0);
    preloader.PreloadTextures("throughput", names);
    preloader.ResetLoadDelay();
    preloader.SetThreadResourceLoadDelay(0.0f);
    auto kept = [&] { return preloader.Groups()[0].kept; };
    const double t0 = NowMs();
    while (kept() < files && preloader.HasWorker()) {
      const uint64_t loaded = preloader.LoadCount();
      preloader.Update(1.0f);  // wakes the worker, writes the next band
      if (!preloader.HasUploadWork() && kept() < files) preloader.WaitForLoads(loaded + 1, 60000);
    }
    pipelineMs = NowMs() - t0;
    preloader.SetDistanceToPurge(1);
    preloader.Purge();
    preloader.Purge();
  }
  const double bareMs = (bareBefore + bareLoop()) / 2.0;

  std::printf("frames without preloader (%zu): median %.3f ms, p99 %.3f ms, max %.3f ms\n", plain.size(), a.median,
              a.p99, a.max);
  auto printPaced = [&](const char* what, const Paced& r) {
    std::printf("%s: %zu frames, %.1f s for %d pictures: median %.3f ms, p99 %.3f ms, max %.3f ms\n", what, r.frames,
                r.seconds, files, r.all.median, r.all.p99, r.all.max);
    std::printf(
        "  frames that wrote pixels (%zu): median %.3f ms (%.2fx the median without), max %.3f ms; "
        "longest Update %.3f ms\n",
        r.workFrames, r.work.median, r.work.median / a.median, r.work.max, r.longestUpdate);
    std::printf(
        "  the preloader's Update in those frames: median %.3f ms, p99 %.3f ms (p99 = %.2fx the median "
        "frame without)\n",
        r.update.median, r.update.p99, r.update.p99 / a.median);
    std::printf("  largest frame while preloading / largest without: %.2f; / median without: %.2f\n", r.all.max / a.max,
                r.all.max / a.median);
  };
  auto printShares = [&](const Paced& r) {
    std::printf(
        "  against the frames of the same run that wrote nothing: median %.3f ms, p99 %.3f ms; "
        "work / other: median %.2f, p99 %.2f; frames over 1.5x the run's median: %.1f %% of the work "
        "frames, %.1f %% of the others\n",
        r.other.median, r.other.p99, r.work.median / r.other.median, r.work.p99 / r.other.p99, r.workOver, r.otherOver);
  };
  printPaced("preloading, a band per frame", banded);
  printShares(banded);
  printPaced("preloading, whole pictures  ", whole);
  printShares(whole);
  auto printOver = [&](const char* scene, const Stats& without, const Paced& r) {
    std::printf(
        "%s scene, bands: median without %.3f ms, while loading %.3f ms; frames over 1.5x the loading "
        "median: made a texture %zu of %zu (their median %.3f ms = %.2fx, max %.3f ms; Update median %.3f "
        "ms, max %.3f ms), wrote a band %zu of %zu, wrote nothing %zu of %zu\n",
        scene, without.median, r.all.median, r.madeOver, r.madeFrames, r.made.median, r.made.median / r.all.median,
        r.made.max, r.madeUpdate.median, r.madeUpdate.max, r.bandOver, r.bandFrames, r.restOver, r.restFrames);
  };
  std::printf(
      "level-like scene (full-screen background under the sprites): frames without preloader (%zu): "
      "median %.3f ms, p99 %.3f ms, max %.3f ms\n",
      levelPlain.size(), la.median, la.p99, la.max);
  printShares(levelBanded);
  printOver("light", a, banded);
  printOver("level", la, levelBanded);
  const double pipeRate = files * 1000.0 / pipelineMs, bareRate = files * 1000.0 / bareMs;
  std::printf("throughput: preloader path %.1f pictures/s, bare SDL_image decode %.1f pictures/s, ratio %.2f\n",
              pipeRate, bareRate, pipeRate / bareRate);
  lux->Gfx_FreeTexture(tileTex);
  lux->Gfx_FreeTexture(backTex);
  fs::remove_all(dir);
  lux->ReleaseRef();
  return 0;
}
