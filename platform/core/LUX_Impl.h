// The one implementation of the platform interface.
//
// The object is split over several source files by area:
//   LUX_Impl.cpp    creation, reference count, state codes
//   LUX_System.cpp  start-up, frame loop, finish, log, error text, shell, screenshots, time accessors
//   LUX_Window.cpp  window modes (toggle, mode availability)
//   LUX_Input.cpp   input events, key flags, mouse, coordinate mapping
//   LUX_Sound.cpp   the sound-library operations (no library on this platform)
//   LUX_Gfx*.cpp    device, render states, drawing, textures, render targets (state: LUX_GfxState.h)
//   LUX_Files*.cpp  resource files, packs, paths, searches, ini, random numbers (state: LUX_FilesState.h)
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/CrashNotes.h"
#include "platform/core/LUX.h"
#include "platform/core/RepeatedRows.h"
#include "platform/core/RowBudget.h"

namespace lux::os {
class Window;
struct OsEvent;
enum class WindowMode;
}  // namespace lux::os

struct luxGfxState;     // platform/core/LUX_GfxState.h
struct luxFilesState;   // platform/files/LUX_FilesState.h
struct luxRunnerHooks;  // platform/core/RunnerHooks.h

// Millisecond clock and sleep used by the frame loop; tests substitute their own.
class luxClock {
 public:
  virtual ~luxClock() = default;
  virtual uint32_t Milliseconds() = 0;
  virtual void Sleep(uint32_t ms) = 0;
};
luxClock& luxSystemClock();

// Smoothed frame work time for adaptive frame pacing.
struct FrameTimeAverager {
  float average = 0.0f;
  // Feeds one frame's work time (ms) and returns the pacing wait (ms) for the
  // given fixed delay (ms).
  uint32_t Update(uint32_t workMs, uint32_t fixedDelay);
};

// The desktop-scaled geometry: scale and picture offsets of the logical screen
// on the display mode, and the content margins (window pixels). Neutral (scale
// 1, offsets and margins 0) in every mode but desktop scaled.
struct luxScreenGeometry {
  float scale = 1.0f;
  int offX = 0, offY = 0;
  int marginX = 0, marginY = 0;
  int modeWidth = 0, modeHeight = 0;
};
luxScreenGeometry ComputeScreenGeometry(bool windowed, bool desktopScaled, int screenW, int screenH, int desktopW,
                                        int desktopH, int contentW, int contentH);

constexpr int LUX_STENCIL_UNSET = -0x7FFFFFFF;

class LUX_Impl : public LUX {
 public:
  // Creates the instance on first use and adds one reference.
  static LUX* AcquireInstance();
  // The instance, or null when none exists (no reference taken).
  static LUX_Impl* Instance() { return sInstance; }

  // --- LUX ---
  void ReleaseRef() override;
  bool System_Initiate() override;
  void System_Finish() override;
  bool System_Start() override;
  const char* System_GetErrorText() override;
  void System_WriteLog(const char* text) override;
  bool System_ShellOpen(const char* documentOrAddress) override;
  void System_SaveScreenshot(const char* fileName = nullptr) override;
  bool System_IsActive() override;
  bool Gfx_IsDeviceLost() override;
  void System_SetFlag(luxBoolState state, bool value) override;
  void System_SetCallback(luxCallbackState state, luxCallback fn) override;
  void System_SetWindowHandle(luxWindowState state, luxWindowHandle handle) override;
  void System_SetValue(luxValueState state, int value) override;
  void System_SetText(luxTextState state, const char* text) override;
  bool System_GetFlag(luxBoolState state) override;
  luxCallback System_GetCallback(luxCallbackState state) override;
  luxWindowHandle System_GetWindowHandle(luxWindowState state) override;
  int System_GetValue(luxValueState state) override;
  const char* System_GetText(luxTextState state) override;

