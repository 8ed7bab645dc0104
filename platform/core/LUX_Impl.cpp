// Creation, reference count and state codes of the platform object.
#include "platform/core/LUX_Impl.h"

#include <filesystem>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "platform/core/LUX_GfxState.h"
#include "platform/files/LUX_FilesState.h"
#include "platform/gpu/DisplayGeometry.h"
#include "platform/os/PathResolver.h"
#include "platform/os/Window.h"

// The one shared instance and the count of its holders: AcquireInstance makes it, and ReleaseRef
// deletes it when the count drops to zero.
LUX_Impl* LUX_Impl::sInstance = nullptr;
int LUX_Impl::sRefCount = 0;

namespace {
// A clock over the operating system's millisecond timer and sleep.
class SystemClock final : public luxClock {
 public:
  uint32_t Milliseconds() override { return lux::os::Milliseconds(); }
  void Sleep(uint32_t ms) override { lux::os::SleepMs(ms); }
};
}  // namespace

luxClock& luxSystemClock() {
  // A function-local static is made on first use and lives until the program ends, so mClock stays
  // valid for every instance, one made after a release included.
  static SystemClock clock;
  return clock;
}

LUX* CreateLuxInterface(int version) {
  // A version mismatch gives null without making an instance or touching the count.
  if (version != LUX_INTERFACE_VERSION) return nullptr;
  return LUX_Impl::AcquireInstance();
}

LUX* LUX_Impl::AcquireInstance() {
  // Every call counts, the one that creates included, so each must be paired with one ReleaseRef.
  if (!sInstance) sInstance = new LUX_Impl();
  ++sRefCount;
  return sInstance;
}

LUX_Impl::LUX_Impl() : mClock(&luxSystemClock()) {
  // The game's folder. On Windows the program sits in it; here the program is
  // built elsewhere (build/bin) and started in the game's folder, so the data
  // the game names ("data/...") is found from the working folder.
  std::error_code ec;
  std::string cwd = std::filesystem::current_path(ec).string();
  // When current_path fails or gives an empty string, the program's own folder is used.
  mAppFolder = ec || cwd.empty() ? lux::os::ProgramFolder() : cwd;
  if (mAppFolder.back() != '/') mAppFolder += '/';
  // mGfx and mFiles are owned as plain pointers and are deleted in the destructor.
  mGfx = new luxGfxState();
  mFiles = new luxFilesState();
  mEvents.reserve(256);
}

LUX_Impl::~LUX_Impl() {
  {
    // Pending repeat counts are written to the log under its mutex before the crash note is
    // removed and the state is freed.
    std::lock_guard<std::mutex> lock(mLogMutex);
    FlushLogRepeatsLocked();
  }
  UnregisterCrashNote(&mLogCrashNote);
  delete mGfx;
  delete mFiles;
}

void LUX_Impl::ReleaseRef() {
  // Only the last release tears down. Setting the count to 0 undoes a count driven below zero by
  // extra releases.
  if (--sRefCount > 0) return;
  sRefCount = 0;
  // The window is finished before resource packs are detached, and sInstance is cleared before
  // delete, so a later AcquireInstance builds a fresh object.
  if (mWindow) System_Finish();
  DetachAllResourcePacks();
  sInstance = nullptr;
  delete this;
}

void LUX_Impl::_SetAppFolder(const std::string& folder) {
  // An empty folder becomes "./", and a trailing slash is always added: "game" gives "game/".
  mAppFolder = folder.empty() ? "./" : folder;
  if (mAppFolder.back() != '/') mAppFolder += '/';
}

void LUX::System_Log(const char* format, ...) {
  char small[512];
  va_list ap;
  va_start(ap, format);
  // vsnprintf returns the full length the text needs, even when it is cut to fit. A 600-character
  // message gives n = 600, too large for the 512-byte buffer, so it is formatted again into a
  // 601-byte string. That string is resized to 600 to drop the terminator's slot. A negative n
  // means a formatting error, and nothing is logged.
  int n = std::vsnprintf(small, sizeof small, format, ap);
  va_end(ap);
  if (n < 0) return;
  if (static_cast<size_t>(n) < sizeof small) {
    System_WriteLog(small);
    return;
  }
  std::string big(static_cast<size_t>(n) + 1, '\0');
  // The first pass used up the argument list, so it is started again for the second.
  va_start(ap, format);
  std::vsnprintf(big.data(), big.size(), format, ap);
  va_end(ap);
  big.resize(static_cast<size_t>(n));
  System_WriteLog(big.c_str());
}

// ---------------------------------------------------------------------------
// Geometry and pacing

