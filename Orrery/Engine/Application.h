#pragma once
// The engine's generic application: the engine root plus the start-up sequence
// with its display checks, focus handling, the window-mode key, the cursor,
// messages and the render context.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/Engine.h"
#include "platform/core/LiveObject.h"

namespace SOLVFramework {
class CEntity;
}

namespace Orrery {

class CRenderContext;
class CCursor;
class CFactoryBase;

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

  // The engine's object factory, through which game screens make their game
  // objects (the game installs its kind at start-up). One per process.
  static std::shared_ptr<CFactoryBase> GetFactory();
  static void SetFactory(std::shared_ptr<CFactoryBase> factory);

  bool IsFullScreen() const;
  bool IsWidescreen() const;
  void SetWidescreen(bool on);
  bool GetKeepRunning() const;
  void SetKeepRunning(bool on);

  // Cursors: the current cursor, the display mode (0..4) and the named cursors.
  int GetCursorMode() const { return mCursorMode; }
  void SetCursorMode(int mode);
  void SetCursor(const std::shared_ptr<CCursor>& cursor);
  std::shared_ptr<CCursor> GetCursor() const { return mCursor; }
  // Makes the named cursor current at once, creating it on first use.
  void SetCustomCursor(const std::string& name);
  // The name of the current cursor (empty before the first).
  std::string GetCustomCursorName() const;
  bool IsCursorDrawingOn() const { return mCursorDrawingOn; }
  bool GetTrackMouseOutsideWindow() const { return mTrackMouseOutsideWindow; }
  void SetTrackMouseOutsideWindow(bool on);
  // Minimises the main window.
  void Minimize();

  // A shown developer console takes the frame's keyboard before anything
  // else of the frame sees it, and closes with its key (the grave accent). The
  // window-mode key (Alt+Enter) is the application's own and is read first.
  void TakeFrameInput() override;
  // Takes in the console lines of other threads and opens the console with
  // its key (when the developer switches are enabled).
  void UpdateConsole();

  // Display checks. The logical screen fits the desktop's client area or a
  // full-screen mode; false logs "Resolution is not supported.".
  bool IsResolutionSupported();
  // The logical screen or the device size is a display mode.
  bool IsFullScreenSupported();
  void ForceFullScreenIfNeeded();
  void ChooseScaledMode();
  void ForceWindowIfNeeded();
  // Switches between full screen and windowed when allowed (see the source).
  void SwitchWindowMode(bool fullScreen, bool silent);
  // The platform's OnBeforeToggle: refuses windowed mode while full screen is forced.
  bool CanToggleWindowed();
  // The window-mode key (Alt+Enter): the platform's toggle, and a message when the
  // display offers no full-screen mode to go to.
  void ToggleWindowMode();
  bool IsForcedFullScreen() const { return mForcedFullScreen; }

  // Further questions about the system (kept for games that ask them).
  bool IsPortraitDesktop() const;  // the desktop is higher than wide
  bool IsWideDesktop() const;      // the monitor is wider than 1.34
  // The display offers the size at true colour (every mode listed here is).
  bool HasDisplayMode32(int width, int height) const;
  // False, with an error message box, on a portrait desktop or when the display
  // has no such mode.
  bool CheckDisplayRequirements(int width, int height);
  // The processor's MMX and SSE support.
  void DetectCpuFeatures();
  bool HasMmx() const { return mMmx; }
  bool HasSse() const { return mSse; }
  void GetWorkAreaSize(int& width, int& height) const;
  void GetFullScreenClientSize(int& width, int& height) const;
  void GetDesktopSize(int& width, int& height) const;
  // Opens a document or web address with the desktop's own application.
  bool OpenDocument(const std::string& target) const;
  // Creates every level of the path below the working folder.
  bool CreateFolderPath(const std::string& relativePath) const;
  // How often the system cursor was asked to redraw (after a cursor change).
  int GetCursorRefreshCount() const { return mCursorRefreshes; }

  // Frame-rate figures (kept by UpdateFrameStatistics, which nothing calls).
  void UpdateFrameStatistics(float dt);
  float GetMinFps() const { return mLastMinFps; }
  float GetMaxFps() const { return mLastMaxFps; }
  float GetAverageFps() const { return mLastAverageFps; }

 protected:
  // The desktop's full-screen client area, read before each display check.
  void ReadDesktopClientSize();
  // The text-table texts for a message; shown through the message box.
  void ShowTextMessage(const char* titleKey, const char* textKey);
  void DisplayTextMessage(const char* titleKey, const char* textKey);

  // Background texture preloader: created at the end of Init (its worker
  // starts on machines with more than one processor), stopped and joined at
  // tear-down.
  virtual void StartPreloader();
  virtual void StopPreloader();
  // Cursors: animation and outside-window step per frame, drawing.
  void UpdateCursor(float dt);
  void DrawCursor();
  void RefreshCursor();
  // Mode 1's system cursor: hidden for the current cursor's picture, the arrow
  // when that cursor has no picture.
  void ShowCustomModeCursor();
  // Movies and music are paused on focus loss and resumed on focus gain (the
  // current music here; movies by the movie entities).
  virtual void PauseMedia();
  virtual void ResumeMedia();

  bool mForcedFullScreen = false;
  bool mSwitching = false;
  bool mCursorDrawingOn = true;
  bool mWindowModeKey = false;  // Alt+Enter went down this frame (read before the console)
  bool mTrackMouseOutsideWindow = true;
  int mDesktopClientWidth = 0, mDesktopClientHeight = 0;
  bool mDisplayKnown = false;
  bool mMmx = false, mSse = false;
  bool mSkipNextDisplayCheck = false;
  std::shared_ptr<CCursor> mCursor;
  int mCursorMode = 2;
  bool mDeviceLostAtFocusLoss = true;
  // The outside-window step: the cursor was hidden because the mouse left,
  // and the mode to restore when it comes back.
  bool mCursorHiddenByTracking = false;
  int mCursorSavedMode = 2;
  // Cursors made so far, by name; each is made once and reused.
  std::map<std::string, std::shared_ptr<CCursor>> mCursors;
  int mCursorRefreshes = 0;
  // The movies paused at the last focus loss, resumed at the next focus gain.
  std::vector<CLiveHandle<SOLVFramework::CEntity>> mPausedMovies;

 private:
  std::unique_ptr<CRenderContext> mRenderContext;
  float mFpsMin = 1000.0f, mFpsMax = 0.0f, mFpsTime = 0.0f;
  int mFpsFrames = 0;
  float mLastMinFps = 0.0f, mLastMaxFps = 0.0f, mLastAverageFps = 0.0f;
};

}  // namespace Orrery