  void* LoadResourceFile(const char* name, uint32_t* size = nullptr) override;
  void FreeResourceFile(void* block) override;
  bool AttachResourcePack(const char* fileName, const char* password = nullptr) override;
  void DetachResourcePack(const char* fileName) override;
  void DetachAllResourcePacks() override;
  std::string MakeFullPath(const char* name) override;
  const char* FindFile(const char* mask = nullptr) override;
  const char* FindFolder(const char* mask = nullptr) override;
  void IniWriteInt(const char* section, const char* key, int value) override;
  int IniReadInt(const char* section, const char* key, int def) override;
  void IniWriteFloat(const char* section, const char* key, float value) override;
  float IniReadFloat(const char* section, const char* key, float def) override;
  void IniWriteString(const char* section, const char* key, const char* value) override;
  const char* IniReadString(const char* section, const char* key, const char* def) override;
  void SeedRandom(uint32_t seed) override;
  int GetRandomInt(int min, int max) override;
  float GetRandomFloat(float min, float max) override;
  float GetTotalTime() override;
  float GetFrameDelta() override;
  float GetFramesPerSecond() override;

  HEFFECT LoadSoundEffect(const char* nameOrData, uint32_t size = 0) override;
  void FreeSoundEffect(HEFFECT effect) override;
  HCHANNEL PlaySoundEffect(HEFFECT effect) override;
  HCHANNEL PlaySoundEffectEx(HEFFECT effect, int volume = 100, int pan = 0, float pitch = 1.0f,
                             bool loop = false) override;
  HMUSIC LoadMusicModule(const char* nameOrData, uint32_t size = 0) override;
  void FreeMusicModule(HMUSIC music) override;
  HCHANNEL PlayMusicModule(HMUSIC music, bool loop = true, int volume = 100, int order = -1, int row = -1) override;
  void SetMusicAmplify(HMUSIC music, int amplify) override;
  int GetMusicAmplify(HMUSIC music) override;
  int GetMusicLength(HMUSIC music) override;
  void SetMusicPosition(HMUSIC music, int order, int row) override;
  bool GetMusicPosition(HMUSIC music, int* order, int* row) override;
  void SetMusicInstrumentVolume(HMUSIC music, int instrument, int volume) override;
  int GetMusicInstrumentVolume(HMUSIC music, int instrument) override;
  void SetMusicChannelVolume(HMUSIC music, int channel, int volume) override;
  int GetMusicChannelVolume(HMUSIC music, int channel) override;
  HSTREAM LoadSoundStream(const char* nameOrData, uint32_t size = 0) override;
  void FreeSoundStream(HSTREAM stream) override;
  HCHANNEL PlaySoundStream(HSTREAM stream, int volume = 100, bool loop = false) override;
  void SetChannelPan(HCHANNEL channel, int pan) override;
  void SetChannelVolume(HCHANNEL channel, int volume) override;
  void SetChannelPitch(HCHANNEL channel, float pitch) override;
  void PauseChannel(HCHANNEL channel) override;
  void ResumeChannel(HCHANNEL channel) override;
  void StopChannel(HCHANNEL channel) override;
  void PauseAllSound() override;
  void ResumeAllSound() override;
  void StopAllSound() override;
  bool IsChannelPlaying(HCHANNEL channel) override;
  float GetChannelLength(HCHANNEL channel) override;
  float GetChannelPosition(HCHANNEL channel) override;
  void SetChannelPosition(HCHANNEL channel, float seconds) override;
  void SlideChannel(HCHANNEL channel, float time, int volume, int pan = -101, float pitch = -1) override;
  bool IsChannelSliding(HCHANNEL channel) override;

  void GetMousePos(float* x, float* y) override;
  void Input_MoveCursorTo(float x, float y) override;
  int Input_GetWheelDelta() override;
  bool Input_IsMouseInWindow() override;
  bool Input_KeyDown(int key) override;
  bool Input_KeyReleased(int key) override;
  bool Input_GetKeyState(int key) override;
  bool Input_GetSystemKeyState(int key) override;
  const char* Input_GetKeyLabel(int key) override;
  int Input_GetKey() override;
  int Input_GetCharacter() override;
  const char* Input_GetText() override;
  bool Input_PopEvent(InputEvent* event) override;
  void Input_TakeKeyboard() override;

