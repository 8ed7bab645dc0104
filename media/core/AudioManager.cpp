#include "media/core/AudioManager.h"

#include <cmath>

#include "platform/audio/AudioDevice.h"

int gTrackCount = 0;

namespace {
float Clamp01(float v) {
  if (std::isnan(v) || v < 0.0f) return 0.0f;
  return v > 1.0f ? 1.0f : v;
}
}  // namespace

CAudioManager::CAudioManager() = default;
CAudioManager::~CAudioManager() = default;

void CAudioManager::SetDevice(std::unique_ptr<lux::audio::CAudioDevice> device) { mDevice = std::move(device); }

void CAudioManager::SetSoundVolume(float volume) { mSoundVolume = Clamp01(volume); }
void CAudioManager::SetMusicVolume(float volume) { mMusicVolume = Clamp01(volume); }

void CAudioManager::PlaySound(const std::string& /*name*/, bool /*cyclic*/) {}

void CAudioManager::Update(float /*dt*/) {
  // No tracks exist yet.
}
