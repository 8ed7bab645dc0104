#pragma once
// The audio output device (SDL2 audio). The mixer that fills it belongs to the
// audio manager; until it exists the device plays silence.

#include <memory>
#include <string>

namespace lux::audio {

class CAudioDevice {
 public:
  // Opens the default output device. `parameters` is the audio library's option
  // text ("global=false"); no option changes anything here. Null when no device
  // opens (no sound card, no audio server, SDL's driver refuses); `error` then
  // holds the reason.
  static std::unique_ptr<CAudioDevice> OpenDefault(const std::string& parameters, std::string* error = nullptr);

  ~CAudioDevice();
  CAudioDevice(const CAudioDevice&) = delete;
  CAudioDevice& operator=(const CAudioDevice&) = delete;

  int SampleRate() const { return mRate; }
  int Channels() const { return mChannels; }
  // The SDL driver in use ("pulseaudio", "alsa", "dummy", ...).
  const std::string& DriverName() const { return mDriver; }

 private:
  CAudioDevice() = default;
  unsigned mDevice = 0;  // SDL_AudioDeviceID
  int mRate = 0;
  int mChannels = 0;
  std::string mDriver;
};

}  // namespace lux::audio
