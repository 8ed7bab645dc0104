#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "AudioTestSupport.h"

using namespace audiotest;
using lux::audio::CMixer;
using lux::audio::CStream;

namespace {

class Mixer : public ManualAudio {};

TEST_F(Mixer, MonoPlaysOnBothChannelsAtItsVolume) {
  auto s = mixer().OpenSound(Tone("c.wav", {44100, 1, 1000, SoundFormat::Wav, 0.0, 0.5f}), false);
  ASSERT_TRUE(s);
  EXPECT_EQ(1000, s->GetLength());
  s->SetVolume(0.5f);
  s->Play();
  auto out = Render(100);
  EXPECT_NEAR(0.25f, out[0], 1e-4);
  EXPECT_NEAR(0.25f, out[1], 1e-4);
  EXPECT_NEAR(0.25f, out[199], 1e-4);
  EXPECT_EQ(100, s->GetPosition());
}

TEST_F(Mixer, MixIsClampedToFullScale) {
  auto a = mixer().OpenSound(Tone("a.wav", {44100, 2, 1000, SoundFormat::Wav, 0.0, 0.8f}), false);
  auto b = mixer().OpenSound(Tone("b.wav", {44100, 2, 1000, SoundFormat::Wav, 0.0, 0.8f}), false);
  a->Play();
  b->Play();
  auto out = Render(64);
  for (float x : out) EXPECT_EQ(1.0f, x);
}

TEST_F(Mixer, MoreThanTwoChannelsAreMixedDownAtFullScale) {
  // Four channels at one level stay at that level; distinct channels: first two
  // are the sides, the rest go to both.
  float in[4] = {1.0f, 0.0f, 0.5f, 0.5f};
  float out[2];
  lux::audio::ToStereo(in, 4, 1, out);
  const float side = 0.70710678f, scale = 1.0f / (1.0f + 2 * side);
  EXPECT_NEAR((1.0f + side) * scale, out[0], 1e-5);
  EXPECT_NEAR(side * scale, out[1], 1e-5);
  auto s = mixer().OpenSound(Tone("q.wav", {44100, 4, 100, SoundFormat::Wav, 0.0, 0.6f}), false);
  s->Play();
  auto r = Render(10);
  EXPECT_NEAR(0.6f, r[0], 1e-4);
  EXPECT_NEAR(0.6f, r[1], 1e-4);
}

// A whole sound and a streamed one at other rates than the device: they last
// their own length in seconds, end by themselves, stop and rewind to 0.
TEST_F(Mixer, OtherRatesAreResampledAndEndStopsAndRewinds) {
  struct Case {
    const char* file;
    ToneSpec spec;
    bool streamed;
  };
  Case cases[] = {
      {"w22.wav", {22050, 1, 2205, SoundFormat::Wav, 441.0, 0.5f}, false},
      {"o48.ogg", {48000, 2, 4800, SoundFormat::Ogg, 480.0, 0.5f}, true},
      {"f48.flac", {48000, 1, 4800, SoundFormat::Flac, 480.0, 0.5f}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    auto s = mixer().OpenSound(Tone(c.file, c.spec), c.streamed);
    ASSERT_TRUE(s);
    EXPECT_EQ(c.spec.rate, s->GetSampleRate());
    EXPECT_EQ(c.spec.frames, s->GetLength());
    s->Play();
    // 0.05 s of device time is half the sound.
    auto first = Render(2205);
    EXPECT_TRUE(s->IsPlaying());
    EXPECT_NEAR(c.spec.frames / 2, s->GetPosition(), 2);
    EXPECT_GT(Peak(first), 0.4f);
    Render(2205 + 8);
    EXPECT_FALSE(s->IsPlaying());
    EXPECT_EQ(0, s->GetPosition());
    // It starts again from the beginning.
    s->Play();
    Render(441);
    EXPECT_TRUE(s->IsPlaying());
    EXPECT_NEAR(c.spec.frames / 10, s->GetPosition(), 2);
    s->Stop();
  }
}

TEST_F(Mixer, RepeatGoesOnAcrossTheEnd) {
  for (bool streamed : {false, true}) {
    SCOPED_TRACE(streamed);
    auto s = mixer().OpenSound(
        Tone(streamed ? "r.ogg" : "r.wav", {44100, 1, 1000, streamed ? SoundFormat::Ogg : SoundFormat::Wav, 0.0, 0.5f}),
        streamed);
    s->SetRepeat(true);
    s->Play();
    auto out = Render(2500);
    EXPECT_TRUE(s->IsPlaying());
    EXPECT_EQ(500, s->GetPosition());
    EXPECT_GT(std::abs(out[2 * 2400]), 0.3f);
    // Repeat off while playing: it ends at the next end.
    s->SetRepeat(false);
    Render(600);
    EXPECT_FALSE(s->IsPlaying());
    EXPECT_EQ(0, s->GetPosition());
  }
}

TEST_F(Mixer, StopHaltsWhereItIsAndSeekMoves) {
  for (bool streamed : {false, true}) {
    SCOPED_TRACE(streamed);
    auto s = mixer().OpenSound(Tone(streamed ? "s.ogg" : "s.wav",
                                    {48000, 2, 48000, streamed ? SoundFormat::Ogg : SoundFormat::Wav, 300.0, 0.5f}),
                               streamed);
    EXPECT_TRUE(s->IsSeekable());
    s->Play();
    Render(4410);
    s->Stop();
    const int64_t at = s->GetPosition();
    EXPECT_NEAR(4800, at, 2);
    auto silent = Render(1000);
    EXPECT_EQ(0.0f, Peak(silent));
    EXPECT_EQ(at, s->GetPosition());
    s->SetPosition(36000);
    EXPECT_EQ(36000, s->GetPosition());
    s->Play();
    Render(441);
    EXPECT_NEAR(36480, s->GetPosition(), 2);
    s->SetPosition(999999);  // past the end is the end
    Render(10);
    EXPECT_FALSE(s->IsPlaying());
  }
}

TEST_F(Mixer, FilesThatCannotBeReadGiveNoSound) {
  std::string error;
  EXPECT_FALSE(mixer().OpenSound((dir / "missing.wav").string(), false, &error));
  EXPECT_FALSE(error.empty());
  std::string junk = (dir / "junk.ogg").string();
  FILE* f = std::fopen(junk.c_str(), "wb");
  std::fputs("OggS but not really a sound file at all", f);
  std::fclose(f);
  EXPECT_FALSE(mixer().OpenSound(junk, true));
}

// Opening a streamed sound decodes only its first part (enough for the first
// buffers), and the feeder decodes the rest ahead; the sound plays from its start.
TEST(MixerFeeding, AStreamedSoundDecodesItsFirstPartWhenOpenedAndTheFeederTheRest) {
  testsupport::TempDir dir("mixer");
  const std::string file = (dir / "long.ogg").string();
  ASSERT_TRUE(testsupport::WriteTone(file, {44100, 2, 3 * 44100, SoundFormat::Ogg, 440.0, 0.5f}));
  std::shared_ptr<lux::audio::CMixer> mixer = lux::audio::CMixer::Create(44100);  // fed only when asked
  int requests = 0;
  mixer->SetFeedRequest([](void* n) { ++*static_cast<int*>(n); }, &requests);
  auto s = mixer->OpenSound(file, true);
  ASSERT_TRUE(s);
  EXPECT_EQ(1, requests);  // the feeder is woken for the rest
  const int64_t first = s->BufferedFrames();
  EXPECT_GT(first, 0);
  mixer->Feed();
  EXPECT_GT(s->BufferedFrames(), first);
  s->Play();
  std::vector<float> out(2 * 2048);
  mixer->Render(out.data(), 2048);
  float peak = 0.0f;
  for (float v : out) peak = std::max(peak, std::abs(v));
  EXPECT_GT(peak, 0.4f);
  mixer->SetFeedRequest(nullptr, nullptr);
}

TEST_F(Mixer, StreamOutlivedByNothing) {
  // A stream destroyed while playing leaves the mixer at once.
  auto s = mixer().OpenSound(Tone("d.ogg", {44100, 1, 44100, SoundFormat::Ogg, 440.0, 0.5f}), true);
  s->Play();
  Render(100);
  EXPECT_EQ(1, mixer().PlayingCount());
  s.reset();
  EXPECT_EQ(0, mixer().PlayingCount());
  EXPECT_EQ(0.0f, Peak(Render(100)));
}

}  // namespace
