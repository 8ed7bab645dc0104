#pragma once
// Sound files made for a test: a constant level or a sine, in WAV, FLAC or Ogg
// Vorbis, at any rate and channel count.

#include <cstdint>
#include <string>

namespace testsupport {

enum class SoundFormat { Wav, Flac, Ogg };

struct ToneSpec {
  int rate = 44100;
  int channels = 1;
  int64_t frames = 44100;
  SoundFormat format = SoundFormat::Wav;
  // A sine of this frequency, or (0) a constant level.
  double frequency = 0.0;
  float level = 0.5f;
};

// Writes the file; false when libsndfile refuses.
bool WriteTone(const std::string& path, const ToneSpec& spec);

}  // namespace testsupport
