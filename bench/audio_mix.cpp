// The audio thread's cost: 32 effect tracks (decoded whole, at 22.05 and 44.1 kHz,
// cyclic) and 4 streamed Ogg Vorbis music tracks mixed to a 48 kHz stereo device,
// one 1024-frame buffer per iteration, decoding of the streams included (a manual
// device decodes inline what the feeder thread does on a real one).
//
// The floor: a bare float loop that sums the same 36 streams, already decoded at
// the device rate, into a buffer with a gain each and clamps it.
//
// The counter "core_%" is the share of one core that the work takes per second of
// sound, from CPU time (100 % = one core busy all the time; the printed unit "s"
// is the library's for inverted rates). Run: build/bin/bench_audio_mix

#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "media/core/AudioManager.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/Mixer.h"

namespace {

constexpr int kDeviceRate = 48000;
constexpr int kBuffer = 1024;
constexpr double kBufferSeconds = static_cast<double>(kBuffer) / kDeviceRate;
constexpr int kEffects = 32;
constexpr int kStreams = 4;

std::string Folder() {
  static const std::string dir = [] {
    auto p = std::filesystem::temp_directory_path() / ("lumaris-bench-audio-" + std::to_string(::getpid()));
    std::filesystem::create_directories(p);
    return p.string();
  }();
  return dir;
}

void WriteFile(const std::string& path, int rate, int channels, double seconds, int format, double freq) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = format;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  const int64_t frames = static_cast<int64_t>(seconds * rate);
  std::vector<float> data(static_cast<size_t>(frames * channels));
  for (int64_t i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      data[static_cast<size_t>(i * channels + c)] =
          0.2f * static_cast<float>(std::sin(2 * M_PI * freq * (1 + 0.01 * c) * i / rate));
  sf_writef_float(f, data.data(), frames);
  sf_close(f);
}

struct Files {
  std::vector<std::string> effects, streams;
  Files() {
    for (int i = 0; i < kEffects; ++i) {
      std::string p = Folder() + "/fx" + std::to_string(i) + ".wav";
      WriteFile(p, i % 2 ? 22050 : 44100, i % 3 ? 1 : 2, 0.5 + 0.05 * i, SF_FORMAT_WAV | SF_FORMAT_PCM_16,
                200.0 + 40 * i);
      effects.push_back(p);
    }
    for (int i = 0; i < kStreams; ++i) {
      std::string p = Folder() + "/music" + std::to_string(i) + ".ogg";
      WriteFile(p, 44100, 2, 20.0, SF_FORMAT_OGG | SF_FORMAT_VORBIS, 110.0 * (i + 1));
      streams.push_back(p);
    }
  }
  ~Files() { std::filesystem::remove_all(Folder()); }
};

const Files& TestFiles() {
  static Files files;
  return files;
}

void SetShare(benchmark::State& state) {
  state.counters["core_%"] = benchmark::Counter(static_cast<double>(state.iterations()) * kBufferSeconds / 100.0,
                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The engine: manager, tracks and the mixer with resampling and stream decoding.
// With the argument 0 the 4 music tracks are not played: the mix of the effects alone.
void BM_Engine_32Effects_4OggStreams(benchmark::State& state) {
  const bool withStreams = state.range(0) != 0;
  const Files& files = TestFiles();
  CAudioManager manager;
  manager.SetDevice(lux::audio::CAudioDevice::CreateManual(kDeviceRate));
  for (int i = 0; i < kEffects; ++i) manager.LoadSound("fx" + std::to_string(i), files.effects[i], 1.0f);
  for (int i = 0; i < kStreams; ++i) manager.LoadMusic("music" + std::to_string(i), files.streams[i], 1.0f);
  // The effects repeat in the stream, so that all 36 mix in every buffer.
  for (int i = 0; i < kEffects; ++i) {
    manager.PlaySound("fx" + std::to_string(i), true);
    manager.FindSound("fx" + std::to_string(i))->GetSound()->SetRepeat(true);
  }
  if (withStreams)
    for (int i = 0; i < kStreams; ++i) manager.FindMusic("music" + std::to_string(i))->Play();
  lux::audio::CMixer& mixer = manager.GetDevice()->Mixer();
  std::vector<float> out(kBuffer * 2);
  int frame = 0;
  for (auto _ : state) {
    mixer.Render(out.data(), kBuffer);
    // The main thread's update, about once per 60 Hz frame.
    if (++frame % 3 == 0) manager.Update(1.0f / 60.0f);
    benchmark::DoNotOptimize(out.data());
  }
  if (mixer.PlayingCount() != kEffects + (withStreams ? kStreams : 0)) state.SkipWithError("not every track played");
  SetShare(state);
}
BENCHMARK(BM_Engine_32Effects_4OggStreams)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// The floor: 36 streams already at the device rate, summed with a gain and clamped.
void BM_Floor_BareFloatMix_36Streams(benchmark::State& state) {
  const int streams = kEffects + kStreams;
  const size_t length = kDeviceRate * 2;  // two seconds each, looping
  std::vector<std::vector<float>> data(streams, std::vector<float>(length * 2));
  for (int s = 0; s < streams; ++s)
    for (size_t i = 0; i < length * 2; ++i) data[s][i] = 0.2f * std::sin(0.01f * (s + 1) * static_cast<float>(i));
  std::vector<size_t> pos(streams, 0);
  std::vector<float> out(kBuffer * 2);
  for (auto _ : state) {
    std::fill(out.begin(), out.end(), 0.0f);
    for (int s = 0; s < streams; ++s) {
      const float* d = data[s].data();
      const float gain = 0.5f;
      size_t p = pos[s];
      for (int i = 0; i < kBuffer; ++i) {
        out[i * 2] += d[p * 2] * gain;
        out[i * 2 + 1] += d[p * 2 + 1] * gain;
        if (++p == length) p = 0;
      }
      pos[s] = p;
    }
    for (float& x : out) x = std::clamp(x, -1.0f, 1.0f);
    benchmark::DoNotOptimize(out.data());
  }
  SetShare(state);
}
BENCHMARK(BM_Floor_BareFloatMix_36Streams)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
