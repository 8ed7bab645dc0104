#pragma once
// This game's application object: fixes the logical screen, creates the script
// host and runs "data/Scripts/Constants.lua", chooses the edition and the save
// folder, creates the game manager and calls the scripts' start-up functions.

#include <string>
#include <vector>

#include "Orrery/Engine/Application.h"

// The product title and the Collector's Edition suffix of the window title.
extern const char* const kProductTitle;             // "Lumaris: Tidesong"
extern const char* const kCollectorsEditionSuffix;  // " Collector's Edition "
// The default font (loaded at start-up once fonts are managed by name).
extern const char* gDefaultFontName;  // "data/Font/comics.fnt"

// A custom cursor to switch to once its delay has run out.
struct SPendingCursor {
  std::string name;  // empty: none is waiting
  float delay = 0.0f;
  void Set(const std::string& cursor, float seconds) {
    name = cursor;
    delay = seconds;
  }
  // Advances the delay by a frame's step: the name once the delay has run out
  // (a delay that is not a positive number has), which is then no longer
  // waiting; otherwise "".
  std::string Step(float dt);
};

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
  std::string ExitSaveText() const override;
  // Once the players were read (Init): before, the game's exit saves nothing.
  bool ExitMaySave() const override { return mStarted; }
  void DisplayMessage(const std::string& title, const std::string& text) override;
  void FullScreenChanged() override;

  bool IsCollectorsEdition() const { return mCollectorsEdition; }
  bool AreScriptsReady() const { return mStarted; }
  const std::string& GetVersion() const { return mVersion; }
  const std::string& GetResourceScriptName() const { return mResourceScript; }

  // True when the script global IS_COLLECTORS_EDITION is the boolean true.
  static bool ReadCollectorsEditionFlag();

  // The files the engine itself starts from ("data/Scripts/Constants.lua",
  // "data/Scripts/GameInit.lua" and the resource script) that the working folder
  // lacks, as their names are written.
  static std::vector<std::string> MissingStartFiles(const std::string& resourceScript);

  // --- what the scripts reach through "APP" ---
  // Stores the cursor to switch to once `delay` seconds have run out (applied by
  // the per-frame update, never during the call); replaces an earlier one.
  void SetPendingCustomCursor(const std::string& name, float delay);
  const std::string& GetPendingCustomCursor() const { return mPendingCursor.name; }
  // The platform's total running time in seconds.
  float GetCurrentTime() const;
  // Opens the web address on the first line of the file with the desktop's
  // browser. Only http and https addresses are opened; anything else, and a
  // file that cannot be read, does nothing.
  void OpenUrlFromFile(const std::string& fileName);
  // The web address on the first line of the file, or "" when the file cannot
  // be read or its first line is not an http or https address.
  static std::string ReadWebAddress(const std::string& fileName);
  void PushDebugInfoString(const std::string& text) { mDebugInfo += text; }
  const std::string& GetDebugInfo() const { return mDebugInfo; }
  void SetStripesDisabled(bool disabled) { mStripesDisabled = disabled; }
  bool AreStripesDisabled() const { return mStripesDisabled; }

 private:
  // The end of the game, in this order, from the destructor's start: the
  // entities are deleted with their last callbacks (rounds of them for what
  // the callbacks make, at most kLastCallbackRounds; then the scripts are
  // called no more), the script state closes (its finalizers run), and what the
  // finalizers made is deleted. docs/engine.md, "Start-up and shut-down".
  void EndGame();
  static constexpr int kLastCallbackRounds = 8;

  SPendingCursor mPendingCursor;
  // The start's scripts ran and the players file was read (Init): the game's
  // callbacks are called (AppFocusLost, DisplayMessage, ...), and the exit
  // may save over the players file. One flag: both begin at the same point.
  bool mStarted = false;
  std::string mDebugInfo;
  bool mStripesDisabled = false;
  bool mCollectorsEdition = false;
  // None of the start files is here: the program was started outside a game's
  // folder. Init says so and fails, before any window opens.
  std::vector<std::string> mMissingStartFiles;
  bool mNoGameData = false;
  void ReportNoGameData();
};
