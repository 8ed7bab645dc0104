#pragma once
// The HTML game log written into a temporary folder for one test, read back.

#include <cstddef>
#include <string>

#include "Orrery/Core/Log/GameLog.h"
#include "support/FileText.h"
#include "support/TempDir.h"

namespace testsupport {

class GameLogCapture {
 public:
  GameLogCapture() {
    CGameLog::Instance().SetPath(Path());
    CGameLog::Instance().WriteSystemInfo();
  }
  ~GameLogCapture() { CGameLog::Instance().SetPath(""); }
  GameLogCapture(const GameLogCapture&) = delete;
  GameLogCapture& operator=(const GameLogCapture&) = delete;

  std::string Path() const { return (dir.path() / "Log.html").string(); }
  std::string Text() const { return ReadFile(dir.path() / "Log.html"); }
  // How often the text is in the log.
  std::size_t Count(const std::string& text) const {
    const std::string log = Text();
    std::size_t n = 0;
    for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
  }

  TempDir dir{"game-log"};
};

}  // namespace testsupport
