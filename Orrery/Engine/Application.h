#pragma once
// The engine's generic application: the engine root plus the start-up sequence,
// focus handling, the window-mode key, messages and the render context.
// Display checks, cursors, the background preloader and the object factory are
// separate subsystems; their places in the sequence are the hooks below, which
// do nothing until those subsystems exist.

#include <memory>
#include <string>

#include "framework/Engine.h"

namespace Orrery {

class CRenderContext;

class CApplication : public SOLVFramework::CEngine {
 public:
  CApplication();
  ~CApplication() override;

  bool Update(float dt) override;
  bool Render() override;
  bool FocusLost() override;
  bool FocusGain() override;
  bool SessionUnlock() override;

  // The start-up sequence; false: the program ends without running the loop.
  virtual bool Init();
  virtual void ReservedHook() {}
  virtual void PerformExit() {}
  // A message to the player (a message box here).
  virtual void DisplayMessage(const std::string& title, const std::string& text);
  virtual void FullScreenChanged() {}

  // The application's message box (warning icon, OK button); logged instead
  // under a headless video driver.
  void ShowMessage(const std::string& title, const std::string& text);

  bool IsFullScreen() const;
  bool IsWidescreen() const;
  void SetWidescreen(bool on);
  bool GetKeepRunning() const;
  void SetKeepRunning(bool on);

  int GetCursorMode() const { return mCursorMode; }
  void SetCursorMode(int mode) { mCursorMode = mode; }
  bool IsCursorDrawingOn() const { return mCursorDrawingOn; }
  // Switches to the named custom cursor at once.
  void SetCustomCursor(const std::string& name);
  // The name of the custom cursor last switched to (empty before the first).
  const std::string& GetCustomCursorName() const { return mCustomCursorName; }
  bool GetTrackMouseOutsideWindow() const { return mTrackMouseOutsideWindow; }
  void SetTrackMouseOutsideWindow(bool on) { mTrackMouseOutsideWindow = on; }
  // Minimises the main window.
  void Minimize();

  // Frame-rate figures (kept by UpdateFrameStatistics, which nothing calls).
  void UpdateFrameStatistics(float dt);
  float GetMinFps() const { return mLastMinFps; }
  float GetMaxFps() const { return mLastMaxFps; }
  float GetAverageFps() const { return mLastAverageFps; }

 protected:
  // --- places of subsystems that do not exist yet (they do nothing) ---
  // Display checks: resolution, forced full screen, scaled mode, forced window.
  virtual void ReadDesktopClientSize() {}
  virtual void RunDisplayChecks() {}
  // Background texture preloader: created at the end of Init (its worker
  // starts on machines with more than one processor), stopped and joined at
  // tear-down.
  virtual void StartPreloader();
  virtual void StopPreloader();
  // Cursors: animation and outside-window step per frame, drawing.
  virtual void UpdateCursor(float /*dt*/) {}
  virtual void DrawCursor() {}
  // Makes the named cursor the current one (its name is kept by SetCustomCursor).
  virtual void ApplyCustomCursor(const std::string& /*name*/) {}
  // Movies and music are paused on focus loss and resumed on focus gain (the
  // current music here; movies by the movie entities).
  virtual void PauseMedia();
  virtual void ResumeMedia();

  bool mForcedFullScreen = false;
  bool mSwitching = false;
  bool mCursorDrawingOn = true;
  bool mTrackMouseOutsideWindow = true;
  int mDesktopClientWidth = 0, mDesktopClientHeight = 0;
  bool mSkipNextDisplayCheck = false;
  int mCursorMode = 2;
  bool mDeviceLostAtFocusLoss = true;
  std::string mCustomCursorName;

 private:
  std::unique_ptr<CRenderContext> mRenderContext;
  float mFpsMin = 1000.0f, mFpsMax = 0.0f, mFpsTime = 0.0f;
  int mFpsFrames = 0;
  float mLastMinFps = 0.0f, mLastMaxFps = 0.0f, mLastAverageFps = 0.0f;
};

}  // namespace Orrery
