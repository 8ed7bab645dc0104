/*
 * Drives seven key tracks into the parent entity over time. SetKey collects keys unsorted; Play
 * and Resume first run PrepareKeys, which sorts them and trims keys before time 0, then call Go.
 * Each Update moves mCurrentTime by dt. Each track keeps the index of the key it last reached,
 * interpolates toward the next one (the previous one going backward), and writes through Write. At
 * either end, the mode chooses a ping-pong turn, a loop or EndAt.
 */
#include "framework/AnimationEffector.h"

#include <algorithm>
#include <cmath>

namespace SOLVFramework {

namespace {
// Returned for a track out of range, so callers always get a valid empty list.
const std::vector<CAnimationEffector::SKey> kNoKeys;
}

CAnimationEffector::CAnimationEffector() { Stop(); }

CAnimationEffector::~CAnimationEffector() = default;

bool CAnimationEffector::SetKey(int track, float time, float value) {
  if (track < 1 || track > kTrackCount) return false;
  if (!std::isfinite(time) || !std::isfinite(value)) return false;
  std::vector<SKey>& keys = mTracks[track - 1].keys;
  for (auto it = keys.begin(); it != keys.end(); ++it) {
    // A key at the same time replaces the old one; the new key goes to the end, and PrepareKeys
    // restores the order.
    if (it->time == time) {
      keys.erase(it);
      break;
    }
  }
  keys.push_back(SKey{time, value});
  // The animation time only grows here: keys at 0, 2 and 5 give 5, and erasing keys leaves it
  // unchanged.
  if (time > mAnimationTime) mAnimationTime = time;
  return true;
}

void CAnimationEffector::EraseAllKeys() {
  for (STrack& t : mTracks) {
    t.keys.clear();
    t.current = -1;
  }
}

bool CAnimationEffector::IsSmoothMode(int track) const {
  if (track < 1 || track > kTrackCount) return false;
  return mTracks[track - 1].smooth;
}

void CAnimationEffector::SetSmoothMode(int track, bool smooth) {
  if (track < 1 || track > kTrackCount) return;
  mTracks[track - 1].smooth = smooth;
}

const std::vector<CAnimationEffector::SKey>& CAnimationEffector::GetKeys(int track) const {
  if (track < 1 || track > kTrackCount) return kNoKeys;
  return mTracks[track - 1].keys;
}

int CAnimationEffector::GetCurrentKey(int track) const {
  if (track < 1 || track > kTrackCount) return -1;
  return mTracks[track - 1].current;
}

void CAnimationEffector::Write(int trackIndex, float value) {
  CEntity* target = GetParent();
  if (!target) return;
  // Tracks are 1-based in ETrack but 0-based here.
  switch (trackIndex + 1) {
    case kTrackX:
      if (mKeysMode & kKeysScreenPosition) {
        target->SetScrXY(value, target->GetScrY());
      } else {
        target->SetX(value);
      }
      break;
    case kTrackY:
      if (mKeysMode & kKeysScreenPosition) {
        target->SetScrXY(target->GetScrX(), value);
      } else {
        target->SetY(value);
      }
      break;
    case kTrackAngle: target->SetAngle(value); break;
    case kTrackOpacity:
      target->SetOpacity(value);  // clamps to 0..1
      break;
    case kTrackScale: target->SetScale(value); break;
    case kTrackScaleX: target->SetScaleX(value); break;
    case kTrackScaleY: target->SetScaleY(value); break;
  }
}

void CAnimationEffector::PrepareKeys() {
  for (STrack& t : mTracks) {
    std::vector<SKey>& keys = t.keys;
    if (keys.empty()) continue;
    // Keys at the same time keep the larger value first.
    std::stable_sort(keys.begin(), keys.end(), [](const SKey& a, const SKey& b) {
      if (a.time != b.time) return a.time < b.time;
      return a.value > b.value;
    });
    if (keys.front().time >= 0.0f) continue;
    size_t found = 0;
    while (found < keys.size() && keys[found].time < 0.0f) ++found;
    if (found == keys.size()) continue;  // every key is before 0: all stay
    if (keys[found].time == 0.0f) {
      keys.erase(keys.begin(), keys.begin() + found);
    } else {
      SKey& before = keys[found - 1];
      const SKey& after = keys[found];
      // Example: keys (-2, 0) and (2, 4) give found = 1; the first becomes (0, 2), the value at
      // time 0 on the line between them.
      before.value = before.value + (after.value - before.value) * (0.0f - before.time) / (after.time - before.time);
      before.time = 0.0f;
      keys.erase(keys.begin(), keys.begin() + (found - 1));
    }
  }
}

void CAnimationEffector::SeekToStart() {
  for (int i = 0; i < kTrackCount; ++i) {
    STrack& t = mTracks[i];
    // -1 means no key has been reached yet; a forward Update takes key 0 once the time passes that
    // key's time.
    t.current = -1;
    if (!t.keys.empty()) Write(i, t.keys.front().value);
  }
  mCurrentTime = 0.0f;
  Stop();
}

void CAnimationEffector::SeekToFinish() {
  for (int i = 0; i < kTrackCount; ++i) {
    STrack& t = mTracks[i];
    // One past the last key: a backward Update steps back to the last key once the time falls to
    // it.
    t.current = static_cast<int>(t.keys.size());
    if (!t.keys.empty()) Write(i, t.keys.back().value);
  }
  mCurrentTime = mAnimationTime;
  Stop();
}

void CAnimationEffector::Play() {
  if (!GetParent()) return;
  PrepareKeys();
  if (mMode & kModeBackwards)
    SeekToFinish();
  else
    SeekToStart();
  Go();
}

void CAnimationEffector::Resume() {
  if (!GetParent()) return;
  PrepareKeys();
  // Unlike Play, the current time and the key indices stay as they are.
  Go();
}

// Writes track `i`'s value at time `t` between its key `from` and the neighbouring
// key `to` (the next one going forward, the previous one going backward), and
// moves the track on to `to` once the time has reached it.
void CAnimationEffector::StepTrack(int i, int from, int to, float t, bool forward) {
  STrack& tr = mTracks[i];
  const SKey& k = tr.keys[from];
  const SKey& other = tr.keys[to];
  float value = k.value;
  // Smooth tracks interpolate: from (1, 10) to (3, 30) at t = 2 gives 20; other tracks hold the
  // from value.
  if (tr.smooth) value += (other.value - k.value) * (t - k.time) / (other.time - k.time);
  Write(i, value);
  // Landing on the key writes its exact value, so a step that overshoots still ends on it; a track
  // moves at most one key per Update.
  if (forward ? other.time <= t : other.time >= t) {
    tr.current = to;
    Write(i, other.value);
  }
}

// Ends a run that is not repeated: every track shows its last key (its first one
// when playing backward) and the effector stops, destroying itself if asked to.
void CAnimationEffector::EndAt(bool atFinish) {
  for (int i = 0; i < kTrackCount; ++i)
    if (!mTracks[i].keys.empty()) Write(i, atFinish ? mTracks[i].keys.back().value : mTracks[i].keys.front().value);
  mCurrentTime = atFinish ? mAnimationTime : 0.0f;
  Stop();
  if (mDestroysOnEnd) Destroy();
}

void CAnimationEffector::Update(float dt) {
  if (!GetParent()) return;
  if (mMode & kModeBackwards) {
    mCurrentTime -= dt;
    if (mCurrentTime < 0.0f) {
      if (mMode & kModePingPong) {
        // Turning forward clears every other mode bit, so only ping-pong stays; the part of dt
        // past 0 is dropped.
        mMode = kModePingPong;
        SeekToStart();
        Go();
      } else if (mMode & kModeLoop) {
        SeekToFinish();
        Go();
      } else {
        EndAt(/*atFinish=*/false);
      }
      return;
    }
    const float t = mCurrentTime;
    for (int i = 0; i < kTrackCount; ++i) {
      STrack& tr = mTracks[i];
      const int n = static_cast<int>(tr.keys.size());
      if (tr.current == n && n > 0 && tr.keys[n - 1].time >= t) tr.current = n - 1;
      const int c = tr.current;
      // Stepping backward needs a key before c, hence c >= 1.
      if (c >= 1 && c <= n - 1) StepTrack(i, c, c - 1, t, /*forward=*/false);
    }
  } else {
    mCurrentTime += dt;
    if (mCurrentTime > mAnimationTime) {
      if (mMode & kModePingPong) {
        mMode = kModePingPong | kModeBackwards;
        SeekToFinish();
        Go();
      } else if (mMode & kModeLoop) {
        SeekToStart();
        Go();
      } else {
        EndAt(/*atFinish=*/true);
      }
      return;
    }
    const float t = mCurrentTime;
    for (int i = 0; i < kTrackCount; ++i) {
      STrack& tr = mTracks[i];
      const int n = static_cast<int>(tr.keys.size());
      if (tr.current < 0 && n > 0 && tr.keys[0].time <= t) tr.current = 0;
      const int c = tr.current;
      // A track on its last key has nothing to move toward and keeps its value.
      if (c >= 0 && c <= n - 2) StepTrack(i, c, c + 1, t, /*forward=*/true);
    }
  }
}

}  // namespace SOLVFramework
