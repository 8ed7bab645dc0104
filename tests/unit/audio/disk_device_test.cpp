// The real device path: SDL's disk driver writes what the mixer renders to a
// file; a played sound must reach it.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

#include "AudioTestSupport.h"

namespace {

// Counts the samples in the file that are not silent (the driver writes floats).
size_t LoudSamples(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t loud = 0;
  for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
    float f;
    std::memcpy(&f, &bytes[i], 4);
    if (std::abs(f) > 0.1f) ++loud;
  }
  return loud;
}

TEST(DiskDevice, PlayedSoundReachesTheOutput) {
  testsupport::TempDir dir("diskaudio");
  const std::string out = (dir / "out.raw").string();
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
  setenv("SDL_DISKAUDIODELAY", "1", 1);
  const std::string file = (dir / "tone.ogg").string();
  ASSERT_TRUE(testsupport::WriteTone(file, {48000, 1, 48000, testsupport::SoundFormat::Ogg, 440.0, 0.8f}));

  CAudioManager manager;
  std::string reason;
  auto device = lux::audio::CAudioDevice::OpenDefault("global=false", &reason);
  ASSERT_TRUE(device) << reason;
  EXPECT_EQ("disk", device->DriverName());
  manager.SetDevice(std::move(device));
  ASSERT_TRUE(manager.LoadMusic("tone", file, 1.0f));
  manager.SetMusicVolume(1.0f);
  manager.PlayMusic("tone", false);
  manager.Update(0.01f);
  // Wait for the condition, with a generous bound against a hang.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (LoudSamples(out) < 8000 && std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_GE(LoudSamples(out), 8000u);
  manager.SetDevice(nullptr);
}

}  // namespace
