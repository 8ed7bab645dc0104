#include "Orrery/Engine/FramesEffector.h"

#include <algorithm>
#include <cmath>

#include "Orrery/Core/Log/GameLog.h"
#include "Orrery/Engine/CompositionElement.h"
#include "Orrery/Engine/PictureHolder.h"
#include "framework/AnimEntity.h"
#include "framework/EntityManager.h"
#include "platform/drawing/luxAnimation.h"

namespace Orrery {

luxAnimation* FindHeldPicture(const SOLVFramework::CEntity* entity) {
  if (!entity) return nullptr;
  if (auto* holder = dynamic_cast<const IPictureHolder*>(entity)) return holder->GetHeldPicture();
  if (auto* anim = dynamic_cast<const SOLVFramework::CAnimEntity*>(entity)) return anim->GetAnimation();
  if (auto* element = dynamic_cast<const CCompositionElement*>(entity)) return element->GetPicture();
  return nullptr;
}

int CFramesEffector::Wrap(int frame, int count) {
  if (count < 1) count = 1;
  const int r = frame % count;
  return r < 0 ? r + count : r;
}

luxAnimation* CFramesEffector::Picture() const { return FindHeldPicture(GetParent()); }

bool CFramesEffector::AttachToGameObject(SOLVFramework::CEntity* object) {
  luxAnimation* picture = FindHeldPicture(object);
  if (!picture) {
    CGameLog::Instance().Warning(
        "(AttachToGameObject) The object shows no picture; the frames effector is not attached.");
    return false;
  }
  if (!AttachTo(object)) return false;
  picture->Stop();
  picture->SetFrame((mMode & 1) ? picture->GetFrames() - 1 : 0);
  return true;
}

void CFramesEffector::SetMode(int mode) {
  mMode = mode;
  mDirection = (mode & 1) ? -1 : 1;
  if (luxAnimation* picture = Picture()) picture->SetFrame((mode & 1) ? picture->GetFrames() - 1 : 0);
}

void CFramesEffector::SetKey(float time, int frame) {
  const bool hadCurrent = !mKeys.empty() && mCurrent != mKeys.end();
  const float currentTime = hadCurrent ? mCurrent->first : 0.0f;
  mKeys[time] = frame;
  // Adding keys keeps the key being stepped towards.
  mCurrent = hadCurrent ? mKeys.find(currentTime) : mKeys.end();
}

// A key's frame is taken as it is written: a frame outside the picture's frames
// is never shown, so the picture steps towards it without end, wrapping around
// its frames (a way to let a picture cycle at a chosen pace).
void CFramesEffector::StartStretch(luxAnimation& picture) {
  const int d = mCurrent->second - picture.GetFrame();
  if (d != 0) {
    mStepPeriod = std::fabs(mCurrent->first / static_cast<float>(d));
    mFrameStep = d > 0 ? 1 : -1;
  } else {
    mFrameStep = 0;
    mStepPeriod = mCurrent->first;
    if (mDirection < 0 && mKeys.size() > 1) mStepPeriod = mCurrent->first - std::prev(mCurrent)->first;
  }
}

bool CFramesEffector::Play() {
  // Once started it plays on, also when it paused at its end: Play is safe to
  // call again and never starts it over (a restart mode starts it over itself).
  if (mPlaying) return true;
  if (mKeys.empty() || !GetParent()) return false;
  luxAnimation* picture = Picture();
  if (!picture) return false;
  picture->Stop();
  if (mMode & 1) {
    mDirection = -1;
    mCurrent = std::prev(mKeys.end());
    picture->SetFrame(picture->GetFrames() - 1);
  } else {
    mDirection = 1;
    mCurrent = mKeys.begin();
    picture->SetFrame(0);
  }
  StartStretch(*picture);
  mSinceStep = -1.0f;
  mPlaying = true;
  mRestartPending = false;
  Go();
  return true;
}

bool CFramesEffector::NextStretch() {
  if (mKeys.size() < 2) {
    Stop();
    return false;
  }
  const auto previous = mCurrent;
  if (mDirection > 0)
    ++mCurrent;
  else
    --mCurrent;
  const int d = mCurrent->second - previous->second;
  const float s = mCurrent->first - previous->first;
  if (d != 0) {
    mStepPeriod = std::fabs(s / static_cast<float>(d));
    mFrameStep = d > 0 ? 1 : -1;
  } else {
    mFrameStep = 0;
    mStepPeriod = std::fabs(s);
  }
  return true;
}

bool CFramesEffector::AtEnd(bool forwards) {
  const int restartMode = forwards ? 4 : 5;
  if (mMode == restartMode) {
    mRestartPending = true;
    return false;
  }
  const bool turns = forwards ? (mMode == 8 || mMode == 12 || mMode == 13) : (mMode == 9 || mMode == 12 || mMode == 13);
  if (turns) {
    mDirection = forwards ? -1 : 1;
    return true;
  }
  Stop();
  return false;
}

void CFramesEffector::Update(float dt) {
  if (!mPlaying || mKeys.empty()) return;
  luxAnimation* picture = Picture();
  if (!picture) return;
  if (mRestartPending) {
    mRestartPending = false;
    mPlaying = false;
    if (!Play()) return;
  }
  mSinceStep = mSinceStep == -1.0f ? 0.0f : mSinceStep + dt;
  // Stretches of no time jump straight to their key; a timetable whose keys
  // all lie at one time would otherwise never let the loop end.
  int instantSteps = 0;
  const int instantLimit = 2 * static_cast<int>(mKeys.size()) + 2;
  while (mStepPeriod <= mSinceStep) {
    const int target = mCurrent->second;
    if (mStepPeriod <= 0.0f) {
      // A key outside the frames cannot be reached in no time either: the
      // picture shows the frame it wraps to, and the update ends.
      if (++instantSteps > instantLimit) break;
      picture->SetFrame(Wrap(target, picture->GetFrames()));
    } else if (target < 0 || target >= picture->GetFrames()) {
      // Never reached: every whole step period of the time goes at once (the
      // picture wraps around its frames), however short the period.
      const double steps = std::floor(static_cast<double>(mSinceStep) / mStepPeriod);
      mSinceStep = std::max(0.0f, static_cast<float>(mSinceStep - steps * mStepPeriod));
      const int n = std::max(1, picture->GetFrames());
      const int moved = static_cast<int>(std::fmod(steps, static_cast<double>(n))) * mFrameStep;
      picture->SetFrame(Wrap(picture->GetFrame() + moved, n));
      break;
    } else {
      mSinceStep -= mStepPeriod;
      picture->SetFrame(picture->GetFrame() + mFrameStep);
    }
    if (picture->GetFrame() != target) continue;
    const bool forwards = mDirection > 0;
    const bool atEnd = forwards ? std::next(mCurrent) == mKeys.end() : mCurrent == mKeys.begin();
    if (atEnd && !AtEnd(forwards)) break;  // paused or restarting: no steps past the end
    if (!NextStretch()) break;
  }
}

CFramesEffector* CreateFramesEffector() {
  auto* e = new CFramesEffector();
  if (CEntityManager* list = e->GetEntityManager()) list->AddEntity(e);
  return e;
}

}  // namespace Orrery
