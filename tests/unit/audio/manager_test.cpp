/*
 * Checks CAudioManager's music, sound, ambient and voice tracks against a manual mixer. It covers
 * loading without a device, default and clamped volumes, duplicate names, and the Warning rows
 * logged for missing and damaged files. It also covers crossfades, end callbacks and their place
 * in Update, pausing, and seconds at each file's own rate. The Manager fixture builds on
 * ManualAudio, whose manager, mixer(), Tone, Frame, Render and dir the tests use, and Tone writes
 * a generated file and returns its path. Tests that log point CGameLog at a temporary file, read
 * it back, and reset the path at the end.
 */
#include <gtest/gtest.h>

#include "AudioTestSupport.h"
#include "Orrery/Core/Log/GameLog.h"
#include "support/FileText.h"

#include <fstream>
#include <iterator>

using namespace audiotest;

namespace {

class Manager : public ManualAudio {
 protected:
  // Loads five tracks, one per loader plus a second music. Track a is 88200 frames at 22050 Hz
  // mono and b is 192000 frames at 48000 Hz stereo, so both last 4 s while their frame counts
  // differ.
  void LoadAll() {
    ASSERT_TRUE(manager.LoadMusic("a", Tone("a.ogg", {22050, 1, 22050 * 4, SoundFormat::Ogg, 220.0, 0.5f}), 1.0f));
    ASSERT_TRUE(manager.LoadMusic("b", Tone("b.ogg", {48000, 2, 48000 * 4, SoundFormat::Ogg, 330.0, 0.5f}), 1.0f));
    ASSERT_TRUE(manager.LoadSound("click", Tone("c.wav", {44100, 1, 4410, SoundFormat::Wav, 0.0, 0.5f}), 1.0f));
    ASSERT_TRUE(
        manager.LoadAmbientSound("wind", Tone("w.flac", {44100, 1, 44100, SoundFormat::Flac, 0.0, 0.3f}), 1.0f));
    ASSERT_TRUE(manager.LoadVoice("hello", Tone("v.wav", {22050, 1, 22050, SoundFormat::Wav, 0.0, 0.4f}), 1.0f));
  }
};

// With no device every load reports success yet stores nothing, and the play, stop, pause, remove
// and update calls return without effect.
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
  // The FAIL callback would fail the test if PlayMusic ever ran it here.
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
  // Fade speed has a floor, so 0.0 is raised to 0.01.
  m.SetFadeSpeed(0.0f);
  EXPECT_EQ(0.01f, m.GetFadeSpeed());
}

TEST_F(Manager, DefaultsAndTrackCount) {
  EXPECT_EQ(1.0f, manager.GetSoundVolume());
  EXPECT_EQ(0.8f, manager.GetMusicVolume());
  EXPECT_EQ(1.0f, manager.GetVoiceVolume());
  EXPECT_EQ(0.2f, manager.GetFadeSpeed());
  // gTrackCount is read before and after, so the check holds whatever other tracks already exist;
  // LoadAll must add exactly five and ReleaseAllTracks must drop exactly those.
  const int before = gTrackCount;
  LoadAll();
  EXPECT_EQ(before + 5, gTrackCount);
  manager.ReleaseAllTracks();
  EXPECT_EQ(before, gTrackCount);
}

