#include "platform/audio/AudioDevice.h"

#include <SDL.h>

#include <cstring>

namespace lux::audio {
namespace {

void SilenceCallback(void* /*userdata*/, Uint8* stream, int len) { std::memset(stream, 0, static_cast<size_t>(len)); }

}  // namespace

std::unique_ptr<CAudioDevice> CAudioDevice::OpenDefault(const std::string& /*parameters*/, std::string* error) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    if (error) *error = SDL_GetError();
    return nullptr;
  }
  SDL_AudioSpec want;
  SDL_zero(want);
  want.freq = 44100;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = &SilenceCallback;
  SDL_AudioSpec have;
  SDL_zero(have);
  SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (id == 0) {
    if (error) *error = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  std::unique_ptr<CAudioDevice> device(new CAudioDevice());
  device->mDevice = id;
  device->mRate = have.freq;
  device->mChannels = have.channels;
  const char* driver = SDL_GetCurrentAudioDriver();
  device->mDriver = driver ? driver : "";
  SDL_PauseAudioDevice(id, 0);
  return device;
}

CAudioDevice::~CAudioDevice() {
  if (mDevice != 0) SDL_CloseAudioDevice(mDevice);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace lux::audio
