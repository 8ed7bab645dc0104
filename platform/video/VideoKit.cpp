#include "platform/video/VideoKit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/os/LogRows.h"
#include "platform/os/Threads.h"

namespace lux::video {
namespace {

CVideoManager* gManager = nullptr;
constexpr double kLateDrop = 0.1;   // frames later than this are dropped
constexpr double kDueSlack = 1e-4;  // a frame this close to the clock is due (float time steps)
// The ready frames of one clip hold at most this many bytes (and at least two
// frames), whatever number of frames it is asked to decode ahead.
constexpr size_t kQueueBytes = size_t(64) << 20;

}  // namespace

// ---------------------------------------------------------------------------
// Frames

void SVideoFrame::Planes(SPlane out[3]) const {
  for (int i = 0; i < 3; ++i) out[i] = SPlane{bytes.data() + offsets[i], strides[i]};
}

void SVideoFrame::CopyPicture(const SPlane planes[3], EChroma layout, int px, int py, int w, int h) {
  const int sx = layout == EChroma::k444 ? 0 : 1, sy = layout == EChroma::k420 ? 1 : 0;
  chroma = layout;
  width = w;
  height = h;
  x = px & sx;
  y = py & sy;
  // From the start of the picture's first chroma sample, in both directions.
  const int x0[3] = {px - x, px >> sx, px >> sx}, y0[3] = {py - y, py >> sy, py >> sy};
  const int cw = w > 0 ? ((px + w - 1) >> sx) - x0[1] + 1 : 0, ch = h > 0 ? ((py + h - 1) >> sy) - y0[1] + 1 : 0;
  const int pw[3] = {w + x, cw, cw}, ph[3] = {h + y, ch, ch};
  size_t total = 0;
  for (int i = 0; i < 3; ++i) {
    strides[i] = pw[i];
    offsets[i] = total;
    total += static_cast<size_t>(pw[i]) * ph[i];
  }
  bytes.resize(total);
  for (int i = 0; i < 3; ++i)
    for (int r = 0; r < ph[i]; ++r)
      std::memcpy(bytes.data() + offsets[i] + static_cast<size_t>(r) * pw[i],
                  planes[i].data + static_cast<long>(y0[i] + r) * planes[i].stride + x0[i], static_cast<size_t>(pw[i]));
}

void SVideoFrame::ToArgb(uint32_t* out, int stride) const {
  SPlane planes[3];
  Planes(planes);
  ConvertPicture(planes, chroma, x, y, width, height, SColourKey(), false, 0, 0, out, stride);
}

// ---------------------------------------------------------------------------
// Clip

CVideoClip::CVideoClip(CVideoManager* manager, std::unique_ptr<CDataSource> source, int precached)
    : mManager(manager), mPrecached(std::max(1, precached)) {
  if (!mReader.Open(std::move(source))) return;
  mFormat = mReader.Format();
  const size_t frameBytes = std::max<size_t>(1, size_t(mFormat.width) * size_t(mFormat.height) * 4);
  mQueueLimit = static_cast<int>(std::max<size_t>(2, std::min<size_t>(1024, kQueueBytes / frameBytes)));
  // The header's numbers are unsigned 32-bit: read as ints, those from 2^31 up
  // were negative, and so were the frame span and the frames' times.
  if (mFormat.fpsNumerator > 0) mFrameSpan = static_cast<double>(mFormat.fpsDenominator) / mFormat.fpsNumerator;
  // Count the frames, then start over. The clip lasts its frames' count times
  // their span: the decoder counts its frames from 0, whatever granule
  // positions the pages claim, and times them so. Taken from the last page's
  // granule position, the duration of a file that claims a later one (a hostile
  // file, a stream cut out of a longer one) was that claim's: years for 0.4 s
  // of frames, and a video that does not loop never ended.
  while (mReader.SkipNextPacket()) ++mFrameCount;
  mDuration = mFrameCount * mFrameSpan;
  mValid = mReader.Restart();
}

CVideoClip::~CVideoClip() = default;

int CVideoClip::Fps() const {
  if (mFormat.fpsNumerator == 0) return 1;
  const double fps = static_cast<double>(mFormat.fpsNumerator) / mFormat.fpsDenominator;  // up to 2^32
  return static_cast<int>(std::clamp<long>(std::lround(fps), 1, std::numeric_limits<int>::max()));
}

double CVideoClip::LastFrameTime() const { return std::max(0.0, mDuration - mFrameSpan / 2); }

void CVideoClip::ClearQueue() {
  std::lock_guard<std::mutex> q(mQueueMutex);
  mQueue.clear();
}

bool CVideoClip::NeedsFrames() {
  std::lock_guard<std::mutex> q(mQueueMutex);
  return mValid && !mEnded && static_cast<int>(mQueue.size()) < QueueLength();
}

bool CVideoClip::DecodeOne() {
  // Called by the kit's workers and by the thread that draws: a frame whose
  // memory cannot be had is skipped (a Warning row), never the process's end.
  bool more = true;
  lux::os::SurviveOutOfMemory("Video", "a decoded frame is skipped", [&] { more = DecodeOneFrame(); });
  return more;
}

bool CVideoClip::DecodeOneFrame() {
  int generation;
  {
    std::lock_guard<std::mutex> q(mQueueMutex);
    if (!mValid || mEnded || static_cast<int>(mQueue.size()) >= QueueLength()) return false;
    generation = mGeneration;
  }
  const int r = mReader.DecodeNextPacket();
  if (r < 0) {
    if (r == -1) {
      std::lock_guard<std::mutex> q(mQueueMutex);
      if (generation == mGeneration) mEnded = true;
    }
    return r != -1;  // a broken packet is skipped
  }
  auto frame = std::make_unique<SVideoFrame>();
  frame->time = std::max(0.0, mReader.FrameTime() - mFrameSpan);
  double seekTarget;
  {
    std::lock_guard<std::mutex> q(mQueueMutex);
    seekTarget = mSeekTarget;
  }
  const bool wanted = seekTarget < 0 || frame->time + mFrameSpan > seekTarget;
  if (wanted) {
    SFramePlanes planes;
    if (!mReader.GetFrame(planes)) return true;
    frame->CopyPicture(planes.planes, mFormat.chroma, mFormat.x, mFormat.y, mFormat.width, mFormat.height);
  }
  std::lock_guard<std::mutex> q(mQueueMutex);
  if (generation != mGeneration) return true;
  frame->number = mNextNumber++;
  if (wanted) {
    mSeekTarget = -1;
    mQueue.push_back(std::move(frame));
  }
  return true;
}

void CVideoClip::EnsureFrame() {
  if (mManager->WorkerThreads() > 0) return;
  std::lock_guard<std::mutex> d(mDecodeMutex);
  // Packets that give no frame (damaged ones, those before a seek's target) are
  // decoded a bounded number per call; the next call goes on.
  for (int budget = mReader.StepPackets(); budget > 0; --budget) {
    {
      std::lock_guard<std::mutex> q(mQueueMutex);
      if (!mValid || mEnded || static_cast<int>(mQueue.size()) >= QueueLength()) return;
      if (!mQueue.empty() && mQueue.back()->time > mTime + kDueSlack) return;
    }
    DecodeOne();
  }
}

void CVideoClip::Restart() { Seek(0.0); }

void CVideoClip::Seek(double seconds) {
  // Before the start is the start, past the end the end (a script's 1e300 or
  // infinity too: the clock read "inf" and never came back).
  if (!(seconds >= 0.0)) seconds = 0.0;
  seconds = std::min(seconds, mDuration);
  std::lock_guard<std::mutex> d(mDecodeMutex);
  {
    std::lock_guard<std::mutex> q(mQueueMutex);
    // A seek to the time a seek is still decoding towards goes on with it: one
    // asked for again while waiting for its frame would otherwise start over.
    if (mSeekTarget > 0.0 && seconds == mSeekTarget && mQueue.empty() && !mEnded) {
      mTime = seconds;
      return;
    }
    mQueue.clear();
    ++mGeneration;
    mEnded = false;
    mNextNumber = 0;
    mSeekTarget = seconds > 0.0 ? seconds : -1.0;
    mTime = seconds;
  }
  mValid = mReader.Restart();
  mManager->Wake();
}

void CVideoClip::Update(float dt) {
  if (!mPaused && dt > 0.0f && std::isfinite(dt)) mTime += static_cast<double>(dt) * mSpeed;
  mManager->Wake();
}

const SVideoFrame* CVideoClip::NextFrame() {
  EnsureFrame();
  std::lock_guard<std::mutex> q(mQueueMutex);
  while (mQueue.size() > 1 && mQueue.front()->time + kLateDrop < mTime && mQueue[1]->time <= mTime + kDueSlack)
    mQueue.pop_front();
  if (mQueue.empty() || mQueue.front()->time > mTime + kDueSlack) return nullptr;
  return mQueue.front().get();
}

void CVideoClip::PopFrame() {
  {
    std::lock_guard<std::mutex> q(mQueueMutex);
    if (!mQueue.empty()) mQueue.pop_front();
  }
  mManager->Wake();
}

float CVideoClip::UpdateToNextFrame() {
  if (mManager->WorkerThreads() == 0) {
    std::lock_guard<std::mutex> d(mDecodeMutex);
    bool empty;
    {
      std::lock_guard<std::mutex> q(mQueueMutex);
      empty = mQueue.empty();
    }
    if (empty) DecodeOne();
  }
  std::lock_guard<std::mutex> q(mQueueMutex);
  if (mQueue.empty()) return 0.0f;
  const double d = mQueue.front()->time - mTime;
  if (d <= 0.0) return 0.0f;
  mTime += d;
  return static_cast<float>(d);
}

bool CVideoClip::IsDone() {
  EnsureFrame();  // decoding alone: learn whether a packet is left
  std::lock_guard<std::mutex> q(mQueueMutex);
  return !mValid || (mEnded && mQueue.empty() && mTime + kDueSlack >= mDuration);
}

void CVideoClip::SetPrecachedFrames(int n) {
  {
    std::lock_guard<std::mutex> q(mQueueMutex);
    mPrecached = std::max(1, n);
  }
  mManager->Wake();
}

// ---------------------------------------------------------------------------
// Manager

CVideoManager* CVideoManager::Instance() { return gManager; }

CVideoManager* CVideoManager::Create(int workerThreads) {
  if (!gManager) gManager = new CVideoManager(workerThreads);
  return gManager;
}

void CVideoManager::Destroy() {
  delete gManager;
  gManager = nullptr;
}

CVideoManager::CVideoManager(int workers) { StartWorkers(workers); }

CVideoManager::~CVideoManager() {
  StopWorkers();
  mClips.clear();
}

void CVideoManager::StartWorkers(int count) {
  count = std::max(0, std::min(count, 16));
  mStop = false;
  mStartFailure.clear();
  // A thread that cannot be started (no memory, the process's thread limit)
  // leaves the manager with the workers that did start; with none, clips decode
  // on the thread that asks for their frames.
  std::string why;
  try {
    mWorkers.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
      std::thread worker;
      if (!lux::os::TryStartThread(
              worker, [this] { WorkerLoop(); }, &why))
        break;
      mWorkers.push_back(std::move(worker));  // (reserved: cannot throw)
    }
  } catch (const std::bad_alloc&) {
    why = "not enough memory";
  }
  if (static_cast<int>(mWorkers.size()) == count) return;
  try {
    mStartFailure = "Video: " + std::to_string(mWorkers.size()) + " of " + std::to_string(count) +
                    " decoding threads could be started (" + why + ")";
  } catch (...) {
    // No memory even for the report: the workers that started still work.
  }
}

