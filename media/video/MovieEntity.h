#pragma once
// An Ogg Theora movie played inside a scene: the entity reads and decodes the
// file itself as its clock advances, converts the frame it shows into a
// texture and draws it at its screen position, angle, scale and opacity. The
// movie's sound is a separate file; while it plays its position is the clock.
// Options: soft (transparent) edges and a colour key that makes a green, red or
// blue background transparent. At the end the movie repeats, closes itself or
// keeps its last frame.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/Entity.h"
#include "platform/core/LUX.h"
#include "platform/drawing/OwnedPicture.h"
#include "platform/video/ColourConvert.h"
#include "screens/ScreenMediaChild.h"

class CAudioManager;
class luxSprite;
namespace lux::audio {
class CStream;
}
namespace lux::video {
class CDecodeAhead;
}

namespace SOLVFramework {

class CMovieEntity : public CEntity, public Orrery::IScreenMediaChild {
 public:
  CMovieEntity();
  ~CMovieEntity() override;

  void Update(float dt) override;
  void Render() override;
  // The screen's pause and resume: the clock and the sound stand still.
  void Stop() override;
  void Go() override;
  bool IsMovie() const override { return true; }
  // The sound follows the audio manager's sound (or music) volume.
  virtual void ApplyVolume();

  // 1 playing, -1 already playing, 0 the file cannot be opened or holds no
  // Theora stream (a Warning row says which).
  int PlayMovie(const std::string& movieFile, const std::string& soundFile);
  void StopMovie();
  bool IsPlaying() const { return mPlaying; }
  void SetRepeat(bool on) { mRepeat = on; }
  void SetAlpha(bool on, int mode);
  void SetAlphaSettings(int low, int boost, int high);
  void SetSoftEdges(bool on) { mSoftEdges = on; }
  void SetSoftSizeXY(int x, int y);
  void SetUseSfxVolume(bool on);
  void SetDestroyOnEnd(bool on) { mDestroyOnEnd = on; }
  void SetBlendMode(int mode);
  // The movie's length in seconds (read from a second handle on the file, so
  // playback is not disturbed); -1 before a movie was started.
  float GetDuration();
  float GetTimePosition() const;

  // The audio manager whose device plays the sound (the engine's by default).
  void SetAudioManager(CAudioManager* audio) { mAudio = audio; }
  // What the tests look at.
  const lux::video::SColourKey& ColourKey() const { return mKey; }
  HTEXTURE FrameTexture() const { return mTexture; }
  int FramesShown() const { return mFramesShown; }
  const lux::audio::CStream* Sound() const { return mSound.get(); }
  // Decodes ahead on a thread of its own (false: on the thread that updates it,
  // because no thread could be started).
  bool DecodesAhead() const;
  // Called with each frame the movie shows: its planes and where its picture
  // (the movie's width x height) starts in them.
  using FrameWatch = std::function<void(const lux::video::SPlane planes[3], int x, int y)>;
  void WatchFramesForTests(FrameWatch watch) { mWatch = std::move(watch); }

 private:
  void Close();
  bool Restart();
  void CreateFrameSprite();
  void DecodeFrame();
  void EndReached();

  std::unique_ptr<lux::video::CDecodeAhead> mReader;
  CAudioManager* mAudio = nullptr;
  std::shared_ptr<lux::audio::CStream> mSound;
  int mSoundRate = 0;
  std::string mMovieFile, mSoundFile;
  Orrery::TOwnedPicture<luxSprite> mSprite{this};
  HTEXTURE mTexture = nullptr;
  int mTextureWidth = 0, mTextureHeight = 0;
  bool mPlaying = false;
  bool mRepeat = false;
  bool mDestroyOnEnd = true;
  lux::video::SColourKey mKey;
  bool mSoftEdges = false;
  int mSoftX = 20, mSoftY = 20;
  double mElapsed = 0.0;
  bool mUseSfxVolume = true;
  float mDuration = -1.0f;
  int mBlendMode = 2;
  int mFramesShown = 0;
  FrameWatch mWatch;
};

// A new movie entity queued into the engine's entity list.
CMovieEntity* CreateMovieEntity();

}  // namespace SOLVFramework
