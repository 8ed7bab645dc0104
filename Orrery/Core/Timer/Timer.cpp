#include "Orrery/Core/Timer/Timer.h"

namespace Orrery {

// ---------------------------------------------------------------------------
// Actions

void IAction::Update(float dt) {
  if (mDelay > 0.0f) {
    mDelay -= dt;
    return;
  }
  if (Step(dt)) return;
  if (!mRepeat) {
    Remove();
    return;
  }
  if (mIntervalLeft > 0.0f) {
    mIntervalLeft -= dt;
    return;
  }
  if (mIntervalLeft < 0.0f && mActiveTime < 0.0f) mActiveTime = 0.0f;
  Rearm();
}

bool IAction::Step(float dt) {
  if (mActiveTime == kUnlimited) return true;
  if (mActiveTime >= 0.0f) {
    mActiveTime -= dt;
    return true;
  }
  return false;
}

void IAction::Rearm() { mIntervalLeft = mIntervalLength; }

void IAction::Remove() {
  if (!mOwner) return;
  Timer* owner = mOwner;
  mOwner = nullptr;
  mRemoved = true;
  owner->Erase(mEntry);  // may delete this action: touch nothing after it
}

bool Action::Step(float dt) {
  if (!IAction::Step(dt)) return false;
  mCallback();
  return true;
}

bool TimeDependentAction::Step(float dt) {
  if (mActiveTime != kUnlimited) {
    if (mActiveTime < 0.0f) return false;
    mActiveTime -= dt;
  }
  if (mDurationLeft < 0.0f) return false;
  mDurationLeft -= dt;
  mCallback(dt);
  return true;
}

void TimeDependentAction::Rearm() {
  IAction::Rearm();
  mDurationLeft = mDurationLength;
}

// ---------------------------------------------------------------------------
// Timer

Timer::~Timer() { Clear(); }

void Timer::Append(const ActionPtr& action) {
  mActions.push_back(action);
  action->mOwner = this;
  action->mEntry = std::prev(mActions.end());
}

void Timer::Erase(std::list<ActionPtr>::iterator entry) { mActions.erase(entry); }

Timer::ActionPtr Timer::Add(Action::Callback callback, float delay, const std::string& label, bool repeat,
                            float interval, float activeTime, bool) {
  if (!callback) return nullptr;
  if (activeTime == -1.0f) activeTime = 0.0f;
  auto action = std::make_shared<Action>(std::move(callback), delay, repeat, interval, activeTime, label);
  Append(action);
  return action;
}

Timer::ActionPtr Timer::Add(TimeDependentAction::Callback callback, float duration, float delay,
                            const std::string& label, bool repeat, float interval, float activeTime, bool) {
  if (!callback) return nullptr;
  if (activeTime == -1.0f) activeTime = duration;
  auto action =
      std::make_shared<TimeDependentAction>(std::move(callback), duration, delay, repeat, interval, activeTime, label);
  Append(action);
  return action;
}

void Timer::Clear() {
  while (!mActions.empty()) {
    ActionPtr first = mActions.front();  // keeps it alive through Remove
    first->Remove();
  }
}

void Timer::Update(float dt) {
  // Walk a snapshot: callbacks may add, remove or clear while the pass runs. The
  // snapshot holds each action alive during its own update. Every action of the
  // snapshot is updated, also one that a callback earlier in the pass removed
  // (by Clear): it runs if it is due, and goes with the snapshot.
  std::vector<ActionPtr> nested;
  std::vector<ActionPtr>& snapshot = mUpdateDepth == 0 ? mSnapshot : nested;
  ++mUpdateDepth;
  snapshot.assign(mActions.begin(), mActions.end());
  for (size_t i = 0; i < snapshot.size(); ++i) {
    snapshot[i]->Update(dt);
  }
  snapshot.clear();
  --mUpdateDepth;
}

}  // namespace Orrery