// Two loads under one name keep both tracks. FindSound and PlaySound take the one loaded first
// (volume 1.0, not 0.5), and RemoveSound removes every track of that name.
TEST_F(Manager, DuplicatesPlayTheFirstAndRemoveAll) {
  std::string file = Tone("c.wav", {44100, 1, 4410, SoundFormat::Wav, 0.0, 0.5f});
  ASSERT_TRUE(manager.LoadSound("click", file, 1.0f));
  ASSERT_TRUE(manager.LoadSound("click", file, 0.5f));
  EXPECT_EQ(2, manager.TrackCount());
  auto first = manager.FindSound("click");
  EXPECT_EQ(1.0f, first->GetVolume());
  std::weak_ptr<SOLVFramework::CSoundTrack> held = first;
  // After this the manager holds the only reference, so held expiring later shows the removed
  // track was destroyed.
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
  // Each case pairs a loader, as a pointer to member, with the row it must log for a path that
  // does not exist; LoadVoice logs the same text as LoadSound.
  struct {
    bool (CAudioManager::*load)(const std::string&, const std::string&, float);
    const char* text;
  } cases[] = {
      {&CAudioManager::LoadSound, "Can't load sound. file = data\\Sounds\\none.wav"},
      {&CAudioManager::LoadMusic, "Can't load music. file = data\\Sounds\\none.wav"},
      {&CAudioManager::LoadAmbientSound, "Can't load ambiend sound. file = data\\Sounds\\none.wav"},
      {&CAudioManager::LoadVoice, "Can't load sound. file = data\\Sounds\\none.wav"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE((manager.*c.load)("x", "data\\Sounds\\none.wav", 1.0f));
    // The log is HTML, so the expected text is escaped the same way before searching.
    EXPECT_NE(std::string::npos, testsupport::ReadFile(logDir / "Log.html").find(CGameLog::Escape(c.text))) << c.text;
  }
  EXPECT_EQ(0, manager.TrackCount());
  // The row carries the decoder's reason.
  const std::string garbage = (dir / "garbage.wav").string();
  // A file of 3000 identical bytes opens, but no decoder recognises it.
  std::ofstream(garbage, std::ios::binary) << std::string(3000, '\x5A');
  EXPECT_FALSE(manager.LoadSound("g", garbage, 1.0f));
  const std::string log = testsupport::ReadFile(logDir / "Log.html");
  // The missing file's row ends with the system's reason in parentheses, and the garbage file's
  // row ends with the decoder's reason.
  EXPECT_NE(std::string::npos,
            log.find(CGameLog::Escape("Can't load sound. file = data\\Sounds\\none.wav (System error")));
  EXPECT_NE(std::string::npos,
            log.find(CGameLog::Escape("Can't load sound. file = " + garbage + " (Format not recognised.)")));
  CGameLog::Instance().SetPath("");
}

// A sound whose body is damaged plays what can be decoded, with one Warning row
// per file: found when it is loaded (sounds and voices, decoded whole) or when
// its decoding reaches the end (music and ambient sounds, streamed).
TEST_F(Manager, DamagedSoundsGiveOneWarningPerFile) {
  testsupport::TempDir logDir("audiolog");
  CGameLog::Instance().SetPath((logDir / "Log.html").string());
  CGameLog::Instance().WriteSystemInfo();
  // Reads a whole file into a string.
  auto bytes = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  // Writes the bytes and returns the path, so a case entry is built in one call.
  auto put = [](const std::string& path, const std::string& data) {
    std::ofstream(path, std::ios::binary) << data;
    return path;
  };
  // Bytes of the middle of the file overwritten.
  auto garbled = [&](const std::string& from, const std::string& to) {
    std::string d = bytes(from);
    // Overwrites the bytes from one third to one half of the file. For 3000 bytes that is indices
    // 1000 to 1499, each set to the low byte of i * 131 + 7.
    for (size_t i = d.size() / 3; i < d.size() / 2; ++i) d[i] = static_cast<char>(i * 131 + 7);
    return put(to, d);
  };
  auto halved = [&](const std::string& from, const std::string& to) {
    const std::string d = bytes(from);
    // Keeps only the first half of the file, so its end is missing.
    return put(to, d.substr(0, d.size() / 2));
  };
  // A FLAC whose header declares 2^36 - 1 frames (about 18 days at 44.1 kHz).
  auto endless = [&](const std::string& from, const std::string& to) {
    // Sets four whole bytes and the low four bits of the byte before them, so 4 * 8 + 4 = 36 bits
    // are all ones.
    std::string d = bytes(from);
    for (int i = 0; i < 4; ++i) d[8 + 14 + i] = '\xFF';
    d[8 + 13] = static_cast<char>(d[8 + 13] | 0x0F);
    return put(to, d);
  };
  // Long enough for the middle of the file to be sound data, not headers.
  const std::string ogg = Tone("tone.ogg", {44100, 1, 44100 * 20, SoundFormat::Ogg, 440.0, 0.5f});
  const std::string flac = Tone("tone.flac", {44100, 1, 44100, SoundFormat::Flac, 440.0, 0.5f});
  const std::string wav = Tone("tone.wav", {22050, 1, 2205, SoundFormat::Wav, 440.0, 0.5f});
  struct {
    std::string file;
    bool streamed;
    const char* reason;  // the start of it; empty: an intact file, no row
  } cases[] = {
      {ogg, false, ""},
      {ogg, true, ""},
      {garbled(ogg, (dir / "garbled.ogg").string()), false, "only "},
      {garbled(flac, (dir / "garbled.flac").string()), false, "the decoder reports: "},
      {halved(ogg, (dir / "halved.ogg").string()), true, "it does not give its length (its end is missing)"},
      {halved(wav, (dir / "halved.wav").string()), false, "its sound data is cut short: "},
      {endless(flac, (dir / "endless.flac").string()), false, "only 44100 of the 68719476735 frames it declares"},
  };
  // n numbers the load names t0, t1 and so on, so no load shares a name with an earlier one.
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // Loaded twice, played to the end twice: still one row.
    for (int load = 0; load < 2; ++load) {
      const std::string name = "t" + std::to_string(n++);
      // Streamed cases load as music and the rest as sounds, which are decoded whole when loaded.
      ASSERT_TRUE(c.streamed ? manager.LoadMusic(name, c.file, 1.0f) : manager.LoadSound(name, c.file, 1.0f));
      if (c.streamed) {
        // Music repeats in its stream: past the end once.
        manager.PlayMusic(name, false);
        // 120 frames of 0.1 s make 12 s, which passes the end of the halved ogg (roughly the first
        // half of its 20 s), so the streamed decoding reaches the damage.
        for (int i = 0; i < 120; ++i) Frame(0.1f);
        manager.StopMusicNow(name);
      } else {
        manager.PlaySound(name, false);
        // The wav's 2205 frames at 22050 Hz last exactly this 0.1 s frame.
        Frame(0.1f);
      }
    }
    const std::string log = testsupport::ReadFile(logDir / "Log.html");
    const std::string row = CGameLog::Escape(
        "Sound file is damaged; it plays only what can be decoded. file = " + c.file + " (" + c.reason);
    size_t rows = 0;
    // Counts every occurrence of "file = <path> (", the prefix of any row for this file, so an
    // extra row from the second load or the second end would raise the count to 2.
    for (size_t at = log.find(CGameLog::Escape("file = " + c.file + " (")); at != std::string::npos;
         at = log.find(CGameLog::Escape("file = " + c.file + " ("), at + 1))
      ++rows;
    // A case with an empty reason is intact and must log nothing; a damaged one must log exactly
    // one row.
    EXPECT_EQ(*c.reason ? 1u : 0u, rows);
    if (*c.reason) {
      // On failure this prints the log's last 3000 characters.
      EXPECT_NE(std::string::npos, log.find(row)) << log.substr(log.size() > 3000 ? log.size() - 3000 : 0);
    }
  }
  CGameLog::Instance().SetPath("");
}

