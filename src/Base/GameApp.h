#pragma once
// This game's application object: fixes the logical screen, creates the script
// host and runs "data/Scripts/Constants.lua", chooses the edition and the save
// folder, creates the game manager and calls the scripts' start-up functions.

#include <string>

#include "Orrery/Engine/Application.h"

// The product title and the Collector's Edition suffix of the window title.
extern const char* const kProductTitle;            // "Lumaris: Tidesong"
extern const char* const kCollectorsEditionSuffix;  // " Collector's Edition "
// The default font (loaded at start-up once fonts are managed by name).
extern const char* gDefaultFontName;               // "data/Font/comics.fnt"

class GameApp : public Orrery::CApplication {
 public:
  GameApp();
  ~GameApp() override;

  bool Init() override;
  bool Update(float dt) override;
  bool Render() override;
  bool FocusLost() override;
  bool FocusGain() override;
  bool Exit() override;
  void PerformExit() override;
  void DisplayMessage(const std::string& title, const std::string& text) override;
  void FullScreenChanged() override;

  // The named cursor becomes current after delay seconds (at the first frame
  // whose step brings the delay to 0 or below).
  void SetCustomCursorDelayed(const std::string& name, float delay);
  void SetStripesDisabled(bool disabled) { mStripesDisabled = disabled; }

  bool IsCollectorsEdition() const { return mCollectorsEdition; }
  bool AreScriptsReady() const { return mScriptsReady; }
  const std::string& GetVersion() const { return mVersion; }
  const std::string& GetResourceScriptName() const { return mResourceScript; }

  // True when the script global IS_COLLECTORS_EDITION is the boolean true.
  static bool ReadCollectorsEditionFlag();

 private:
  std::string mPendingCursor;
  float mPendingCursorDelay = 0.0f;
  bool mScriptsReady = false;
  std::string mDebugInfo;
  bool mStripesDisabled = false;
  bool mCollectorsEdition = false;
};
