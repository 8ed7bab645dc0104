// The real device path: SDL's disk driver writes what the mixer renders to a
// file; a played sound must reach it.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "AudioTestSupport.h"
#include "platform/os/Threads.h"
#include "support/LogRowCapture.h"

namespace {

// Reads what the driver wrote to a file since the last call and counts the
// samples that are not silent (the driver writes floats).
class OutputReader {
 public:
  explicit OutputReader(std::string path) : mPath(std::move(path)) {}
  size_t Loud() {
    std::ifstream in(mPath, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(mRead));
    char bytes[1 << 16];
    while (in.read(bytes, sizeof bytes), in.gcount() >= 4) {
      const size_t got = static_cast<size_t>(in.gcount()) & ~size_t{3};
      for (size_t i = 0; i < got; i += 4) {
        float f;
        std::memcpy(&f, &bytes[i], 4);
        if (std::abs(f) > 0.1f) ++mLoud;
      }
      mRead += got;
      if (static_cast<size_t>(in.gcount()) != got) break;  // a sample still being written
      in.seekg(static_cast<std::streamoff>(mRead));
    }
    return mLoud;
  }
  size_t BytesRead() const { return mRead; }

 private:
  std::string mPath;
  size_t mRead = 0, mLoud = 0;
};

// With the feeder thread, and without one (none to be had: before, the
// device's std::thread threw and the start aborted; now the device's callback
// decodes the streamed sound before each part it mixes, with a Warning row).
TEST(DiskDevice, PlayedSoundReachesTheOutput) {
  for (const bool feeder : {true, false}) {
    SCOPED_TRACE(feeder ? "with its feeder thread" : "without a feeder thread");
    testsupport::TempDir dir("diskaudio");
    const std::string out = (dir / "out.raw").string();
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "1", 1);
    const std::string file = (dir / "tone.ogg").string();
    ASSERT_TRUE(testsupport::WriteTone(file, {48000, 1, 48000, testsupport::SoundFormat::Ogg, 440.0, 0.8f}));

    CAudioManager manager;
    std::string reason;
    testsupport::LogRowCapture rows;
    lux::os::LimitThreadStartsForTests(feeder ? -1 : 0);
    auto device = lux::audio::CAudioDevice::OpenDefault("global=false", &reason);
    lux::os::LimitThreadStartsForTests(-1);
    ASSERT_TRUE(device) << reason;
    EXPECT_EQ("disk", device->DriverName());
    EXPECT_EQ(feeder, device->HasFeeder());
    if (feeder) {
      EXPECT_TRUE(rows.Taken().empty());
    } else {
      testsupport::ExpectThreadRefusedRow(rows.Taken(), "Audio",
                                          "streamed sounds are decoded in the sound device's callback");
    }
    manager.SetDevice(std::move(device));
    ASSERT_TRUE(manager.LoadMusic("tone", file, 1.0f));
    manager.SetMusicVolume(1.0f);
    manager.PlayMusic("tone", false);
    manager.Update(0.01f);
    // Wait for the condition, with generous bounds against a hang and against a
    // file that grows without end (the driver writes a buffer every millisecond,
    // silence while nothing plays; slow builds such as a sanitizer's write more).
    // The tone's second gives some 80,000 loud samples; the stream's ring,
    // filled when the sound opens, holds about 30,000 of them: more must be
    // decoded while it plays.
    OutputReader output(out);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    const size_t kMaxBytes = size_t{256} << 20;
    constexpr size_t kLoud = 60000;
    while (output.Loud() < kLoud && output.BytesRead() < kMaxBytes && std::chrono::steady_clock::now() < limit)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    manager.SetDevice(nullptr);  // the driver writes no more
    EXPECT_GE(output.Loud(), kLoud) << output.BytesRead() << " bytes read";
  }
}

// The main thread plays, stops, seeks and removes while the device thread mixes
// and the feeder decodes (run under the thread sanitizer too).
TEST(DiskDevice, MainThreadChangesWhileTheDeviceMixes) {
  testsupport::TempDir dir("diskstress");
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
  setenv("SDL_DISKAUDIODELAY", "1", 1);
  const std::string music = (dir / "m.ogg").string(), fx = (dir / "fx.wav").string();
  ASSERT_TRUE(testsupport::WriteTone(music, {44100, 2, 44100, testsupport::SoundFormat::Ogg, 440.0, 0.5f}));
  ASSERT_TRUE(testsupport::WriteTone(fx, {22050, 1, 2205, testsupport::SoundFormat::Wav, 300.0, 0.5f}));
  CAudioManager manager;
  auto device = lux::audio::CAudioDevice::OpenDefault("global=false");
  ASSERT_TRUE(device);
  manager.SetDevice(std::move(device));
  for (int round = 0; round < 200; ++round) {
    const std::string name = "fx" + std::to_string(round % 5);
    if (!manager.IsSoundLoaded(name)) {
      ASSERT_TRUE(manager.LoadSound(name, fx, 1.0f));
    }
    if (!manager.IsMusicLoaded("a")) {
      ASSERT_TRUE(manager.LoadMusic("a", music, 1.0f));
    }
    if (!manager.IsMusicLoaded("b")) {
      ASSERT_TRUE(manager.LoadMusic("b", music, 1.0f));
    }
    manager.PlaySound(name, round % 3 == 0);
    manager.PlayMusic(round % 2 ? "a" : "b", round % 4 == 0, [&manager] { manager.PlaySound("fx0", false); });
    if (auto a = manager.FindMusic("a")) a->SetPositionSeconds(0.01f * (round % 90));
    manager.Update(0.016f);
    if (round % 7 == 0) manager.RemoveSound(name);
    if (round % 11 == 0) manager.RemoveMusic("b");
    if (round % 13 == 0) manager.PauseCurrentMusic();
    if (round % 17 == 0) manager.ResumeCurrentMusic();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  manager.SetDevice(nullptr);
  EXPECT_EQ(0, manager.TrackCount());
}

}  // namespace
