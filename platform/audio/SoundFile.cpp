#include "platform/audio/SoundFile.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/os/PathResolver.h"

namespace lux::audio {

void ToStereo(const float* in, int channels, int64_t frames, float* out) {
  if (channels == 2) {
    std::memcpy(out, in, sizeof(float) * 2 * static_cast<size_t>(frames));
    return;
  }
  if (channels == 1) {
    for (int64_t i = 0; i < frames; ++i) out[2 * i] = out[2 * i + 1] = in[i];
    return;
  }
  const float side = 0.70710678f;
  const float scale = 1.0f / (1.0f + side * static_cast<float>(channels - 2));
  for (int64_t i = 0; i < frames; ++i) {
    const float* f = in + i * channels;
    float extra = 0.0f;
    for (int c = 2; c < channels; ++c) extra += f[c];
    extra *= side;
    out[2 * i] = (f[0] + extra) * scale;
    out[2 * i + 1] = (f[1] + extra) * scale;
  }
}

std::unique_ptr<CSoundFile> CSoundFile::Open(const std::string& path, std::string* error) {
  const std::string resolved = lux::os::ResolvePath(path);
  SF_INFO info;
  std::memset(&info, 0, sizeof(info));
  SNDFILE* f = sf_open(resolved.c_str(), SFM_READ, &info);
  if (f == nullptr) {
    if (error) *error = sf_strerror(nullptr);
    return nullptr;
  }
  if (info.channels <= 0 || info.channels > 64) {
    if (error) *error = "unsupported channel count " + std::to_string(info.channels);
    sf_close(f);
    return nullptr;
  }
  std::unique_ptr<CSoundFile> file(new CSoundFile());
  file->mFile = f;
  file->mInfo.channels = info.channels;
  file->mInfo.sampleRate = info.samplerate > 0 ? info.samplerate : 0;
  // Streams of unknown length report the largest count.
  file->mInfo.frames = (info.frames > 0 && info.frames < std::numeric_limits<sf_count_t>::max() / 2) ? info.frames : 0;
  file->mInfo.seekable = info.seekable != 0;
  // Samples beyond full scale (float files) are clipped by the mix, not here.
  sf_command(f, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
  return file;
}

CSoundFile::~CSoundFile() {
  if (mFile) sf_close(static_cast<SNDFILE*>(mFile));
}

int64_t CSoundFile::ReadStereo(float* out, int64_t frames) {
  if (frames <= 0) return 0;
  SNDFILE* f = static_cast<SNDFILE*>(mFile);
  if (mInfo.channels == 2) return sf_readf_float(f, out, frames);
  const size_t need = static_cast<size_t>(frames) * static_cast<size_t>(mInfo.channels);
  if (mScratch.size() < need) mScratch.resize(need);
  int64_t got = sf_readf_float(f, mScratch.data(), frames);
  if (got > 0) ToStereo(mScratch.data(), mInfo.channels, got, out);
  return got > 0 ? got : 0;
}

bool CSoundFile::Seek(int64_t frame) {
  if (frame < 0) frame = 0;
  return sf_seek(static_cast<SNDFILE*>(mFile), frame, SEEK_SET) == frame;
}

std::vector<float> CSoundFile::ReadAll() {
  std::vector<float> all;
  if (mInfo.frames > 0) all.reserve(static_cast<size_t>(mInfo.frames) * 2);
  const int64_t chunk = 16384;
  std::vector<float> buf(static_cast<size_t>(chunk) * 2);
  for (;;) {
    int64_t got = ReadStereo(buf.data(), chunk);
    if (got <= 0) break;
    all.insert(all.end(), buf.begin(), buf.begin() + got * 2);
  }
  return all;
}

}  // namespace lux::audio
