#pragma once
// The mixer: every playing sound summed into one stereo float buffer at the
// device rate, clamped to full scale.
//
// A sound (`CStream`) is either decoded whole when it is opened (effects,
// voices) or streamed: its file is decoded ahead into a ring buffer by `Feed`,
// which runs outside the audio callback (the device's feeder thread, or inline
// before each `Render` of a mixer without a device). `Render` only reads
// memory: it never decodes, opens or seeks a file. Sounds at another rate than
// the device are resampled (linear interpolation) while mixing.
//
// Threads: the main thread calls the stream operations, the audio callback calls
// `Render`, the feeder calls `Feed`. Play state, volume and ring positions are
// shared under one short lock that `Render` holds for one buffer.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/audio/SoundFile.h"

namespace lux::audio {

class CMixer;

class CStream {
 public:
  ~CStream();
  CStream(const CStream&) = delete;
  CStream& operator=(const CStream&) = delete;

  // Starts (or goes on) from the current position.
  void Play();
  // Halts without rewinding.
  void Stop();
  bool IsPlaying() const { return mPlaying.load(std::memory_order_acquire); }
  // Back to the first frame (playing or not).
  void Reset() { SetPosition(0); }
  // With repeat the sound starts over when it reaches its end; without it, it
  // stops and rewinds to 0 there.
  void SetRepeat(bool repeat);
  bool GetRepeat() const;
  // Gain 0..1 (clamped; NaN counts as 0). Changes are ramped over one buffer.
  // Set and read from one thread (the main thread).
  void SetVolume(float volume);
  float GetVolume() const;
  bool IsSeekable() const { return mSeekable; }
  bool IsStreamed() const { return mFile != nullptr; }
  // Length in frames of the file's rate; 0 when the file does not tell.
  int64_t GetLength() const { return mLength; }
  // Frames at the file's rate. A position at or past the end is the end.
  void SetPosition(int64_t frame);
  int64_t GetPosition() const;
  int GetSampleRate() const { return mRate; }
  // Streamed: frames decoded ahead and not played yet (diagnostics and tests).
  int64_t BufferedFrames() const;
  // The file as it was named when opened.
  const std::string& Path() const { return mPath; }
  // What is wrong with the file's body (see CSoundFile::Damage), given once: the
  // first call after the damage was found returns it, every other call "".
  // Whole sounds know it when opened, streamed ones when decoding reaches the
  // end. Called from one thread (the main thread).
  std::string TakeDamage();

 private:
  friend class CMixer;
  explicit CStream(std::shared_ptr<CMixer> mixer) : mMixer(std::move(mixer)) {}

  // Mixes `frames` device frames into out (stereo); the mixer's lock is held.
  void MixInto(float* out, int frames, double step);
  // Streamed: decodes into the ring (outside the mixer's lock); false when
  // nothing was to be done.
  bool Refill();
  // Streamed: the file from `frame`, the ring emptied and refilled. Called with
  // mDecodeMutex held, mixer lock not held.
  void SeekFile(int64_t frame);
  // Records the file's damage, if any, for TakeDamage (the opening thread, or
  // the decoder under mDecodeMutex).
  void NoteDamage(const CSoundFile& file);

  std::shared_ptr<CMixer> mMixer;
  std::string mPath;
  std::string mDamage;  // written once, before mDamageFound
  std::atomic<bool> mDamageFound{false};
  bool mDamageTaken = false;  // main thread
  // Whole sounds: the decoded frames (stereo).
  std::vector<float> mData;
  // Streamed sounds: the file and the ring of decoded frames.
  std::unique_ptr<CSoundFile> mFile;
  std::mutex mDecodeMutex;   // the file (feeder and main thread)
  std::vector<float> mRing;  // stereo frames, power-of-two count
  uint64_t mRingMask = 0;
  uint64_t mRingRead = 0, mRingWrite = 0;  // frame counters (mixer lock)
  int64_t mDecodeFrame = 0;                // next file frame the decoder reads
  bool mDecodeEnded = false;               // the decoder reached the end without repeat
  bool mNeedRewind = false;                // ended by itself: the file goes back to 0
  std::vector<float> mDecodeBuf;

  int mRate = 0;
  int64_t mLength = 0;
  bool mSeekable = false;

  // Play state (mixer lock; mPlaying also read without it).
  std::atomic<bool> mPlaying{false};
  bool mListed = false;  // in the mixer's playing list
  bool mRepeat = false;
  double mPos = 0.0;       // whole: fractional frame; streamed: fraction of the frame at mRingRead
  int64_t mStreamPos = 0;  // streamed: file frame at mRingRead
  float mVolume = 1.0f;
  float mVolumeSet = 1.0f;  // the main thread's copy of mVolume
  float mGain = 1.0f;       // gain reached by the last buffer (ramp start)
};

class CMixer : public std::enable_shared_from_this<CMixer> {
 public:
  // Mixes for an output of `sampleRate` frames per second (stereo).
  static std::shared_ptr<CMixer> Create(int sampleRate);
  ~CMixer();

  // Opens a file: decoded whole now, or streamed. Null when it cannot be read;
  // `error` says why.
  std::shared_ptr<CStream> OpenSound(const std::string& path, bool streamed, std::string* error = nullptr);

  // Fills `out` with `frames` stereo frames: every playing sound summed, each
  // sample clamped to [-1, 1]. Never blocks on a file.
  void Render(float* out, int frames);
  // Decodes ahead for every streamed sound. With `inline feeding` (a mixer
  // without a device thread) `Render` calls it first.
  void Feed();
  void SetInlineFeeding(bool on) { mInlineFeed = on; }
  // Wakes the device's feeder thread, if any (called by the device after each buffer).
  void SetFeedRequest(void (*request)(void*), void* user) {
    mFeedRequest = request;
    mFeedUser = user;
  }

  int SampleRate() const { return mRate; }
  // Sounds playing now (diagnostics and tests).
  int PlayingCount();

 private:
  friend class CStream;
  explicit CMixer(int sampleRate) : mRate(sampleRate) {}
  void RenderFed(float* out, int frames);  // Render, feeding first when inline
  void RenderPart(float* out, int frames);

  int mRate;
  bool mInlineFeed = false;
  void (*mFeedRequest)(void*) = nullptr;
  void* mFeedUser = nullptr;
  std::mutex mMutex;  // play state, ring positions, playing list
  std::vector<CStream*> mPlaying;
  std::mutex mListMutex;  // mStreamed (feeder and stream creation/destruction)
  std::vector<CStream*> mStreamed;
};

}  // namespace lux::audio
