/*
 * Decodes a sound file through libsndfile into interleaved stereo floats and records what is wrong
 * with its body. Open resolves the path, rejects channel counts outside 1 to 64, copies the header
 * into SoundInfo, scans the library's log for a short sound chunk, then turns on float
 * normalisation. ReadStereo reads straight into the caller's buffer for stereo files, or through
 * mScratch and ToStereo otherwise, and advances mPosition. A short read runs CheckEnd, which keeps
 * the first damage found. ReadAll reads in chunks up to a cap, then probes one more frame to tell
 * a cut from a natural end.
 */
#include "platform/audio/SoundFile.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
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
  // For 6 channels, scale = 1 / (1 + 4 · 0.7071) ≈ 0.261, so 1.0 on all six gives (1 + 2.828) ·
  // 0.261 = 1.0 on each side.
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
  // The upper bound also limits mScratch, which holds frames × channels floats.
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
  file->mInfo.lengthKnown = info.frames >= 0 && info.frames < std::numeric_limits<sf_count_t>::max() / 2;
  // A zero, negative or unknown length gives 0, so ReadAll reserves nothing up front.
  file->mInfo.frames = (file->mInfo.lengthKnown && info.frames > 0) ? info.frames : 0;
  file->mInfo.seekable = info.seekable != 0;
  file->CheckChunks();
  // Samples beyond full scale (float files) are clipped by the mix, not here.
  sf_command(f, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
  return file;
}

void CSoundFile::CheckChunks() {
  // The library notes a sound-data chunk ("data" in WAV, "SSND" in AIFF) that
  // claims more bytes than the file holds as "data : 2646 (should be 1301)".
  char log[4096] = {0};
  // The buffer is zeroed, so the log text always ends in a NUL even when the library fills it.
  sf_command(static_cast<SNDFILE*>(mFile), SFC_GET_LOG_INFO, log, sizeof log);
  for (const char* line = log; *line;) {
    const char* end = std::strchr(line, '\n');
    const std::string text(line, end ? static_cast<size_t>(end - line) : std::strlen(line));
    long long declared = 0, held = 0;
    char chunk[8] = {0};
    // "%4s" keeps at most four characters in the 8-byte chunk. "data : 2646 (should be 1301)"
    // gives declared 2646 and held 1301, so the damage reads "1301 of the 2646 bytes".
    if (std::sscanf(text.c_str(), "%4s : %lld (should be %lld)", chunk, &declared, &held) == 3 &&
        (std::strcmp(chunk, "data") == 0 || std::strcmp(chunk, "SSND") == 0) && held < declared) {
      mDamage = "its sound data is cut short: " + std::to_string(held) + " of the " + std::to_string(declared) +
                " bytes it declares are there";
      return;
    }
    if (!end) break;
    line = end + 1;
  }
}

void CSoundFile::CheckEnd() {
  // The first damage found stays; later short reads do not overwrite it.
  if (!mDamage.empty()) return;
  SNDFILE* f = static_cast<SNDFILE*>(mFile);
  // A decoder error is checked first, then a stream with no length, whose end always counts as
  // damage, then a shortfall against the declared frames.
  if (sf_error(f) != SF_ERR_NO_ERROR)
    mDamage = std::string("the decoder reports: ") + sf_strerror(f);
  else if (!mInfo.lengthKnown)
    mDamage = "it does not give its length (its end is missing)";
  else if (mPosition < mInfo.frames)
    mDamage = "only " + std::to_string(mPosition) + " of the " + std::to_string(mInfo.frames) +
              " frames it declares could be decoded";
}

CSoundFile::~CSoundFile() {
  if (mFile) sf_close(static_cast<SNDFILE*>(mFile));
}

int64_t CSoundFile::ReadStereo(float* out, int64_t frames) {
  // Requests of zero or fewer frames read nothing and never run CheckEnd.
  if (frames <= 0) return 0;
  SNDFILE* f = static_cast<SNDFILE*>(mFile);
  int64_t got;
  if (mInfo.channels == 2) {
    got = sf_readf_float(f, out, frames);
  } else {
    const size_t need = static_cast<size_t>(frames) * static_cast<size_t>(mInfo.channels);
    // The scratch buffer only grows and is reused across calls.
    if (mScratch.size() < need) mScratch.resize(need);
    got = sf_readf_float(f, mScratch.data(), frames);
    if (got > 0) ToStereo(mScratch.data(), mInfo.channels, got, out);
  }
  // A negative library result counts as nothing read, so mPosition never moves back.
  if (got < 0) got = 0;
  mPosition += got;
  // This also fires at the exact end of a whole file; CheckEnd then finds mPosition equal to the
  // declared frames and records nothing.
  if (got < frames) CheckEnd();
  return got;
}

bool CSoundFile::Seek(int64_t frame) {
  // Negative targets are clamped to the first frame.
  if (frame < 0) frame = 0;
  const sf_count_t at = sf_seek(static_cast<SNDFILE*>(mFile), frame, SEEK_SET);
  // mPosition changes only when the seek succeeds. The result is true only when the seek lands
  // exactly on the requested frame.
  if (at >= 0) mPosition = at;
  return at == frame;
}

std::vector<float> CSoundFile::ReadAll(int64_t maxFrames) {
  std::vector<float> all;
  // The length a file declares is only a hint: a few bytes can declare hours.
  if (mInfo.frames > 0) all.reserve(static_cast<size_t>(std::min(mInfo.frames, maxFrames)) * 2);
  const int64_t chunk = 16384;
  std::vector<float> buf(static_cast<size_t>(chunk) * 2);
  for (int64_t read = 0; read < maxFrames;) {
    int64_t got = ReadStereo(buf.data(), std::min(chunk, maxFrames - read));
    // A short read has already run CheckEnd inside ReadStereo.
    if (got <= 0) return all;
    all.insert(all.end(), buf.begin(), buf.begin() + got * 2);
    read += got;
  }
  float probe[2 * 16];
  // Only one frame is requested, even though probe has room for 16. Any frame past maxFrames means
  // the sound was cut. An earlier damage is kept instead.
  if (mDamage.empty() && ReadStereo(probe, 1) > 0)
    mDamage = "it is longer than the " + std::to_string(maxFrames) +
              " frames a sound loaded whole may have; the rest is left out";
  return all;
}

}  // namespace lux::audio