luxScreenGeometry ComputeScreenGeometry(bool windowed, bool desktopScaled, int W, int H, int DW, int DH, int CW,
                                        int CH) {
  // One formula for the renderer and the mouse mapping (platform/gpu/DisplayGeometry).
  const lux::gpu::DisplayGeometry d =
      lux::gpu::ComputeDisplayGeometry(desktopScaled && !windowed, W, H, DW, DH, CW, CH);
  // The shared display geometry is copied field by field. Windowed mode cancels desktop scaling
  // here just as in the renderer's config, so mouse mapping and drawing use the same geometry.
  luxScreenGeometry g;
  g.scale = d.scale;
  g.offX = d.offX;
  g.offY = d.offY;
  g.marginX = d.marginX;
  g.marginY = d.marginY;
  g.modeWidth = d.modeWidth;
  g.modeHeight = d.modeHeight;
  return g;
}

luxScreenGeometry LUX_Impl::_Geometry() const {
  return ComputeScreenGeometry(mWindowed, mDesktopScaled, mScreenWidth, mScreenHeight, mDesktopWidth, mDesktopHeight,
                               mContentWidth, mContentHeight);
}

uint32_t FrameTimeAverager::Update(uint32_t workMs, uint32_t fixedDelay) {
  const float w = static_cast<float>(workMs);
  float gain;
  // Moves the average toward the frame's work time at a rate chosen by the case: 0.4 when work
  // jumps above 1.1 times an average over 15, 0.001 when it falls slightly below the average, 0.05
  // otherwise. With average 20 and work 30: 30 > 22 and 20 > 15, so the average becomes 20 + 0.4 *
  // 10 = 24.
  if (w > 1.1f * average && average > 15.0f)
    gain = 0.4f;
  else if (average > w && w > 0.75f * average)
    gain = 0.001f;
  else
    gain = 0.05f;
  average = average + gain * (w - average);
  int g = static_cast<int>(average);
  // For g = 24: 1000 % 24 = 16, and 24 / (1 - 0.016) = 24.39, which truncates to 24. A zero g
  // skips this, which keeps the modulo from dividing by zero. With fixedDelay 16 the result is 8;
  // anything at or below the delay gives 0.
  if (g != 0) g = static_cast<int>(static_cast<float>(g) / (1.0f - static_cast<float>(1000 % g) / 1000.0f));
  return g > static_cast<int>(fixedDelay) ? static_cast<uint32_t>(g - static_cast<int>(fixedDelay)) : 0u;
}

// ---------------------------------------------------------------------------
// Mode switches

lux::os::WindowMode LUX_Impl::_FlagsMode() const {
  // Windowed wins over desktop scaling, which only chooses between the two full-screen kinds.
  return mWindowed        ? lux::os::WindowMode::Windowed
         : mDesktopScaled ? lux::os::WindowMode::DesktopScaled
                          : lux::os::WindowMode::FullScreen;
}

void LUX_Impl::_SwitchMode(bool oldWindowed, bool oldScaled) {
  // The flags already hold the new mode when this runs; the old ones come in as arguments for
  // going back. The frame waiting to be shown is presented before the window changes.
  const luxScreenGeometry g = _Geometry();
  std::string err;
  _GfxPresentPending();
  if (mWindow->SetMode(_FlagsMode(), g.modeWidth, g.modeHeight, err) && _GfxRestore()) return;
  if (!err.empty()) _ReportError("----WARNING: mode switch failed: " + err);
  // A mode the window system refused is not offered again; the previous mode comes back.
  mModeAvailable[mWindowed ? 0 : (mDesktopScaled ? 2 : 1)] = err.empty();
  mWindowed = oldWindowed;
  mDesktopScaled = oldScaled;
  const luxScreenGeometry back = _Geometry();
  std::string ignored;
  // Going back ignores the window's errors and restores the renderer again, whatever its result.
  mWindow->SetMode(_FlagsMode(), back.modeWidth, back.modeHeight, ignored);
  _GfxRestore();
}

// ---------------------------------------------------------------------------
// State codes