  bool Gfx_BeginScene(HTARGET target = nullptr) override;
  void Gfx_PresentScene() override;
  void Gfx_ClearBuffers(uint32_t color, float depth, int stencil, int flags) override;
  void Gfx_ClearScreen(uint32_t color = 0) override;
  void Gfx_DrawLine(float x1, float y1, float x2, float y2, uint32_t color = 0xFFFFFFFF, float z = 0.5f) override;
  void Gfx_DrawTriangle(const luxTripleRecord& triple) override;
  void Gfx_DrawQuad(const luxQuadRecord& quad) override;
  void Gfx_DrawIndexedMesh(const luxIndexedMesh& mesh) override;
  luxQuadVertex* Gfx_OpenBatch(int primType, HTEXTURE texture, HTEXTURE texture2, int blend, int* maxPrim) override;
  void Gfx_CloseBatch(int primCount) override;
  void Gfx_SetClipRect(int x = 0, int y = 0, int w = 0, int h = 0) override;
  void Gfx_SetViewTransform(float x = 0, float y = 0, float dx = 0, float dy = 0, float rot = 0, float hscale = 0,
                            float vscale = 0) override;
  HTARGET Gfx_CreateRenderTarget(int width, int height, bool depthBuffer = false) override;
  void Gfx_FreeRenderTarget(HTARGET target) override;
  HTEXTURE Gfx_GetTargetTexture(HTARGET target) override;
  HTEXTURE Gfx_CreateTexture(int width, int height) override;
  HTEXTURE Gfx_LoadTexture(const char* nameOrData, uint32_t size = 0, bool mipmaps = false) override;
  void Gfx_FreeTexture(HTEXTURE texture) override;
  int Gfx_GetTextureWidth(HTEXTURE texture, bool recorded = false) override;
  int Gfx_GetTextureHeight(HTEXTURE texture, bool recorded = false) override;
  int Gfx_GetTextureSize(HTEXTURE texture, bool recorded = false) override;
  uint32_t* Gfx_LockTexture(HTEXTURE texture, bool readOnly = true, int left = 0, int top = 0, int width = 0,
                            int height = 0) override;
  void Gfx_UnlockTexture(HTEXTURE texture) override;

  bool System_ToggleWindowed() override;
  bool System_IsModeAvailable(bool windowed, bool desktopScaled) override;
  void Input_WindowToGame(float* x, float* y) override;
  void Input_GameToWindow(float* x, float* y) override;
  void Input_StoreMousePos(float x, float y) override;
  void Input_SetCursorHandle(luxCursorHandle cursor) override;

  // ------------------------------------------------------------------------
  // Inside the platform (used by its own source files, tests and the runner).

  // Writes the text to the log and keeps it as the error text.
  void _ReportError(const std::string& text);

  // The desktop-scaled geometry for the current states.
  luxScreenGeometry _Geometry() const;
  // The window mode the Windowed and DesktopScaled flags select.
  lux::os::WindowMode _FlagsMode() const;
  // Takes the window and the device to the mode the flags now select; when
  // that fails the flags go back to the old values and the old mode returns.
  void _SwitchMode(bool oldWindowed, bool oldScaled);

  // The folder of the program, with a trailing '/'.
  const std::string& _AppFolder() const { return mAppFolder; }
  void _SetAppFolder(const std::string& folder);

  // The OS window, or null before System_Initiate / after System_Finish.
  lux::os::Window* _Window() const { return mWindow.get(); }

  // A whole resource from the packs or the disk, as LoadResourceFile reads it,
  // but a failure only sets `error` (nothing is logged). Freed with FreeResourceFile.
  void* _LoadResourceQuietly(const char* name, size_t* size, std::string& error);
  // Gives the window the picture IconName names as its icon (nothing without a
  // window or a name). A file that cannot be read, is no picture or is larger
  // than kMaxWindowIconSide on a side leaves the window's icon as it was, writes
  // one warning to app.log and is kept as the window icon's problem.
  void _ApplyWindowIcon();
  // Why the last icon named could not be set; empty when it was (or none is named).
  const std::string& WindowIconProblem() const { return mIconProblem; }
  static constexpr int kMaxWindowIconSide = 1024;

  // Frame loop clock (tests) and runner hooks (deterministic runner); null restores the defaults.
  void _SetClock(luxClock* clock) { mClock = clock ? clock : &luxSystemClock(); }
  void _SetRunnerHooks(luxRunnerHooks* hooks) { mHooks = hooks; }
  luxRunnerHooks* _RunnerHooks() const { return mHooks; }
  // Number of frames run (OnFrame calls) since System_Initiate.
  uint64_t _FrameCounter() const { return mFrameCounter; }

