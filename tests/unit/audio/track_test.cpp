/*
 * Checks CSoundTrack and CMusicTrack through the manager's Update and a manual mixer. It covers
 * the stream volume as own volume times fade level times group volume, cut to hundredths, and the
 * clamps on volume, fade level and fading rate. It also covers fade timing, pause, resume,
 * reset-on-play and cyclic play, and when music end callbacks run with and without a fade. The
 * Tracks fixture loads 44100 Hz tones under the names s and m and returns the first track of that
 * name.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "AudioTestSupport.h"

using namespace audiotest;
using SOLVFramework::CMusicTrack;
using SOLVFramework::CSoundTrack;

namespace {

class Tracks : public ManualAudio {
 protected:
  // The length in seconds becomes a frame count at 44100 Hz. Each call loads another track named s
  // while FindSound returns the first, so a loop calling it again must remove s in between.
  std::shared_ptr<CSoundTrack> Sound(double seconds = 1.0) {
    manager.LoadSound(
        "s", Tone("s.wav", {44100, 1, static_cast<int64_t>(seconds * 44100), SoundFormat::Wav, 0.0, 0.5f}), 1.0f);
    return manager.FindSound("s");
  }
  std::shared_ptr<CMusicTrack> Music(double seconds = 1.0) {
    manager.LoadMusic(
        "m", Tone("m.ogg", {44100, 2, static_cast<int64_t>(seconds * 44100), SoundFormat::Ogg, 440.0, 0.5f}), 1.0f);
    return manager.FindMusic("m");
  }
};

// Each case sets own and group volume, then ApplyVolume writes own x 0.999 x group cut to the
// hundredth below; for example 0.5 x 0.8 x 0.999 = 0.3996 gives 0.39.
TEST_F(Tracks, VolumeIsOwnTimesFadeTimesGroupInStepsOfAHundredth) {
  auto t = Sound();
  struct {
    float own, group, stream;
  } cases[] = {
      {0.5f, 0.8f, 0.39f},  // 39.96 rounded down
      {1.0f, 1.0f, 0.99f},  // the fade level never exceeds 0.999
      {0.0f, 1.0f, 0.0f},
  };
  for (const auto& c : cases) {
    t->SetVolume(c.own);
    manager.SetSoundVolume(c.group);
    t->ApplyVolume();
    EXPECT_FLOAT_EQ(c.stream, t->GetSound()->GetVolume()) << c.own << " " << c.group;
  }
}

TEST_F(Tracks, ClampsOfVolumeFadeLevelAndRate) {
  auto t = Sound();
  // The fade level stays within 0.001 to 0.999, and NaN goes to the floor.
  t->SetFadeLevel(1.0f);
  EXPECT_FLOAT_EQ(0.999f, t->GetFadeLevel());
  t->SetFadeLevel(0.0f);
  EXPECT_FLOAT_EQ(0.001f, t->GetFadeLevel());
  t->SetFadeLevel(NAN);
  EXPECT_FLOAT_EQ(0.001f, t->GetFadeLevel());
  // The fading rate has a floor of 0.01, and volume is kept within 0 to 1.
  t->SetFadingRate(0.0f);
  EXPECT_FLOAT_EQ(0.01f, t->GetFadingRate());
  t->SetVolume(1.5f);
  EXPECT_FLOAT_EQ(1.0f, t->GetVolume());
  t->SetVolume(-1.0f);
  EXPECT_FLOAT_EQ(0.0f, t->GetVolume());
}

// From 0.001 to 0.999 at 0.2 per second takes 4.99 s; rate 2 halves it.
TEST_F(Tracks, FadeInLastsFourPointNineNineSecondsAtRateOne) {
  for (float rate : {1.0f, 2.0f}) {
    SCOPED_TRACE(rate);
    auto t = Sound(20.0);
    t->SetFading(true);
    t->SetFadingRate(rate);
    t->Play(false);
    EXPECT_FLOAT_EQ(0.001f, t->GetFadeLevel());
    // This is 499 updates at rate 1, and lround(249.5) = 250 at rate 2.
    const int frames = static_cast<int>(std::lround(499 / rate));  // 0.01 s each
    // Two updates short of the count the fade is still rising; three more reach the 0.999 cap.
    for (int i = 0; i < frames - 2; ++i) manager.Update(0.01f);
    EXPECT_TRUE(t->IsFadingIn());
    manager.Update(0.01f);
    manager.Update(0.01f);
    manager.Update(0.01f);
    EXPECT_FALSE(t->IsFadingIn());
    EXPECT_FLOAT_EQ(0.999f, t->GetFadeLevel());
    // Removed so the next round's Sound() finds its own new track.
    manager.RemoveSound("s");
  }
}

TEST_F(Tracks, FadeOutEndStopsAndRewinds) {
  auto t = Sound(10.0);
  t->Play(false);
  Frame(0.5f);
  EXPECT_GT(t->GetPosition(), 0.4f);
  t->SetFading(true);
  t->Stop();
  EXPECT_TRUE(t->IsFadingOut());
  // From 0.999 at 0.2 per second the fade-out needs about 5 s, and up to 6 s is allowed.
  for (int i = 0; i < 60 && t->IsPlaying(); ++i) Frame(0.1f);
  EXPECT_FALSE(t->IsPlaying());
  EXPECT_FALSE(t->IsFadingOut());
  EXPECT_EQ(0.0f, t->GetPosition());
  // Fade on stop cleared: the sound plays on to its end.
  t->SetFadeOnStop(false);
  t->SetFading(false);
  t->Play(false);
  t->SetFading(true);
  t->Stop();
  Frame(0.5f);
  EXPECT_TRUE(t->IsPlaying());
}

TEST_F(Tracks, SoundStatesPauseResumeResetOnPlayAndCyclic) {
  auto t = Sound(1.0);
  t->Play(false);
  Frame(0.25f);
  t->Pause();
  const float at = t->GetPosition();
  EXPECT_NEAR(0.25f, at, 0.001f);
  // A frame while paused does not move the position.
  Frame(0.25f);
  EXPECT_FALSE(t->IsPlaying());
  t->Play(false);
  EXPECT_NEAR(at, t->GetPosition(), 0.001f);  // resumed where it was
  t->Pause();
  t->SetStreamResetOnPlay(true);
  t->Play(false);
  EXPECT_EQ(0.0f, t->GetPosition());  // from the start even when paused
  // Cyclic: the frame after the end it starts over.
  t->SetStreamResetOnPlay(false);
  t->Play(true);
  // 0.6 + 0.6 = 1.2 s, which passes the 1 s end.
  Frame(0.6f);
  Frame(0.6f);                  // the sound ended inside this frame
  EXPECT_TRUE(t->IsPlaying());  // restarted by the update
  EXPECT_EQ(0.0f, t->GetPosition());
  // Stop clears cyclic, so 1.2 s later the sound has not restarted.
  t->Stop();
  EXPECT_FALSE(t->IsCyclic());
  Frame(1.2f);
  EXPECT_FALSE(t->IsPlaying());
}

TEST_F(Tracks, MusicWithoutCallbackRepeatsAndWithOnePlaysOnce) {
  // The music lasts 0.5 s against 0.8 s of frames. Without a callback it wraps and keeps playing;
  // with one it stops at its end and calls the callback once.
  auto m = Music(0.5);
  m->Play();
  for (int i = 0; i < 8; ++i) Frame(0.1f);
  EXPECT_TRUE(m->IsPlaying());
  int calls = 0;
  m->Play([&] { ++calls; });
  for (int i = 0; i < 8; ++i) Frame(0.1f);
  EXPECT_FALSE(m->IsPlaying());
  EXPECT_EQ(1, calls);
}

TEST_F(Tracks, EndCallbackWithoutFadeRunsAtTheUpdateAfterTheEnd) {
  auto m = Music(1.0);
  int calls = 0;
  float positionAtCall = -1.0f;
  m->Play([&] {
    ++calls;
    positionAtCall = m->GetPosition();
  });
  Frame(0.9f);
  EXPECT_EQ(0, calls);
  // 0.9 s plus 4410 + 10 frames passes the 1 s end by 10 frames. The callback waits for the next
  // Update, by which time the position has been rewound.
  Render(44100 / 10 + 10);  // the stream ends here
  EXPECT_FALSE(m->IsPlaying());
  EXPECT_EQ(0, calls);
  manager.Update(0.1f);
  EXPECT_EQ(1, calls);
  EXPECT_EQ(0.0f, positionAtCall);  // rewound first
  Frame(0.1f);
  EXPECT_EQ(1, calls);
}

// With a fade, the callback runs at the first update that leaves under 0.2 s: at 0.7 s 0.3 s
// remain, and at 0.85 s 0.15 s remain.
TEST_F(Tracks, EndCallbackWithFadeRunsOnceUnderPointTwoSecondsBeforeTheEnd) {
  auto m = Music(1.0);
  m->SetFading(true);
  int calls = 0;
  float remainingAtCall = 0.0f;
  m->Play([&] {
    ++calls;
    remainingAtCall = m->GetDuration() - m->GetPosition();
  });
  for (int i = 0; i < 7; ++i) Frame(0.1f);
  EXPECT_EQ(0, calls);  // 0.3 s left
  Frame(0.05f);
  Frame(0.05f);
  Frame(0.05f);  // 0.15 s left
  EXPECT_EQ(1, calls);
  EXPECT_LT(remainingAtCall, 0.2f);
  EXPECT_GT(remainingAtCall, 0.1f);
  EXPECT_TRUE(m->IsPlaying());  // it runs on to its end
  for (int i = 0; i < 5; ++i) Frame(0.1f);
  EXPECT_EQ(1, calls);
  EXPECT_FALSE(m->IsPlaying());
}

TEST_F(Tracks, UnknownDurationFallsBackToTheNaturalEnd) {
  // A track over a stream whose length is unknown (duration 0) must not fire
  // the faded callback at once.
  auto stream = mixer().OpenSound(Tone("u.wav", {44100, 1, 4410, SoundFormat::Wav, 0.0, 0.5f}), false);
  // Built directly with rate 0, so duration and position both read 0. Duration minus position is
  // then 0, under the 0.2 s threshold, and the test checks that the callback waits for the
  // stream's real end instead.
  CMusicTrack t("u", stream, &manager, 0);  // rate 0: no duration
  EXPECT_EQ(0.0f, t.GetDuration());
  EXPECT_EQ(0.0f, t.GetPosition());
  t.SetFading(true);
  int calls = 0;
  t.Play([&] { ++calls; });
  t.Update(0.01f);
  EXPECT_EQ(0, calls);
  // 4500 frames pass the 4410-frame end, so the next Update runs the callback.
  Render(4500);
  t.Update(0.01f);
  EXPECT_EQ(1, calls);
}

}  // namespace
