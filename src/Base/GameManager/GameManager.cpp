/*
 * Implements the game manager singleton and the texture and animation helpers that scripts call.
 * The constructor publishes the manager as a script global and then runs GameInit.lua. While that
 * script runs, a file-local pointer makes Instance and InstanceIfCreated return the manager being
 * built instead of going to the singleton. The overridden Apply hooks pass player settings to the
 * engine's audio manager, the application and the ini through LUX, and each does nothing when its
 * target is missing. The free functions load textures through the resource manager, pre-cache
 * folders recursively, and create or delete animations.
 */
#include "src/Base/GameManager/GameManager.h"

#include <cctype>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "Orrery/Core/Log/GameLog.h"
#include "Orrery/Engine/Application.h"
#include "Orrery/Engine/DisplayChecks.h"
#include "framework/Engine.h"
#include "media/core/AudioManager.h"
#include "platform/core/LUX.h"
#include "platform/files/FilePath.h"
#include "platform/os/PathResolver.h"
#include "script/ScriptHost.h"

namespace {
// The manager while its constructor runs GameInit.lua (the singleton's pointer is
// set only when construction returns).
CGameManager* sConstructing = nullptr;

// dynamic_cast yields null both when there is no engine and when the engine is not a CApplication,
// so callers skip their work in either case.
Orrery::CApplication* App() { return dynamic_cast<Orrery::CApplication*>(SOLVFramework::GetEngine()); }

LUX* Lux() {
  SOLVFramework::CEngine* engine = SOLVFramework::GetEngine();
  return engine ? engine->GetLux() : nullptr;
}
}  // namespace

CGameManager& CGameManager::Instance() {
  // Returning the manager under construction means script calls made from GameInit.lua never ask
  // the singleton for a manager whose constructor has not yet returned.
  if (sConstructing) return *sConstructing;
  return Orrery::CSingleton<CGameManager>::Instance();
}

CGameManager* CGameManager::InstanceIfCreated() {
  return sConstructing ? sConstructing : Orrery::CSingleton<CGameManager>::Peek();
}

CGameManager::CGameManager() {
  // The pointer must be set before the publish and script steps so that any Instance call they
  // make lands on this object; it is cleared once the script has finished.
  sConstructing = this;
  PublishGameManager(this);
  CScriptHost::Instance().RunFile("data/Scripts/GameInit.lua");
  sConstructing = nullptr;
}

// This drops every call still waiting on the global timer, since such work runs script code
// against this manager.
CGameManager::~CGameManager() { mGlobalTimer.Clear(); }

void CGameManager::SetPlayersFile(const std::string& name) {
  SOLVFramework::CEngine* engine = SOLVFramework::GetEngine();
  // With no engine, the path is the converted name alone, with no save folder in front.
  SetPlayersFilePath((engine ? engine->GetSaveFolder() : std::string()) + lux::os::ToForwardSlashes(name));
}

bool CGameManager::IsWidescreenModeSupported() const {
  SOLVFramework::CEngine* engine = SOLVFramework::GetEngine();
  LUX* lux = engine ? engine->GetLux() : nullptr;
  if (!lux) return false;
  // A wide display size chosen for the scaled full-screen mode, and a display
  // that offers that mode.
  return Orrery::IsWideAspectRatio(engine->GetDeviceWidth(), engine->GetDeviceHeight()) &&
         lux->System_IsModeAvailable(false, true);
}

void CGameManager::ApplyVolume(EVolume group, float volume) {
  SOLVFramework::CEngine* engine = SOLVFramework::GetEngine();
  CAudioManager* audio = engine ? engine->GetAudioManager() : nullptr;
  // With no audio manager the volume is neither applied nor kept here.
  if (!audio) return;
  switch (group) {
    case EVolume::Music: audio->SetMusicVolume(volume); break;
    case EVolume::Sound: audio->SetSoundVolume(volume); break;
    case EVolume::Voice: audio->SetVoiceVolume(volume); break;
  }
}

void CGameManager::ApplyWindowMode(bool fullScreen, bool silent) {
  if (Orrery::CApplication* app = App()) app->SwitchWindowMode(fullScreen, silent);
}

