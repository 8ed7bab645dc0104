#pragma once
// The engine root: owner of the platform interface, the entity list and the audio
// manager; keeps the ini, log and resource names, the window title, the save
// folder, the exit flag, the time scale and the mouse position of the frame.
// Exactly one exists (the application object derives from it); it publishes
// itself through GetEngine().

#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/LiveObject.h"

class LUX;
class CEntityManager;
class CAudioManager;
class luxScriptResources;

namespace SOLVFramework {

// Scripts hold the engine (the application "APP", "GetEngine"): a live object,
// so a script's use of it after it went (a finalizer run as the scripts close)
// is the deleted-object error.
class CEngine : public Orrery::CLiveObject {
 public:
  CEngine();
  virtual ~CEngine();
  CEngine(const CEngine&) = delete;
  CEngine& operator=(const CEngine&) = delete;

  // --- operations the platform's callbacks reach ---
  // The frame's input before the entity list sees it (the application's
  // developer console takes the keyboard while it is shown).
  virtual void TakeFrameInput() {}
  // Per-frame work after the entity list and the audio manager; the result is not used.
  virtual bool Update(float dt);
  // Drawing after the entity list; the result is not used.
  virtual bool Render();
  virtual bool GfxRestore();
  virtual bool FocusLost();
  virtual bool FocusGain();
  // The close box: true lets the window close.
  virtual bool Exit();
  virtual bool SessionLock();
  virtual bool SessionUnlock();

  // Installs the callbacks, places the ini and log files in the save folder
  // (copying "app.ini" there once) and sets the platform's states from the ini.
  void LoadSettings();
  // Audio manager and device, HTML log, platform, resources, entity list.
  // False: start-up failed; the program ends without running the loop.
  bool Initialize();
  // Runs the frame loop until the exit flag is set or the window closes.
  void Run();

  // The platform's callbacks; each reaches the engine through GetEngine().
  static bool FrameCallback();
  static bool RenderCallback();
  // The close request: asks Exit() and, when it lets the window close, marks
  // the run as ended.
  static bool ExitCallback();

  // The orderly end of a run whose memory ran out (platform/os/OutOfMemory.h):
  // the players are saved as the close box saves them (Exit), then one Error
  // row names what ran out, where, what the game held (as it was when memory
  // ran out) and what the save wrote (ExitSaveText); the loop ends. The frame
  // callback calls it at the end of the frame in which memory ran out (or at
  // the start of the next one). True: the loop ends.
  bool EndForLackOfMemory();
  // The text of that row up to what the save wrote.
  std::string OutOfMemoryText() const;
  // A script's os.exit (the script host's exit listener, installed while the
  // engine exists): the game ends as by its close box, once. Wherever the
  // script ran (a start-up function, a frame, a last callback or a finalizer
  // as the game ends), Exit() saves what the game holds as APP:Exit() does
  // there, once the game has read it (ExitMaySave); then the exit flag. In a
  // frame, the loop ends after it; in the start, the start calls no more
  // scripts (after GameInit.lua it reads no players' files and makes no
  // console) and no frame runs. The exit code is the script host's
  // (app/main.cpp).
  void AnswerScriptExit();
  bool ScriptExitAnswered() const { return mScriptExitAnswered; }
  // Whether the game has read what its Exit() saves (the game's players):
  // before, an os.exit ends the game without Exit(), since there is nothing
  // to save and an empty list must not overwrite the saved one. The engine
  // alone saves nothing: true.
  virtual bool ExitMaySave() const { return true; }
  // What the last Exit saved, for that row ("The players are saved and the
  // game ends." and the like); the engine saves nothing itself.
  virtual std::string ExitSaveText() const { return "The game ends."; }

  std::string GetSaveFolder() const { return mSaveFolder; }
  void SetSaveFolder(const std::string& folder) { mSaveFolder = folder; }
  void SetCursor(const std::string& name) { mCursorSprite = name; }
  std::string GetCursor() const { return mCursorSprite; }

  // `thickness` outlines of a w x h rectangle centred on (x, y).
  void DrawThickRect(float x, float y, float w, float h, int thickness, uint32_t colour);

