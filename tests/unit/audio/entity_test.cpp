// Sound, voice, music and ambient-sound entities, in C++ and through the scripts.

#include <gtest/gtest.h>

#include <limits>

#include <lua.hpp>

#include <iostream>

#include "AudioTestSupport.h"
#include "Orrery/Engine/Application.h"
#include "framework/EntityManager.h"
#include "media/audio/SoundEntities.h"
#include "script/ScriptHost.h"

using namespace audiotest;
using Orrery::CAmbientSoundEntity;
using Orrery::CMusicEntity;
using Orrery::CSoundEntity;
using Orrery::CVoiceEntity;

namespace {

// Loads four one-second tracks, one per group: a silent 22,050 Hz click, a silent 48 kHz voice
// line, a stereo 440 Hz theme and a quiet mono wind.
class Entities : public ManualAudio {
 protected:
  void SetUp() override {
    ManualAudio::SetUp();
    ASSERT_TRUE(manager.LoadSound("click", Tone("c.wav", {22050, 1, 22050, SoundFormat::Wav, 0.0, 0.5f}), 1.0f));
    ASSERT_TRUE(manager.LoadVoice("line", Tone("v.wav", {48000, 1, 48000, SoundFormat::Wav, 0.0, 0.5f}), 1.0f));
    ASSERT_TRUE(manager.LoadMusic("theme", Tone("m.ogg", {44100, 2, 44100, SoundFormat::Ogg, 440.0, 0.5f}), 1.0f));
    ASSERT_TRUE(manager.LoadAmbientSound("wind", Tone("w.ogg", {44100, 1, 44100, SoundFormat::Ogg, 0.0, 0.3f}), 1.0f));
  }
  CEntityManager list;
};

// A new entity starts stopped and invisible, and Update and Go do not start it.
TEST_F(Entities, CreatedStoppedAndWithoutATrackEverythingIsQuiet) {
  CSoundEntity e("click", &manager);
  EXPECT_TRUE(e.IsStopped());
  EXPECT_FALSE(e.IsPlaying());
  EXPECT_FALSE(e.GetOwnVisible());
  e.Update(0.1f);
  e.Go();
  EXPECT_FALSE(e.IsPlaying());
  // No such name: the defaults of the getters, nothing happens.
  CSoundEntity none("nothing", &manager);
  none.PlaySound(true);
  none.SetPosition(1.0f);
  EXPECT_FALSE(none.HasTrack());
  EXPECT_FALSE(none.IsFading());
  EXPECT_TRUE(none.IsFadeOnPlay());
  EXPECT_TRUE(none.IsFadeOnStop());
  EXPECT_EQ(1.0f, none.GetFadingRate());
  EXPECT_EQ(0.0f, none.GetDuration());
  CMusicEntity m("nothing", &manager);
  // The callback fails the test if the missing track ever calls it.
  m.PlayMusic(true, [] { FAIL(); });
  EXPECT_EQ(1.0f, m.GetFadingRate());
  EXPECT_EQ(0.0f, m.GetVolume());
}

TEST_F(Entities, StoppedVersusSuspended) {
  CSoundEntity e("click", &manager);
  e.PlaySound(false);
  Frame(0.25f);
  // Stop on a playing entity only suspends it and keeps its position, so Go resumes from the same
  // spot.
  e.Stop();  // the screen pauses
  EXPECT_TRUE(e.IsSuspended());
  EXPECT_FALSE(e.IsPlaying());
  const float at = e.GetPosition();
  // The position is in seconds of the file, so a 0.25 s frame gives 0.25 even though the click's
  // rate differs from the device's.
  EXPECT_NEAR(0.25f, at, 0.001f);
  e.Go();  // the screen goes on
  EXPECT_TRUE(e.IsPlaying());
  EXPECT_NEAR(at, e.GetPosition(), 0.001f);
  // Stopped by the script: the screen's Go does not start it.
  e.Stop();
  // StopSound after Stop clears the suspension, so the screen's Go leaves it silent.
  e.StopSound();
  e.Go();
  EXPECT_FALSE(e.IsPlaying());
  // Stop on an entity that does not play changes nothing.
  CSoundEntity quiet("click", &manager);
  quiet.Stop();
  EXPECT_FALSE(quiet.IsSuspended());
  quiet.Go();
  EXPECT_FALSE(quiet.IsPlaying());
  // Pause then play goes on from there.
  e.PlaySound(false);
  Frame(0.1f);
  e.PauseSound();
  const float paused = e.GetPosition();
  // PlaySound on a paused entity resumes rather than rewinding.
  e.PlaySound(false);
  EXPECT_NEAR(paused, e.GetPosition(), 0.001f);
}

TEST_F(Entities, CyclicRestartsTheFrameAfterTheEnd) {
  CSoundEntity e("click", &manager);
  e.PlaySound(true);
  // Renders and updates by hand so the entity's Update runs between rendering and the manager's
  // update. Nine 4,410-frame steps give 0.9 s of the one-second click.
  for (int i = 0; i < 9; ++i) {
    Render(4410);
    e.Update(0.1f);
    manager.Update(0.1f);
  }
  // 4,420 more frames reach 10 frames past the end, so the track has stopped, and the entity's
  // next Update restarts it.
  Render(4410 + 10);  // ended inside this frame
  EXPECT_FALSE(e.IsPlaying());
  e.Update(0.1f);
  EXPECT_TRUE(e.IsPlaying());
  e.StopSound();
  // After StopSound, even a full second of rendering and an update do not restart it.
  Render(44100);
  e.Update(0.1f);
  EXPECT_FALSE(e.IsPlaying());
}

TEST_F(Entities, SoundVolumeIsSquaredByTheGroupAndClamped) {
  CSoundEntity e("click", &manager);
  manager.SetSoundVolume(0.5f);
  // Setting the volume the entity already has is ignored, so the clamp does not apply and it stays
  // 1.0.
  e.SetVolume(1.0f);  // equal to its volume: nothing happens
  EXPECT_FLOAT_EQ(1.0f, e.GetVolume());
  e.SetVolume(1.5f);
  // Other values are clamped to 0.001 through 0.999.
  EXPECT_FLOAT_EQ(0.999f, e.GetVolume());
  e.SetVolume(0.0f);
  EXPECT_FLOAT_EQ(0.001f, e.GetVolume());
  e.SetVolume(0.999f);
  e.PlaySound(false);
  e.Update(0.01f);
  manager.Update(0.01f);
  auto track = manager.FindSound("click");
  // The track volume is the entity volume times the group volume: 0.999 × 0.5 = 0.4995.
  EXPECT_FLOAT_EQ(0.4995f, track->GetVolume());
  EXPECT_FLOAT_EQ(0.24f, track->GetSound()->GetVolume());
  // The voice entity hands its own volume over unscaled until SetVolume.
  manager.SetVoiceVolume(0.5f);
  CVoiceEntity v("line", &manager);
  auto voice = manager.FindVoice("line");
  // Before SetVolume the voice track keeps 1.0 even though the voice group is at 0.5; after
  // SetVolume(0.8) it becomes 0.8 × 0.5 = 0.4.
  EXPECT_FLOAT_EQ(1.0f, voice->GetVolume());
  v.SetVolume(0.8f);
  EXPECT_FLOAT_EQ(0.4f, voice->GetVolume());
}

TEST_F(Entities, SecondsAtTheFilesRateAndSeek) {
  CSoundEntity e("click", &manager);  // 22,050 Hz
  CVoiceEntity v("line", &manager);   // 48,000 Hz
  EXPECT_FLOAT_EQ(1.0f, e.GetDuration());
  EXPECT_FLOAT_EQ(1.0f, v.GetDuration());
  e.SetPosition(0.5f);
  v.SetPosition(0.5f);
  // Seconds become frames at each file's own rate: 0.5 × 22,050 = 11,025 and 0.5 × 48,000 =
  // 24,000.
  EXPECT_EQ(11025, manager.FindSound("click")->GetSound()->GetPosition());
  EXPECT_EQ(24000, manager.FindVoice("line")->GetSound()->GetPosition());
  EXPECT_FLOAT_EQ(0.5f, v.GetPosition());
  // Seconds a script gave past any end (infinite, or beyond what 64-bit
  // frames hold: a conversion out of range before) seek to the end; NaN and
  // negative ones change nothing.
  for (float seconds : {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::max(), 1e15f}) {
    e.SetPosition(seconds);
    EXPECT_EQ(22050, manager.FindSound("click")->GetSound()->GetPosition()) << seconds;
  }
  // Moves back to the middle, so no-op inputs can be seen leaving 11,025 in place.
  e.SetPosition(0.5f);
  for (float seconds : {std::numeric_limits<float>::quiet_NaN(), -1.0f, -std::numeric_limits<float>::infinity()}) {
    e.SetPosition(seconds);
    EXPECT_EQ(11025, manager.FindSound("click")->GetSound()->GetPosition()) << seconds;
  }
}

TEST_F(Entities, RemovedTracksAreGoneForTheirEntities) {
  auto e = std::make_unique<CSoundEntity>("click", &manager);
  e->PlaySound(true);
  // The replacement is a 0.1 s file at 44.1 kHz under the same name.
  std::string again = Tone("c2.wav", {44100, 1, 4410, SoundFormat::Wav, 0.0, 0.5f});
  manager.RemoveSound("click");
  manager.LoadSound("click", again, 1.0f);
  manager.PlaySound("click", false);
  auto reloaded = manager.FindSound("click");
  // The entity's track went with the removal, and it does not attach to the reloaded one.
  EXPECT_FALSE(e->HasTrack());
  e->Update(0.1f);
  e.reset();  // must not stop the new track of that name
  EXPECT_TRUE(reloaded->IsPlaying());
  // Released: nothing plays, the manager's track is untouched.
  CSoundEntity r("click", &manager);
  // A released entity plays nothing, so the manager's track stays stopped once the test stops it.
  r.ReleaseTrack();
  r.PlaySound(false);
  reloaded->Stop();
  EXPECT_FALSE(reloaded->IsPlaying());
}

TEST_F(Entities, DestroyedSoundFadesOutAndMusicStopsAtOnce) {
  auto click = manager.FindSound("click");
  {
    CSoundEntity e("click", &manager);
    e.SetFading(true);
    e.PlaySound(false);
    Frame(0.1f);
  }
  // Destroying a fading sound entity starts a fade-out instead of a hard stop.
  EXPECT_TRUE(click->IsFadingOut());
  auto theme = manager.FindMusic("theme");
  {
    CMusicEntity m("theme", &manager);
    m.PlayMusic(true);  // fading in
    Frame(0.1f);
    EXPECT_TRUE(theme->IsPlaying());
  }
  // A music entity stops its track at once and rewinds it to 0, even while fading in.
  EXPECT_FALSE(theme->IsPlaying());
  EXPECT_EQ(0.0f, theme->GetPosition());
}

TEST_F(Entities, MusicEntityLeavesTheCurrentMusicAlone) {
  ASSERT_TRUE(manager.LoadMusic("other", Tone("o.ogg", {44100, 1, 44100, SoundFormat::Ogg, 330.0, 0.5f}), 1.0f));
  manager.PlayMusic("other", false);
  CMusicEntity m("theme", &manager);
  m.PlayMusic(true);
  Frame(0.1f);
  // The entity plays its own track beside the current music without replacing it.
  EXPECT_TRUE(manager.FindMusic("other")->IsPlaying());
  EXPECT_TRUE(m.IsPlaying());
  EXPECT_EQ("other", manager.GetCurrentMusicTrackName());
  m.SetVolume(1.5f);
  // Music and ambient entities clamp their volume at 1.0, not at 0.999 as the sound entity does.
  EXPECT_EQ(1.0f, manager.FindMusic("theme")->GetVolume());
  CAmbientSoundEntity a("wind", &manager);
  a.SetVolume(1.5f);
  EXPECT_EQ(1.0f, a.GetVolume());
  a.PlayAmbientSound(false);
  EXPECT_TRUE(a.IsPlaying());
  // Playing through an ambient entity does not make its track the current ambient sound.
  EXPECT_EQ("", manager.GetCurrentAmbientSoundTrackName());
}

// ---------------------------------------------------------------------------
// Through the scripts, on the engine's manager

struct ScriptApp : Orrery::CApplication {
  using Orrery::CApplication::mAudioManager;
};

// Scripts reach the engine's manager, so the fixture gives the application a manager with a manual
// device.
class EntityScripts : public ::testing::Test {
 protected:
  void SetUp() override {
    app.mAudioManager = std::make_unique<CAudioManager>();
    audio().SetDevice(lux::audio::CAudioDevice::CreateManual(44100));
    ASSERT_TRUE(testsupport::WriteTone((dir / "m.ogg").string(), {48000, 1, 48000, SoundFormat::Ogg, 440.0, 0.5f}));
    ASSERT_TRUE(testsupport::WriteTone((dir / "c.wav").string(), {22050, 1, 2205, SoundFormat::Wav, 0.0, 0.5f}));
    host.SetGlobal("DIR", dir.path().string());
    // CScriptHost is a single instance shared across tests, so each test compares against the
    // error count it started with.
    errors = host.ErrorCount();
  }
  void TearDown() override {
    if (host.ErrorCount() != errors)
      for (const auto& line : host.PendingConsoleLines()) std::cerr << line << "\n";
    // Clears the script's entities and collects them while the manager still exists.
    host.DoString("music, snd, obj, proxy = nil, nil, nil, nil; collectgarbage()");
    app.mAudioManager.reset();
  }
  CAudioManager& audio() { return *app.mAudioManager; }
  // Unlike ManualAudio::Frame, the entity list updates between rendering and the manager's update.
  // At 0.1 s that is 4,410 frames.
  void Frame(float dt) {
    std::vector<float> buf(static_cast<size_t>(dt * 44100) * 2);
    audio().GetDevice()->Mixer().Render(buf.data(), static_cast<int>(dt * 44100));
    list.Update(dt);
    audio().Update(dt);
  }
  // Evaluates the expression into a global and reads it; lua_tonumber gives 0 for a value that is
  // not a number.
  double Number(const std::string& expr) {
    host.DoString("__n = " + expr);
    lua_State* L = host.GetState();
    lua_getglobal(L, "__n");
    double v = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return v;
  }

