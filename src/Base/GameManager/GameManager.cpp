#include "src/Base/GameManager/GameManager.h"

#include "Orrery/Engine/Application.h"
#include "framework/Engine.h"
#include "media/core/AudioManager.h"
#include "platform/core/LUX.h"
#include "platform/os/PathResolver.h"
#include "script/ScriptHost.h"

namespace {
// The manager while its constructor runs GameInit.lua (the singleton's pointer is
// set only when construction returns).
CGameManager* sConstructing = nullptr;

Orrery::CApplication* App() { return dynamic_cast<Orrery::CApplication*>(SOLVFramework::GetEngine()); }

LUX* Lux() {
  SOLVFramework::CEngine* engine = SOLVFramework::GetEngine();
  return engine ? engine->GetLux() : nullptr;
}
}  // namespace

CGameManager& CGameManager::Instance() {
  if (sConstructing) return *sConstructing;
  return Orrery::CSingleton<CGameManager>::Instance();
}

CGameManager* CGameManager::InstanceIfCreated() {
  return sConstructing ? sConstructing : Orrery::CSingleton<CGameManager>::Peek();
}

CGameManager::CGameManager() {
  sConstructing = this;
  PublishGameManager(this);
  CScriptHost::Instance().RunFile("data/Scripts/GameInit.lua");
  sConstructing = nullptr;
}

CGameManager::~CGameManager() { mGlobalTimer.Clear(); }

void CGameManager::SetPlayersFile(const std::string& name) {
  SOLVFramework::CEngine* engine = SOLVFramework::GetEngine();
  SetPlayersFilePath((engine ? engine->GetSaveFolder() : std::string()) + lux::os::ToForwardSlashes(name));
}

bool CGameManager::IsWidescreenModeSupported() const {
  LUX* lux = Lux();
  if (!lux) return false;
  const float w = static_cast<float>(lux->System_GetValue(DesktopWidth));
  const float h = static_cast<float>(lux->System_GetValue(DesktopHeight));
  return h > 0.0f && w > 1.34f * h;
}

void CGameManager::ApplyVolume(EVolume group, float volume) {
  SOLVFramework::CEngine* engine = SOLVFramework::GetEngine();
  CAudioManager* audio = engine ? engine->GetAudioManager() : nullptr;
  if (!audio) return;
  switch (group) {
  case EVolume::Music: audio->SetMusicVolume(volume); break;
  case EVolume::Sound: audio->SetSoundVolume(volume); break;
  case EVolume::Voice: break;  // the audio manager has no voice group yet
  }
}

void CGameManager::ApplyWindowMode(bool fullScreen, bool /*silent*/) {
  Orrery::CApplication* app = App();
  LUX* lux = Lux();
  if (app && lux && app->IsFullScreen() != fullScreen) lux->System_ToggleWindowed();
}

bool CGameManager::IsFullScreenNow() const {
  Orrery::CApplication* app = App();
  return app ? app->IsFullScreen() : true;
}

void CGameManager::ApplyWidescreen(bool on) {
  if (Orrery::CApplication* app = App()) app->SetWidescreen(on);
}

void CGameManager::ApplyCustomCursor(bool on) {
  if (Orrery::CApplication* app = App()) app->SetCursorMode(on ? 1 : 3);
}

void CGameManager::WriteSystemIni(const char* key, int value) {
  if (LUX* lux = Lux()) lux->IniWriteInt("SYSTEM", key, value);
}
