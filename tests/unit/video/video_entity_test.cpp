// The video entity's sound follows its picture: the entity's pause and resume
// (its own, or its screen's) halt the sound where it is and let it go on, with
// and without loop. Movies and sounds are written at test time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "framework/EntityManager.h"
#include "media/core/AudioManager.h"
#include "media/core/Track.h"
#include "media/video/VideoEntity.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/Mixer.h"
#include "platform/video/VideoKit.h"
#include "screens/ScreenEx.h"
#include "script/ScriptHost.h"
#include "support/FakeResourceBackend.h"
#include "support/ScriptValues.h"
#include "support/SoundFiles.h"
#include "support/TempDir.h"

namespace {

constexpr int kRate = 22050;

class VideoSound : public ::testing::Test {
 protected:
  void SetUp() override {
    audio.SetDevice(lux::audio::CAudioDevice::CreateManual(kRate));
    movie = (dir / "frames.ogv").string();
    const std::string command =
        std::string(LUMARIS_BINARY_DIR) + "/bin/lumaris-make-movie '" + movie + "' --frames 50 --fps 25";
    ASSERT_EQ(0, std::system(command.c_str())) << command;
    // Half a second of sound under two seconds of video.
    sound = (dir / "sound.wav").string();
    testsupport::ToneSpec tone;
    tone.rate = kRate;
    tone.frames = kRate / 2;
    ASSERT_TRUE(testsupport::WriteTone(sound, tone));
  }
  void TearDown() override { lux::video::CVideoManager::Destroy(); }

  // `seconds` of sound played out, then the audio manager's frame update.
  void Frame(float seconds) {
    const int frames = static_cast<int>(seconds * kRate);
    std::vector<float> buffer(2 * static_cast<size_t>(frames));
    audio.GetDevice()->Mixer().Render(buffer.data(), frames);
    audio.Update(seconds);
  }
  std::shared_ptr<SOLVFramework::CSoundTrack> Track() { return audio.FindSound(sound); }

