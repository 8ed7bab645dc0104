#pragma once
// Entities that put one loaded track of the audio manager into a scene: sound
// and voice entities (play, stop, pause, loop, fade and position an effect or a
// voice; the screen's pause halts them) and music and ambient-sound entities
// (play and stop with or without a fade; a music entity can call the scripts
// back when its music ends). They draw nothing.
//
// The tracks belong to the audio manager; an entity keeps a weak reference, so
// a track removed from the manager is simply gone for the entity (its methods
// then act as without a track). Seconds are at the file's own rate.

#include <functional>
#include <memory>
#include <string>

#include "framework/Entity.h"
#include "media/core/Track.h"
#include "screens/ScreenMediaChild.h"

class CAudioManager;

namespace Orrery {

// The engine's audio manager (null without an engine).
CAudioManager* EngineAudioManager();

class CSoundEntity : public SOLVFramework::CEntity, public IScreenMediaChild {
 public:
  // Looks the sound up by name in `audio` (the engine's when null).
  explicit CSoundEntity(const std::string& trackName, CAudioManager* audio = nullptr);
  ~CSoundEntity() override;

  void Update(float dt) override;
  // The screen's pause: a playing sound halts where it is (suspended).
  void Stop() override;
  // The screen's resume: a suspended sound goes on, unless stopped meanwhile.
  void Go() override;
  // Own volume within [0.001, 0.999]; the track gets it times the group volume.
  virtual void SetVolume(float v);

  void PlaySound(bool cyclic);
  void StopSound();
  void PauseSound();
  void SetCyclic(bool on) { mCyclic = on; }
  void SetFadeOnPlay(bool on);
  void SetFadeOnStop(bool on);
  void SetFadingRate(float rate);
  void SetFading(bool on);
  bool IsFading() const;
  bool IsFadeOnPlay() const;
  bool IsFadeOnStop() const;
  void SetStreamResetOnPlay(bool on);
  float GetFadingRate() const;
  float GetDuration() const;
  float GetPosition() const;
  // Moves the sound when its stream can seek; otherwise nothing.
  void SetPosition(float seconds);
  bool IsPlaying() const;
  // Forgets the track; it stays loaded in the manager.
  void ReleaseTrack() { mTrack.reset(); }

  float GetVolume() const { return mVolume; }
  bool IsStopped() const { return mStopped; }
  bool IsSuspended() const { return mSuspended; }
  bool HasTrack() const { return Track() != nullptr; }
  // The track while the manager still has it (null otherwise).
  std::shared_ptr<SOLVFramework::CSoundTrack> GetTrack() const { return Track(); }

 protected:
  CSoundEntity(const std::string& trackName, CAudioManager* audio, std::weak_ptr<SOLVFramework::CSoundTrack> track);
  // The track while the manager still has it.
  std::shared_ptr<SOLVFramework::CSoundTrack> Track() const;
  virtual float GroupVolume() const;

  bool mCyclic = false;
  bool mSuspended = false;
  bool mStopped = true;
  float mVolume = 1.0f;
  std::string mTrackName;
  CAudioManager* mAudio;
  std::weak_ptr<SOLVFramework::CSoundTrack> mTrack;
};

class CVoiceEntity : public CSoundEntity {
 public:
  explicit CVoiceEntity(const std::string& trackName, CAudioManager* audio = nullptr);
  // Restarts a cyclic voice; its volume is set only by SetVolume.
  void Update(float dt) override;

 protected:
  float GroupVolume() const override;
};

class CMusicEntity : public SOLVFramework::CEntity {
 public:
  using EndCallback = std::function<void()>;
  explicit CMusicEntity(const std::string& trackName, CAudioManager* audio = nullptr);
  ~CMusicEntity() override;

  // Plays the track with the fading flag set to `fade`; without a callback the
  // music repeats, with one it plays once and calls it at its end.
  void PlayMusic(bool fade, EndCallback onEnd = EndCallback());
  void StopMusic(bool fade);
  void PauseMusic();
  void SetVolume(float v);
  float GetVolume() const;
  void SetFadingRate(float rate);
  float GetFadingRate() const;
  float GetDuration() const;
  bool IsFading() const;
  bool IsPlaying() const;
  bool HasTrack() const { return Track() != nullptr; }

 protected:
  CMusicEntity(const std::string& trackName, std::weak_ptr<SOLVFramework::CMusicTrack> track);
  std::shared_ptr<SOLVFramework::CMusicTrack> Track() const;

  std::string mTrackName;
  std::weak_ptr<SOLVFramework::CMusicTrack> mTrack;
};

class CAmbientSoundEntity : public CMusicEntity {
 public:
  explicit CAmbientSoundEntity(const std::string& trackName, CAudioManager* audio = nullptr);
  void PlayAmbientSound(bool fade) { PlayMusic(fade); }
  void StopAmbientSound(bool fade) { StopMusic(fade); }
  void PauseAmbientSound() { PauseMusic(); }
};

}  // namespace Orrery
