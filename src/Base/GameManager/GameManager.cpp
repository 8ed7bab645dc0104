#include "src/Base/GameManager/GameManager.h"

#include "framework/Engine.h"
#include "platform/os/PathResolver.h"
#include "script/ScriptHost.h"

CGameManager::CGameManager() {
  Orrery::PublishScreenController("GM", this);
  CScriptHost::Instance().RunFile("data/Scripts/GameInit.lua");
}

CGameManager::~CGameManager() { mGlobalTimer.Clear(); }

void CGameManager::SetPlayersFile(const std::string& name) {
  SOLVFramework::CEngine* engine = SOLVFramework::GetEngine();
  mPlayersFile = (engine ? engine->GetSaveFolder() : std::string()) + lux::os::ToForwardSlashes(name);
}

void CGameManager::LoadProfiles() {}

void CGameManager::SavePlayers() {}