  // One OS event into the input and window handling: the path of real events
  // and of events injected by the runner.
  void _HandleOsEvent(const lux::os::OsEvent& ev);
  // Queues one input event (window coordinates for mouse events; key events
  // take the stored mouse position).
  void _QueueInputEvent(int type, int key, int flags, int character, int wheel, float x, float y);
  void _ClearFrameInput();
  // The close box, Alt+F4 or a quit signal: asks OnExit, and ends the loop when
  // it allows, or runs the next frame even while inactive when it does not.
  void _RequestExit();
  // Pumps the OS events (and injected ones); returns false when a quit was requested.
  bool _PumpEvents();
  // Updates the mouse-over flag (once per loop pass).
  void _TrackMouseOver();

  // Called by the graphics side right before the back buffer is presented
  // (runner screenshots read the finished frame here).
  void _BeforePresent();
  void _GfxPresentPending();

  // Writes the pixels (rows top to bottom, 4 bytes B, G, R, A) as a 24-bit BMP.
  // With exclusive set an existing file is never replaced (the write fails).
  static bool _WriteBmp(const std::string& path, const uint8_t* bgra, int width, int height, bool exclusive);
  // The name "shot%03d.bmp" for the next screenshot in the folder: numbered
  // by the count of existing shots, moved on to the next free number when that
  // one exists.
  static std::string _NextScreenshotName(const std::string& folder);

  // --- graphics side (platform/LUX_Gfx*.cpp) ---
  bool _GfxStart();
  void _GfxStop();
  bool _GfxRestore();
  void _FlushBatch(bool closing);
  bool _GfxHasDevice() const;
  bool _GfxIsBatchOpen() const;
  // A state changed that the device must follow (ZBuffer, TextureFilter,
  // ClampTextures, StencilTest); called with a device only.
  void _GfxApplyFlag(luxBoolState state);
  // StencilMode set while a device exists.
  void _GfxApplyStencilMode(int mode);
  // FramesPerSecond crossed zero (vertical sync on or off) while a device exists.
  void _GfxSetVSync(bool on);
  // Reads back the back buffer (rows top to bottom, B, G, R, A); false without a device.
  bool _GfxReadBackBuffer(std::vector<uint8_t>& bgra, int& width, int& height);

  // --- files side (platform/LUX_Files*.cpp) ---
  void _FilesCloseSearch();

  // ------------------------------------------------------------------------
  // State shared by the platform's source files.

  luxGfxState* mGfx = nullptr;      // owned
  luxFilesState* mFiles = nullptr;  // owned

  std::unique_ptr<lux::os::Window> mWindow;
  bool mActive = false;

  std::string mErrorText;  // guarded by mErrorMutex
  std::mutex mErrorMutex;
  std::string mAppFolder;

  luxCallback mOnFrame = nullptr, mOnRender = nullptr, mOnFocusLost = nullptr, mOnFocusGain = nullptr,
              mOnGfxRestore = nullptr, mOnExit = nullptr, mOnAfterToggle = nullptr, mOnBeforeToggle = nullptr,
              mOnSessionLock = nullptr, mOnSessionUnlock = nullptr;

  const char* mIconName = nullptr;
  std::string mIconProblem;
  std::string mTitle = "LUX";

  int mContentWidth = -1, mContentHeight = -1;
  int mDesktopWidth = 800, mDesktopHeight = 600;
  int mScreenWidth = 800, mScreenHeight = 600;
  int mScreenBpp = 32;
  int mStencilMode = LUX_STENCIL_UNSET;  // last applied (the graphics side forgets it on rebuilds)

  bool mWindowed = false, mDesktopScaled = false, mZBuffer = false, mScreenHasDepth = false, mStencilTest = false,
       mTextureFilter = true;

  std::string mIniFile, mLogFile;

  bool mUseSound = true;
  int mSampleRate = 44100;
  int mEffectsVolume = 100, mMusicVolume = 100, mStreamVolume = 100;
  int mFramesPerSecond = 0;
  bool mHideCursor = true, mKeepRunning = false;
  luxWindowHandle mParentWindow = nullptr;
  luxCursorHandle mCursor = nullptr;

  bool mClampTextures = false;
  int mPowerStatus = -2;

  // Whether a display mode of each kind is usable (windowed, full screen, desktop scaled).
  bool mModeAvailable[3] = {true, true, true};

