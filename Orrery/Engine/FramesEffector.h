#pragma once
// Plays an entity's picture frame by frame along a timetable of frame keys:
// each key says which frame shows at which time, and between two keys the
// picture steps one frame at a time at the even pace that reaches the next
// key's frame at the next key's time. Forwards or backwards, once, looping or
// bouncing between the first and the last key. It drives the picture of its
// parent (read again at every update), whose own frame animation is stopped.

#include <map>

#include "framework/Effector.h"

class luxAnimation;

namespace Orrery {

class CFramesEffector : public SOLVFramework::CEffector {
 public:
  CFramesEffector() = default;
  ~CFramesEffector() override = default;

  void Update(float dt) override;

  // Becomes a child of the object and takes over its picture (stopped, at the
  // starting frame). False when the object shows no picture.
  bool AttachToGameObject(SOLVFramework::CEntity* object);
  virtual void SetMode(int mode);
  virtual void SetKey(float time, int frame);
  // Starts from the starting end. True when playing; false without keys, without
  // an object or without a picture. Once playing, it returns true and changes
  // nothing, also after the effector paused at its end.
  virtual bool Play();

  int GetMode() const { return mMode; }
  bool IsPlaying() const { return mPlaying; }
  float GetStepPeriod() const { return mStepPeriod; }
  int GetFrameStep() const { return mFrameStep; }

 private:
  luxAnimation* Picture() const;
  void StartStretch(luxAnimation& picture);
  // Moves to the next key in the direction; false when the effector paused.
  bool NextStretch();
  // The end of the keys in the direction was reached; false when it paused.
  bool AtEnd(bool forwards);
  static int Wrap(int frame, int count);

  std::map<float, int> mKeys;
  std::map<float, int>::iterator mCurrent;
  int mMode = 0;
  float mSinceStep = -1.0f;
  bool mRestartPending = false;
  float mStepPeriod = 0.0f;
  int mDirection = 1;
  int mFrameStep = 0;
  bool mPlaying = false;
};

// The script factory "CreateFramesEffector": queued into the entity list.
CFramesEffector* CreateFramesEffector();

}  // namespace Orrery