TEST_F(Manager, PlayMusicCrossfadesAndStopMusicClearsCurrent) {
  LoadAll();
  auto a = manager.FindMusic("a"), b = manager.FindMusic("b");
  manager.PlayMusic("a", true);
  EXPECT_EQ("a", manager.GetCurrentMusicTrackName());
  // Track a plays alone for one second before the crossfade.
  for (int i = 0; i < 10; ++i) Frame(0.1f);
  manager.PlayMusic("b", true);
  EXPECT_TRUE(a->IsFadingOut());
  EXPECT_TRUE(b->IsFadingIn());
  EXPECT_EQ("b", manager.GetCurrentMusicTrackName());
  // One 0.1 s frame into the crossfade, a is still the louder of the two.
  Frame(0.1f);
  EXPECT_TRUE(a->IsPlaying());
  EXPECT_TRUE(b->IsPlaying());
  EXPECT_GT(a->GetFadeLevel(), b->GetFadeLevel());
  // 6 s more covers the fade: at the default 0.2 per second a full fade spans 4.99 s. So a has
  // faded out, stopped and rewound, and b sits at the 0.999 cap.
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
  // StopMusicNow stops without a fade, so b is off at once.
  manager.StopMusicNow("b");
  EXPECT_FALSE(b->IsPlaying());
}

TEST_F(Manager, ReplayingTheCurrentMusicReversesItsFade) {
  LoadAll();
  auto a = manager.FindMusic("a");
  manager.PlayMusic("a", true);
  // 30 frames of 0.2 s make 6 s, beyond a's 4 s, so a has already repeated; it carries no
  // callback.
  for (int i = 0; i < 30; ++i) Frame(0.2f);
  EXPECT_GT(a->GetPosition(), 1.0f);
  manager.PlayMusic("a", false);  // the current one without fading: from the start
  EXPECT_EQ(0.0f, a->GetPosition());
  EXPECT_TRUE(a->IsPlaying());
  for (int i = 0; i < 5; ++i) Frame(0.2f);
  // With fading set, Stop starts a fade-out instead of halting at once.
  a->SetFading(true);
  a->Stop();  // fading out
  for (int i = 0; i < 5; ++i) Frame(0.2f);
  EXPECT_TRUE(a->IsFadingOut());
  const float level = a->GetFadeLevel();
  const float pos = a->GetPosition();
  // Replaying the current music with a fade turns its fade-out into a fade-in from the same level,
  // and playback goes on rather than restarting.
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
  // The stream volume is 1 x 0.999 x 0.5 = 0.4995, cut to the hundredth below, which gives 0.49.
  auto w = manager.FindAmbientSound("wind");
  EXPECT_FLOAT_EQ(0.49f, w->GetSound()->GetVolume());  // 1 x 0.999 x 0.5
  // The Now form stops the stream but keeps the current name, while the fading form clears it.
  manager.StopAmbientSoundNow("wind");
  EXPECT_FALSE(w->IsPlaying());
  EXPECT_EQ("wind", manager.GetCurrentAmbientSoundTrackName());
  manager.StopAmbientSound("wind", true);
  EXPECT_EQ("", manager.GetCurrentAmbientSoundTrackName());
}

