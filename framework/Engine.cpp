#include "framework/Engine.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <new>
#include <system_error>

#include "Orrery/Core/Log/GameLog.h"
#include "framework/Entity.h"
#include "framework/EntityManager.h"
#include "media/core/AudioManager.h"
#include "platform/audio/AudioDevice.h"
#include "platform/core/LUX.h"
#include "platform/core/LUX_Gfx.h"
#include "platform/core/LUX_Impl.h"
#include "platform/core/RepeatedRows.h"
#include "platform/drawing/luxSprite.h"
#include "platform/files/TextConvert.h"
#include "platform/os/LogRows.h"
#include "platform/os/OutOfMemory.h"
#include "platform/os/PathResolver.h"
#include "platform/os/StartupMarks.h"
#include "platform/os/Window.h"
#include "platform/resources/luxScriptResources.h"
#include "script/ScriptHost.h"

namespace SOLVFramework {
namespace {

CEngine* gEngine = nullptr;

// The engine's save folder for the HTML log (empty until it is known).
std::string SaveFolderForLog() { return gEngine != nullptr ? gEngine->GetSaveFolder() : std::string(); }

// The script host's exit listener: a script's os.exit.
void OnScriptExit() {
  if (gEngine != nullptr) gEngine->AnswerScriptExit();
}

// Platform callbacks that forward to the engine's operations.
bool OnGfxRestoreForward() { return gEngine != nullptr && gEngine->GfxRestore(); }
bool OnFocusLostForward() { return gEngine != nullptr && gEngine->FocusLost(); }
bool OnFocusGainForward() { return gEngine != nullptr && gEngine->FocusGain(); }
bool OnSessionLockForward() { return gEngine != nullptr && gEngine->SessionLock(); }
bool OnSessionUnlockForward() { return gEngine != nullptr && gEngine->SessionUnlock(); }

std::string ExecutablePath() {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return "Error GetModuleFileName(). GetLastError() returns " + std::to_string(ec.value());
  return p.string();
}

}  // namespace

CEngine* GetEngine() { return gEngine; }

luxScriptResources* GetResourceScript() { return gEngine ? gEngine->GetResourceScriptManager() : nullptr; }

LUX* GetPlatform() {
  if (gEngine && gEngine->GetLux()) return gEngine->GetLux();
  return LUX_Impl::Instance();
}

int ToPlatformInt(float value) {
  if (std::isnan(value)) return 0;
  if (value > 1000000.0f) return 1000000;
  if (value < -1000000.0f) return -1000000;
  return static_cast<int>(std::lround(value));
}

CEngine::CEngine() {
  mLux = CreateLuxInterface(LUX_INTERFACE_VERSION);
  gEngine = this;
  CGameLog::SetFolderProvider(&SaveFolderForLog);
  CScriptHost::SetExitListener(&OnScriptExit);
}

CEngine::~CEngine() {
  CScriptHost::SetExitListener(nullptr);  // the scripts' last calls are over (the application's EndGame)
  if (mEntityManager) {
    mEntityManager.reset();
    int alive = CCountBase::GetLiveCount();
    LogHint("----HINT: EntityManager is destroyed (" + std::to_string(alive) + ").",
            "EntityManager is destroyed: " + std::to_string(alive));
  }
  if (mAudioManager) {
    mAudioManager.reset();
    LogHint("----HINT: AudioManager is destroyed (" + std::to_string(gTrackCount) + ").",
            "AudioManager is destroyed: " + std::to_string(gTrackCount));
  }
  DestroyResourceScriptManager();
  if (mLux != nullptr) {
    mLux->System_Finish();
    LogHint("----HINT: LUX is destroyed.", "LUX is destroyed.");
    mLux->ReleaseRef();
    mLux = nullptr;
  }
  // The run ends here: a row still being counted gets its count.
  CGameLog::Instance().FlushRepeats();
  // The global engine pointer keeps its value: nothing runs after the engine.
}

bool CEngine::Update(float) { return false; }
bool CEngine::Render() { return false; }
bool CEngine::GfxRestore() { return true; }
bool CEngine::FocusLost() { return false; }
bool CEngine::FocusGain() { return false; }
bool CEngine::Exit() { return true; }
bool CEngine::SessionLock() { return true; }
bool CEngine::SessionUnlock() { return true; }

void CEngine::CreateResourceScriptManager() {
  mResources = std::make_unique<luxScriptResources>(mResourceScript);
  LogHint("----HINT: ResourceManager is created. Resource file: " + mResourceScript,
          "ResourceManager is created. Resource file: " + mResourceScript);
  // The parser's own line went to app.log; the game log says it too, or a game
  // whose declared pictures and fonts are all missing would show no reason
  // where its maker looks first. (A game may do without one: its scripts then
  // name every file themselves. So a warning, not an error.)
  if (!mResources->IsScriptFound()) {
    LUX_Impl* lux = LUX_Impl::Instance();
    const std::string folder = lux ? lux->_AppFolder() : std::string();
    CGameLog::Instance().Warning("Resource script " + LogSafeText(mResourceScript) +
                                 " was not found in the game folder " + LogSafeText(folder) +
                                 ": no textures, sprites or fonts are declared.");
  }
  if (mResources->PrecacheGroup(1)) {
    LogHint("----HINT: Init resource group is loaded.", "Init resource group is loaded.");
  } else {
    LogWarning("-WARNING: Init resource group is NOT loaded.", "Init resource group is NOT loaded.");
  }
}

void CEngine::DestroyResourceScriptManager() {
  if (!mResources) return;
  mResources->PurgeAll();
  mResources.reset();
  LogHint("----HINT: ResourceManager is destroyed.", "ResourceManager is destroyed.");
}

void CEngine::DrawEngineCursor() {
  if (luxSprite* cursor = mResources ? mResources->FindSprite(mCursorSprite) : nullptr) {
    cursor->DrawAt(mMouseX, mMouseY);
    return;
  }
  if (mReportedCursorSprite == mCursorSprite) return;
  mReportedCursorSprite = mCursorSprite;
  CGameLog::Instance().Warning("The engine's cursor sprite \"" + mCursorSprite +
                               "\" is not in the resource script; no cursor is drawn");
}

void CEngine::LogHint(const std::string& plain, const std::string& html) {
  if (mLux) mLux->System_WriteLog(plain.c_str());
  CGameLog::Instance().Info(html);
}

// Warning and Error rows reach app.log through the game log's mirror (once).
void CEngine::LogWarning(const std::string& plain, const std::string& html) {
  CGameLog::Instance().WriteRow(ELogLevel::Warning, CGameLog::Escape(html), plain);
}

void CEngine::LogError(const std::string& plain, const std::string& html) {
  CGameLog::Instance().WriteRow(ELogLevel::Error, CGameLog::Escape(html), plain);
}

void CEngine::LoadSettings() {
  if (mLux == nullptr) return;
  mLux->System_SetCallback(OnFrame, &CEngine::FrameCallback);
  mLux->System_SetCallback(OnRender, &CEngine::RenderCallback);
  mLux->System_SetCallback(OnGfxRestore, &OnGfxRestoreForward);
  mLux->System_SetCallback(OnFocusLost, &OnFocusLostForward);
  mLux->System_SetCallback(OnFocusGain, &OnFocusGainForward);
  mLux->System_SetCallback(OnExit, &CEngine::ExitCallback);
  mLux->System_SetCallback(OnSessionLock, &OnSessionLockForward);
  mLux->System_SetCallback(OnSessionUnlock, &OnSessionUnlockForward);

  mIniPath = mSaveFolder + mIniFile;
  mLogPath = mSaveFolder + mLogFile;

  // The working folder's "app.ini" is copied once; from then on the save
  // folder's copy is read and written (an existing copy is kept).
  {
    std::error_code ec;
    std::string source = lux::os::ResolvePath(mIniFile);
    // (With the working folder as the save folder the file is its own copy.)
    if (std::filesystem::exists(source, ec) && !std::filesystem::exists(mIniPath, ec))
      std::filesystem::copy_file(source, mIniPath, std::filesystem::copy_options::skip_existing, ec);
  }

  mLux->System_SetText(IniFile, mIniPath.c_str());
  mLux->System_SetText(LogFile, mLogPath.c_str());
  mLux->System_SetText(IconName, mIconName.empty() ? nullptr : mIconName.c_str());
  mLux->System_SetText(WindowTitle, mWindowTitle.c_str());

  mLux->System_SetValue(ScreenWidth, ToPlatformInt(mScreenWidth));
  mLux->System_SetValue(ScreenHeight, ToPlatformInt(mScreenHeight));
  mLux->System_SetValue(DesktopWidth, ToPlatformInt(mDeviceWidth));
  mLux->System_SetValue(DesktopHeight, ToPlatformInt(mDeviceHeight));
  mLux->System_SetValue(ContentWidth, ToPlatformInt(mContentWidth));
  mLux->System_SetValue(ContentHeight, ToPlatformInt(mContentHeight));

  mLux->System_SetFlag(Windowed, mLux->IniReadInt("SYSTEM", "Windowed", 0) != 0);
  mLux->System_SetFlag(DesktopScaled, mLux->IniReadInt("SYSTEM", "Widescreen", 0) != 0);
  mLux->System_SetFlag(HideCursor, mLux->IniReadInt("SYSTEM", "SysCursor", 0) == 0);

  // The scripts' memory bound in MB (0: none; a negative value keeps the default).
  {
    const int defaultMB = static_cast<int>(CScriptHost::kDefaultMemoryLimitMB);
    int mb = mLux->IniReadInt("SYSTEM", "ScriptMemoryLimitMB", defaultMB);
    if (mb < 0) mb = defaultMB;
    CScriptHost::Instance().SetMemoryLimit(static_cast<std::size_t>(mb) << 20);
  }

  mLux->System_SetValue(FramesPerSecond, ToPlatformInt(mFrameRate));

  mLux->System_SetFlag(UseSound, false);  // sound goes through the audio manager
  mLux->System_SetFlag(ZBuffer, true);
}

bool CEngine::Initialize() {
  // 1. Audio manager and device; without a device the game goes on silently.
  mAudioManager = std::make_unique<CAudioManager>();
  {
    std::string reason;
    std::unique_ptr<lux::audio::CAudioDevice> device = lux::audio::CAudioDevice::OpenDefault("global=false", &reason);
    if (device) {
      mAudioManager->SetDevice(std::move(device));
    } else {
      LUX* lux = mLux;
      lux::os::ShowMessageBox("Warning", "Sound Card not detected. The game will continue without audio.", false,
                              [lux](const std::string& line) {
                                if (lux) lux->System_WriteLog(line.c_str());
                              });
    }
  }

  lux::os::MarkStartup("audio device opened");
  // 2. The HTML log in the save folder, with this run's block.
  CGameLog& log = CGameLog::Instance();
  const std::string logPath = mSaveFolder + "Log.html";
  if (log.GetPath() != logPath) {
    log.SetPath(logPath);
    log.WriteSystemInfo();
  }

  // 3. and 4. The program and what it is.
  log.Info("Executable file path: " + ExecutablePath());
  const std::string production = "Production name: " + mWindowTitle + " ( version: " + mVersion + " )";
  if (mLux) mLux->System_WriteLog(production.c_str());
  log.Info(production);

  lux::os::MarkStartup("game log written");
  // 5. Window, graphics device, timer.
  if (mLux == nullptr || !mLux->System_Initiate()) {
    LogError("ERORR: Error LUX creating.", "Error LUX creating.");
    std::string reason = mLux ? mLux->System_GetErrorText() : "no platform interface";
    LUX* lux = mLux;
    lux::os::ShowMessageBox("Error", reason.empty() ? std::string("Error LUX creating.") : reason, true,
                            [lux](const std::string& line) {
                              if (lux) lux->System_WriteLog(line.c_str());
                            });
    return false;
  }
  mLuxInitiated = true;
  LogHint("----HINT: LUX is created.", "LUX is created.");

  // 6. Audio manager and volumes.
  if (mAudioManager) {
    LogHint("----HINT: AudioManager is created.", "AudioManager is created.");
    if (mAudioManager->HasDevice()) {
      mAudioManager->SetSoundVolume(mLux->IniReadFloat("SYSTEM", "SoundVolume", 1.0f));
      mAudioManager->SetMusicVolume(mLux->IniReadFloat("SYSTEM", "MusicVolume", 0.8f));
      LogHint("----HINT: Audio device is created.", "Audio device is created.");
    } else {
      LogWarning("-WARNING: Audio device is NOT created.", "Audio device is NOT created.");
    }
  }

  // 7. Resource pack.
  if (!mResourcePack.empty()) {
    if (!mLux->AttachResourcePack(mResourcePack.c_str(),
                                  mResourcePackPassword.empty() ? nullptr : mResourcePackPassword.c_str())) {
      LogError("ERORR: Error ResPack attaching.", "Error ResPack attaching.");
      return false;
    }
  }

  // 8. Resource script.
  if (!mResourceScript.empty()) {
    CreateResourceScriptManager();
  } else {
    LogWarning("-WARNING: Resource file is not used.", "Resource file is not used.");
  }

  // 9. Entity list.
  lux::os::MarkStartup("resource script");
  mEntityManager = std::make_unique<CEntityManager>();
  LogHint("----HINT: EntityManager is created.", "EntityManager is created.");
  return true;
}

void CEngine::Run() {
  if (mLux == nullptr) return;
  // A start-up script called os.exit: no frame runs.
  if (mScriptExitAnswered) return;
  mLux->SeedRandom(0);
  // Inside a parent window the platform runs one frame per call, for a host
  // that drives the frames from its own loop; this program is that host.
  try {
    if (mLux->System_GetWindowHandle(ParentWindow) != nullptr) {
      while (!mExitFlag && !mWindowClosed && mLux->System_Start()) {
      }
    } else {
      mLux->System_Start();
    }
  } catch (const std::bad_alloc&) {
    // Refused outside a frame (an event's script call): the same orderly end.
    lux::os::NoteMemoryRanOut("the frame loop");
    EndForLackOfMemory();
  }
}

void CEngine::AnswerScriptExit() {
  if (mScriptExitAnswered) return;
  mScriptExitAnswered = true;
  // As APP:Exit() where the script ran: the game saves its players (a game's
  // Exit), also when a close asked before saved them, since the script may
  // have changed them since. Before, only an os.exit in a frame saved: one
  // from the start's scripts after the players were read (StartApplication,
  // a screen's file run then), from a last callback or a finalizer as the
  // game ended lost what the players had made since their last save.
  if (ExitMaySave()) Exit();
  mExitFlag = true;
}

bool CEngine::ExitCallback() {
  if (gEngine == nullptr) return true;
  const bool close = gEngine->Exit();
  if (close) gEngine->mWindowClosed = true;  // the platform's loop ends now
  return close;
}

bool CEngine::FrameCallback() {
  CEngine* e = gEngine;
  if (e == nullptr || e->mLux == nullptr) return true;
  // Memory that ran out while the frame before was drawn, or on another thread.
  if (lux::os::MemoryRanOut()) return e->EndForLackOfMemory();
  try {
    const float dt = e->mLux->GetFrameDelta() * e->mTimeScale;
    ++e->mFrameNumber;
    e->mLux->GetMousePos(&e->mMouseX, &e->mMouseY);
    // The scripts' finalizers that came due during the last frame: here
    // nothing of the engine is under way.
    CScriptHost::Instance().RunDueFinalizers();
    e->TakeFrameInput();
    if (e->mEntityManager) e->mEntityManager->Update(dt);
    if (e->mAudioManager) e->mAudioManager->Update(dt);
    e->Update(dt);
  } catch (const std::bad_alloc&) {
    // Refused after the reserve was given back: the frame stops here.
    lux::os::NoteMemoryRanOut("the frame's update");
  }
  // Room for the drawing (the driver's own allocations are not watched) and the end.
  if (lux::os::MemoryRanOut() || lux::os::CheckHeadroom()) return e->EndForLackOfMemory();
  CGameLog::Instance().Tick();  // the count of repeats so far reaches the file within a second
  return e->mExitFlag;
}

bool CEngine::RenderCallback() {
  CEngine* e = gEngine;
  if (e == nullptr || e->mLux == nullptr) return false;
  // Once memory ran out nothing more is drawn: the driver would need memory for it.
  if (lux::os::MemoryRanOut()) return false;
  LUX* lux = e->mLux;
  if (!lux->Gfx_BeginScene()) return false;
  try {
    // A mask entity's stencil test ends with the frame: each frame, and the
    // drawing over the scene, start unmasked.
    lux->System_SetFlag(StencilTest, false);
    lux->Gfx_ClearScreen(0xFF000000u);
    if (e->mEntityManager) e->mEntityManager->Render();
    lux->System_SetFlag(StencilTest, false);
    e->Render();
    if (lux->System_GetFlag(HideCursor) && lux->Input_IsMouseInWindow() && e->mEngineCursorOn) e->DrawEngineCursor();
  } catch (const std::bad_alloc&) {
    lux::os::NoteMemoryRanOut("the frame's drawing");
  }
  if (lux::os::MemoryRanOut()) return false;  // the next frame ends the run
  lux->Gfx_PresentScene();
  return false;
}

std::string CEngine::OutOfMemoryText() const {
  const auto mb = [](std::size_t bytes) { return CRepeatedRows::Grouped((bytes + (1u << 19)) >> 20) + " MB"; };
  const lux::os::SProcessMemory memory = lux::os::ReadProcessMemory();
  std::string text = "The game ran out of memory (";
  if (memory.limitBytes != 0) {
    text += "its address-space limit of " + mb(memory.limitBytes) + ", " + mb(memory.mappedBytes) + " in use";
  } else {
    text += "the system's memory: " + mb(memory.availableBytes) + " of " + mb(memory.totalBytes) + " available";
  }
  const lux::os::SFirstShortage first = lux::os::FirstShortage();
  if (first.known) {
    text += "), first in ";
    if (first.where != nullptr) {
      text += first.where;
    } else {
      text += "an allocation";
      if (first.bytes >= (1u << 20)) text += " of " + mb(first.bytes);
    }
    text += first.mainThread ? " on the main thread" : " on another thread";
  } else {
    text += ")";
  }
  const std::string script = CScriptHost::Instance().StoppedScriptLocation();
  if (!script.empty()) text += " while " + script + " ran";
  std::size_t textures = 0, textureBytes = 0;
  luxGfxTextureTotals(textures, textureBytes);
  const auto count = [](uint64_t n, const char* one, const char* many) {
    return CRepeatedRows::Grouped(n) + " " + (n == 1 ? one : many);
  };
  const int entities = CCountBase::GetLiveCount();
  text += ". It held " + count(entities > 0 ? static_cast<uint64_t>(entities) : 0, "entity", "entities") + ", " +
          count(textures, "texture", "textures") + " (" + mb(textureBytes) + ") and " +
          mb(CScriptHost::Instance().MemoryInUse()) + " of script memory.";
  return text;
}

bool CEngine::EndForLackOfMemory() {
  if (mEndedForMemory) return true;
  mEndedForMemory = true;
  // The second part of the reserve: room for the row, the save and the way out.
  lux::os::ReleaseEndReserve();
  // What ran out and what the game held, as it was then; the row says what
  // the save wrote, so it is written after the save.
  std::string text;
  try {
    text = OutOfMemoryText();
  } catch (...) {  // left empty: the plain sentence below
  }
  std::string saved;
  try {
    Exit();  // as the close box: the game saves every player it can
    saved = ExitSaveText();
  } catch (...) {  // left empty: the plain sentence below
  }
  try {
    if (text.empty()) text = "The game ran out of memory.";
    if (saved.empty()) saved = "The players could not be saved, and the game ends.";
    LogError("ERORR: " + text + " " + saved, text + " " + saved);
  } catch (...) {
    // No memory even for the row: the save's own rows before it say what was not saved.
    lux::os::WriteLogRow(lux::os::ELogRowLevel::Error,
                         "The game ran out of memory and ends; the rows before this one say what was not saved.");
  }
  mExitFlag = true;
  return true;
}

void CEngine::DrawThickRect(float x, float y, float w, float h, int thickness, uint32_t colour) {
  if (mLux == nullptr) return;
  for (int i = 0; i < thickness; ++i) {
    const float hw = w / 2 + static_cast<float>(i);
    const float hh = h / 2 + static_cast<float>(i);
    mLux->Gfx_DrawLine(x - hw - 1, y - hh, x + hw, y - hh, colour, 0.5f);
    mLux->Gfx_DrawLine(x - hw, y + hh, x + hw, y + hh, colour, 0.5f);
    mLux->Gfx_DrawLine(x - hw, y - hh, x - hw, y + hh, colour, 0.5f);
    mLux->Gfx_DrawLine(x + hw, y - hh, x + hw, y + hh, colour, 0.5f);
  }
}

}  // namespace SOLVFramework
