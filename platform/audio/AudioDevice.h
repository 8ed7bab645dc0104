#pragma once
// The audio output device (SDL2 audio) and the mixer that fills it.
//
// The SDL callback asks the mixer for each buffer; a feeder thread decodes the
// streamed sounds ahead, woken after every buffer. A manual device has a mixer
// and no SDL device: its owner renders buffers itself (tests, benchmarks), and
// streamed sounds are decoded inline before each buffer, so the result depends
// only on the calls made.

#include <memory>
#include <string>

namespace lux::audio {

class CMixer;

class CAudioDevice {
 public:
  // Opens the default output device. `parameters` is the audio library's option
  // text ("global=false"); no option changes anything here. Null when no device
  // opens (no sound card, no audio server, SDL's driver refuses); `error` then
  // holds the reason.
  static std::unique_ptr<CAudioDevice> OpenDefault(const std::string& parameters, std::string* error = nullptr);
  // A device without output, rendered by hand through Mixer().Render.
  static std::unique_ptr<CAudioDevice> CreateManual(int sampleRate);

  ~CAudioDevice();
  CAudioDevice(const CAudioDevice&) = delete;
  CAudioDevice& operator=(const CAudioDevice&) = delete;

  int SampleRate() const { return mRate; }
  int Channels() const { return mChannels; }
  // The SDL driver in use ("pulseaudio", "alsa", "dummy", "disk", ...); empty
  // for a manual device.
  const std::string& DriverName() const { return mDriver; }
  CMixer& Mixer() const { return *mMixer; }
  // Streamed sounds are decoded ahead on a thread of the device's own; false
  // when none could be started (the callback decodes them before each part).
  bool HasFeeder() const { return mFeeder != nullptr; }
  const std::shared_ptr<CMixer>& SharedMixer() const { return mMixer; }

 private:
  struct Feeder;
  CAudioDevice() = default;
  static void Callback(void* userdata, unsigned char* stream, int len);
  unsigned mDevice = 0;  // SDL_AudioDeviceID
  int mRate = 0;
  int mChannels = 0;
  std::string mDriver;
  std::shared_ptr<CMixer> mMixer;
  std::unique_ptr<Feeder> mFeeder;
};

}  // namespace lux::audio