  // Input.
  int mLastKey = 0, mLastChar = 0, mWheel = 0;
  std::string mTypedText;  // text input of the frame (UTF-8)
  float mMouseX = 0, mMouseY = 0;
  bool mMouseOver = false, mCaptured = false;
  uint8_t mKeyFlags[256] = {};
  bool mKeyTaken[256] = {};         // held keys the keyboard's taker has (Input_TakeKeyboard) until they go up
  std::vector<InputEvent> mEvents;  // this frame's queue; capacity kept across frames
  size_t mEventHead = 0;

  // Timing.
  float mTotalTime = 0, mFrameDelta = 0;
  uint32_t mFixedDelay = 0;
  float mFps = 0;
  uint32_t mFrameStart = 0, mFpsWindowStart = 0, mStep = 0, mFrameCount = 0;
  bool mFramePacing = false;
  uint32_t mPacingWait = 0;
  int mLoopNesting = 0;
  bool mToggledBySwitch = false;
  float mPendingToggleTime = -1;
  std::unique_ptr<FrameTimeAverager> mAverager;
  uint64_t mFrameCounter = 0;
  double mSimulatedMs = 0, mSimulatedFpsStart = 0;  // fixed-step runs
  bool mQuitRequested = false;
  bool mExitPending = false;  // an exit request the next frame must see
  bool mInFrame = false;      // inside OnFrame / OnRender of the loop

  luxClock* mClock;
  luxRunnerHooks* mHooks = nullptr;
  // The plain log, app.log: bounded as the game log is (platform/core/RepeatedRows.h,
  // RowBudget.h, CrashNotes.h; at most kMaxLogBytes a run).
  static constexpr std::size_t kMaxLogBytes = 8u << 20;
  // Another bound (tests); 0: kMaxLogBytes again.
  void SetLogBound(std::size_t bytes);
  enum class ELogLine { Plain, Warning, Error, ByPrefix };
  // Writes one line of app.log. Warning and Error lines (ByPrefix: those that
  // start with "----WARNING: ", "-WARNING: " or "ERORR: ") go to the game log
  // too, through the mirror the engine installs, unless `mirror` is false (the
  // line came from the game log). `site`: the line's place for the bound per
  // place (platform/core/RowBudget.h; empty: worked out from the text). Any thread.
  void WriteLogLine(const std::string& line, ELogLine kind = ELogLine::ByPrefix, bool mirror = true,
                    const std::string& site = std::string());
  using LogRowMirror = void (*)(ELogLine level, const std::string& text);
  static void SetLogRowMirror(LogRowMirror mirror);
  // The count of repeats so far, rewritten at most once a second, and the due
  // counts of lines left out (the frame loop calls it every frame).
  void TickLog();

  std::mutex mLogMutex;
  CRepeatedRows mLogRepeats;  // under mLogMutex, as all that follows
  std::vector<CRepeatedRows::SOutput> mLogRepeatOutput;
  CRowBudget mLogBudget;
  std::vector<CRowBudget::SLeftOut> mLogLeftOut;
  long mLogRunningAt = -1;  // where the running count's line starts (-1: none)
  uint64_t mLogRunningShown = 0;
  std::chrono::steady_clock::time_point mLogRunningWritten{};
  CCrashNote mLogCrashNote;
  std::size_t mLogBound = kMaxLogBytes;
  std::size_t mLogBytes = 0;
  bool mLogFull = false;
  uint64_t mLogLeftOutFull = 0;
  // Appends what the repeat counter gave back, then `line` when not null (mLogMutex held).
  void AppendLogLinesLocked(const char* line);
  // Writes lines where the running count stands, else at the end (`running`:
  // the text is the running count's line).
  void WriteLogTextLocked(const std::string& text, bool running);
  void PutLogLineLocked(const std::string& line);
  void RefreshLogRunningLocked(std::chrono::steady_clock::time_point now, bool force);
  void PutLogLeftOutLocked(std::chrono::steady_clock::time_point now, bool all);
  // Writes the count and the lines held back (mLogMutex held).
  void FlushLogRepeatsLocked();

 private:
  LUX_Impl();
  ~LUX_Impl() override;

  static LUX_Impl* sInstance;
  static int sRefCount;
};
