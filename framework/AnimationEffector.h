#pragma once
// The key-frame effector: seven key tracks (x, y, angle, opacity, scale, scale x,
// scale y) written into the parent entity as the effector's time runs forwards,
// backwards, in a loop or back and forth.

#include <vector>

#include "framework/Effector.h"

namespace SOLVFramework {

class CAnimationEffector : public CEffector {
 public:
  enum ETrack { kTrackX = 1, kTrackY, kTrackAngle, kTrackOpacity, kTrackScale, kTrackScaleX, kTrackScaleY };
  static constexpr int kTrackCount = 7;

  enum EMode { kModeBackwards = 1, kModeOnce = 2, kModeLoop = 4, kModePingPong = 8 };
  enum EKeysMode { kKeysScreenPosition = 1 };

  struct SKey {
    float time;
    float value;
  };

  CAnimationEffector();
  ~CAnimationEffector() override;

  void Update(float dt) override;

  // Sets a key of track 1..7. A track outside 1..7 or a time or value that is not
  // a finite number is ignored (returns false).
  bool SetKey(int track, float time, float value);
  void EraseAllKeys();
  void Play();
  void Resume();
  void SeekToStart();
  void SeekToFinish();
  void SetAnimationTime(float t) { mAnimationTime = t; }
  float GetAnimationTime() const { return mAnimationTime; }
  void SetCurrentTime(float t) { mCurrentTime = t; }
  float GetCurrentTime() const { return mCurrentTime; }
  void SetMode(int mode) { mMode = mode; }
  int GetMode() const { return mMode; }
  void SetKeysMode(int keysMode) { mKeysMode = keysMode; }
  int GetKeysMode() const { return mKeysMode; }
  bool IsSmoothMode(int track) const;
  void SetSmoothMode(int track, bool smooth);
  bool IsDestroysOnEnd() const { return mDestroysOnEnd; }
  void SetDestroysOnEnd(bool d) { mDestroysOnEnd = d; }

  // Inspection.
  const std::vector<SKey>& GetKeys(int track) const;
  int GetCurrentKey(int track) const;

 protected:
  struct STrack {
    std::vector<SKey> keys;
    int current = -1;
    bool smooth = true;
  };

  void PrepareKeys();
  void Write(int trackIndex, float value);  // trackIndex 0..6
  void StepTrack(int trackIndex, int from, int to, float t, bool forward);
  void EndAt(bool atFinish);

  STrack mTracks[kTrackCount];
  float mAnimationTime = 0.0f;
  float mCurrentTime = 0.0f;
  int mMode = kModeOnce;
  int mKeysMode = 0;
  bool mDestroysOnEnd = false;
};

}  // namespace SOLVFramework