TEST_F(Manager, UpdateOrderLetsAMusicCallbackPlayASoundInTheSameFrame) {
  LoadAll();
  auto click = manager.FindSound("click");
  // Zeroes the stream's volume, not the track's own volume, which stays 1.0 from the load.
  click->GetSound()->SetVolume(0.0f);
  manager.SetSoundVolume(0.5f);
  manager.PlayMusic("a", false, [&] { manager.PlaySound("click", false); });
  manager.StopMusicNow("a");  // drops the callback...
  manager.PlayMusic("a", false, [&] {
    manager.PlaySound("click", false);
    click->GetSound()->SetVolume(0.0f);  // the sound's update this frame sets it again
  });
  auto a = manager.FindMusic("a");
  // Moves to ten frames before the end, so the 100-frame render takes the music past it and the
  // next Update runs the callback.
  a->GetSound()->SetPosition(a->GetSound()->GetLength() - 10);
  Render(100);
  // In this Update the music's callback plays click and zeroes its stream volume. Click is updated
  // later in the same call, so it is playing and back at 1 x 0.999 x 0.5, cut to 0.49.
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
  // Moves to ten frames before the end, so Render ends a and this Update runs the callback while
  // the manager is walking its tracks.
  a->GetSound()->SetPosition(a->GetSound()->GetLength() - 10);
  std::weak_ptr<SOLVFramework::CMusicTrack> held = a;
  // Now only the manager holds a, so held expiring shows that RemoveMusic inside a's own callback
  // destroyed it.
  a.reset();
  Render(100);
  manager.Update(0.01f);
  EXPECT_TRUE(held.expired());
  EXPECT_EQ("", manager.GetCurrentMusicTrackName());  // the removed current music is gone
  EXPECT_FALSE(manager.IsSoundLoaded("click"));
  EXPECT_EQ(0, mixer().PlayingCount());
  // A further frame runs over the lists the callback changed.
  Frame(0.1f);
}

TEST_F(Manager, FocusLossPausesAndResumesTheCurrentMusic) {
  LoadAll();
  auto b = manager.FindMusic("b");
  int calls = 0;
  manager.PlayMusic("b", false, [&] { ++calls; });
  // Track b plays for 0.5 s before the pause.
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
  // 4 s more from 0.5 s passes b's 4 s end, so its kept callback runs once.
  for (int i = 0; i < 40; ++i) Frame(0.1f);
  EXPECT_EQ(1, calls);  // its own callback was kept
}

// Durations and positions are seconds at each file's own rate.
TEST_F(Manager, SecondsUseEachStreamsOwnRate) {
  LoadAll();
  auto a = manager.FindMusic("a"), b = manager.FindMusic("b");
  auto v = manager.FindVoice("hello");
  // Track a is 88200 frames at 22050 Hz, b is 192000 frames at 48000 Hz, and the voice is 22050
  // frames at 22050 Hz, giving 4, 4 and 1 s.
  EXPECT_FLOAT_EQ(4.0f, a->GetDuration());
  EXPECT_FLOAT_EQ(4.0f, b->GetDuration());
  EXPECT_FLOAT_EQ(1.0f, v->GetDuration());
  a->SetPositionSeconds(1.5f);
  b->SetPositionSeconds(1.5f);
  // 1.5 s is 33075 frames at 22050 Hz and 72000 frames at 48000 Hz.
  EXPECT_EQ(33075, a->GetSound()->GetPosition());
  EXPECT_EQ(72000, b->GetSound()->GetPosition());
  EXPECT_FLOAT_EQ(1.5f, a->GetPosition());
  EXPECT_FLOAT_EQ(1.5f, b->GetPosition());
  manager.PlayMusic("b", false);
  Frame(0.5f);
  // A 0.5 s frame moves b by 0.5 s in its own seconds.
  EXPECT_NEAR(2.0f, b->GetPosition(), 0.001f);
}

}  // namespace
