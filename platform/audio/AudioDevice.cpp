#include "platform/audio/AudioDevice.h"

#include <SDL.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/audio/Mixer.h"
#include "platform/os/Threads.h"

namespace lux::audio {

// Decodes the streamed sounds ahead, outside the audio callback.
struct CAudioDevice::Feeder {
  std::mutex mutex;
  std::condition_variable wake;
  bool quit = false;
  bool requested = false;
  std::thread thread;

  void Run(CMixer* mixer) {
    std::unique_lock<std::mutex> lock(mutex);
    while (!quit) {
      wake.wait_for(lock, std::chrono::milliseconds(20), [this] { return quit || requested; });
      if (quit) break;
      requested = false;
      lock.unlock();
      mixer->Feed();
      lock.lock();
    }
  }
  static void Request(void* user) {
    Feeder* f = static_cast<Feeder*>(user);
    {
      std::lock_guard<std::mutex> lock(f->mutex);
      f->requested = true;
    }
    f->wake.notify_one();
  }
};

std::unique_ptr<CAudioDevice> CAudioDevice::OpenDefault(const std::string& /*parameters*/, std::string* error) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    if (error) *error = SDL_GetError();
    return nullptr;
  }
  std::unique_ptr<CAudioDevice> device(new CAudioDevice());
  SDL_AudioSpec want;
  SDL_zero(want);
  want.freq = 44100;
  want.format = AUDIO_F32SYS;  // SDL converts to what the hardware takes
  want.channels = 2;
  want.samples = 1024;
  want.callback = &CAudioDevice::Callback;
  want.userdata = device.get();
  SDL_AudioSpec have;
  SDL_zero(have);
  // The mixer works at whatever rate the device prefers (sounds are resampled
  // while mixing); format and channels stay ours. The device opens paused.
  SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (id == 0) {
    if (error) *error = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  device->mDevice = id;
  device->mRate = have.freq;
  device->mChannels = have.channels;
  const char* driver = SDL_GetCurrentAudioDriver();
  device->mDriver = driver ? driver : "";
  device->mMixer = CMixer::Create(have.freq);
  device->mFeeder = std::make_unique<Feeder>();
  Feeder* feeder = device->mFeeder.get();
  CMixer* mixer = device->mMixer.get();
  if (lux::os::StartThread("Audio", "streamed sounds are decoded in the sound device's callback", feeder->thread,
                           [feeder, mixer] { feeder->Run(mixer); })) {
    mixer->SetFeedRequest(&Feeder::Request, feeder);
  } else {
    // Without the feeder (no thread to be had) the callback decodes before
    // each part it mixes, as a manual device does: the sound plays on.
    device->mFeeder.reset();
    mixer->SetInlineFeeding(true);
  }
  SDL_PauseAudioDevice(id, 0);
  return device;
}

std::unique_ptr<CAudioDevice> CAudioDevice::CreateManual(int sampleRate) {
  std::unique_ptr<CAudioDevice> device(new CAudioDevice());
  device->mMixer = CMixer::Create(sampleRate);
  device->mMixer->SetInlineFeeding(true);
  device->mRate = device->mMixer->SampleRate();
  device->mChannels = 2;
  return device;
}

void CAudioDevice::Callback(void* userdata, unsigned char* stream, int len) {
  CAudioDevice* device = static_cast<CAudioDevice*>(userdata);
  device->mMixer->Render(reinterpret_cast<float*>(stream), len / static_cast<int>(2 * sizeof(float)));
}

CAudioDevice::~CAudioDevice() {
  if (mDevice != 0) {
    SDL_CloseAudioDevice(mDevice);  // no callback runs after this
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  if (mFeeder) {
    {
      std::lock_guard<std::mutex> lock(mFeeder->mutex);
      mFeeder->quit = true;
    }
    mFeeder->wake.notify_one();
    if (mFeeder->thread.joinable()) mFeeder->thread.join();
    mMixer->SetFeedRequest(nullptr, nullptr);
  }
}

}  // namespace lux::audio
