#pragma once
// A pausable, ordered list of timed actions. Its owner (a screen, the play field,
// the game manager's global timer) calls Update once per frame with the frame's
// time step unless the timer is paused; all time is the sum of those steps.
//
// An action waits for its delay, runs its callback, and is then removed; a
// repeating one waits for its interval and runs again. Callbacks may add actions,
// clear the timer or pause it while a pass runs: an action added during a pass
// waits for the next one, and the actions that a callback's Clear removes are
// still updated in the rest of that pass (they run if they are due) and then go.

#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/LiveObject.h"

namespace Orrery {

class Timer;

class IAction {
 public:
  // Active time meaning "run in every pass, never count down".
  static constexpr float kUnlimited = -8.0f;

  virtual ~IAction() = default;
  virtual void Update(float dt);
  // One frame of the active phase; true while the action is active.
  virtual bool Step(float dt);
  // Restarts the interval countdown.
  virtual void Rearm();

  // Erases the action from its timer's list (at most once).
  void Remove();
  bool IsRemoved() const { return mRemoved; }

  float GetDelay() const { return mDelay; }
  void SetDelay(float delay) { mDelay = delay; }
  bool IsRepeating() const { return mRepeat; }
  float GetInterval() const { return mIntervalLength; }
  void SetInterval(float interval) { mIntervalLength = mIntervalLeft = interval; }
  float GetActiveTime() const { return mActiveTime; }
  const std::string& GetLabel() const { return mLabel; }

 protected:
  IAction(float delay, bool repeat, float interval, float activeTime, std::string label)
      : mDelay(delay),
        mRepeat(repeat),
        mIntervalLeft(interval),
        mIntervalLength(interval),
        mActiveTime(activeTime),
        mLabel(std::move(label)) {}

  float mDelay;
  bool mRepeat;
  float mIntervalLeft;
  float mIntervalLength;
  float mActiveTime;
  std::string mLabel;

 private:
  friend class Timer;
  Timer* mOwner = nullptr;  // the remove hook: the timer and the entry
  std::list<std::shared_ptr<IAction>>::iterator mEntry;
  bool mRemoved = false;
};

class Action : public IAction {
 public:
  using Callback = std::function<void()>;
  Action(Callback cb, float delay, bool repeat, float interval, float activeTime, std::string label)
      : IAction(delay, repeat, interval, activeTime, std::move(label)), mCallback(std::move(cb)) {}
  bool Step(float dt) override;

 private:
  Callback mCallback;
};

class TimeDependentAction : public IAction {
 public:
  using Callback = std::function<void(float)>;
  TimeDependentAction(Callback cb, float duration, float delay, bool repeat, float interval, float activeTime,
                      std::string label)
      : IAction(delay, repeat, interval, activeTime, std::move(label)),
        mCallback(std::move(cb)),
        mDurationLeft(duration),
        mDurationLength(duration) {}
  bool Step(float dt) override;
  void Rearm() override;

 private:
  Callback mCallback;
  float mDurationLeft;
  float mDurationLength;
};

class Timer : public CLiveObject {
 public:
  using ActionPtr = std::shared_ptr<IAction>;

  Timer() = default;
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  // A one-shot action by default (repeat false, interval 0, activeTime -1 meaning
  // one run per active phase). label and flag are diagnostics only.
  ActionPtr Add(Action::Callback callback, float delay, const std::string& label = std::string(), bool repeat = false,
                float interval = 0.0f, float activeTime = -1.0f, bool flag = false);
  ActionPtr Add(TimeDependentAction::Callback callback, float duration, float delay, const std::string& label,
                bool repeat = false, float interval = 0.0f, float activeTime = -1.0f, bool flag = false);

  // Removes every action.
  void Clear();
  // Advances every action by one frame. The paused flag is the owner's to test.
  void Update(float dt);

  bool IsPaused() const { return mPaused; }
  void SetPaused(bool paused) { mPaused = paused; }
  size_t GetActionCount() const { return mActions.size(); }

 private:
  friend class IAction;
  void Append(const ActionPtr& action);
  void Erase(std::list<ActionPtr>::iterator entry);

  std::list<ActionPtr> mActions;
  std::vector<ActionPtr> mSnapshot;  // reused by Update (no allocation per frame)
  int mUpdateDepth = 0;
  bool mPaused = false;
};

}  // namespace Orrery
