// Movie playback speed: a 720p Theora movie decoded, converted to ARGB and
// uploaded by the movie entity, next to a bare libogg + libtheora decode loop of
// the same file (the floor). Each figure is also given as "times real time":
// seconds of movie per second of work. The movie is written at start by the
// repository's generator (lumaris-make-movie next to this program).
#include <benchmark/benchmark.h>
#include <ogg/ogg.h>
#include <theora/theoradec.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/Engine.h"
#include "media/video/MovieEntity.h"
#include "platform/video/OggTheoraReader.h"

namespace {

constexpr int kFrames = 50, kFps = 25;

const std::string& Movie() {
  static std::string path;
  if (path.empty()) {
    path = "/tmp/lumaris-bench-720p-" + std::to_string(getpid()) + ".ogv";
    const std::string tool =
        (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "lumaris-make-movie").string();
    const std::string command = tool + " " + path + " --pattern detail --size 1280x720 --fps " + std::to_string(kFps) +
                                " --frames " + std::to_string(kFrames);
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "could not write the movie: %s\n", command.c_str());
  }
  return path;
}

// The floor: pages, packets and frames straight through libogg and libtheora.
void BM_BareTheoraDecode(benchmark::State& state) {
  std::vector<char> file;
  if (std::FILE* f = std::fopen(Movie().c_str(), "rb")) {
    char block[65536];
    for (size_t n; (n = std::fread(block, 1, sizeof block, f)) > 0;) file.insert(file.end(), block, block + n);
    std::fclose(f);
  }
  for (auto _ : state) {
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char* buffer = ogg_sync_buffer(&sync, static_cast<long>(file.size()));
    std::copy(file.begin(), file.end(), buffer);
    ogg_sync_wrote(&sync, static_cast<long>(file.size()));
    ogg_stream_state stream;
    bool haveStream = false;
    th_info info;
    th_comment comment;
    th_setup_info* setup = nullptr;
    th_info_init(&info);
    th_comment_init(&comment);
    th_dec_ctx* dec = nullptr;
    int frames = 0;
    ogg_page page;
    while (ogg_sync_pageout(&sync, &page) == 1) {
      if (!haveStream) {
        ogg_stream_init(&stream, ogg_page_serialno(&page));
        haveStream = true;
      }
      ogg_stream_pagein(&stream, &page);
      ogg_packet packet;
      while (ogg_stream_packetout(&stream, &packet) == 1) {
        if (!dec) {
          if (th_decode_headerin(&info, &comment, &setup, &packet) > 0) continue;
          dec = th_decode_alloc(&info, setup);
        }
        ogg_int64_t granule = 0;
        if (th_decode_packetin(dec, &packet, &granule) == 0) {
          th_ycbcr_buffer ycbcr;
          th_decode_ycbcr_out(dec, ycbcr);
          benchmark::DoNotOptimize(ycbcr[0].data);
          ++frames;
        }
      }
    }
    if (dec) th_decode_free(dec);
    th_setup_free(setup);
    th_comment_clear(&comment);
    th_info_clear(&info);
    if (haveStream) ogg_stream_clear(&stream);
    ogg_sync_clear(&sync);
    state.counters["frames"] = frames;
  }
  state.counters["x_real_time"] =
      benchmark::Counter(static_cast<double>(kFrames) / kFps * state.iterations(), benchmark::Counter::kIsRate);
}

// The movie entity: every frame decoded, converted and uploaded into its texture.
void BM_MovieEntity(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  SOLVFramework::CEngine engine;
  LUX* lux = engine.GetLux();
  lux->System_SetValue(ScreenWidth, 1024);
  lux->System_SetValue(ScreenHeight, 768);
  lux->System_SetFlag(Windowed, true);
  if (!lux->System_Initiate()) {
    state.SkipWithError("no graphics platform");
    return;
  }
  const std::string movie = Movie();
  for (auto _ : state) {
    SOLVFramework::CMovieEntity entity;
    entity.SetDestroyOnEnd(false);
    if (entity.PlayMovie(movie, "") != 1) {
      state.SkipWithError("the movie does not play");
      break;
    }
    while (entity.IsPlaying()) entity.Update(1.0f / kFps);
    state.counters["frames"] = entity.FramesShown();
  }
  state.counters["x_real_time"] =
      benchmark::Counter(static_cast<double>(kFrames) / kFps * state.iterations(), benchmark::Counter::kIsRate);
  lux->System_Finish();
}

BENCHMARK(BM_BareTheoraDecode)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MovieEntity)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
