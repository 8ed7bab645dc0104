#pragma once
// A sound file read through libsndfile (WAV, Ogg Vorbis, FLAC, ...), handed out
// as stereo float frames at the file's own rate: mono plays on both channels,
// more than two channels are mixed down (see ReadStereo).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lux::audio {

struct SoundInfo {
  int channels = 0;
  int sampleRate = 0;  // frames per second; 0 when the file does not say
  int64_t frames = 0;  // length in frames; 0 when unknown
  bool lengthKnown = false;
  bool seekable = false;
};

class CSoundFile {
 public:
  // Opens `path` (resolved the scripts' way). Null when it cannot be opened or
  // holds no usable sound; `error` then says why.
  static std::unique_ptr<CSoundFile> Open(const std::string& path, std::string* error = nullptr);
  ~CSoundFile();
  CSoundFile(const CSoundFile&) = delete;
  CSoundFile& operator=(const CSoundFile&) = delete;

  const SoundInfo& Info() const { return mInfo; }
  // Reads up to `frames` frames as interleaved stereo floats into `out` (room for
  // 2 * frames). Returns the frames read; fewer at the end of the file.
  int64_t ReadStereo(float* out, int64_t frames);
  // Moves the read position to `frame`; false when the file cannot seek there.
  bool Seek(int64_t frame);
  // Reads the rest of the file (stereo), at most `maxFrames` frames: a longer
  // sound is cut there (a damage, see below), whatever length it declares.
  std::vector<float> ReadAll(int64_t maxFrames);
  // Empty, or what is wrong with the file's body: found when the file is opened
  // (a sound chunk that claims more than the file holds) or when reading reaches
  // its end (fewer frames than the file declares, a decoder error, no length at
  // all). The sound plays up to (or around) the damage all the same.
  const std::string& Damage() const { return mDamage; }

 private:
  CSoundFile() = default;
  void CheckChunks();
  void CheckEnd();

  void* mFile = nullptr;  // SNDFILE*
  SoundInfo mInfo;
  std::vector<float> mScratch;
  int64_t mPosition = 0;  // the next frame a read gives
  std::string mDamage;
};

// Interleaved frames of `channels` channels to stereo: 1 channel goes to both
// sides, 2 stay as they are, and from 3 up the first two are left and right and
// every further channel is added to both at -3 dB, the sum scaled so that full
// scale on every channel stays full scale.
void ToStereo(const float* in, int channels, int64_t frames, float* out);

}  // namespace lux::audio