bool CGameManager::IsFullScreenNow() const {
  Orrery::CApplication* app = App();
  // Without an application this reports full screen.
  return app ? app->IsFullScreen() : true;
}

void CGameManager::ApplyWidescreen(bool on) {
  if (Orrery::CApplication* app = App()) app->SetWidescreen(on);
}

void CGameManager::ApplyCustomCursor(bool on) {
  if (Orrery::CApplication* app = App()) app->SetCursorMode(on ? 1 : 3);
}

void CGameManager::WriteSystemIni(const char* key, int value) {
  // Nothing is written when there is no LUX.
  if (LUX* lux = Lux()) lux->IniWriteInt("SYSTEM", key, value);
}

void CGameManager::ReloadTextures() { Orrery::CResourceManager::Instance()->ReloadAllTextures(); }

Orrery::CAnimation::TextureHandle CGameManager::LoadTexture(const std::string& file) {
  Orrery::CResourceManager* resources = Orrery::CResourceManager::Instance();
  Orrery::CAnimation::TextureHandle handle = resources->GetTexture(file);
  if (handle.Get()) return handle;
  const std::string png = ".png";
  // Only a lowercase ".png" ending triggers the fallback, so a missing "menu/bg.png" retries
  // "menu/bg.dds", while "BG.PNG" or "bg.jpg" gives an empty handle.
  if (file.size() >= png.size() && file.compare(file.size() - png.size(), png.size(), png) == 0)
    return resources->GetTexture(file.substr(0, file.size() - png.size()) + ".dds");
  return Orrery::CAnimation::TextureHandle();
}

bool PreCacheTexture(const std::string& path) {
  const size_t dot = path.rfind('.');
  const size_t slash = path.find_last_of("/\\");
  // The dot must come after the last slash, so "dir.v2/readme" and "readme" both give false.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
  std::string ext = path.substr(dot + 1);
  // Lowercasing lets "Photo.JPG" pass the extension check.
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext != "jpg" && ext != "jpeg" && ext != "png" && ext != "dds") return false;
  return Orrery::CResourceManager::Instance()->GetTexture(path, true).Get() != nullptr;
}

void PreCacheDirectory(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path folder(lux::os::ResolvePath(path));
  fs::directory_iterator it(folder, ec), end;
  // increment(ec) reports errors through ec instead of throwing, which ends the loop; the throw
  // comes after it.
  for (; !ec && it != end; it.increment(ec)) {
    // A type-read error only skips that entry, because it then matches neither branch.
    std::error_code typeError;
    if (it->is_directory(typeError)) {
      PreCacheDirectory(it->path().string());
    } else if (it->is_regular_file(typeError)) {
      PreCacheTexture(it->path().string());
    }
  }
  // Textures cached before the error stay cached, and an error in a subfolder propagates out of
  // its recursive call.
  if (ec) throw FileFunctionError("PreCacheDirectory", path, ec);
}

Orrery::CAnimation* CreateAnimation(const std::string& file, float x, float y, float w, float h, int frames,
                                    float fps) {
  // An oversized frame only logs warnings; the animation is still created at the requested size.
  if (w > Orrery::gMaxAnimationSize.width || h > Orrery::gMaxAnimationSize.height) {
    CGameLog::Instance().Warning(file);
    CGameLog::Instance().Warning("Animation created by more than the permissible size.");
  }
  // LoadTexture may return an empty handle, and the animation is still built around it.
  return new Orrery::CAnimation(CGameManager::Instance().LoadTexture(file), frames, fps, x, y, w, h);
}

void DeleteAnimation(Orrery::CAnimation* animation) {
  // A picture an object owns is deleted with it; deleting it here left the
  // owner drawing freed memory (and deleting it a second time at its end).
  if (animation && animation->GetOwner()) {
    CGameLog::Instance().Warning("DeleteAnimation: the picture belongs to the " + Orrery::PictureOwnerText(animation) +
                                 ", which deletes it; it is not deleted");
    return;
  }
  // A null pointer reaches delete here, and deleting null does nothing.
  delete animation;
}
