#pragma once
// The game's manager: screen stack, players and their preferences, the global
// script timer. For now it runs "data/Scripts/GameInit.lua", keeps the players
// file name and owns the global timer; players, profiles and screens come with
// the game-logic subsystem.

#include <string>

#include "Orrery/Core/Singleton.h"
#include "Orrery/Core/Timer/Timer.h"
#include "screens/ScreenController.h"

// The game's screen controller: scripts reach it as the global "GM".
class CGameManager : public Orrery::CScreenController {
 public:
  // The process-wide game manager, created on first use (which runs
  // "data/Scripts/GameInit.lua"); destroyed at process exit.
  static CGameManager& Instance() { return Orrery::CSingleton<CGameManager>::Instance(); }
  // The game manager when it exists; never creates it.
  static CGameManager* InstanceIfCreated() { return Orrery::CSingleton<CGameManager>::Peek(); }

  ~CGameManager() override;
  CGameManager(const CGameManager&) = delete;
  CGameManager& operator=(const CGameManager&) = delete;

  // Players file = save folder + name ("data\users.xml").
  void SetPlayersFile(const std::string& name);
  const std::string& GetPlayersFile() const { return mPlayersFile; }
  // Reads the players and their profiles (not built yet: no players are loaded).
  void LoadProfiles();
  // Writes the players (not built yet: there are none to write).
  void SavePlayers();

  Orrery::Timer& GetGlobalTimer() { return mGlobalTimer; }

 private:
  friend class Orrery::CSingleton<CGameManager>;
  CGameManager();

  std::string mPlayersFile;
  Orrery::Timer mGlobalTimer;
};
