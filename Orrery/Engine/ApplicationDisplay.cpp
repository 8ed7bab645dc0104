// The application's display checks and its cursor.
#include <memory>

#include "Orrery/Core/Log/GameLog.h"
#include "Orrery/Engine/Application.h"
#include "Orrery/Engine/Cursor.h"
#include "Orrery/Engine/DisplayChecks.h"
#include "platform/core/LUX.h"
#include "platform/os/PathResolver.h"
#include "platform/os/UserFolders.h"
#include "platform/os/Window.h"
#include "platform/text/TextTable.h"

namespace Orrery {

// ---------------------------------------------------------------------------
// Display checks

void CApplication::ReadDesktopClientSize() {
  // The client area kept here is the bound that IsResolutionSupported and ForceFullScreenIfNeeded
  // compare the logical screen with, so it has to be read before them; an old value would make
  // them force or refuse modes against the wrong desktop.
  const SDisplayDescription d = GetDisplayDescription();
  mDesktopClientWidth = d.clientWidth;
  mDesktopClientHeight = d.clientHeight;
  // With no display to ask (no video system), the checks refuse nothing and
  // the platform's start reports what is wrong.
  mDisplayKnown = d.desktopWidth > 0 && d.desktopHeight > 0;
}

// Both keys are looked up in the text table and shown through the non-virtual ShowMessage, so an
// overriding DisplayMessage never sees these; DisplayTextMessage below differs only in going
// through the overridable DisplayMessage.
void CApplication::ShowTextMessage(const char* titleKey, const char* textKey) {
  TextTable& texts = TextTable::Instance();
  ShowMessage(texts.GetString(titleKey), texts.GetString(textKey));
}

void CApplication::DisplayTextMessage(const char* titleKey, const char* textKey) {
  TextTable& texts = TextTable::Instance();
  DisplayMessage(texts.GetString(titleKey), texts.GetString(textKey));
}

// Either size being a display mode is enough: the logical screen, or the device size.
bool CApplication::IsFullScreenSupported() {
  return IsDisplayModeSupported(mScreenWidth, mScreenHeight) || IsDisplayModeSupported(mDeviceWidth, mDeviceHeight);
}

bool CApplication::IsResolutionSupported() {
  if (!mDisplayKnown) return true;
  // Fitting the client area allows windowed play; otherwise a full-screen mode must exist.
  // Example: a 1280x1024 logical screen against a 1280x984 client area does not fit (1024 > 984),
  // so it passes only if IsFullScreenSupported finds a mode.
  const bool fits = mScreenWidth <= static_cast<float>(mDesktopClientWidth) &&
                    mScreenHeight <= static_cast<float>(mDesktopClientHeight);
  if (fits || IsFullScreenSupported()) return true;
  CGameLog::Instance().Error("Resolution is not supported.");
  return false;
}

void CApplication::ForceFullScreenIfNeeded() {
  // mSwitching is set around the switch, so a display check reached again while the switch runs
  // returns at once instead of switching a second time.
  if (mSwitching || !mDisplayKnown) return;
  // Recomputed on every call, so the flag also clears once the screen fits again; it is what later
  // makes SwitchWindowMode and CanToggleWindowed refuse windowed mode.
  mForcedFullScreen = mScreenWidth > static_cast<float>(mDesktopClientWidth) ||
                      mScreenHeight > static_cast<float>(mDesktopClientHeight);
  if (mForcedFullScreen && !IsFullScreen()) {
    mSwitching = true;
    ShowTextMessage("WARNING", "FORCING_FULLSCREEN");
    // Not silent: when the display has no full-screen mode, SwitchWindowMode adds its own warning
    // and the window stays as it is.
    SwitchWindowMode(true, false);
    mSwitching = false;
  }
}

void CApplication::ChooseScaledMode() {
  // Only acts in full screen. When the logical screen is not a mode, widescreen is turned on; the
  // state is then read again, and if the device size is not a mode either, widescreen is turned
  // off.
  if (!mDisplayKnown || mSwitching || !mLux || !IsFullScreen()) return;
  if (!IsDisplayModeSupported(mScreenWidth, mScreenHeight)) {
    mSwitching = true;
    SetWidescreen(true);
    mSwitching = false;
  }
  if (mSwitching || !IsFullScreen()) return;
  if (!IsDisplayModeSupported(mDeviceWidth, mDeviceHeight)) {
    mSwitching = true;
    SetWidescreen(false);
    mSwitching = false;
  }
}

void CApplication::ForceWindowIfNeeded() {
  // Leaves full screen only when neither the logical screen nor the device size is a mode; the
  // switch is not silent, so while full screen is forced it is refused with a warning instead.
  if (!mDisplayKnown || !mLux || !IsFullScreen() || IsFullScreenSupported()) return;
  ShowTextMessage("WARNING", "FORCING_WINDOW");
  SwitchWindowMode(false, false);
}

void CApplication::SwitchWindowMode(bool fullScreen, bool silent) {
  // No platform, or already in the asked mode: nothing happens and nothing is shown.
  if (!mLux || fullScreen == IsFullScreen()) return;
  if (fullScreen && !IsFullScreenSupported()) {
    if (!silent) DisplayTextMessage("WARNING", "FULLSCREEN_NOT_SUPPORTED");
    return;
  }
  if (!fullScreen && mForcedFullScreen) {
    if (!silent) DisplayTextMessage("WARNING", "CANNOT_SWITCH_WINDOWED");
    return;
  }
  // Asked like every toggle; the after-toggle notice is not sent on this path.
  if (CanToggleWindowed()) mLux->System_SetFlag(Windowed, !fullScreen);
}

bool CApplication::CanToggleWindowed() {
  // Refuses only when the application is full screen and full screen is forced; every other toggle
  // is allowed.
  if (!IsFullScreen() || !mForcedFullScreen) return true;
  DisplayTextMessage("WARNING", "CANNOT_SWITCH_WINDOWED");
  return false;
}

bool CApplication::IsPortraitDesktop() const {
  const SDisplayDescription d = GetDisplayDescription();
  return d.desktopWidth < d.desktopHeight;
}

bool CApplication::IsWideDesktop() const { return GetMonitorAspect() > 1.34f; }

bool CApplication::HasDisplayMode32(int width, int height) const {
  return IsDisplayModeSupported(static_cast<float>(width), static_cast<float>(height));
}

bool CApplication::CheckDisplayRequirements(int width, int height) {
  // The message box gets a logging callback that captures the platform pointer by value; without a
  // platform the log line is dropped.
  const auto error = [this](const std::string& title, const std::string& text) {
    LUX* lux = mLux;
    lux::os::ShowMessageBox(title, text, lux::os::MessageIcon::Error, [lux](const std::string& line) {
      if (lux) lux->System_WriteLog(line.c_str());
    });
  };
  // The portrait check comes first, so a portrait desktop gets its own message even when the size
  // is a display mode.
  if (IsPortraitDesktop()) {
    error("Portrait Mode", "The game cannot be run in Portrait mode.");
    return false;
  }
  if (HasDisplayMode32(width, height)) return true;
  error("Initialization fail.",
        "The application requires screen resolution " + std::to_string(width) + " x " + std::to_string(height) + ".");
  return false;
}

void CApplication::DetectCpuFeatures() {
  // Both flags are cleared first, so on builds for other processors they stay false;
  // __builtin_cpu_init has to run before __builtin_cpu_supports is asked.
  mMmx = mSse = false;
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();
  mMmx = __builtin_cpu_supports("mmx");
  mSse = __builtin_cpu_supports("sse");
#endif
}

void CApplication::GetWorkAreaSize(int& width, int& height) const {
  const SDisplayDescription d = GetDisplayDescription();
  width = d.clientWidth;
  height = d.clientHeight;
}

// The same values as GetWorkAreaSize: the client area of the display description.
void CApplication::GetFullScreenClientSize(int& width, int& height) const { GetWorkAreaSize(width, height); }

void CApplication::GetDesktopSize(int& width, int& height) const {
  const SDisplayDescription d = GetDisplayDescription();
  width = d.desktopWidth;
  height = d.desktopHeight;
}

bool CApplication::OpenDocument(const std::string& target) const { return lux::os::ShellOpen(target); }

bool CApplication::CreateFolderPath(const std::string& relativePath) const {
  // The separators are turned into forward slashes first, so callers may pass either kind.
  return lux::os::CreateFolderPath(lux::os::ToForwardSlashes(relativePath));
}

// ---------------------------------------------------------------------------
// Cursors

namespace {

void* Arrow() { return lux::os::GetSystemCursor(lux::os::SystemCursor::Arrow); }

}  // namespace

void CApplication::RefreshCursor() {
  // The count is what GetCursorRefreshCount reports.
  ++mCursorRefreshes;
  lux::os::RefreshCursor();
}

void CApplication::SetCursorMode(int mode) {
  // An unchanged mode returns early, which is why code that altered mCursorMode directly stores -1
  // before calling this. The mode is stored and the refresh happens even without a platform.
  if (mode == mCursorMode) return;
  mCursorMode = mode;
  if (mLux) {
    switch (mode) {
      case CURSOR_HIDDEN:
        mLux->System_SetFlag(HideCursor, true);
        mLux->Input_SetCursorHandle(nullptr);
        break;
      case CURSOR_CUSTOM: ShowCustomModeCursor(); break;
      case CURSOR_SYSTEM:
        mLux->System_SetFlag(HideCursor, false);
        // System mode uses the current cursor's own system cursor when it has one, and the arrow
        // otherwise.
        mLux->Input_SetCursorHandle(mCursor && mCursor->GetSystemCursor() ? mCursor->GetSystemCursor() : Arrow());
        break;
      case CURSOR_ARROW:
      case CURSOR_ARROW_PICTURE:
        mLux->System_SetFlag(HideCursor, false);
        mLux->Input_SetCursorHandle(Arrow());
        break;
      default: break;  // other values are only kept
    }
  }
  RefreshCursor();
}

void CApplication::SetCursor(const std::shared_ptr<CCursor>& cursor) {
  // Compares the shared pointers, so setting the current cursor again does nothing, not even a
  // refresh.
  if (cursor == mCursor) return;
  mCursor = cursor;
  if (mLux) {
    // The cursor's own system cursor is installed only in system mode; in every other mode the
    // arrow handle is set, and custom mode then decides again between hiding it and showing it.
    const bool own = mCursor && mCursor->GetSystemCursor() && mCursorMode == CURSOR_SYSTEM;
    mLux->Input_SetCursorHandle(own ? mCursor->GetSystemCursor() : Arrow());
    if (mCursorMode == CURSOR_CUSTOM) ShowCustomModeCursor();
  }
  RefreshCursor();
}

void CApplication::ShowCustomModeCursor() {
  // The game draws the cursor's picture instead of the system cursor. A cursor
  // without a picture (no animation of its name in the resource script) would
  // leave the player nothing to point with: the system arrow stays.
  const bool noPicture = mCursor && !mCursor->GetAnimation();
  // With no current cursor noPicture is false, so the system cursor is hidden.
  mLux->System_SetFlag(HideCursor, !noPicture);
  if (noPicture) mLux->Input_SetCursorHandle(Arrow());
}

void CApplication::SetCustomCursor(const std::string& name) {
  if (mCursor && mCursor->GetName() == name) return;
  // The map lookup inserts an empty slot on first use; Make runs only then, and later calls with
  // that name reuse the same cursor.
  std::shared_ptr<CCursor>& slot = mCursors[name];
  if (!slot) {
    slot = std::make_shared<CCursor>();
    slot->Make(name);
  }
  SetCursor(slot);
}

std::string CApplication::GetCustomCursorName() const { return mCursor ? mCursor->GetName() : std::string(); }

void CApplication::SetTrackMouseOutsideWindow(bool on) {
  mTrackMouseOutsideWindow = on;
  if (on || !mCursorHiddenByTracking) return;
  // The tracking hides the cursor now and would never show it again once off:
  // the game's own mode comes back, as when the mouse comes in.
  mCursorHiddenByTracking = false;
  const int saved = mCursorSavedMode;
  mCursorMode = -1;  // the stored mode was changed behind SetCursorMode's back
  SetCursorMode(saved);
}

void CApplication::UpdateCursor(float dt) {
  if (mCursor) mCursor->Update(dt);
  // Runs each frame: the cursor's animation advances even when tracking is off or there is no
  // platform.
  if (!mTrackMouseOutsideWindow || !mLux) return;
  if (mLux->Input_IsMouseInWindow()) {
    // Back inside: the mode saved on leaving is restored.
    if (mCursorHiddenByTracking) {
      mCursorHiddenByTracking = false;
      const int saved = mCursorSavedMode;
      mCursorMode = -1;  // the stored mode was changed behind SetCursorMode's back
      SetCursorMode(saved);
    }
    return;
  }
  // Saved only on the first frame outside; saving again would overwrite the game's mode with the
  // hidden mode stored below.
  if (!mCursorHiddenByTracking) {
    mCursorHiddenByTracking = true;
    mCursorSavedMode = mCursorMode;
    if (mCursorMode != CURSOR_HIDDEN) {
      mCursorMode = CURSOR_HIDDEN;
      mLux->System_SetFlag(HideCursor, true);
      mLux->Input_SetCursorHandle(nullptr);
      RefreshCursor();
    }
  }
  // Outside the client area the window system's arrow shows (the stored mode
  // stays as it is).
  mLux->System_SetFlag(HideCursor, false);
  mLux->Input_SetCursorHandle(Arrow());
}

void CApplication::DrawCursor() {
  // Passes the stored mode, so while the mouse is outside the window the cursor receives the
  // hidden mode.
  if (mCursor) mCursor->Draw(mCursorMode, GetMouseX(), GetMouseY());
}

}  // namespace Orrery