  testsupport::TempDir dir{"audioscripts"};
  ScriptApp app;
  CEntityManager list;
  CScriptHost& host = CScriptHost::Instance();
  unsigned long errors = 0;
};

TEST_F(EntityScripts, GlobalFunctionsAndEntitiesReachTheManager) {
  // The second LoadSound of an already loaded name succeeds without reading its path.
  ASSERT_TRUE(host.DoString(R"(
    assert(LoadMusic("theme", DIR .. "/m.ogg"))
    assert(LoadSound("click", DIR .. "/c.wav"))
    assert(LoadSound("click", "not even read"))
    ends = 0
    function OnThemeEnd() ends = ends + 1 end
    PlayMusic("theme", false, "OnThemeEnd")
    snd = CreateSoundEntity("click")
    snd:PlaySound(false)
  )"));
  EXPECT_EQ("theme", audio().GetCurrentMusicTrackName());
  // The theme has 48,000 frames at 48 kHz, so it lasts 1.0 s, and 0.5 s seeks to frame 24,000.
  EXPECT_DOUBLE_EQ(1.0, Number("GetCurrentMusicTrackDuration()"));
  host.DoString("SetCurrentMusicTrackPosition(0.5)");
  EXPECT_EQ(24000, audio().FindMusic("theme")->GetSound()->GetPosition());
  EXPECT_NEAR(0.1, Number("snd:GetDuration()"), 1e-6);
  // Eight 0.1 s frames from 0.5 s pass the end at 1.0 s, so the end callback runs once.
  for (int i = 0; i < 8; ++i) Frame(0.1f);
  EXPECT_EQ(1.0, Number("ends"));
  EXPECT_EQ(errors, host.ErrorCount());
}

TEST_F(EntityScripts, MethodCallbackKeepsItsObjectUntilTheCallbackGoes) {
  ASSERT_TRUE(host.DoString(R"(
    assert(LoadMusic("theme", DIR .. "/m.ogg"))
    collected = false
    calls = 0
    obj = { proxy = newproxy(true) }
    getmetatable(obj.proxy).__gc = function() collected = true end
    function obj:Done() calls = calls + 1; assert(self.proxy) end
    music = CreateMusicEntity("theme")
    music:PlayMusic(false, "Done", obj)
    obj = nil
    collectgarbage(); collectgarbage()
  )"));
  // Finalizers wait for RunDueFinalizers, so collection alone would not set the flag.
  host.RunDueFinalizers();                         // finalizers run at the engine's safe points
  EXPECT_EQ(0.0, Number("collected and 1 or 0"));  // held by the callback
  // 1.2 s covers the whole one-second theme, so Done runs once.
  for (int i = 0; i < 12; ++i) Frame(0.1f);
  EXPECT_EQ(1.0, Number("calls"));
  host.DoString("collectgarbage(); collectgarbage()");
  host.RunDueFinalizers();
  EXPECT_EQ(1.0, Number("collected and 1 or 0"));  // released with the callback
  // A callback still pending when the tracks go is released with them.
  EXPECT_EQ(errors, host.ErrorCount());
  EXPECT_TRUE(host.DoString(R"(
    collected = false
    obj = { proxy = newproxy(true) }
    getmetatable(obj.proxy).__gc = function() collected = true end
    function obj:Done() end
    PlayMusic("theme", true, "Done", obj)
    obj = nil
  )"));
  // Releasing every track drops the pending callback and with it the last reference to obj.
  audio().ReleaseAllTracks();
  host.DoString("collectgarbage(); collectgarbage()");
  host.RunDueFinalizers();
  EXPECT_EQ(1.0, Number("collected and 1 or 0"));
  EXPECT_EQ(errors, host.ErrorCount());
}

TEST_F(EntityScripts, ScriptErrorInACallbackIsReportedAndTheUpdateGoesOn) {
  ASSERT_TRUE(host.DoString(R"(
    assert(LoadMusic("theme", DIR .. "/m.ogg"))
    assert(LoadSound("click", DIR .. "/c.wav"))
    function Broken() error("broken on purpose") end
    PlayMusic("theme", false, "Broken")
  )"));
  audio().PlaySound("click", true);
  for (int i = 0; i < 12; ++i) Frame(0.1f);
  // The failing callback adds exactly one error, and the cyclic click still plays afterwards.
  EXPECT_EQ(errors + 1, host.ErrorCount());
  EXPECT_TRUE(audio().FindSound("click")->IsPlaying());
}

}  // namespace
