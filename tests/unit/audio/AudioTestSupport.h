#pragma once
// A mixer on a manual clock: a manager whose device renders only when the test
// asks, and files made for the test.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "media/core/AudioManager.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/Mixer.h"
#include "support/SoundFiles.h"
#include "support/TempDir.h"

namespace audiotest {

using testsupport::SoundFormat;
using testsupport::ToneSpec;

// A manager with a manual device at 44.1 kHz and a folder for sound files.
class ManualAudio : public ::testing::Test {
 protected:
  void SetUp() override { manager.SetDevice(lux::audio::CAudioDevice::CreateManual(44100)); }
  lux::audio::CMixer& mixer() { return manager.GetDevice()->Mixer(); }

  // Writes a tone file and returns its path.
  std::string Tone(const std::string& name, ToneSpec spec) {
    std::string path = (dir / name).string();
    EXPECT_TRUE(testsupport::WriteTone(path, spec)) << path;
    return path;
  }
  // Renders `frames` device frames; returns the stereo buffer.
  std::vector<float> Render(int frames) {
    std::vector<float> out(static_cast<size_t>(frames) * 2);
    mixer().Render(out.data(), frames);
    return out;
  }
  // One engine frame: `dt` seconds of sound, then the manager's update.
  void Frame(float dt) {
    Render(static_cast<int>(dt * 44100.0f + 0.5f));
    manager.Update(dt);
  }

  testsupport::TempDir dir{"audio"};
  CAudioManager manager;
};

inline float Peak(const std::vector<float>& v) {
  float m = 0.0f;
  for (float x : v) m = std::max(m, std::abs(x));
  return m;
}

}  // namespace audiotest
