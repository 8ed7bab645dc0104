// The texture loader runs on the main thread and on the preloader's worker;
// the game log is thread-safe and console lines wait for the main thread.
#include "Orrery/Core/Log/LogBridges.h"

#include "Orrery/Core/Log/ConsoleLines.h"
#include "Orrery/Core/Log/GameLog.h"
#include "platform/core/LUX_Impl.h"
#include "platform/os/LogRows.h"
#include "platform/pictures/TextureLoad.h"

namespace {

// Rows flagged for the console become console lines only and never reach the game log. Every other
// row goes to the game log at the level that matches its texture level.
void TextureRowToGameLog(TextureLogLevel level, const std::string& text, bool toConsole) {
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

// Rows from the OS layer map level by level onto the game log. A level outside the three cases
// hits no branch and is written nowhere.
void OsRowToGameLog(lux::os::ELogRowLevel level, const char* text) {
  CGameLog& log = CGameLog::Instance();
  switch (level) {
    case lux::os::ELogRowLevel::Info: log.Info(text); break;
    case lux::os::ELogRowLevel::Warning: log.Warning(text); break;
    case lux::os::ELogRowLevel::Error: log.Error(text); break;
  }
}

// Nothing is written while the platform instance does not exist. ByPrefix lets the platform take
// the level from the line's own prefix, not from an argument.
void GameLogRowToAppLog(const std::string& line, const std::string& site) {
  if (LUX_Impl* lux = LUX_Impl::Instance()) lux->WriteLogLine(line, LUX_Impl::ELogLine::ByPrefix, false, site);
}

// Error stays Error, and every other level becomes Warning. The text is escaped before the game
// log writes it.
void AppLogLineToGameLog(LUX_Impl::ELogLine level, const std::string& text) {
  CGameLog::Instance().WriteRow(level == LUX_Impl::ELogLine::Error ? ELogLevel::Error : ELogLevel::Warning,
                                CGameLog::Escape(text), std::string(), std::string(), false);
}

}  // namespace

// Each setter gets a plain function from this file, and each function forwards rows from one log
// to another.
void Orrery::InstallLogBridges() {
  SetTextureLogSink(&TextureRowToGameLog);
  lux::os::SetLogRowSink(&OsRowToGameLog);
  CGameLog::SetPlainMirror(&GameLogRowToAppLog);
  LUX_Impl::SetLogRowMirror(&AppLogLineToGameLog);
}
