// The application's focus handling reaches the current music.

#include <gtest/gtest.h>

#include "AudioTestSupport.h"
#include "Orrery/Engine/Application.h"

namespace {

// Re-declares the base's mAudioManager in this struct's public part, so the test can install a
// manager and reach it through the application.
struct FocusApp : Orrery::CApplication {
  using Orrery::CApplication::mAudioManager;
};

TEST(Focus, LossPausesTheCurrentMusicAndGainResumesIt) {
  testsupport::TempDir dir("focus");
  const std::string file = (dir / "m.ogg").string();
  ASSERT_TRUE(testsupport::WriteTone(file, {44100, 1, 44100, testsupport::SoundFormat::Ogg, 440.0, 0.5f}));
  FocusApp app;
  app.mAudioManager = std::make_unique<CAudioManager>();
  CAudioManager& audio = *app.mAudioManager;
  // A manual device at 44100 Hz: the test advances playback itself through the device's mixer.
  audio.SetDevice(lux::audio::CAudioDevice::CreateManual(44100));
  ASSERT_TRUE(audio.LoadMusic("theme", file, 1.0f));
  audio.PlayMusic("theme", false);
  auto theme = audio.FindMusic("theme");
  // 4410 stereo frames at two floats each, which is 0.1 s at 44100 Hz.
  std::vector<float> buf(2 * 4410);
  audio.GetDevice()->Mixer().Render(buf.data(), 4410);
  app.FocusLost();
  EXPECT_TRUE(theme->IsPaused());
  EXPECT_FALSE(theme->IsPlaying());
  // Taken after the pause. Neither the next render nor FocusGain may move it.
  const float at = theme->GetPosition();
  audio.GetDevice()->Mixer().Render(buf.data(), 4410);
  EXPECT_EQ(at, theme->GetPosition());
  app.FocusGain();
  EXPECT_FALSE(theme->IsPaused());
  EXPECT_TRUE(theme->IsPlaying());
  EXPECT_EQ(at, theme->GetPosition());
  app.mAudioManager.reset();
}

}  // namespace
