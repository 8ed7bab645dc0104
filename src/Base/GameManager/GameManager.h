#pragma once
// The game's manager: the players and the current player with their settings
// (applied to the audio manager, the application and "app.ini"), the players'
// save files, and the global script timer. Scripts reach it as the global "GM"
// and through GetGameManager().

#include <string>

#include "Orrery/Core/Singleton.h"
#include "Orrery/Core/Timer/Timer.h"
#include "Orrery/Engine/Animation.h"
#include "screens/ScreenController.h"
#include "src/Base/Saving/Players.h"

// The game's screen controller (the stack of screens) with the players. Scripts
// hold it ("GM"): a live object, so a use after it went is a script error.
class CGameManager : public Orrery::CScreenController, public Orrery::CPlayerProfiles, public Orrery::CLiveObject {
 public:
  // The process-wide game manager, created on first use (which publishes "GM"
  // and runs "data/Scripts/GameInit.lua"); destroyed at process exit.
  static CGameManager& Instance();
  // The game manager when it exists, also while its construction runs
  // "data/Scripts/GameInit.lua"; never creates it.
  static CGameManager* InstanceIfCreated();

  ~CGameManager() override;
  CGameManager(const CGameManager&) = delete;
  CGameManager& operator=(const CGameManager&) = delete;

  // Players file = save folder + name ("data\users.xml").
  void SetPlayersFile(const std::string& name);
  const std::string& GetPlayersFile() const { return GetPlayersFilePath(); }

  // True when the desktop is wider than 1.34 times its height and the platform
  // offers the wide mode.
  bool IsWidescreenModeSupported() const;
  bool IsDebugTasksMode() const { return false; }

  // Reloads the pixels of every texture the resource manager holds.
  void ReloadTextures();
  // The texture of that file; a missing ".png" falls back to the same name with
  // ".dds". An empty handle when neither loads.
  Orrery::CAnimation::TextureHandle LoadTexture(const std::string& file);

  Orrery::Timer& GetGlobalTimer() { return mGlobalTimer; }

 protected:
  void ApplyVolume(EVolume group, float volume) override;
  void ApplyWindowMode(bool fullScreen, bool silent) override;
  bool IsFullScreenNow() const override;
  void ApplyWidescreen(bool on) override;
  void ApplyCustomCursor(bool on) override;
  void WriteSystemIni(const char* key, int value) override;

 private:
  friend class Orrery::CSingleton<CGameManager>;
  CGameManager();

  Orrery::Timer mGlobalTimer;
};

// Loads a picture file (jpg, jpeg, png, dds in any letter case) and keeps it
// loaded for the rest of the run; false for other files or when it cannot load.
bool PreCacheTexture(const std::string& path);
// PreCacheTexture for every file under the folder, depth first. A folder that
// cannot be walked throws std::runtime_error (a script error for scripts).
void PreCacheDirectory(const std::string& path);
// A picture over LoadTexture(file) with the frame rectangle x, y, w, h; sizes
// above 2048 are warned about and made all the same. The caller owns it.
Orrery::CAnimation* CreateAnimation(const std::string& file, float x, float y, float w, float h, int frames, float fps);
void DeleteAnimation(Orrery::CAnimation* animation);

// Sets the script global "GM" (defined with the game's script bindings).
void PublishGameManager(CGameManager* manager);
