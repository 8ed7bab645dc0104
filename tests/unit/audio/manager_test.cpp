#include <gtest/gtest.h>

#include "AudioTestSupport.h"
#include "Orrery/Core/Log/GameLog.h"
#include "support/FileText.h"

using namespace audiotest;

namespace {

class Manager : public ManualAudio {
 protected:
  void LoadAll() {
    ASSERT_TRUE(manager.LoadMusic("a", Tone("a.ogg", {22050, 1, 22050 * 4, SoundFormat::Ogg, 220.0, 0.5f}), 1.0f));
    ASSERT_TRUE(manager.LoadMusic("b", Tone("b.ogg", {48000, 2, 48000 * 4, SoundFormat::Ogg, 330.0, 0.5f}), 1.0f));
    ASSERT_TRUE(manager.LoadSound("click", Tone("c.wav", {44100, 1, 4410, SoundFormat::Wav, 0.0, 0.5f}), 1.0f));
    ASSERT_TRUE(manager.LoadAmbientSound("wind", Tone("w.flac", {44100, 1, 44100, SoundFormat::Flac, 0.0, 0.3f}), 1.0f));
    ASSERT_TRUE(manager.LoadVoice("hello", Tone("v.wav", {22050, 1, 22050, SoundFormat::Wav, 0.0, 0.4f}), 1.0f));
  }
};

TEST(ManagerWithoutDevice, LoadsSucceedAndEverythingElseIsANoOp) {
  CAudioManager m;
  EXPECT_TRUE(m.LoadSound("click", "no/such/file.wav", 1.0f));
  EXPECT_TRUE(m.LoadMusic("theme", "no/such/file.ogg", 1.0f));
  EXPECT_TRUE(m.LoadAmbientSound("wind", "x", 1.0f));
  EXPECT_TRUE(m.LoadVoice("v", "x", 1.0f));
  EXPECT_FALSE(m.IsSoundLoaded("click"));
  EXPECT_FALSE(m.IsMusicLoaded("theme"));
  EXPECT_FALSE(m.FindSound("click"));
  m.PlaySound("click", true);
  m.PlayMusic("theme", true, [] { FAIL(); });
  m.StopMusic("theme", true);
  m.PauseCurrentMusic();
  m.ResumeCurrentMusic();
  m.RemoveSound("click");
  m.ReleaseAllTracks();
  m.Update(0.1f);
  EXPECT_EQ("", m.GetCurrentMusicTrackName());
  EXPECT_EQ(0, m.TrackCount());
  // Volumes are still stored, clamped.
  m.SetMusicVolume(1.5f);
  EXPECT_EQ(1.0f, m.GetMusicVolume());
  m.SetMusicVolume(-0.2f);
  EXPECT_EQ(0.0f, m.GetMusicVolume());
  m.SetVoiceVolume(0.25f);
  EXPECT_EQ(0.25f, m.GetVoiceVolume());
  m.SetFadeSpeed(0.0f);
  EXPECT_EQ(0.01f, m.GetFadeSpeed());
}

TEST_F(Manager, DefaultsAndTrackCount) {
  EXPECT_EQ(1.0f, manager.GetSoundVolume());
  EXPECT_EQ(0.8f, manager.GetMusicVolume());
  EXPECT_EQ(1.0f, manager.GetVoiceVolume());
  EXPECT_EQ(0.2f, manager.GetFadeSpeed());
  const int before = gTrackCount;
  LoadAll();
  EXPECT_EQ(before + 5, gTrackCount);
  manager.ReleaseAllTracks();
  EXPECT_EQ(before, gTrackCount);
}

TEST_F(Manager, DuplicatesPlayTheFirstAndRemoveAll) {
  std::string file = Tone("c.wav", {44100, 1, 4410, SoundFormat::Wav, 0.0, 0.5f});
  ASSERT_TRUE(manager.LoadSound("click", file, 1.0f));
  ASSERT_TRUE(manager.LoadSound("click", file, 0.5f));
  EXPECT_EQ(2, manager.TrackCount());
  auto first = manager.FindSound("click");
  EXPECT_EQ(1.0f, first->GetVolume());
  std::weak_ptr<SOLVFramework::CSoundTrack> held = first;
  first.reset();
  manager.PlaySound("click", false);
  EXPECT_EQ(1, mixer().PlayingCount());
  EXPECT_TRUE(held.lock()->IsPlaying());
  manager.RemoveSound("click");
  EXPECT_FALSE(manager.IsSoundLoaded("click"));
  EXPECT_EQ(0, manager.TrackCount());
  EXPECT_TRUE(held.expired());  // freed; nobody holds a dangling pointer
  EXPECT_EQ(0, mixer().PlayingCount());
}

TEST_F(Manager, MissingFileGivesAWarningRow) {
  testsupport::TempDir logDir("audiolog");
  CGameLog::Instance().SetPath((logDir / "Log.html").string());
  CGameLog::Instance().WriteSystemInfo();
  struct { bool (CAudioManager::*load)(const std::string&, const std::string&, float); const char* text; } cases[] = {
      {&CAudioManager::LoadSound, "Can't load sound. file = data\\Sounds\\none.wav"},
      {&CAudioManager::LoadMusic, "Can't load music. file = data\\Sounds\\none.wav"},
      {&CAudioManager::LoadAmbientSound, "Can't load ambiend sound. file = data\\Sounds\\none.wav"},
      {&CAudioManager::LoadVoice, "Can't load sound. file = data\\Sounds\\none.wav"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE((manager.*c.load)("x", "data\\Sounds\\none.wav", 1.0f));
    EXPECT_NE(std::string::npos, testsupport::ReadFile(logDir / "Log.html").find(CGameLog::Escape(c.text))) << c.text;
  }
  EXPECT_EQ(0, manager.TrackCount());
  CGameLog::Instance().SetPath("");
}

TEST_F(Manager, PlayMusicCrossfadesAndStopMusicClearsCurrent) {
  LoadAll();
  auto a = manager.FindMusic("a"), b = manager.FindMusic("b");
  manager.PlayMusic("a", true);
  EXPECT_EQ("a", manager.GetCurrentMusicTrackName());
  for (int i = 0; i < 10; ++i) Frame(0.1f);
  manager.PlayMusic("b", true);
  EXPECT_TRUE(a->IsFadingOut());
  EXPECT_TRUE(b->IsFadingIn());
  EXPECT_EQ("b", manager.GetCurrentMusicTrackName());
  Frame(0.1f);
  EXPECT_TRUE(a->IsPlaying());
  EXPECT_TRUE(b->IsPlaying());
  EXPECT_GT(a->GetFadeLevel(), b->GetFadeLevel());
  for (int i = 0; i < 60; ++i) Frame(0.1f);
  EXPECT_FALSE(a->IsPlaying());
  EXPECT_EQ(0.0f, a->GetPosition());
  EXPECT_FLOAT_EQ(0.999f, b->GetFadeLevel());
  // A name that is not loaded leaves the current music alone.
  manager.PlayMusic("nothing", false);
  EXPECT_EQ("b", manager.GetCurrentMusicTrackName());
  EXPECT_TRUE(b->IsPlaying());
  // Stopping another loaded name clears the current slot; b plays on.
  manager.StopMusic("a", false);
  EXPECT_EQ("", manager.GetCurrentMusicTrackName());
  EXPECT_TRUE(b->IsPlaying());
  manager.StopMusicNow("b");
  EXPECT_FALSE(b->IsPlaying());
}

TEST_F(Manager, ReplayingTheCurrentMusicReversesItsFade) {
  LoadAll();
  auto a = manager.FindMusic("a");
  manager.PlayMusic("a", true);
  for (int i = 0; i < 30; ++i) Frame(0.2f);
  EXPECT_GT(a->GetPosition(), 1.0f);
  manager.PlayMusic("a", false);  // the current one without fading: from the start
  EXPECT_EQ(0.0f, a->GetPosition());
  EXPECT_TRUE(a->IsPlaying());
  for (int i = 0; i < 5; ++i) Frame(0.2f);
  a->SetFading(true);
  a->Stop();  // fading out
  for (int i = 0; i < 5; ++i) Frame(0.2f);
  EXPECT_TRUE(a->IsFadingOut());
  const float level = a->GetFadeLevel();
  const float pos = a->GetPosition();
  manager.PlayMusic("a", true);  // current: the fade turns back, it goes on
  EXPECT_TRUE(a->IsFadingIn());
  EXPECT_FALSE(a->IsFadingOut());
  EXPECT_EQ(level, a->GetFadeLevel());
  EXPECT_NEAR(pos, a->GetPosition(), 0.01f);
}

TEST_F(Manager, AmbientUsesTheSoundGroupAndItsNowFormKeepsCurrent) {
  LoadAll();
  manager.SetSoundVolume(0.5f);
  manager.PlayAmbientSound("wind", false);
  Frame(0.1f);
  auto w = manager.FindAmbientSound("wind");
  EXPECT_FLOAT_EQ(0.49f, w->GetSound()->GetVolume());  // 1 x 0.999 x 0.5
  manager.StopAmbientSoundNow("wind");
  EXPECT_FALSE(w->IsPlaying());
  EXPECT_EQ("wind", manager.GetCurrentAmbientSoundTrackName());
  manager.StopAmbientSound("wind", true);
  EXPECT_EQ("", manager.GetCurrentAmbientSoundTrackName());
}

TEST_F(Manager, UpdateOrderLetsAMusicCallbackPlayASoundInTheSameFrame) {
  LoadAll();
  auto click = manager.FindSound("click");
  click->GetSound()->SetVolume(0.0f);
  manager.SetSoundVolume(0.5f);
  manager.PlayMusic("a", false, [&] { manager.PlaySound("click", false); });
  manager.StopMusicNow("a");  // drops the callback...
  manager.PlayMusic("a", false, [&] {
    manager.PlaySound("click", false);
    click->GetSound()->SetVolume(0.0f);  // the sound's update this frame sets it again
  });
  auto a = manager.FindMusic("a");
  a->GetSound()->SetPosition(a->GetSound()->GetLength() - 10);
  Render(100);
  manager.Update(0.01f);
  EXPECT_TRUE(click->IsPlaying());
  EXPECT_FLOAT_EQ(0.49f, click->GetSound()->GetVolume());
}

// End callbacks may load, play and remove tracks while the manager walks them.
TEST_F(Manager, CallbacksThatRemoveAndLoadTracksAreSafe) {
  LoadAll();
  std::string more = Tone("more.wav", {44100, 1, 100, SoundFormat::Wav, 0.0, 0.5f});
  manager.PlaySound("click", true);
  auto a = manager.FindMusic("a");
  manager.PlayMusic("a", false, [&] {
    manager.RemoveSound("click");
    manager.RemoveMusic("a");
    manager.RemoveMusic("b");
    for (int i = 0; i < 600; ++i) manager.LoadSound("more", more, 1.0f);  // the lists reallocate
  });
  a->GetSound()->SetPosition(a->GetSound()->GetLength() - 10);
  std::weak_ptr<SOLVFramework::CMusicTrack> held = a;
  a.reset();
  Render(100);
  manager.Update(0.01f);
  EXPECT_TRUE(held.expired());
  EXPECT_EQ("", manager.GetCurrentMusicTrackName());  // the removed current music is gone
  EXPECT_FALSE(manager.IsSoundLoaded("click"));
  EXPECT_EQ(0, mixer().PlayingCount());
  Frame(0.1f);
}

TEST_F(Manager, FocusLossPausesAndResumesTheCurrentMusic) {
  LoadAll();
  auto b = manager.FindMusic("b");
  int calls = 0;
  manager.PlayMusic("b", false, [&] { ++calls; });
  Frame(0.5f);
  manager.PauseCurrentMusic();
  EXPECT_TRUE(b->IsPaused());
  const float at = b->GetPosition();
  Frame(0.5f);
  Frame(0.5f);
  EXPECT_EQ(0, calls);  // a paused music has not ended
  EXPECT_EQ(at, b->GetPosition());
  manager.ResumeCurrentMusic();
  EXPECT_TRUE(b->IsPlaying());
  for (int i = 0; i < 40; ++i) Frame(0.1f);
  EXPECT_EQ(1, calls);  // its own callback was kept
}

// Durations and positions are seconds at each file's own rate.
TEST_F(Manager, SecondsUseEachStreamsOwnRate) {
  LoadAll();
  auto a = manager.FindMusic("a"), b = manager.FindMusic("b");
  auto v = manager.FindVoice("hello");
  EXPECT_FLOAT_EQ(4.0f, a->GetDuration());
  EXPECT_FLOAT_EQ(4.0f, b->GetDuration());
  EXPECT_FLOAT_EQ(1.0f, v->GetDuration());
  a->SetPositionSeconds(1.5f);
  b->SetPositionSeconds(1.5f);
  EXPECT_EQ(33075, a->GetSound()->GetPosition());
  EXPECT_EQ(72000, b->GetSound()->GetPosition());
  EXPECT_FLOAT_EQ(1.5f, a->GetPosition());
  EXPECT_FLOAT_EQ(1.5f, b->GetPosition());
  manager.PlayMusic("b", false);
  Frame(0.5f);
  EXPECT_NEAR(2.0f, b->GetPosition(), 0.001f);
}

}  // namespace
