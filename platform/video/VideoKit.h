#pragma once
// The video kit: clips decoded ahead of time by worker threads into a bounded
// queue of ready frames (the picture's Y'CbCr planes, which the entity converts
// into its texture on the graphics device), advanced by the game's time step. One manager serves the whole process;
// with no worker threads a clip decodes on the calling thread when it needs a frame, which gives the same frames in the
// same order.

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/video/OggTheoraReader.h"

namespace lux::video {

struct SVideoFrame {
  int width = 0, height = 0;  // the picture
  double time = 0.0;          // when it is due, seconds from the clip's start
  int number = 0;             // 0 for the first frame
  // The picture's part of the decoded planes (Y', Cb, Cr, one after the other):
  // the picture starts at (x, y) of the luma plane, 0 or 1, where it starts
  // within its first chroma sample.
  EChroma chroma = EChroma::k420;
  int x = 0, y = 0;
  int strides[3] = {0, 0, 0};
  size_t offsets[3] = {0, 0, 0};
  std::vector<uint8_t> bytes;

  void Planes(SPlane out[3]) const;
  // Keeps the picture (w x h at (x, y) of the luma plane) of decoded planes.
  void CopyPicture(const SPlane planes[3], EChroma layout, int x, int y, int w, int h);
  // The picture as 32-bit ARGB (bytes blue, green, red, 255), rows `stride` pixels apart.
  void ToArgb(uint32_t* out, int stride) const;
};

class CVideoManager;

class CVideoClip {
 public:
  ~CVideoClip();
  int Width() const { return mFormat.width; }
  int Height() const { return mFormat.height; }
  int FrameCount() const { return mFrameCount; }
  // Frames per second, rounded to an integer (at least 1).
  int Fps() const;
  double Duration() const { return mDuration; }
  // A time within the last frame (the middle of its span): a seek there shows
  // that frame. Computed from the duration and the frame span, not from the
  // frame count and the rounded Fps(): a rate that is no whole number (30000/1001,
  // 25/2) put (count - 1) / Fps() within an earlier frame.
  double LastFrameTime() const;

  void Play() { mPaused = false; }
  void Pause() { mPaused = true; }
  bool IsPaused() const { return mPaused; }
  // Back to the first frame.
  void Restart();
  // Advances the clock by dt (times the playback speed) while playing.
  void Update(float dt);
  // The frame due now, or null: frames more than 0.1 s late are dropped.
  const SVideoFrame* NextFrame();
  // Removes the front frame of the queue.
  void PopFrame();
  // Moves the clock to the next queued frame; the time moved (0 when none is queued).
  float UpdateToNextFrame();
  // To that time: from 0 (NaN too) to the duration (a seek past the end is at the end).
  void Seek(double seconds);
  // Where the clock stands, from 0 to the duration (a clock run past the last
  // frame reads the end).
  double TimePosition() const { return std::min(mTime, mDuration); }
  // Played to the end: every frame decoded and shown and the clock past the last.
  bool IsDone();
  void SetPlaybackSpeed(float speed) { mSpeed = speed > 0.0f ? speed : 0.0f; }
  float GetPlaybackSpeed() const { return mSpeed; }
  void SetPrecachedFrames(int n);
  int GetPrecachedFrames() const { return mPrecached; }
  // Frames the queue holds at most: the frames asked for, within the queue's
  // byte bound.
  int QueueLength() const { return std::min(mPrecached, mQueueLimit); }

 private:
  friend class CVideoManager;
  CVideoClip(CVideoManager* manager, std::unique_ptr<CDataSource> source, int precached);
  bool Valid() const { return mValid; }
  // Decodes one more frame into the queue when there is room (any thread).
  bool DecodeOne();
  bool DecodeOneFrame();
  bool NeedsFrames();
  void EnsureFrame();  // no workers: decode until a frame is queued or the end
  void ClearQueue();
  void ScanDuration(const std::string& name, std::unique_ptr<CDataSource> second);

  CVideoManager* mManager;
  std::mutex mDecodeMutex;  // the reader (one decoder at a time)
  COggTheoraReader mReader;
  SPictureFormat mFormat;
  bool mValid = false;
  int mPrecached = 8;
  int mQueueLimit = 2;  // frames of this size the queue's byte bound allows
  int mFrameCount = 0;
  double mDuration = 0.0;
  double mFrameSpan = 0.04;  // seconds per frame

  mutable std::mutex mQueueMutex;  // the queue and the decoding position
  std::deque<std::unique_ptr<SVideoFrame>> mQueue;
  bool mEnded = false;      // no packet left
  int mNextNumber = 0;      // number of the next decoded frame
  int mGeneration = 0;      // bumped by Restart and Seek: frames of older runs are dropped
  double mSeekTarget = -1;  // frames before this time are decoded but not queued

  double mTime = 0.0;
  float mSpeed = 1.0f;
  bool mPaused = true;
};

class CVideoManager {
 public:
  // The process's manager (null until Create).
  static CVideoManager* Instance();
  static CVideoManager* Create(int workerThreads);
  static void Destroy();

  // A clip from a data source; null (with the reason) when it holds no Theora
  // stream. The manager keeps the clip until DestroyClip.
  CVideoClip* CreateClip(std::unique_ptr<CDataSource> source, int precachedFrames, std::string* error = nullptr);
  void DestroyClip(CVideoClip* clip);
  // Stops the workers and starts `count` (0 to 16) again.
  void SetWorkerThreads(int count);
  int WorkerThreads() const { return static_cast<int>(mWorkers.size()); }
  // Empty, or why the last start of the workers started fewer than asked for
  // (the manager goes on with those that started).
  const std::string& StartFailure() const { return mStartFailure; }

 private:
  explicit CVideoManager(int workers);
  ~CVideoManager();
  void StartWorkers(int count);
  void StopWorkers();
  void WorkerLoop();
  void Wake();
  friend class CVideoClip;

  std::mutex mMutex;
  std::condition_variable mWake;
  bool mStop = false;
  std::vector<std::unique_ptr<CVideoClip>> mClips;
  std::vector<std::thread> mWorkers;
  size_t mNextClip = 0;
  std::string mStartFailure;
};

}  // namespace lux::video