void CVideoManager::StopWorkers() {
  {
    std::lock_guard<std::mutex> l(mMutex);
    mStop = true;
  }
  mWake.notify_all();
  for (std::thread& t : mWorkers) t.join();
  mWorkers.clear();
}

void CVideoManager::SetWorkerThreads(int count) {
  StopWorkers();
  StartWorkers(count);
}

void CVideoManager::Wake() { mWake.notify_all(); }

void CVideoManager::WorkerLoop() {
  std::unique_lock<std::mutex> l(mMutex);
  while (!mStop) {
    CVideoClip* chosen = nullptr;
    for (size_t i = 0; i < mClips.size() && !chosen; ++i) {
      CVideoClip* c = mClips[(mNextClip + i) % mClips.size()].get();
      if (c->NeedsFrames() && c->mDecodeMutex.try_lock()) {
        chosen = c;
        mNextClip = (mNextClip + i + 1) % mClips.size();
      }
    }
    if (!chosen) {
      mWake.wait(l);
      continue;
    }
    l.unlock();
    chosen->DecodeOne();
    chosen->mDecodeMutex.unlock();
    l.lock();
  }
}

CVideoClip* CVideoManager::CreateClip(std::unique_ptr<CDataSource> source, int precachedFrames, std::string* error) {
  const std::string name = source ? source->Name() : std::string();
  if (!source) {
    if (error) *error = "Can't open video file: " + name;
    return nullptr;
  }
  std::unique_ptr<CVideoClip> clip(new CVideoClip(this, std::move(source), precachedFrames));
  if (!clip->Valid()) {
    if (error) *error = clip->mReader.FailureText(name);
    return nullptr;
  }
  CVideoClip* raw = clip.get();
  {
    std::lock_guard<std::mutex> l(mMutex);
    mClips.push_back(std::move(clip));
  }
  Wake();
  return raw;
}

void CVideoManager::DestroyClip(CVideoClip* clip) {
  std::unique_ptr<CVideoClip> owned;
  {
    std::lock_guard<std::mutex> l(mMutex);
    for (auto it = mClips.begin(); it != mClips.end(); ++it) {
      if (it->get() == clip) {
        owned = std::move(*it);
        mClips.erase(it);
        break;
      }
    }
  }
  if (owned) {
    // A worker still decoding this clip finishes first.
    std::lock_guard<std::mutex> d(owned->mDecodeMutex);
  }
}

}  // namespace lux::video