void LUX_Impl::System_SetFlag(luxBoolState state, bool value) {
  const bool device = _GfxHasDevice();
  switch (state) {
    case Windowed: {
      // A windowed change is refused while a batch is open or under a parent window. Without a
      // device or window, only the flag changes.
      if (_GfxIsBatchOpen() || mParentWindow) return;
      if (!device || !mWindow) {
        mWindowed = value;
        return;
      }
      if (value == mWindowed) return;
      const bool oldScaled = mDesktopScaled;
      // Going windowed to an unavailable mode stops with a report. Leaving the window tries the
      // other full-screen kind. For example, with mDesktopScaled false and plain full screen not
      // offered but desktop scaling offered, the flag flips to true and the switch goes on.
      if (!System_IsModeAvailable(value, mDesktopScaled)) {
        // Leaving the window for a full-screen kind the display does not offer
        // (a screen that lists only its own size): the other kind, as the
        // device's start chooses.
        if (value || !System_IsModeAvailable(false, !mDesktopScaled)) {
          _ReportError(value ? "----WARNING: windowed mode is not available"
                             : "----WARNING: Can't find appropriate full screen video mode");
          return;
        }
        mDesktopScaled = !mDesktopScaled;
        if (mDesktopScaled)
          System_Log("----WARNING: no full screen video mode of %d x %d: the desktop-scaled mode at %d x %d is used",
                     mScreenWidth, mScreenHeight, mDesktopWidth, mDesktopHeight);
        else
          System_Log("----WARNING: no full screen video mode of %d x %d: full screen at %d x %d is used", mDesktopWidth,
                     mDesktopHeight, mScreenWidth, mScreenHeight);
      }
      mWindowed = value;
      // The old windowed value is !value, since it differed. oldScaled was taken before any flip,
      // so a failed switch restores both flags.
      _SwitchMode(!value, oldScaled);
      return;
    }
    case ZBuffer:
      mZBuffer = value;
      if (device) _GfxApplyFlag(ZBuffer);
      return;
    case TextureFilter:
      mTextureFilter = value;
      if (device) _GfxApplyFlag(TextureFilter);
      return;
    case UseSound:
      // No sound library exists on this platform (the game plays its audio
      // itself); the flag is only kept.
      mUseSound = value;
      return;
    case KeepRunning: mKeepRunning = value; return;
    case HideCursor:
      mHideCursor = value;
      // The cursor is hidden only while the hide flag is set and the window is active.
      if (mWindow) mWindow->ShowCursor(!(mHideCursor && mActive));
      return;
    case DesktopScaled: {
      // Only a live full-screen device with a real change switches, and an unavailable target
      // leaves the flag as it was. In every other case the value is just stored.
      if (device && mWindow && !mWindowed && value != mDesktopScaled) {
        if (!System_IsModeAvailable(false, value)) return;
        mDesktopScaled = value;
        _SwitchMode(mWindowed, !value);
        return;
      }
      mDesktopScaled = value;
      return;
    }
    case ClampTextures:
      // Unlike ZBuffer and TextureFilter, which push on every set, these two reach the renderer
      // only when the value changes.
      if (value != mClampTextures) {
        mClampTextures = value;
        if (device) _GfxApplyFlag(ClampTextures);
      }
      return;
    case FramePacing:
      mFramePacing = value;
      // Turning pacing off also drops any wait it had built up.
      if (!value) mPacingWait = 0;
      return;
    case StencilTest:
      if (value != mStencilTest) {
        mStencilTest = value;
        if (device) _GfxApplyFlag(StencilTest);
      }
      return;
  }
}

bool LUX_Impl::System_GetFlag(luxBoolState state) {
  switch (state) {
    case Windowed: return mWindowed;
    case ZBuffer: return mZBuffer;
    case TextureFilter: return mTextureFilter;
    case UseSound: return mUseSound;
    case KeepRunning: return mKeepRunning;
    case HideCursor: return mHideCursor;
    case DesktopScaled: return mDesktopScaled;
    case ClampTextures: return mClampTextures;
    case FramePacing: return mFramePacing;
    case StencilTest: return mStencilTest;
  }
  return false;
}

void LUX_Impl::System_SetCallback(luxCallbackState state, luxCallback fn) {
  switch (state) {
    case OnFrame: mOnFrame = fn; return;
    case OnRender: mOnRender = fn; return;
    case OnFocusLost: mOnFocusLost = fn; return;
    case OnFocusGain: mOnFocusGain = fn; return;
    case OnGfxRestore: mOnGfxRestore = fn; return;
    case OnExit: mOnExit = fn; return;
    case OnAfterToggle: mOnAfterToggle = fn; return;
    case OnBeforeToggle: mOnBeforeToggle = fn; return;
    case OnSessionLock: mOnSessionLock = fn; return;
    case OnSessionUnlock: mOnSessionUnlock = fn; return;
  }
}

// OnGfxRestore still reads back as null, though _GfxRestore calls the stored one.
luxCallback LUX_Impl::System_GetCallback(luxCallbackState state) {
  // Only these five can be read back; the others read as null.
  switch (state) {
    case OnFrame: return mOnFrame;
    case OnRender: return mOnRender;
    case OnFocusLost: return mOnFocusLost;
    case OnFocusGain: return mOnFocusGain;
    case OnExit: return mOnExit;
    default: return nullptr;
  }
}

void LUX_Impl::System_SetWindowHandle(luxWindowState state, luxWindowHandle handle) {
  // The parent can only be set before the main window exists; any other state is ignored.
  if (state == ParentWindow && !mWindow) mParentWindow = handle;
}

luxWindowHandle LUX_Impl::System_GetWindowHandle(luxWindowState state) {
  switch (state) {
    case MainWindow: return mWindow ? mWindow->Native() : nullptr;
    case ParentWindow: return mParentWindow;
  }
  return nullptr;
}

