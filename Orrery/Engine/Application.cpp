#include "Orrery/Engine/Application.h"

#include "Orrery/Engine/GameObjectBase.h"

#include "Orrery/Core/Log/GameLog.h"
#include "Orrery/Engine/Console.h"
#include "Orrery/Engine/Cursor.h"
#include "Orrery/Engine/DisplayChecks.h"
#include "Orrery/Engine/RenderContext.h"
#include "framework/EntityManager.h"
#include "media/core/AudioManager.h"
#include "platform/core/LUX.h"
#include "platform/os/StartupMarks.h"
#include "platform/os/Window.h"
#include "platform/resources/ResourcePreloadManager.h"

namespace Orrery {
namespace {

// Virtual-key codes of the window-mode key.
constexpr int kVkReturn = 13;
constexpr int kVkMenu = 18;      // Alt
constexpr int kVkConsole = 192;  // the developer console's key (`)

bool OnAfterToggleForward() {
  if (auto* app = dynamic_cast<CApplication*>(SOLVFramework::GetEngine())) app->FullScreenChanged();
  return false;
}

bool OnBeforeToggleForward() {
  auto* app = dynamic_cast<CApplication*>(SOLVFramework::GetEngine());
  return app == nullptr || app->CanToggleWindowed();
}

std::string DecimalText(float v) { return std::to_string(SOLVFramework::ToPlatformInt(v)); }

}  // namespace

namespace {
std::shared_ptr<CFactoryBase>& FactorySlot() {
  static std::shared_ptr<CFactoryBase> factory;
  return factory;
}
}  // namespace

std::shared_ptr<CFactoryBase> CApplication::GetFactory() { return FactorySlot(); }
void CApplication::SetFactory(std::shared_ptr<CFactoryBase> factory) { FactorySlot() = std::move(factory); }

CApplication::CApplication() = default;

CApplication::~CApplication() {
  if (mLux) {
    mLux->System_SetCallback(OnAfterToggle, nullptr);
    mLux->System_SetCallback(OnBeforeToggle, nullptr);
  }
  if (mRenderContext) {
    if (CRenderContext::GetDefaultContext() == mRenderContext.get()) CRenderContext::SetDefaultContext(nullptr);
    mRenderContext.reset();
  }
  StopPreloader();
}

bool CApplication::Init() {
  ReadDesktopClientSize();
  if (mLux) {
    mLux->System_SetCallback(OnAfterToggle, &OnAfterToggleForward);
    mLux->System_SetCallback(OnBeforeToggle, &OnBeforeToggleForward);
  }
  LoadSettings();
  lux::os::MarkStartup("settings loaded");
  if (!IsResolutionSupported()) {
    ShowTextMessage("ERRORS", "RESOLUTION_NOT_SUPPORTED");
    return false;
  }
  ForceFullScreenIfNeeded();
  ChooseScaledMode();
  ForceWindowIfNeeded();
  if (!Initialize()) return false;

  CGameLog& log = CGameLog::Instance();
  log.Debug("mDeviceWidth = " + DecimalText(mDeviceWidth));
  log.Debug("mDeviceHeight = " + DecimalText(mDeviceHeight));

  mRenderContext = std::make_unique<CRenderContext>();
  CRenderContext::SetDefaultContext(mRenderContext.get());

  mLux->System_SetFlag(ZBuffer, false);
  mLux->System_SetValue(FramesPerSecond, 0);
  StartPreloader();
  return true;
}

void CApplication::StartPreloader() { CResourcePreloadManager::GetPreloadManager(); }

void CApplication::StopPreloader() {
  // A preloader that was never created is not created just to stop it.
  if (CResourcePreloadManager* preloader = CResourcePreloadManager::InstanceIfCreated()) preloader->Shutdown();
}

void CApplication::TakeFrameInput() {
  // Read before the console takes the keyboard, and Alt as the system has it:
  // the console shown takes Alt from the game, not from the application.
  mWindowModeKey = mLux && mLux->Input_GetSystemKeyState(kVkMenu) && mLux->Input_KeyDown(kVkReturn);
  CConsole* console = CConsole::InstanceIfCreated();
  if (console == nullptr || mLux == nullptr || !console->TakesInput()) return;
  // Its own key, taken with the rest, closes it: the game sees nothing of that
  // key either, and what comes in the frames after it is the game's again.
  if (console->TakeFrameInput() && mLux->IniReadInt("System", "CheatsEnabled", 0) != 0) console->Hide();
}

bool CApplication::Update(float dt) {
  UpdateCursor(dt);
  UpdateConsole();
  if (mWindowModeKey) ToggleWindowMode();
  mWindowModeKey = false;
  return false;
}

void CApplication::ToggleWindowMode() {
  const bool wasFullScreen = IsFullScreen();
  if (!mLux->System_ToggleWindowed()) return;  // refused by CanToggleWindowed, which said why
  // The display offers no full-screen mode at all: the player is told, not left
  // wondering why the key did nothing. (A child window never leaves its parent.)
  if (!wasFullScreen && !IsFullScreen() && mLux->System_GetWindowHandle(ParentWindow) == nullptr)
    DisplayTextMessage("WARNING", "FULLSCREEN_NOT_SUPPORTED");
}

void CApplication::UpdateConsole() {
  CConsole* console = CConsole::InstanceIfCreated();
  if (console == nullptr) return;
  console->TakePostedLines();  // lines written by other threads this frame
  // The grave-accent key opens the console when the settings file enables the
  // developer switches ("CheatsEnabled" in section "System"); the game has
  // seen that key and the rest of the frame's input, as the console was not
  // shown. A shown console took the frame's keyboard, its own key with it,
  // and closes in TakeFrameInput.
  if (mLux == nullptr || !mLux->Input_KeyDown(kVkConsole)) return;
  if (mLux->IniReadInt("System", "CheatsEnabled", 0) == 0) return;
  if (console->TakesInput()) return;
  console->Show();
  console->ShowConsole();
}

bool CApplication::Render() {
  if (mRenderContext) mRenderContext->AdvanceFrame();
  if (mCursorDrawingOn) DrawCursor();
  return false;
}

bool CApplication::FocusLost() {
  mCursorDrawingOn = false;
  PauseMedia();
  mDeviceLostAtFocusLoss = mLux ? mLux->Gfx_IsDeviceLost() : false;
  return false;
}

void CApplication::PauseMedia() {
  // Movies in a running part of the scene stand still while the window has no focus.
  mPausedMovies.clear();
  if (CEntityManager* list = GetEntityManager()) {
    for (SOLVFramework::CEntity* e : list->GetEntities()) {
      if (e->IsMovie() && e->IsAlive() && e->GetParent() && !e->IsPaused()) {
        e->Stop();
        mPausedMovies.emplace_back(e);
      }
    }
  }
  if (CAudioManager* audio = GetAudioManager()) audio->PauseCurrentMusic();
}

void CApplication::ResumeMedia() {
  if (CAudioManager* audio = GetAudioManager()) audio->ResumeCurrentMusic();
  for (const CLiveHandle<SOLVFramework::CEntity>& movie : mPausedMovies)
    if (SOLVFramework::CEntity* e = movie.Get()) e->Go();
  mPausedMovies.clear();
}

bool CApplication::FocusGain() {
  mCursorDrawingOn = true;
  if (mSkipNextDisplayCheck) {
    mSkipNextDisplayCheck = false;
  } else if (!mDeviceLostAtFocusLoss && !mExitFlag) {
    ReadDesktopClientSize();
    if (IsResolutionSupported()) {
      ForceFullScreenIfNeeded();
      ForceWindowIfNeeded();
    } else {
      PerformExit();
      ShowTextMessage("ERRORS", "RESOLUTION_NOT_SUPPORTED");
    }
  }
  ResumeMedia();
  return false;
}

bool CApplication::SessionUnlock() {
  mSkipNextDisplayCheck = true;
  return false;
}

void CApplication::DisplayMessage(const std::string& title, const std::string& text) { ShowMessage(title, text); }

void CApplication::ShowMessage(const std::string& title, const std::string& text) {
  LUX* lux = mLux;
  lux::os::ShowMessageBox(title, text, lux::os::MessageIcon::Warning, [lux](const std::string& line) {
    if (lux) lux->System_WriteLog(line.c_str());
  });
}

void CApplication::Minimize() {
  if (mLux) lux::os::MinimizeNativeWindow(mLux->System_GetWindowHandle(MainWindow));
}

bool CApplication::IsFullScreen() const { return mLux && !mLux->System_GetFlag(Windowed); }
bool CApplication::IsWidescreen() const { return mLux && mLux->System_GetFlag(DesktopScaled); }
void CApplication::SetWidescreen(bool on) {
  if (mLux) mLux->System_SetFlag(DesktopScaled, on);
}
bool CApplication::GetKeepRunning() const { return mLux && mLux->System_GetFlag(KeepRunning); }
void CApplication::SetKeepRunning(bool on) {
  if (mLux) mLux->System_SetFlag(KeepRunning, on);
}

void CApplication::UpdateFrameStatistics(float dt) {
  if (!(dt > 0.0f)) return;  // a zero, negative or NaN step has no rate
  const float fps = 1.0f / dt;
  if (fps < mFpsMin) mFpsMin = fps;
  if (fps > mFpsMax) mFpsMax = fps;
  ++mFpsFrames;
  mFpsTime += dt;
  if (mFpsTime >= 0.5f) {
    mLastMinFps = mFpsMin;
    mLastMaxFps = mFpsMax;
    mLastAverageFps = static_cast<float>(mFpsFrames) / mFpsTime;
    mFpsMin = 1000.0f;
    mFpsMax = 0.0f;
    mFpsFrames = 0;
    mFpsTime = 0.0f;
  }
}

}  // namespace Orrery
