#pragma once
// The engine's audio manager. For now it holds the output device and the two
// group volumes; the track lists (sound, music, voice, ambient), fades and the
// mixer come with the audio subsystem.

#include <memory>
#include <string>

namespace lux::audio {
class CAudioDevice;
}

// Number of audio tracks alive (raised by each track's construction, lowered by
// its destruction); logged when the audio manager is destroyed.
extern int gTrackCount;

class CAudioManager {
 public:
  CAudioManager();
  ~CAudioManager();
  CAudioManager(const CAudioManager&) = delete;
  CAudioManager& operator=(const CAudioManager&) = delete;

  // Replaces (and releases) the current device; null removes it.
  void SetDevice(std::unique_ptr<lux::audio::CAudioDevice> device);
  bool HasDevice() const { return mDevice != nullptr; }
  lux::audio::CAudioDevice* GetDevice() const { return mDevice.get(); }

  // Group volumes, clamped to 0..1 (NaN counts as 0).
  void SetSoundVolume(float volume);
  void SetMusicVolume(float volume);
  float GetSoundVolume() const { return mSoundVolume; }
  float GetMusicVolume() const { return mMusicVolume; }

  // Plays the first sound track of that name (looped when cyclic). There are no
  // sound tracks yet, so nothing plays.
  void PlaySound(const std::string& name, bool cyclic);

  // Updates every music, ambient, sound and voice track, in that order.
  void Update(float dt);

 private:
  std::unique_ptr<lux::audio::CAudioDevice> mDevice;
  float mSoundVolume = 1.0f;
  float mMusicVolume = 1.0f;
};
