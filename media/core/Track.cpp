/*
 * Gives each loaded sound a stream, its own volume and a fade level; the stream volume is the
 * product of these and the group volume that the subclass reads from its manager. With fading on,
 * Play and Stop only set fade-in or fade-out flags, and Update advances them through FadeStep at
 * the manager's fade speed times the track's rate. Otherwise they act on the stream at once. Sound
 * tracks can restart themselves when cyclic; music tracks either repeat in the stream or fire an
 * end callback once through CheckEnd. A detached track, whose manager is null, skips its updates
 * and its ApplyVolume does nothing.
 */
#include "media/core/Track.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "media/core/AudioManager.h"
#include "platform/audio/Mixer.h"

namespace SOLVFramework {

namespace {
// A fade-in ends at kFadeMax and a fade-out at kFadeMin; SetFadeLevel clamps into this range.
constexpr float kFadeMin = 0.001f;
constexpr float kFadeMax = 0.999f;
}  // namespace

CTrack::CTrack(std::string name, std::shared_ptr<lux::audio::CStream> stream, CAudioManager* manager, int sampleRate)
    : mName(std::move(name)), mManager(manager), mStream(std::move(stream)), mSampleRate(sampleRate) {
  // A rate of 0 or an unknown length gives no duration (0), never a division by 0.
  if (mStream && mSampleRate > 0 && mStream->GetLength() > 0)
    mDuration = static_cast<float>(static_cast<double>(mStream->GetLength()) / mSampleRate);
  ++gTrackCount;
}

CTrack::~CTrack() {
  --gTrackCount;
  if (mStream) mStream->Stop();
}

void CTrack::SetVolume(float v) {
  // The negated test also maps NaN to 0.
  if (!(v > 0.0f)) v = 0.0f;
  mVolume = v > 1.0f ? 1.0f : v;
}

void CTrack::SetFadeLevel(float v) {
  if (!(v > kFadeMin)) v = kFadeMin;
  mFadeLevel = v > kFadeMax ? kFadeMax : v;
}

void CTrack::SetFadingRate(float r) { mFadingRate = (r >= 0.01f) ? r : 0.01f; }

float CTrack::GetPosition() const {
  if (!mStream || mSampleRate <= 0) return 0.0f;
  // Example: frame 88200 at 44100 Hz gives 2.0 s.
  return static_cast<float>(static_cast<double>(mStream->GetPosition()) / mSampleRate);
}

void CTrack::SetPositionSeconds(float seconds) {
  // The test !(seconds >= 0) rejects NaN as well as negatives.
  if (!mStream || !mStream->IsSeekable() || mSampleRate <= 0 || !(seconds >= 0.0f)) return;
  // Within the int64 range: a script's infinite or huge number of seconds is
  // past any stream's end, not a conversion out of range.
  const double frame = static_cast<double>(seconds) * mSampleRate;
  // 9.2e18 lies just under the int64 maximum; for example, 5 s at 48000 Hz seeks to frame 240000.
  mStream->SetPosition(frame < 9.2e18 ? static_cast<int64_t>(frame) : std::numeric_limits<int64_t>::max());
}

bool CTrack::IsPlaying() const { return mStream && mStream->IsPlaying(); }

void CTrack::Detach() {
  mManager = nullptr;
  if (mStream) mStream->Stop();
}

// This is 0 when detached, so fades freeze; for example, 0.2 times a rate of 1.5 gives 0.3 per
// second.
float CTrack::FadeSpeed() const { return mManager ? mManager->GetFadeSpeed() * mFadingRate : 0.0f; }

void CTrack::ApplyGroupVolume(float group) {
  if (!mStream) return;
  // Steps of 0.01, rounded down.
  const float p = mVolume * mFadeLevel * group * 100.0f;
  mStream->SetVolume(std::floor(p) / 100.0f);
}

bool CTrack::FadeStep(float dt) {
  // A non-finite or non-positive dt moves nothing; for example, speed 0.2 and dt 0.5 give a step
  // of 0.1.
  const float s = FadeSpeed() * (std::isfinite(dt) && dt > 0.0f ? dt : 0.0f);
  if (mFadingIn) {
    if (mFadeLevel < kFadeMax) SetFadeLevel(std::min(mFadeLevel + s, kFadeMax));
    if (mFadeLevel >= kFadeMax) mFadingIn = false;
  }
  if (mFadingOut) {
    if (mFadeLevel > kFadeMin) SetFadeLevel(std::max(mFadeLevel - s, kFadeMin));
    // At the floor the stream stops and rewinds, and the caller's update ends there.
    if (mFadeLevel <= kFadeMin) {
      if (mStream) {
        mStream->Stop();
        mStream->Reset();
      }
      mFadingOut = false;
      ApplyVolume();
      return false;
    }
  }
  ApplyVolume();
  return true;
}

// ---------------------------------------------------------------------------
// Sound and voice tracks

void CSoundTrack::ApplyVolume() {
  if (mManager) ApplyGroupVolume(mManager->GetSoundVolume());
}

void CVoiceTrack::ApplyVolume() {
  if (mManager) ApplyGroupVolume(mManager->GetVoiceVolume());
}

void CSoundTrack::Play(bool cyclic) {
  // Sounds fade in only when both fading and fade-on-play are set.
  const bool fadeIn = mFading && mFadeOnPlay;
  // A paused track keeps the fade flags it had before the pause.
  if (!mPaused) {
    mFadingIn = fadeIn;
    mFadingOut = false;
  }
  if (mStream) {
    if (mResetOnPlay) mStream->Reset();
    if (fadeIn) {
      // A stream that is already playing is not restarted, and its fade level stays.
      if (!mStream->IsPlaying()) {
        // A resume from pause goes on from the level it reached.
        if (!mPaused) {
          SetFadeLevel(kFadeMin);
          ApplyVolume();
        }
        mStream->Play();
      }
    } else {
      SetFadeLevel(kFadeMax);
      ApplyVolume();
      mStream->Play();
    }
  }
  mPaused = false;
  mCyclic = cyclic;
}

void CSoundTrack::Stop() {
  if (mFading) {
    mFadingIn = false;
    // With fading on, Stop only sets flags; the stream stops when the fade-out reaches kFadeMin in
    // FadeStep.
    mFadingOut = mFadeOnStop;
    return;
  }
  if (mStream) {
    mStream->Stop();
    mStream->Reset();
  }
  mCyclic = false;
}

void CSoundTrack::Pause() {
  if (mPaused) return;
  mPaused = true;
  // The stream stops without Reset, unlike Stop.
  if (mStream) mStream->Stop();
}

void CSoundTrack::Update(float dt) {
  if (mPaused || !mManager) return;
  if (mCyclic) {
    // In the cyclic branch an ended stream is restarted and fades are not stepped.
    if (!IsPlaying()) Play(true);
    ApplyVolume();
    return;
  }
  if (mFading)
    FadeStep(dt);
  else
    ApplyVolume();
}

// ---------------------------------------------------------------------------
// Music and ambient tracks

CMusicTrack::~CMusicTrack() { mEndCallback = nullptr; }

void CMusicTrack::ApplyVolume() {
  if (mManager) ApplyGroupVolume(mManager->GetMusicVolume());
}

void CAmbientSoundTrack::ApplyVolume() {
  if (mManager) ApplyGroupVolume(mManager->GetSoundVolume());
}

void CMusicTrack::Play(EndCallback onEnd) {
  mEndCallback = std::move(onEnd);
  if (!mPaused) {
    // Music sets the fade-in flag regardless of fade-on-play, unlike CSoundTrack::Play.
    mFadingIn = true;
    mFadingOut = false;
  }
  if (mStream) {
    if (mFading) {
      if (!mStream->IsPlaying()) {
        if (!mPaused) {
          SetFadeLevel(kFadeMin);
          ApplyVolume();
          // The stream repeats only when there is no callback; with a callback it plays once so
          // CheckEnd can see it end.
          mStream->SetRepeat(!mEndCallback);
        }
        mStream->Play();
      }
    } else {
      SetFadeLevel(kFadeMax);
      ApplyVolume();
      mStream->SetRepeat(!mEndCallback);
      mStream->Play();
    }
  }
  mPaused = false;
}

void CMusicTrack::Stop() {
  // Dropping the callback means a stopped track never reports an end.
  mEndCallback = nullptr;
  if (mFading) {
    mFadingIn = false;
    mFadingOut = true;
    return;
  }
  if (mStream) {
    mStream->Stop();
    mStream->Reset();
  }
}

void CMusicTrack::Pause() {
  if (mPaused) return;
  mPaused = true;
  if (mStream) mStream->Stop();
}

void CMusicTrack::Resume() {
  // This is a copy, because Play moves its argument into mEndCallback.
  EndCallback again = mEndCallback;
  Play(std::move(again));
}

void CMusicTrack::CheckEnd() {
  const bool playing = IsPlaying();
  if (mFading && playing) {
    // Shortly before the end, so that a follow-up can fade in over the tail.
    // Without a known duration the natural end below is used instead.
    if (mDuration <= 0.0f) return;
    const float remaining = mDuration - GetPosition();
    // Example: speed 0.2, duration 120 and position 119.85 leave 0.15, below 0.2, so the callback
    // fires.
    if (remaining < FadeSpeed()) {
      // The callback is taken out before the call, so it fires once even if it plays this track
      // again or removes it.
      EndCallback call = std::move(mEndCallback);
      mEndCallback = nullptr;
      if (call) call();
    }
    return;
  }
  // At a natural end (stopped, not paused) the stream is rewound before the callback fires.
  if (!playing && !mPaused) {
    if (mStream) mStream->Reset();
    EndCallback call = std::move(mEndCallback);
    mEndCallback = nullptr;
    if (call) call();
  }
}

void CMusicTrack::Update(float dt) {
  if (!mManager) return;
  // A track with a callback checks for its end even when stopped; one without a callback skips the
  // update while stopped or paused.
  if (mEndCallback) {
    CheckEnd();
    if (!mManager) return;  // the callback removed this track
  } else if (!IsPlaying() || mPaused) {
    return;
  }
  if (mFading)
    FadeStep(dt);
  else
    ApplyVolume();
}

}  // namespace SOLVFramework
