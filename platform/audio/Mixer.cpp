#include "platform/audio/Mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/os/LogRows.h"

namespace lux::audio {
namespace {

constexpr uint64_t kRingFrames = 16384;  // about 0.37 s at 44.1 kHz
constexpr int64_t kDecodeChunk = 4096;
// A sound decoded whole holds at most this many frames (134 MB of stereo floats,
// six minutes at 44.1 kHz); what a file holds beyond is left out. Long sounds
// are music, which is streamed.
constexpr int64_t kMaxWholeFrames = int64_t(1) << 24;

float ClampGain(float v) {
  if (!(v > 0.0f)) return 0.0f;  // NaN too
  return v > 1.0f ? 1.0f : v;
}

}  // namespace

// ---------------------------------------------------------------------------
// CStream

CStream::~CStream() {
  if (mFile) {
    std::lock_guard<std::mutex> list(mMixer->mListMutex);
    auto& v = mMixer->mStreamed;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
  }
  std::lock_guard<std::mutex> lock(mMixer->mMutex);
  auto& p = mMixer->mPlaying;
  p.erase(std::remove(p.begin(), p.end(), this), p.end());
}

void CStream::Play() {
  if (mFile) {
    std::lock_guard<std::mutex> decode(mDecodeMutex);
    bool rewind;
    {
      std::lock_guard<std::mutex> lock(mMixer->mMutex);
      rewind = mNeedRewind;
    }
    if (rewind) SeekFile(0);
  }
  std::lock_guard<std::mutex> lock(mMixer->mMutex);
  if (!mPlaying.load(std::memory_order_relaxed)) mGain = mVolume;
  mPlaying.store(true, std::memory_order_release);
  if (!mListed) {
    mMixer->mPlaying.push_back(this);
    mListed = true;
  }
}

void CStream::Stop() {
  std::lock_guard<std::mutex> lock(mMixer->mMutex);
  mPlaying.store(false, std::memory_order_release);
}

void CStream::SetRepeat(bool repeat) {
  if (!mFile) {
    std::lock_guard<std::mutex> lock(mMixer->mMutex);
    mRepeat = repeat;
    return;
  }
  // The ring may already hold the start of the next round (or miss it): decode
  // again from where the sound is, under the new rule.
  std::lock_guard<std::mutex> decode(mDecodeMutex);
  int64_t at;
  bool rewind;
  double frac;
  {
    std::lock_guard<std::mutex> lock(mMixer->mMutex);
    if (mRepeat == repeat) return;
    mRepeat = repeat;
    at = mStreamPos;
    rewind = mNeedRewind;
    frac = mPos;
  }
  SeekFile(rewind ? 0 : at);
  std::lock_guard<std::mutex> lock(mMixer->mMutex);
  mPos = frac;
}

bool CStream::GetRepeat() const {
  std::lock_guard<std::mutex> lock(mMixer->mMutex);
  return mRepeat;
}

void CStream::SetVolume(float volume) {
  // Tracks set their volume every frame: the lock is taken only for a change.
  volume = ClampGain(volume);
  if (volume == mVolumeSet) return;
  mVolumeSet = volume;
  std::lock_guard<std::mutex> lock(mMixer->mMutex);
  mVolume = volume;
}

float CStream::GetVolume() const { return mVolumeSet; }

void CStream::SetPosition(int64_t frame) {
  if (frame < 0) frame = 0;
  if (mLength > 0 && frame > mLength) frame = mLength;
  if (mFile) {
    std::lock_guard<std::mutex> decode(mDecodeMutex);
    SeekFile(frame);
    return;
  }
  std::lock_guard<std::mutex> lock(mMixer->mMutex);
  mPos = static_cast<double>(frame);
}

int64_t CStream::GetPosition() const {
  std::lock_guard<std::mutex> lock(mMixer->mMutex);
  return mFile ? mStreamPos : static_cast<int64_t>(mPos);
}

void CStream::SeekFile(int64_t frame) {
  bool ok = mFile->Seek(frame);
  {
    std::lock_guard<std::mutex> lock(mMixer->mMutex);
    mRingRead = mRingWrite = 0;
    mDecodeFrame = frame;
    mStreamPos = frame;
    mPos = 0.0;
    mDecodeEnded = !ok || (mLength > 0 && frame >= mLength && !mRepeat);
    mNeedRewind = false;
  }
  // The first part is decoded at once, so that a play right after a seek has
  // sound in its first buffer.
  Refill();
}

void CStream::NoteDamage(const CSoundFile& file) {
  if (file.Damage().empty() || mDamageFound.load(std::memory_order_relaxed)) return;
  mDamage = file.Damage();
  mDamageFound.store(true, std::memory_order_release);
}

std::string CStream::TakeDamage() {
  if (mDamageTaken || !mDamageFound.load(std::memory_order_acquire)) return std::string();
  mDamageTaken = true;
  return mDamage;
}

bool CStream::Refill() {
  uint64_t space;
  bool repeat, rewind;
  {
    std::lock_guard<std::mutex> lock(mMixer->mMutex);
    rewind = mNeedRewind;
    if (!rewind && mDecodeEnded) return false;
    space = (mRingMask + 1) - (mRingWrite - mRingRead);
    repeat = mRepeat;
  }
  if (rewind) {
    SeekFile(0);
    return false;
  }
  if (space == 0) return false;
  const int64_t want = static_cast<int64_t>(std::min<uint64_t>(space, kDecodeChunk));
  if (mDecodeBuf.size() < static_cast<size_t>(want) * 2) mDecodeBuf.resize(static_cast<size_t>(want) * 2);
  int64_t got = 0;
  bool ended = false;
  int64_t loopAt = -1;
  while (got < want) {
    int64_t n = mFile->ReadStereo(mDecodeBuf.data() + got * 2, want - got);
    if (n > 0) {
      got += n;
      mDecodeFrame += n;
      continue;
    }
    // End of the file: start over with repeat, otherwise the sound ends here.
    NoteDamage(*mFile);
    if (repeat && mDecodeFrame > 0 && mFile->Seek(0)) {
      mDecodeFrame = 0;
      if (loopAt < 0) loopAt = got;
      continue;
    }
    ended = true;
    break;
  }
  std::lock_guard<std::mutex> lock(mMixer->mMutex);
  for (int64_t i = 0; i < got; ++i) {
    float* dst = &mRing[((mRingWrite + static_cast<uint64_t>(i)) & mRingMask) * 2];
    dst[0] = mDecodeBuf[static_cast<size_t>(i) * 2];
    dst[1] = mDecodeBuf[static_cast<size_t>(i) * 2 + 1];
  }
  mRingWrite += static_cast<uint64_t>(got);
  if (ended) mDecodeEnded = true;
  return got > 0 && !ended;
}

void CStream::MixInto(float* out, int frames, double step) {
  const float g0 = mGain, g1 = mVolume;
  const float dg = frames > 0 ? (g1 - g0) / static_cast<float>(frames) : 0.0f;
  mGain = g1;
  if (!mFile) {
    const int64_t len = static_cast<int64_t>(mData.size() / 2);
    if (len == 0) {
      mPlaying.store(false, std::memory_order_release);
      mPos = 0.0;
      return;
    }
    const float* d = mData.data();
    double pos = mPos;
    if (pos >= static_cast<double>(len))
      pos = mRepeat ? std::fmod(pos, static_cast<double>(len)) : static_cast<double>(len);
    for (int i = 0; i < frames; ++i) {
      if (pos >= static_cast<double>(len)) {
        // Ran out: a repeating sound starts over, any other stops at 0.
        if (!mRepeat) {
          mPlaying.store(false, std::memory_order_release);
          pos = 0.0;
          break;
        }
        pos -= static_cast<double>(len);
      }
      const int64_t idx = static_cast<int64_t>(pos);
      const float frac = static_cast<float>(pos - static_cast<double>(idx));
      int64_t next = idx + 1;
      if (next >= len) next = mRepeat ? 0 : idx;
      const float g = g0 + dg * static_cast<float>(i + 1);
      const float l = d[idx * 2] + (d[next * 2] - d[idx * 2]) * frac;
      const float r = d[idx * 2 + 1] + (d[next * 2 + 1] - d[idx * 2 + 1]) * frac;
      out[i * 2] += l * g;
      out[i * 2 + 1] += r * g;
      pos += step;
    }
    if (pos >= static_cast<double>(len) && !mRepeat) {
      mPlaying.store(false, std::memory_order_release);
      pos = 0.0;
    }
    mPos = pos;
    return;
  }

  // Streamed: read the ring; mPos is the fraction between the frame at the read
  // position and the next one.
  double frac = mPos;
  const float* ring = mRing.data();
  for (int i = 0; i < frames; ++i) {
    const uint64_t avail = mRingWrite - mRingRead;
    if (avail == 0) break;  // the feeder is behind: silence for now
    const float* cur = ring + (mRingRead & mRingMask) * 2;
    const float* nxt = avail >= 2 ? ring + ((mRingRead + 1) & mRingMask) * 2 : cur;
    const float f = static_cast<float>(frac < 1.0 ? frac : 1.0);
    const float g = g0 + dg * static_cast<float>(i + 1);
    out[i * 2] += (cur[0] + (nxt[0] - cur[0]) * f) * g;
    out[i * 2 + 1] += (cur[1] + (nxt[1] - cur[1]) * f) * g;
    frac += step;
    while (frac >= 1.0 && mRingWrite != mRingRead) {
      frac -= 1.0;
      ++mRingRead;
      if (++mStreamPos >= mLength && mLength > 0) mStreamPos -= mLength;
    }
    if (mRingWrite == mRingRead && mDecodeEnded) break;
  }
  mPos = frac;
  if (mRingWrite == mRingRead && mDecodeEnded) {
    // The whole file has been played: stop and rewind (the feeder, or the next
    // play, takes the file back to its start).
    mPlaying.store(false, std::memory_order_release);
    mStreamPos = 0;
    mPos = 0.0;
    mNeedRewind = true;
  }
}

// ---------------------------------------------------------------------------
// CMixer

std::shared_ptr<CMixer> CMixer::Create(int sampleRate) {
  return std::shared_ptr<CMixer>(new CMixer(sampleRate > 0 ? sampleRate : 44100));
}

CMixer::~CMixer() = default;

std::shared_ptr<CStream> CMixer::OpenSound(const std::string& path, bool streamed, std::string* error) {
  std::unique_ptr<CSoundFile> file = CSoundFile::Open(path, error);
  if (!file) return nullptr;
  const SoundInfo info = file->Info();
  if (info.sampleRate <= 0) {
    if (error) *error = "the file has no sample rate";
    return nullptr;
  }
  std::shared_ptr<CStream> s(new CStream(shared_from_this()));
  s->mPath = path;
  s->mRate = info.sampleRate;
  s->mSeekable = info.seekable;
  if (!streamed) {
    s->mData = file->ReadAll(kMaxWholeFrames);
    s->NoteDamage(*file);
    s->mLength = static_cast<int64_t>(s->mData.size() / 2);
    s->mSeekable = true;  // memory
    return s;
  }
  s->mLength = info.frames;
  s->NoteDamage(*file);
  s->mFile = std::move(file);
  s->mRing.assign(kRingFrames * 2, 0.0f);
  s->mRingMask = kRingFrames - 1;
  {
    // The first part now, so that a play right after the open has sound in its
    // first buffer; the feeder decodes the rest of the ring. (Decoding the whole
    // ring here held the opening thread several milliseconds per compressed file,
    // at the game's start among other times.)
    std::lock_guard<std::mutex> decode(s->mDecodeMutex);
    s->Refill();
  }
  {
    std::lock_guard<std::mutex> list(mListMutex);
    mStreamed.push_back(s.get());
  }
  if (mFeedRequest) mFeedRequest(mFeedUser);
  return s;
}

void CMixer::Render(float* out, int frames) {
  if (frames <= 0) return;
  // The sound device's thread: an exception would end the process there.
  if (!lux::os::SurviveOutOfMemory("Audio", "a part of the sound is silent", [&] { RenderFed(out, frames); }))
    std::memset(out, 0, sizeof(float) * 2 * static_cast<size_t>(frames));
}

void CMixer::RenderFed(float* out, int frames) {
  if (mInlineFeed) {
    // Without a feeder thread: decode before each part that the rings can hold.
    const int part = static_cast<int>(kDecodeChunk);
    for (int done = 0; done < frames; done += part) {
      Feed();
      RenderPart(out + done * 2, std::min(part, frames - done));
    }
    return;
  }
  RenderPart(out, frames);
}

void CMixer::RenderPart(float* out, int frames) {
  std::memset(out, 0, sizeof(float) * 2 * static_cast<size_t>(frames));
  {
    std::lock_guard<std::mutex> lock(mMutex);
    size_t keep = 0;
    for (size_t i = 0; i < mPlaying.size(); ++i) {
      CStream* s = mPlaying[i];
      if (s->mPlaying.load(std::memory_order_relaxed))
        s->MixInto(out, frames, static_cast<double>(s->mRate) / static_cast<double>(mRate));
      if (s->mPlaying.load(std::memory_order_relaxed)) {
        mPlaying[keep++] = s;
      } else {
        s->mListed = false;
      }
    }
    mPlaying.resize(keep);
  }
  for (int i = 0, n = frames * 2; i < n; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
  if (mFeedRequest) mFeedRequest(mFeedUser);
}

void CMixer::Feed() {
  std::lock_guard<std::mutex> list(mListMutex);
  for (CStream* s : mStreamed) {
    std::lock_guard<std::mutex> decode(s->mDecodeMutex);
    // The feeder's thread (or the device's, feeding inline): a stream whose
    // decoding finds no memory plays what it has (then silence) this time.
    lux::os::SurviveOutOfMemory("Audio", "a streamed sound is not refilled this time", [s] {
      while (s->Refill()) {
      }
    });
  }
}

int64_t CStream::BufferedFrames() const {
  std::lock_guard<std::mutex> lock(mMixer->mMutex);
  return static_cast<int64_t>(mRingWrite - mRingRead);
}

int CMixer::PlayingCount() {
  std::lock_guard<std::mutex> lock(mMutex);
  int n = 0;
  for (CStream* s : mPlaying) n += s->mPlaying.load(std::memory_order_relaxed) ? 1 : 0;
  return n;
}

}  // namespace lux::audio
