#pragma once
// A composition: an ordered list of composition elements played on one clock
// with a duration, a speed, an optional start delay, looping, a stop time and
// an end action, drawn in one pass, optionally clipped to a rectangle that
// follows the sequence. A sequence is itself an element (no picture, its own
// effector), so sequences nest. A top-level sequence joins the entity list the
// first time it is attached to a parent entity (or a screen's AttachElement
// puts it there).

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Orrery/Engine/CompositionElement.h"
#include "Orrery/Engine/RenderClipper.h"

namespace Orrery {

class CCompositionSequence : public CCompositionElement, public CRenderClipper {
 public:
  CCompositionSequence();
  ~CCompositionSequence() override;

  void Update(float dt) override;
  void Render() override;
  void OnAttached() override;
  void OnChildDestroyed(SOLVFramework::CEntity* child) override;
  void UpdateRenderState() override;
  void SetTransformDirty(bool dirty) override;
  void SetVisible(bool visible) override;
  void Rewind(float time) override;
  void Rewind(bool toEnd) override;

  void Play();
  void PlayWithDelay(float delay);
  // Plays from `from` (clamped to the duration) and pauses at `to` (-1: never).
  void PlayFrom(float from, float to = -1.0f);
  void Pause() { mPaused = true; }
  void Resume();
  bool IsSequencePaused() const { return mPaused; }

  // Refused (false, with a warning): no element, the sequence itself, or an
  // element that already belongs to a sequence.
  bool AddElement(CCompositionElement* element);
  // Deletes the element (after the current update walk when one is running);
  // false when it is not one of this sequence's elements.
  bool RemoveElement(CCompositionElement* element);
  CCompositionElement* GetElementByName(const std::string& name) const;
  const std::vector<CCompositionElement*>& GetElements() const { return mElements; }
  void RegisterParentInfo(const std::string& name, const std::string& parentName);

  float GetDuration() const { return mDuration; }
  void SetDuration(float seconds) {
    mDuration = seconds;
    mHasDuration = true;
  }
  float GetSpeed() const { return mSpeed; }
  void SetSpeed(float speed);
  float GetCurrentTime() const { return mCurrentTime; }
  bool IsCyclic() const { return mCyclic; }
  void SetCyclic(bool cyclic) { mCyclic = cyclic; }
  bool IsDestroysOnEnd() const { return mDestroysOnEnd; }
  void SetDestroysOnEnd(bool destroys) { mDestroysOnEnd = destroys; }
  void SetConsiderParentOpacity(bool consider) { mConsiderParentOpacity = consider; }
  // The end action: a global function, or (with an object) the object's method.
  void SetEndAction(const std::string& name) { mEndAction = name; }
  // The object is a script value (luabind::object, kept out of this header).
  struct SScriptObject;
  void SetEndAction(const std::string& name, std::unique_ptr<SScriptObject> object);

  // Runs a step of sequences' clocks that a script asked for ("Play",
  // "PlayFrom", "Rewind"...: the bindings run them through here). The end
  // actions the step reaches are held and run after it, in the order they
  // were reached, when the engine holds no sequence any more: an end action
  // may delete any sequence of the step (the one rewound, an outer one whose
  // walk is under way, a script-owned one it lets go of and collects). The
  // caller touches no sequence after it.
  static void RunForScript(const std::function<void()>& step);

 private:
  void ResolveParentRecords();
  void End();
  void PurgeRemoved();

  bool mSpeedSet = false;
  bool mHasDuration = false;
  bool mCyclic = false;
  bool mDelayRunning = false;
  bool mDestroysOnEnd = true;
  bool mPaused = false;
  bool mConsiderParentOpacity = true;
  std::vector<CCompositionElement*> mElements;  // owned; null: removed during a walk
  std::vector<CCompositionElement*> mRemoved;   // removed during a walk, deleted after it
  std::unordered_map<std::string, std::string> mParentRecords;
  float mDuration = 1.0f;
  float mCurrentTime = 0.0f;
  float mSpeed = 1.0f;
  float mRemainingDelay = 0.0f;
  float mStopTime = -1.0f;
  std::string mEndAction;
  // Shared with the end actions a script's clock step holds to run after it.
  std::shared_ptr<SScriptObject> mEndActionObject;
  int mWalking = 0;  // depth of element walks under way
};

CCompositionSequence* CreateCompositionSequence();

}  // namespace Orrery
