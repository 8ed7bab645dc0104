/*
 * Writes a test sound with libsndfile: the spec picks the container and sample encoding, then each
 * frame carries the same sample on every channel, either a constant level or a sine scaled by that
 * level.
 */
#include "SoundFiles.h"

#include <sndfile.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace testsupport {

bool WriteTone(const std::string& path, const ToneSpec& spec) {
  SF_INFO info;
  std::memset(&info, 0, sizeof(info));
  info.samplerate = spec.rate;
  info.channels = spec.channels;
  switch (spec.format) {
    case SoundFormat::Wav: info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT; break;
    case SoundFormat::Flac: info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16; break;
    case SoundFormat::Ogg: info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS; break;
  }
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!f) return false;
  std::vector<float> frame(static_cast<size_t>(spec.channels));
  const double pi = 3.14159265358979323846;
  for (int64_t i = 0; i < spec.frames; ++i) {
    float v = spec.level;
    // With frequency 441 at rate 44100, frame 25 has phase 2π·441·25/44100 = π/2, so it holds the
    // full level.
    if (spec.frequency > 0.0) v = spec.level * static_cast<float>(std::sin(2.0 * pi * spec.frequency * i / spec.rate));
    for (int c = 0; c < spec.channels; ++c) frame[static_cast<size_t>(c)] = v;
    sf_writef_float(f, frame.data(), 1);
  }
  sf_close(f);
  return true;
}

}  // namespace testsupport
