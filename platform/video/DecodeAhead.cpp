/*
 * Decodes video packets ahead of playback on a worker thread: Loop decodes each packet into a
 * result slot and queues it in mReady, and Take hands the oldest to the owner, returning the
 * previously taken slot to mSpare for reuse. mMutex guards the queues and flags; mReaderMutex
 * keeps the reader to one thread at a time, and whenever both are held it is taken first. When the
 * thread could not be started, Take and Picture call the reader directly.
 */
#include "platform/video/DecodeAhead.h"

#include <exception>
#include <utility>

#include "platform/os/LogRows.h"
#include "platform/os/Threads.h"

namespace lux::video {

CDecodeAhead::CDecodeAhead(std::unique_ptr<COggTheoraReader> reader) : mReader(std::move(reader)) {
  // The format is read before the thread starts, since DecodeInto reads mFormat on that thread.
  ReadFormat();
  mFrameTime = mReader->FrameTime();
  lux::os::TryStartThread(
      mThread, [this] { Loop(); }, &mStartFailure);
}

CDecodeAhead::~CDecodeAhead() {
  if (!mThread.joinable()) return;
  {
    std::lock_guard<std::mutex> l(mMutex);
    mStop = true;
  }
  mChanged.notify_all();
  mThread.join();
}

void CDecodeAhead::ReadFormat() {
  mFormat = mReader->Format();
  mHasTheora = mReader->HasTheora();
  mStepPackets = mReader->StepPackets();
}

void CDecodeAhead::DecodeInto(SResult& slot) {
  slot.result = mReader->DecodeNextPacket();
  slot.time = mReader->FrameTime();
  slot.hasPicture = false;
  if (slot.result != 0) return;
  SFramePlanes planes;
  if (!mReader->GetFrame(planes)) return;
  slot.picture.CopyPicture(planes.planes, mFormat.chroma, mFormat.x, mFormat.y, mFormat.width, mFormat.height);
  slot.hasPicture = true;
}

void CDecodeAhead::Loop() {
  for (;;) {
    {
      std::unique_lock<std::mutex> l(mMutex);
      mChanged.wait(l, [this] { return mStop || WantsPacket(); });
      if (mStop) return;
    }
    // The owner restarts or skips with the reader's lock held, so nothing it
    // does falls between the check below and the packet's place in the queue.
    std::lock_guard<std::mutex> reading(mReaderMutex);
    std::unique_ptr<SResult> slot;
    bool wanted = true;
    // A packet whose memory cannot be had is a packet that could not be
    // decoded (its frame is skipped, with a Warning row), never the end of the
    // process; without even a result to hold, the packet is read and dropped.
    const bool decoded = lux::os::SurviveOutOfMemory("Video", "a decoded frame is skipped", [&] {
      {
        std::lock_guard<std::mutex> l(mMutex);
        // Checked again under both locks: a Restart or SkipRest that ran while this thread waited
        // for the reader lock may have changed what is wanted.
        if (!WantsPacket()) {
          wanted = false;
          return;
        }
        if (mSpare.empty()) {
          slot = std::make_unique<SResult>();
        } else {
          slot = std::move(mSpare.back());
          mSpare.pop_back();
        }
      }
      // Decoding holds only the reader lock, so Take can hand out queued results meanwhile.
      DecodeInto(*slot);
    });
    if (!wanted) continue;
    if (!decoded) {
      if (!slot) {
        mReader->SkipNextPacket();
        continue;
      }
      slot->result = kSkippedPacket;
      slot->hasPicture = false;
    }
    {
      std::lock_guard<std::mutex> l(mMutex);
      // A result of -1 marks the end; once the queue is drained, Take then returns -1 without
      // waiting.
      if (slot->result == -1) mEnded = true;
      if (!lux::os::SurviveOutOfMemory("Video", "a decoded frame is skipped",
                                       [&] { mReady.push_back(std::move(slot)); }))
        continue;
    }
    mChanged.notify_all();
  }
}

int CDecodeAhead::Take() {
  if (!mThread.joinable()) {
    const int r = mReader->DecodeNextPacket();
    mFrameTime = mReader->FrameTime();
    return r;
  }
  std::unique_lock<std::mutex> l(mMutex);
  // The earlier slot goes to mSpare and may be refilled by the next decode, so planes from the
  // previous Picture call must not be used after Take.
  if (mTaken) mSpare.push_back(std::move(mTaken));
  mChanged.wait(l, [this] { return !mReady.empty() || mEnded; });
  if (mReady.empty()) return -1;  // the end was taken before
  mTaken = std::move(mReady.front());
  mReady.pop_front();
  l.unlock();
  // Wakes the thread so its wait condition is checked again now that mReady is shorter.
  mChanged.notify_all();
  mFrameTime = mTaken->time;
  return mTaken->result;
}

bool CDecodeAhead::Picture(SPlane planes[3], int& x, int& y) {
  if (!mThread.joinable()) {
    SFramePlanes frame;
    if (!mReader->GetFrame(frame)) return false;
    for (int i = 0; i < 3; ++i) planes[i] = frame.planes[i];
    x = mFormat.x;
    y = mFormat.y;
    return true;
  }
  // False before the first Take, after Restart or SkipRest have returned the taken slot, and for a
  // packet that failed or gave no frame.
  if (!mTaken || !mTaken->hasPicture) return false;
  mTaken->picture.Planes(planes);
  x = mTaken->picture.x;
  y = mTaken->picture.y;
  return true;
}

void CDecodeAhead::DropResultsLocked() {
  for (std::unique_ptr<SResult>& r : mReady) mSpare.push_back(std::move(r));
  mReady.clear();
  if (mTaken) mSpare.push_back(std::move(mTaken));
}

bool CDecodeAhead::Restart() {
  bool ok;
  {
    std::lock_guard<std::mutex> reading(mReaderMutex);
    {
      std::lock_guard<std::mutex> l(mMutex);
      // Results are dropped before the reader rewinds, and the reader lock keeps the thread from
      // decoding meanwhile, so nothing from the old position is handed out afterwards.
      DropResultsLocked();
      mEnded = false;
    }
    ok = mReader->Restart();
    ReadFormat();
    mFrameTime = mReader->FrameTime();
  }
  mChanged.notify_all();
  return ok;
}

void CDecodeAhead::SkipRest() {
  {
    std::lock_guard<std::mutex> reading(mReaderMutex);
    // Every remaining packet is skipped without decoding; mEnded with an empty queue then makes
    // Take return -1 at once.
    while (mReader->SkipNextPacket()) {
    }
    mFrameTime = mReader->FrameTime();
    std::lock_guard<std::mutex> l(mMutex);
    DropResultsLocked();
    mEnded = true;
  }
  mChanged.notify_all();
}

std::string CDecodeAhead::FailureText(const std::string& name) {
  std::lock_guard<std::mutex> reading(mReaderMutex);
  return mReader->FailureText(name);
}

}  // namespace lux::video
