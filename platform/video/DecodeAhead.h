#pragma once
// A movie's packets decoded ahead of the frame on show: a thread of the movie's
// own takes the reader's next packets while the caller converts and draws the
// current frame, and keeps each new frame's picture (copied: the decoder writes
// its next frame over its planes). The caller takes the results one packet at a
// time, in the file's order, just as it would decode them itself, so it sees the
// same frames whether or not the thread runs; where no thread can be started the
// packets are decoded on the caller's thread when they are taken.
//
// Everything but the thread's own loop is called from one thread (the movie's
// owner); the reader is touched by one thread at a time, under its lock.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/video/OggTheoraReader.h"
#include "platform/video/VideoKit.h"

namespace lux::video {

class CDecodeAhead {
 public:
  // Packets decoded and waiting to be taken, at most: the frame on show keeps
  // one more picture.
  static constexpr size_t kAhead = 2;
  // The result of a packet that could not be decoded for want of memory.
  static constexpr int kSkippedPacket = -2;

  // Takes an opened reader and starts decoding.
  explicit CDecodeAhead(std::unique_ptr<COggTheoraReader> reader);
  // Waits for a packet being decoded.
  ~CDecodeAhead();
  CDecodeAhead(const CDecodeAhead&) = delete;
  CDecodeAhead& operator=(const CDecodeAhead&) = delete;

  // Empty, or why the thread could not be started (the packets are then
  // decoded when they are taken).
  const std::string& StartFailure() const { return mStartFailure; }
  bool DecodesAhead() const { return mThread.joinable(); }

  // The next packet's result, as COggTheoraReader::DecodeNextPacket gives it:
  // 0 a new frame, 1 the same frame again, -1 no packet left, other negative
  // values a packet that could not be decoded. Waits while the thread decodes it.
  int Take();
  // The time of the last packet taken (the time of granule 0 before any).
  double FrameTime() const { return mFrameTime; }
  // The frame the last packet taken decoded: its planes, and where its picture
  // starts in them (the picture is Format().width x Format().height). False when
  // there is none.
  bool Picture(SPlane planes[3], int& x, int& y);
  // Back to the first packet (those decoded ahead are dropped); false when the
  // file has no Theora stream to play any more (FailureText says why).
  bool Restart();
  // Reads every packet left without decoding it, as the reader's
  // SkipNextPacket does; packets decoded ahead and not taken count as read.
  void SkipRest();

  bool HasTheora() const { return mHasTheora; }
  const SPictureFormat& Format() const { return mFormat; }
  int StepPackets() const { return mStepPackets; }
  std::string FailureText(const std::string& name);

 private:
  // One packet's result, and the picture of the frame it decoded.
  struct SResult {
    int result = -1;
    double time = 0.0;
    bool hasPicture = false;
    SVideoFrame picture;
  };
  void Loop();
  bool WantsPacket() const { return !mStop && !mEnded && mReady.size() < kAhead; }
  void DecodeInto(SResult& slot);
  // Lock held: the results not yet shown are given back for reuse.
  void DropResultsLocked();
  void ReadFormat();

  std::unique_ptr<COggTheoraReader> mReader;
  std::mutex mReaderMutex;  // the reader, while one thread uses it
  SPictureFormat mFormat;
  bool mHasTheora = false;
  int mStepPackets = 1;
  double mFrameTime = 0.0;  // the last packet taken

  std::mutex mMutex;  // what follows
  std::condition_variable mChanged;
  std::deque<std::unique_ptr<SResult>> mReady;   // decoded, in the file's order
  std::vector<std::unique_ptr<SResult>> mSpare;  // pictures kept for reuse
  std::unique_ptr<SResult> mTaken;               // the last one taken (its picture is on show)
  bool mEnded = false;                           // the reader has no packet left
  bool mStop = false;

  std::string mStartFailure;
  std::thread mThread;
};

}  // namespace lux::video