  LUX* GetLux() const { return mLux; }
  CEntityManager* GetEntityManager() const { return mEntityManager.get(); }
  CAudioManager* GetAudioManager() const { return mAudioManager.get(); }
  // The resource-script manager over the named resource script; null when no
  // script is named or before Initialize.
  luxScriptResources* GetResourceScriptManager() const { return mResources.get(); }
  float GetScreenWidth() const { return mScreenWidth; }
  float GetScreenHeight() const { return mScreenHeight; }
  float GetContentWidth() const { return mContentWidth; }
  float GetContentHeight() const { return mContentHeight; }
  float GetDeviceWidth() const { return mDeviceWidth; }
  float GetDeviceHeight() const { return mDeviceHeight; }
  // The frames begun so far (the first frame is 1).
  uint64_t GetFrameNumber() const { return mFrameNumber; }
  float GetMouseX() const { return mMouseX; }
  float GetMouseY() const { return mMouseY; }
  void SetMousePos(float x, float y) {
    mMouseX = x;
    mMouseY = y;
  }
  bool GetExitFlag() const { return mExitFlag; }
  void SetExitFlag(bool exit) { mExitFlag = exit; }
  float GetTimeScale() const { return mTimeScale; }
  void SetTimeScale(float scale) { mTimeScale = scale; }
  const std::string& GetWindowTitle() const { return mWindowTitle; }
  const std::string& GetIniFileName() const { return mIniFile; }
  const std::string& GetLogFileName() const { return mLogFile; }
  // The ini and log paths in the save folder (after LoadSettings).
  const std::string& GetIniPath() const { return mIniPath; }
  const std::string& GetLogPath() const { return mLogPath; }
  bool IsEngineCursorOn() const { return mEngineCursorOn; }
  void SetEngineCursorOn(bool on) { mEngineCursorOn = on; }

 protected:
  // Writes one line to the plain log (platform) and one row to the HTML log.
  void LogHint(const std::string& plain, const std::string& html);
  void LogWarning(const std::string& plain, const std::string& html);
  void LogError(const std::string& plain, const std::string& html);

  // Resource-script manager: create it over the named script and load its
  // "Init resource group" (Initialize); release its resources and delete it
  // (destruction). Each step writes its log lines.
  virtual void CreateResourceScriptManager();
  virtual void DestroyResourceScriptManager();
  // The engine's own cursor: the resource script's sprite named by the cursor
  // sprite name, at the mouse position around its hot spot (the render callback
  // calls it while the system cursor is hidden over the window and the engine
  // cursor is on). A name the script does not declare draws nothing and gets
  // one Warning row.
  virtual void DrawEngineCursor();

  // The picture file of the window's icon (through the platform's IconName;
  // empty: the window system's own icon).
  std::string mIconName;
  std::string mIniFile = "app.ini";
  std::string mLogFile = "app.log";
  std::string mResourceScript;
  std::string mResourcePack;
  std::string mResourcePackPassword;
  std::string mCursorSprite = "Cursor";
  std::string mWindowTitle = "QVR Application";  // UTF-8
  std::string mVersion;                          // UTF-8
  std::string mSaveFolder;
  bool mExitFlag = false;
  bool mWindowClosed = false;  // Exit() let the platform end its loop
  bool mEndedForMemory = false;
  bool mScriptExitAnswered = false;  // a script's os.exit was answered (AnswerScriptExit)
  bool mEngineCursorOn = true;
  LUX* mLux = nullptr;
  float mFrameRate = 300.0f;
  float mContentWidth = -1.0f, mContentHeight = -1.0f;
  float mScreenWidth = 800.0f, mScreenHeight = 600.0f;
  float mDeviceWidth = 800.0f, mDeviceHeight = 600.0f;
  float mMouseX = 0.0f, mMouseY = 0.0f;
  uint64_t mFrameNumber = 0;
  float mTimeScale = 1.0f;
  std::string mIniPath, mLogPath;
  bool mLuxInitiated = false;
  std::string mReportedCursorSprite;  // the missing cursor sprite already reported
  std::unique_ptr<CEntityManager> mEntityManager;
  std::unique_ptr<CAudioManager> mAudioManager;
  std::unique_ptr<luxScriptResources> mResources;
};

// The running engine (set by its constructor, never cleared), or null before one exists.
CEngine* GetEngine();
// The running engine's resource-script manager, or null (no engine, no script).
luxScriptResources* GetResourceScript();
// The running engine's platform interface, else the platform instance (or null).
LUX* GetPlatform();

// A float size or rate as the integer the platform takes (rounded, clamped to
// 0..1000000; NaN gives 0).
int ToPlatformInt(float value);

}  // namespace SOLVFramework