void LUX_Impl::System_SetValue(luxValueState state, int value) {
  const bool device = _GfxHasDevice();
  // The sizes shape the window and the device: fixed once the window exists.
  const bool sizesFixed = device || mWindow;
  switch (state) {
    case ScreenWidth:
      if (!sizesFixed) mScreenWidth = value;
      return;
    case ScreenHeight:
      if (!sizesFixed) mScreenHeight = value;
      return;
    case ScreenBpp:
      if (!sizesFixed) mScreenBpp = value;
      return;
    case SampleRate: mSampleRate = value; return;  // no sound library is ever loaded
    case EffectsVolume: mEffectsVolume = value; return;
    case MusicVolume: mMusicVolume = value; return;
    case StreamVolume: mStreamVolume = value; return;
    case FramesPerSecond:
      if (_GfxIsBatchOpen()) return;
      // Vsync changes only when the sign of the rate flips: 60 to -1 turns it on, while 60 to 30
      // leaves it as it is.
      if (device && ((mFramesPerSecond < 0) != (value < 0))) _GfxSetVSync(value == -1);
      mFramesPerSecond = value;
      // The delay is integer milliseconds per frame: 60 gives 16, and 0 or a negative rate gives
      // 0.
      mFixedDelay = value > 0 ? static_cast<uint32_t>(1000 / value) : 0u;
      return;
    case PowerStatus: return;  // read only
    case DesktopWidth:
      if (!sizesFixed) mDesktopWidth = value;
      return;
    case DesktopHeight:
      if (!sizesFixed) mDesktopHeight = value;
      return;
    case ContentWidth:
      if (!sizesFixed) mContentWidth = value;
      return;
    case ContentHeight:
      if (!sizesFixed) mContentHeight = value;
      return;
    case StencilMode:
      // Without a device or a change the value is dropped; it is never readable, as
      // System_GetValue gives 0.
      if (device && value != mStencilMode) {
        _GfxApplyStencilMode(value);
        mStencilMode = value;
      }
      return;
  }
}

int LUX_Impl::System_GetValue(luxValueState state) {
  switch (state) {
    case ScreenWidth: return mScreenWidth;
    case ScreenHeight: return mScreenHeight;
    case ScreenBpp: return mScreenBpp;
    case SampleRate: return mSampleRate;
    case EffectsVolume: return mEffectsVolume;
    case MusicVolume: return mMusicVolume;
    case StreamVolume: return mStreamVolume;
    case FramesPerSecond: return mFramesPerSecond;
    case PowerStatus: return mPowerStatus;
    case DesktopWidth: return mDesktopWidth;
    case DesktopHeight: return mDesktopHeight;
    case ContentWidth: return mContentWidth;
    case ContentHeight: return mContentHeight;
    case StencilMode: return 0;  // not readable
  }
  return 0;
}

void LUX_Impl::System_SetText(luxTextState state, const char* text) {
  switch (state) {
    case IconName:
      // Replaced at once on a window that exists; a new window takes it when made.
      mIconName = text;
      _ApplyWindowIcon();
      return;
    case WindowTitle:
      // A null title is kept as an empty string.
      mTitle = text ? text : "";
      if (mWindow) mWindow->SetTitle(mTitle);
      return;
    case IniFile:
      // Null clears the ini path; any other text is made into a full path.
      if (!text)
        mIniFile.clear();
      else
        mIniFile = MakeFullPath(text);
      return;
    case LogFile: {
      // The lock is held across the flush of the old file and the reset for the new one.
      std::lock_guard<std::mutex> lock(mLogMutex);
      // The old file gets the count of its last line's repeats.
      FlushLogRepeatsLocked();
      if (!text) {
        mLogFile.clear();
        return;
      }
      std::string path = lux::os::ResolvePath(MakeFullPath(text));
      // Opening with "w" empties the file and proves it can be written. If it cannot be opened,
      // logging stops with an empty path.
      FILE* f = std::fopen(path.c_str(), "w");
      if (!f) {
        mLogFile.clear();
        return;
      }
      std::fclose(f);
      // The size, full-file and repeat counters start over for the new file.
      mLogFile = path;
      mLogBytes = 0;
      mLogFull = false;
      mLogLeftOutFull = 0;
      mLogRunningAt = -1;
      mLogRunningShown = 0;
      return;
    }
  }
}

const char* LUX_Impl::System_GetText(luxTextState state) {
  switch (state) {
    case IconName: return mIconName;
    case WindowTitle: return mTitle.c_str();
    // Empty paths read back as null.
    case IniFile: return mIniFile.empty() ? nullptr : mIniFile.c_str();
    case LogFile: return mLogFile.empty() ? nullptr : mLogFile.c_str();
  }
  return nullptr;
}