  FakeResourceBackend textures;
  testsupport::TempDir dir{"videosound"};
  CAudioManager audio;
  std::string movie, sound;
};

TEST_F(VideoSound, StopAndGoHaltAndResumeTheSoundWithAndWithoutLoop) {
  for (const bool loop : {false, true}) {
    SCOPED_TRACE(loop ? "loop" : "no loop");
    std::unique_ptr<Orrery::CVideoEntity> video(Orrery::CVideoEntity::Create(movie, sound, false, true, &audio));
    ASSERT_NE(nullptr, video);
    video->SetLoop(loop);
    video->PlayVideo();
    ASSERT_NE(nullptr, Track());
    EXPECT_TRUE(Track()->IsPlaying());
    Frame(0.1f);
    const float halted = Track()->GetPosition();
    EXPECT_GT(halted, 0.05f);

    // Stopped: silent, however long the pause (a looping track does not start
    // itself again), and still where it halted.
    video->Stop();
    for (int i = 0; i < 8; ++i) Frame(0.1f);
    EXPECT_FALSE(Track()->IsPlaying());
    EXPECT_FLOAT_EQ(halted, Track()->GetPosition());

    // Going again: the sound goes on from there.
    video->Go();
    EXPECT_TRUE(Track()->IsPlaying());
    Frame(0.1f);
    EXPECT_GT(Track()->GetPosition(), halted);

    // Past the sound's end: it starts over only with loop.
    for (int i = 0; i < 4; ++i) Frame(0.1f);
    EXPECT_EQ(loop, Track()->IsPlaying());

    // A stop and resume after a sound without loop played out leaves it silent.
    video->Stop();
    video->Go();
    Frame(0.05f);
    EXPECT_EQ(loop, Track()->IsPlaying());
    video->StopVideo();
    EXPECT_FALSE(Track()->IsPlaying());
  }
}

TEST_F(VideoSound, AScreensPauseAndResumeReachTheVideosSound) {
  CEntityManager list;
  auto* screen = new Orrery::CScreenEx("screen");
  list.Update(0.0f);
  std::unique_ptr<Orrery::CVideoEntity> video(Orrery::CVideoEntity::Create(movie, sound, false, true, &audio));
  ASSERT_NE(nullptr, video);
  video->AttachTo(screen);
  video->PlayVideo();
  Frame(0.1f);
  screen->Stop();
  Frame(0.1f);
  EXPECT_FALSE(Track()->IsPlaying());
  screen->Go();
  EXPECT_TRUE(Track()->IsPlaying());
  video.reset();
  EXPECT_FALSE(Track()->IsPlaying());
}

// Before: GetTimePosition() read inf after Seek(1e300). From a script, a seek
// past the end is at the end (its duration), one before the start at 0.
TEST_F(VideoSound, ASeekPastTheEndIsAtTheEndFromAScript) {
  CEntityManager list;
  CScriptHost& host = CScriptHost::Instance();
  host.SetGlobal("MOVIE", movie);
  host.SetGlobal("SOUND", sound);
  ASSERT_TRUE(host.DoString("v = CreateVideoEntity(MOVIE, SOUND, false) v:PlayVideo()"));
  EXPECT_EQ("2", testsupport::ScriptText("v:GetDuration()"));
  const struct {
    const char* seconds;
    const char* time;
  } cases[] = {
      {"0.5", "0.5"}, {"1e300", "2"}, {"math.huge", "2"}, {"3", "2"},
      {"2", "2"},     {"-1", "0"},    {"0/0", "0"},       {"-math.huge", "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    ASSERT_TRUE(host.DoString(std::string("v:Seek(") + c.seconds + ")"));
    EXPECT_EQ(c.time, testsupport::ScriptText("v:GetTimePosition()"));
  }
  host.DoString("v:Destroy() v, MOVIE, SOUND = nil, nil, nil");
}

// A video that cannot be played makes no entity: from a script the creating
// call fails with an error naming the file (both forms, whatever is wrong).
TEST_F(VideoSound, AVideoThatCannotBePlayedIsTheCreatingCallsError) {
  CEntityManager list;
  CScriptHost& host = CScriptHost::Instance();
  const std::string missing = (dir / "none.ogv").string();
  host.SetGlobal("MISSING", missing);
  host.SetGlobal("NOT_VIDEO", sound);
  const unsigned long errorsBefore = host.ErrorCount();
  const struct {
    const char* call;
    std::string error;
  } cases[] = {
      {"CreateVideoEntity, MISSING", "Can't open video file: " + missing},
      {"CreateStreamVideoEntity, MISSING", "Can't open video file: " + missing},
      {"CreateVideoEntity, NOT_VIDEO", sound},
      {"CreateStreamVideoEntity, NOT_VIDEO", sound},
  };
  for (const auto& c : cases) {
    const std::string call = std::string("pcall(") + c.call + ", '', false)";
    EXPECT_EQ("false", testsupport::ScriptText(call)) << c.call;
    const std::string error = testsupport::ScriptText("select(2, " + call + ")");
    EXPECT_NE(std::string::npos, error.find(c.error)) << c.call << ": " << error;
  }
  EXPECT_EQ(errorsBefore, host.ErrorCount());  // caught by pcall
  EXPECT_FALSE(host.DoString("v = CreateVideoEntity(MISSING, '', false)"));
  EXPECT_EQ(errorsBefore + 1, host.ErrorCount());
  host.DoString("MISSING, NOT_VIDEO, v = nil, nil, nil");
}

}  // namespace

// "SetOnLastFrame" from a script puts the clock within the last frame, whatever
// the frame rate, decoding alone or on worker threads. Before, it sought to
// (frame count - 1) / the rate rounded to a whole number: at 30000/1001 that is
// 1.9667 s of 60 frames, within frame 58 (the last starts at 1.9686 s), at 25/2
// 1.7692 s of 24, within frame 22 (the last starts at 1.84 s). And it looked for a ready frame before it
// sought: decoding alone, the clip had the next frame ready at once (the first,
// on a video not yet played), and that was shown, the clock left at 0.
TEST_F(VideoSound, TheLastFrameOfAnyFrameRateFromAScript) {
  CEntityManager list;
  CScriptHost& host = CScriptHost::Instance();
  const struct {
    const char* fps;
    int frames;
    double span;
  } cases[] = {{"25", 60, 1 / 25.0}, {"30000/1001", 60, 1001 / 30000.0}, {"25/2", 24, 2 / 25.0}};
  for (const int workers : {0, 2})
    for (const auto& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.fps << ", " << workers << " workers");
      const std::string file = (dir / "rate.ogv").string();
      const std::string command = std::string(LUMARIS_BINARY_DIR) + "/bin/lumaris-make-movie '" + file +
                                  "' --size 16x16 --frames " + std::to_string(c.frames) + " --fps " + c.fps;
      ASSERT_EQ(0, std::system(command.c_str())) << command;
      host.SetGlobal("MOVIE", file);
      host.SetGlobal("WORKERS", workers);
      ASSERT_TRUE(
          host.DoString("v = CreateVideoEntity(MOVIE, '', false) v:SetNumWorkerThreads(WORKERS) v:SetOnLastFrame()"));
      const double at = std::stod(testsupport::ScriptText("v:GetTimePosition()"));
      const double end = std::stod(testsupport::ScriptText("v:GetDuration()"));
      EXPECT_NEAR(c.frames * c.span, end, 1e-5);
      EXPECT_GT(at, (c.frames - 1) * c.span);
      EXPECT_LE(at, end);
      host.DoString("v:Destroy() v = nil");
    }
  host.DoString("MOVIE, WORKERS = nil, nil");
}
