#pragma once
// A video played through the video kit: worker threads decode the clip ahead,
// the entity advances it with the frame time, copies the current frame into
// its picture's texture and draws the picture. A video made with alpha carries
// a grey alpha picture in the right half of each frame. The sound is a sound
// track of the audio manager, driven through a sound entity child. At the end
// the video loops, or stops and calls a script function or method.

#include <functional>
#include <memory>
#include <string>

#include "Orrery/Engine/Animation.h"
#include "framework/Entity.h"
#include "screens/ScreenMediaChild.h"

namespace lux::video {
class CVideoClip;
struct SVideoFrame;
}  // namespace lux::video
class CAudioManager;

namespace Orrery {

class CSoundEntity;

// A screen's pause and resume reach the video (IScreenMediaChild), so that its
// sound stands still with its picture.
class CVideoEntity : public SOLVFramework::CEntity, public IScreenMediaChild {
 public:
  // Null when the file cannot be opened or holds no video: the reason (naming
  // the file) goes into `error` when one is given, else into a Warning row.
  // The sound plays through `audio` (the engine's audio manager when null).
  static CVideoEntity* Create(const std::string& videoFile, const std::string& soundFile, bool alpha, bool fromMemory,
                              CAudioManager* audio = nullptr, std::string* error = nullptr);
  ~CVideoEntity() override;

  void Update(float dt) override;
  void Render() override;
  // The entity's pause and resume: the clip's clock stands still, and a sound
  // that plays halts where it is and goes on (repeating when the video loops)
  // at the resume.
  void Stop() override;
  void Go() override;

  void PlayVideo();
  void PauseVideo();
  void StopVideo();
  void RestartVideo();
  float UpdateToNextFrame();
  void SetOnFirstFrame();
  void SetOnLastFrame();
  bool IsDone();
  void SetSoftEdges(bool on);
  void SetSoftSizeXY(int x, int y);
  void SetBlendMode(int mode);
  void SetMask(const std::string& textureName);
  CAnimation* GetAnimation() const { return mPicture.get(); }
  void Seek(float seconds);
  float GetDuration() const;
  float GetTimePosition() const;
  bool IsPlaying() const { return mPlaying; }
  bool IsVideoPaused() const { return mVideoPaused; }
  void SetLoop(bool on);
  void SetHideOnStop(bool on) { mHideOnStop = on; }
  void SetPlaybackSpeed(float speed);
  void SetNumPrecachedFrames(int n);
  void SetNumWorkerThreads(int n);
  void DestroyVideo();
  void SetAutoDestroy(bool on) { mAutoDestroy = on; }
  // The end action: a global function by name, or the method of that name of
  // the object given with it (kept until another object is given).
  void SetEndAction(const std::string& name) { mEndAction = name; }
  void SetEndObject(std::function<void(const std::string&)> caller) { mEndObject = std::move(caller); }

  // The frame-rate measure below which only every second frame advances the clip
  // (the platform's by default; tests set their own).
  static void SetFrameRateSource(std::function<float()> source);
  bool IsFrameShown() const { return mFrameShown; }
  int VisibleWidth() const { return mWidth; }
  int VisibleHeight() const { return mHeight; }

 private:
  CVideoEntity() = default;
  // False with the reason in `error`.
  bool Open(const std::string& videoFile, const std::string& soundFile, bool alpha, bool fromMemory,
            std::string& error);
  CAudioManager* Audio() const;
  const lux::video::SVideoFrame* WaitForFrame();
  void CopyFrame(const lux::video::SVideoFrame* frame);
  void ApplySoftEdges();
  void StopSound();

  lux::video::CVideoClip* mClip = nullptr;
  CSoundEntity* mSound = nullptr;   // a child; owned here
  CAudioManager* mAudio = nullptr;  // null: the engine's
  bool mSoundSuspended = false;     // Stop halted the playing sound; Go resumes it
  COwnedPicture mPicture{this};
  std::string mVideoFile, mSoundFile;
  int mSoftX = 20, mSoftY = 20;
  bool mAlpha = false;
  bool mPlaying = false;
  bool mVideoPaused = true;
  bool mFrameShown = false;
  bool mLoop = false;
  bool mHideOnStop = true;
  bool mDestroyed = false;
  bool mAutoDestroy = true;
  bool mSkipped = false;
  int mPrecached = 8;
  int mWorkers = 4;
  int mWidth = 0, mHeight = 0;  // the visible picture
  float mSkippedTime = 0.0f;
  std::string mEndAction;
  std::function<void(const std::string&)> mEndObject;
};

}  // namespace Orrery
