// Sends the texture loader's messages to the HTML game log and the developer
// console. The loader runs on the main thread and on the preloader's worker;
// the game log is thread-safe and console lines wait for the main thread.
#include "Orrery/Core/Log/TextureLogBridge.h"

#include "Orrery/Core/Log/ConsoleLines.h"
#include "Orrery/Core/Log/GameLog.h"
#include "platform/pictures/TextureLoad.h"

namespace {

void ToGameLog(TextureLogLevel level, const std::string& text, bool toConsole) {
  if (toConsole) {
    Orrery::PostConsoleLine(text);
    return;
  }
  CGameLog& log = CGameLog::Instance();
  switch (level) {
    case TextureLogLevel::Info: log.Info(text); break;
    case TextureLogLevel::Warning: log.Warning(text); break;
    case TextureLogLevel::Error: log.Error(text); break;
  }
}

}  // namespace

void Orrery::InstallTextureLogBridge() { SetTextureLogSink(&ToGameLog); }
