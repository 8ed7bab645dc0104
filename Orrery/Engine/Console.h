#pragma once
// The developer console: an entity that draws a translucent band at the top of
// the screen with the newest output lines and an input prompt, reads the
// keyboard while it is shown, and hands every entered line to the scripts'
// "ProcessConsoleCommand". The scripts register command names for Tab
// completion ("RegisterConsoleCommands" runs when the console is created).
// Entered lines are kept in "ConsoleHistory.txt" in the save folder. Script
// errors land in its output. Script global: "Console".
//
// The console's lists belong to the main thread; other threads write lines
// through Orrery::PostConsoleLine (Orrery/Core/Log/ConsoleLines.h), which the
// console takes in on the main thread.

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "framework/Entity.h"
#include "script/ScriptHost.h"

struct InputEvent;

namespace Orrery {

class CConsole : public SOLVFramework::CEntity, public IScriptConsoleOutput {
 public:
  static constexpr std::size_t kMaxOutputLines = 25;
  static constexpr unsigned kInitialHeight = 100;

  // The console, created on first use (it needs the engine's entity list, which
  // then owns it): history read, queued into the list, depth 10000, layer 100,
  // paused and not visible; the global "Console" is set and the script function
  // "RegisterConsoleCommands" is called.
  static CConsole* Instance();
  // The console when it exists, else null (never creates it).
  static CConsole* InstanceIfCreated();
  // What Instance does on first use, with the history file given (for tools
  // and tests); null when no entity list exists or a console exists already.
  static CConsole* Create(const std::string& historyPath);

  ~CConsole() override;

  void Update(float dt) override;
  void Render() override;

  // Puts the text at the front of the output (newest first, 25 lines kept).
  // From a thread other than the main thread the line waits for the main thread.
  void AddLine(const std::string& text);
  void Log(const std::string& text) { AddLine(text); }
  // A number as text with 9 significant digits (0.1 gives 0.100000001).
  void Log(double number);
  static std::string FormatNumber(double number);
  void RegisterCommand(const std::string& name);
  void ClearHistory();
  // Runs a file of console lines: each line that is not empty and does not
  // begin with ';' is executed as typed. False (with an "Error: ..." line) when
  // the file cannot be opened.
  bool RunFile(const std::string& path);
  // Shows where the calling script stands and waits, running frames, until the
  // user enters "y". Does not wait while the console is hidden (nothing could
  // be typed into it) and ends when the program is asked to exit.
  void BlockExecution();
  void SetHeight(unsigned height) { mHeight = height; }
  unsigned GetHeight() const { return mHeight; }
  float ElapsedTime() const { return 0.0f; }
  // Handles one entered line (see the history and "ProcessConsoleCommand").
  bool ExecuteLine(const std::string& line);
  bool IsBlocked() const { return mBlocked; }
  void Unblock() { mBlocked = false; }

  // The effect of a script error on the console: visible and running (a hidden
  // console stays hidden).
  void ShowConsole() override;
  void ConsolePrint(const std::string& line) override { AddLine(line); }

  // Takes in the lines other threads have written (main thread).
  void TakePostedLines();

  // One key-down event as the console's Update handles it: the key handler,
  // then the character handler.
  void HandleKeyDown(const InputEvent& event);
  // Whether the console takes the frame's input: shown (visible, not hidden)
  // and running.
  bool TakesInput() const;
  // Takes the frame's input: every queued event (key-downs handled) and the
  // keyboard of the frame (LUX::Input_TakeKeyboard), so that nothing after it
  // in the frame sees a key, a character or text typed into the console. True
  // when the console's key (the grave accent) went down among the events.
  bool TakeFrameInput();

  // Inspection.
  const std::deque<std::string>& GetOutput() const { return mOutput; }
  const std::vector<std::string>& GetHistory() const { return mHistory; }
  unsigned GetHistoryCursor() const { return mHistoryCursor; }
  const std::vector<std::string>& GetCommands() const { return mCommands; }
  const std::string& GetInput() const { return mInput; }
  const std::string& GetHistoryPath() const { return mHistoryPath; }

 private:
  explicit CConsole(const std::string& historyPath);
  void ReadHistory();
  void WriteHistory() const;
  bool HandleKey(int key, bool ctrl);
  void HandleCharacter(int character);
  void Complete();
  float LineHeight() const;

  bool mBlocked = false;
  std::string mInput;
  std::string mTyped;
  std::vector<std::string> mHistory;
  std::deque<std::string> mOutput;
  std::vector<std::string> mCommands;
  unsigned mHistoryCursor = 0;
  unsigned mHeight = kInitialHeight;
  std::string mHistoryPath;
};

// CConsole::Instance, then AddLine.
void ConsolePrint(const std::string& text);
// CConsole::Instance, then its ShowConsole.
void ShowConsole();

}  // namespace Orrery

namespace Orrery {
// Sets the script global "Console" (defined with the engine's bindings).
void PublishConsole(CConsole* console);
}  // namespace Orrery
