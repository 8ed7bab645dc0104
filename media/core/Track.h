#pragma once
// Tracks: one loaded sound of the audio manager each, with its own volume, a
// fade level and the rules for how it starts, stops, fades and ends.
//
// Sound and voice tracks are decoded whole and may repeat by themselves
// (cyclic); music and ambient tracks are streamed and either repeat in the
// stream or call an end callback once. A track reads its group volume and the
// fade speed from its manager at every update.
//
// Tracks are shared: the manager's lists own them, users (entities, the
// current-track slots) keep std::weak_ptr, so a removal never leaves anyone
// with a dangling track. A removed track is detached: it falls silent and its
// updates do nothing.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace lux::audio {
class CStream;
}
class CAudioManager;

namespace SOLVFramework {

class CTrack {
 public:
  CTrack(std::string name, std::shared_ptr<lux::audio::CStream> stream, CAudioManager* manager, int sampleRate);
  virtual ~CTrack();
  CTrack(const CTrack&) = delete;
  CTrack& operator=(const CTrack&) = delete;

  virtual void Update(float dt) = 0;
  virtual void ApplyVolume() = 0;

  const std::string& GetName() const { return mName; }
  // Own volume, kept within [0, 1].
  void SetVolume(float v);
  float GetVolume() const { return mVolume; }
  // Fade level, kept within [0.001, 0.999].
  void SetFadeLevel(float v);
  float GetFadeLevel() const { return mFadeLevel; }
  void SetFading(bool on) { mFading = on; }
  bool IsFading() const { return mFading; }
  // Multiplies the manager's fade speed; at least 0.01.
  void SetFadingRate(float r);
  float GetFadingRate() const { return mFadingRate; }
  void SetFadeOnPlay(bool on) { mFadeOnPlay = on; }
  bool IsFadeOnPlay() const { return mFadeOnPlay; }
  void SetFadeOnStop(bool on) { mFadeOnStop = on; }
  bool IsFadeOnStop() const { return mFadeOnStop; }
  bool IsFadingIn() const { return mFadingIn; }
  bool IsFadingOut() const { return mFadingOut; }
  bool IsPaused() const { return mPaused; }
  int GetSampleRate() const { return mSampleRate; }
  // Seconds at the file's own rate; 0 when the rate or the length is unknown.
  float GetDuration() const { return mDuration; }
  float GetPosition() const;
  // Seconds at the file's own rate, set on the stream when it can seek.
  void SetPositionSeconds(float seconds);
  bool IsPlaying() const;
  // The output stream (null for a track without one).
  std::shared_ptr<lux::audio::CStream> GetSound() const { return mStream; }
  lux::audio::CStream* Stream() const { return mStream.get(); }
  CAudioManager* GetManager() const { return mManager; }
  // The manager let go of this track: it stops, and updates do nothing.
  void Detach();

 protected:
  // The shared fade step; false when a fade-out ended (stream stopped and
  // rewound, volume applied) and the update ends there.
  bool FadeStep(float dt);
  void ApplyGroupVolume(float group);
  float FadeSpeed() const;

  std::string mName;
  float mFadeLevel = 0.999f;
  float mVolume = 1.0f;
  bool mFading = false;
  float mFadingRate = 1.0f;
  CAudioManager* mManager;
  std::shared_ptr<lux::audio::CStream> mStream;
  bool mFadingIn = false;
  bool mFadingOut = false;
  bool mFadeOnPlay = true;
  bool mFadeOnStop = true;
  bool mPaused = false;
  int mSampleRate;
  float mDuration = 0.0f;
};

class CSoundTrack : public CTrack {
 public:
  using CTrack::CTrack;
  void Update(float dt) override;
  void ApplyVolume() override;
  void Play(bool cyclic);
  void Stop();
  void Pause();
  void SetStreamResetOnPlay(bool on) { mResetOnPlay = on; }
  bool IsStreamResetOnPlay() const { return mResetOnPlay; }
  bool IsCyclic() const { return mCyclic; }

 protected:
  bool mCyclic = false;
  bool mResetOnPlay = false;
};

class CVoiceTrack : public CSoundTrack {
 public:
  using CSoundTrack::CSoundTrack;
  void ApplyVolume() override;
};

class CMusicTrack : public CTrack {
 public:
  using EndCallback = std::function<void()>;
  using CTrack::CTrack;
  ~CMusicTrack() override;
  void Update(float dt) override;
  void ApplyVolume() override;
  void Play() { Play(EndCallback()); }
  void Play(EndCallback onEnd);
  void Stop();
  void Pause();
  // Plays again with the callback it has (resumes when paused).
  void Resume();
  void CheckEnd();
  bool HasEndCallback() const { return static_cast<bool>(mEndCallback); }

 protected:
  EndCallback mEndCallback;
};

class CAmbientSoundTrack : public CMusicTrack {
 public:
  using CMusicTrack::CMusicTrack;
  void ApplyVolume() override;
};

}  // namespace SOLVFramework
