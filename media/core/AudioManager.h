#pragma once
// The engine's audio manager: the output device and every loaded sound as a
// track, in four lists by kind (sounds, music, ambient sounds, voices), found
// by name. It plays and stops tracks by name, remembers the music and ambient
// track that currently play, keeps the group volumes (sound, music, voice) and
// the fade speed that tracks read, and advances every track once per frame.
//
// Names are not keys: loading a name twice appends a second track; lookups
// take the first of that name, removals and the stops by name act on all.
//
// Without a device (no sound card) the game goes on silently: loads report
// success without loading, finds give null, the loaded-tests false, and plays,
// stops, removals and Update do nothing. Volumes are still stored.
//
// Ownership: the lists own their tracks through shared pointers; everyone else
// (entities, the current-track slots) keeps weak pointers. Update walks a
// snapshot of the lists, so an end callback may load, play or remove tracks.

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "media/core/Track.h"

namespace lux::audio {
class CAudioDevice;
}

// Number of audio tracks alive (raised by each track's construction, lowered by
// its destruction); logged when the audio manager is destroyed.
extern int gTrackCount;

class CAudioManager {
 public:
  using CTrack = SOLVFramework::CTrack;
  using CSoundTrack = SOLVFramework::CSoundTrack;
  using CVoiceTrack = SOLVFramework::CVoiceTrack;
  using CMusicTrack = SOLVFramework::CMusicTrack;
  using CAmbientSoundTrack = SOLVFramework::CAmbientSoundTrack;
  using EndCallback = CMusicTrack::EndCallback;

  CAudioManager();
  ~CAudioManager();
  CAudioManager(const CAudioManager&) = delete;
  CAudioManager& operator=(const CAudioManager&) = delete;

  // Replaces (and releases) the current device; null removes it. Tracks of the
  // old device are released first.
  void SetDevice(std::unique_ptr<lux::audio::CAudioDevice> device);
  bool HasDevice() const { return mDevice != nullptr; }
  lux::audio::CAudioDevice* GetDevice() const { return mDevice.get(); }
  // Deletes every track (sound, music, ambient, voice lists); nothing without a device.
  void ReleaseAllTracks();

  // Loads a file as a track of the kind under `name` with the volume (clamped
  // to 0..1). Sounds and voices are decoded whole, music and ambient sounds
  // streamed. A file that cannot be read gives false and a Warning row.
  bool LoadSound(const std::string& name, const std::string& file, float volume);
  bool LoadMusic(const std::string& name, const std::string& file, float volume);
  bool LoadAmbientSound(const std::string& name, const std::string& file, float volume);
  bool LoadVoice(const std::string& name, const std::string& file, float volume);

  std::shared_ptr<CSoundTrack> FindSound(const std::string& name) const;
  std::shared_ptr<CMusicTrack> FindMusic(const std::string& name) const;
  std::shared_ptr<CAmbientSoundTrack> FindAmbientSound(const std::string& name) const;
  std::shared_ptr<CVoiceTrack> FindVoice(const std::string& name) const;
  std::shared_ptr<CSoundTrack> GetSoundTrack(const std::string& name) const { return FindSound(name); }
  std::shared_ptr<CMusicTrack> GetMusicTrack(const std::string& name) const { return FindMusic(name); }
  std::shared_ptr<CVoiceTrack> GetVoiceTrack(const std::string& name) const { return FindVoice(name); }
  bool IsSoundLoaded(const std::string& name) const { return FindSound(name) != nullptr; }
  bool IsMusicLoaded(const std::string& name) const { return FindMusic(name) != nullptr; }
  bool IsAmbientSoundLoaded(const std::string& name) const { return FindAmbientSound(name) != nullptr; }
  bool IsVoiceLoaded(const std::string& name) const { return FindVoice(name) != nullptr; }

  // Remove every track of the name (the others keep their order). A removed
  // track falls silent; whoever still refers to it finds it gone.
  void RemoveSound(const std::string& name);
  void RemoveMusic(const std::string& name);
  void RemoveAmbientSound(const std::string& name);
  void RemoveVoice(const std::string& name);

  void PlaySound(const std::string& name, bool cyclic);
  void StopSound(const std::string& name);
  // Stops the current music (fading as `fading` says) and plays the named one,
  // which becomes current; a name that is not loaded changes nothing. The end
  // callback, when given, runs once when the music ends (it then plays once).
  void PlayMusic(const std::string& name, bool fading, EndCallback onEnd = EndCallback());
  void StopMusic(const std::string& name, bool fading);
  void StopMusicNow(const std::string& name);
  void PlayAmbientSound(const std::string& name, bool fading);
  void StopAmbientSound(const std::string& name, bool fading);
  void StopAmbientSoundNow(const std::string& name);
  // Focus loss and gain: the current music halts where it is and goes on.
  void PauseCurrentMusic();
  void ResumeCurrentMusic();
  std::string GetCurrentMusicTrackName() const;
  std::string GetCurrentAmbientSoundTrackName() const;
  std::shared_ptr<CMusicTrack> GetCurrentMusicTrack() const { return mCurrentMusic.lock(); }

  // Group volumes, clamped to 0..1 (NaN counts as 0); tracks pick them up at
  // their next update.
  void SetSoundVolume(float volume);
  void SetMusicVolume(float volume);
  void SetVoiceVolume(float volume);
  float GetSoundVolume() const { return mSoundVolume; }
  float GetMusicVolume() const { return mMusicVolume; }
  float GetVoiceVolume() const { return mVoiceVolume; }
  // Fade-level change per second at fading rate 1; at least 0.01.
  void SetFadeSpeed(float speed);
  float GetFadeSpeed() const { return mFadeSpeed; }

  // Updates every music, ambient, sound and voice track, in that order, and
  // reports a damaged sound found while it was decoded (ReportDamage).
  void Update(float dt);
  // A Warning row for a sound whose body is damaged, once per file name; the
  // sound plays what can be decoded. For the tracks' streams and other streams
  // opened on this manager's device (a movie's sound).
  void ReportDamage(lux::audio::CStream& stream);

  int TrackCount() const;

 private:
  template <class T>
  bool Load(std::vector<std::shared_ptr<T>>& list, const char* failure, bool streamed, const std::string& name,
            const std::string& file, float volume);

  std::unique_ptr<lux::audio::CAudioDevice> mDevice;
  std::vector<std::shared_ptr<CSoundTrack>> mSounds;
  std::vector<std::shared_ptr<CMusicTrack>> mMusic;
  std::vector<std::shared_ptr<CAmbientSoundTrack>> mAmbient;
  std::vector<std::shared_ptr<CVoiceTrack>> mVoices;
  float mSoundVolume = 1.0f;
  float mMusicVolume = 0.8f;
  float mVoiceVolume = 1.0f;
  float mFadeSpeed = 0.2f;
  std::weak_ptr<CMusicTrack> mCurrentMusic;
  std::weak_ptr<CAmbientSoundTrack> mCurrentAmbient;
  std::vector<std::shared_ptr<CTrack>> mSnapshot;  // reused by Update
  std::set<std::string> mDamagedFiles;             // reported once each
};
