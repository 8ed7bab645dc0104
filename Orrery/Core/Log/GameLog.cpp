#include "Orrery/Core/Log/GameLog.h"

#include <fcntl.h>
#include <stdio.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/os/PathResolver.h"
#include "platform/os/SystemInfo.h"

namespace {

CGameLog::FolderProvider gFolderProvider = nullptr;

const std::string kRule(224, '-');

constexpr std::size_t kMaxPendingRows = 2000;

// Marks the start of a run block's body; "<" never appears in escaped text, so
// messages cannot imitate it.
const std::string kBodyMarker = "<P><FONT color=\"black\" size=\"2\">Computername: ";

std::string TwoDigits(int v) {
  char b[16];
  std::snprintf(b, sizeof(b), "%02d", v);
  return b;
}

// Puts the file `temp` in the place of `path` (atomically: `path` always names a
// whole file). The two trade places and the old text goes: renaming over an
// existing file would make the file system start writing the new file out there
// and then (ext4 does so for a file replaced by a rename, as a safeguard for
// programs that do not sync), which keeps the start waiting on the disk: about a
// millisecond, several when other programs keep the disk busy. Where the files
// cannot trade places (no `path` yet, or a file system without that operation),
// a plain rename.
bool PutInPlace(const std::string& temp, const std::string& path) {
  if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) == 0) {
    std::remove(temp.c_str());
    return true;
  }
  return std::rename(temp.c_str(), path.c_str()) == 0;
}

std::tm LocalNow() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

}  // namespace

CGameLog& CGameLog::Instance() {
  // Never destroyed: objects destroyed at process exit may still write rows.
  static CGameLog* sLog = new CGameLog();
  return *sLog;
}

void CGameLog::SetFolderProvider(FolderProvider provider) { gFolderProvider = provider; }

CGameLog::CGameLog() {
  std::tm tm = LocalNow();
  mTimeStamp = TwoDigits(tm.tm_mday) + "." + TwoDigits(tm.tm_mon + 1) + "." + std::to_string(tm.tm_year + 1900) + ", " +
               TwoDigits(tm.tm_hour) + ":" + TwoDigits(tm.tm_min);
}

void CGameLog::SetPath(const std::string& path) {
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  // The old file gets the count of its last row's repeats.
  FlushRepeatsLocked();
  mPath = path;
}

std::string CGameLog::GetPath() const {
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  return mPath;
}

std::string CGameLog::Escape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

const std::string& CGameLog::Footer() {
  static const std::string kFooter = "</TBODY></TABLE></FONT><FONT color=\"#999999\"></P></FONT></body></html>";
  return kFooter;
}

const std::string& CGameLog::Head() {
  static const std::string kHead =
      "<html>\n<head>\n<title>Game log</title></head>\n<body>\n\t\t<P><FONT face=\"Arial\" "
      "color=\"#999999\">\n\t\t\t<TABLE id=\"Table1\" cellSpacing=\"0\" cellPadding=\"0\" "
      "border=\"0\">\n\t\t\t\t<TBODY>\n";
  return kHead;
}

std::string CGameLog::RunHeader(const std::string& timeStamp) {
  return "\t\t\t\t\t<TR>\n\t\t\t\t\t\t<TD colSpan=\"2\" height=\"19\"><FONT color=\"#999999\" size=\"2\">" + kRule +
         "</FONT>\n\t\t\t</TD></TR>\n\t\t\t<TR>\n\t\t\t\t<TD width=\"96\" colSpan=\"2\" "
         "height=\"1\">\n\t\t\t\t\t<P><STRONG><FONT color=\"black\" size=\"2\">" +
         timeStamp +
         "</FONT></STRONG></P>\n\t\t\t\t</TD>\n\t\t\t</TR>\n\t\t\t\t\t<TR>\n\t\t\t\t\t\t<TD "
         "colSpan=\"2\" height=\"19\"><FONT color=\"#999999\" size=\"2\">" +
         kRule +
         "</FONT>\n\t\t\t</TD></TR>\n\t\t\t<TR>\n\t\t\t\t<TD width=\"96\" colSpan=\"2\" "
         "height=\"1\">\n\t\t\t\t\t<P><FONT color=\"black\" size=\"2\">";
}

std::string CGameLog::LevelLabel(ELogLevel level) {
  const char* colour = "black";
  const char* name = "Info:";
  switch (level) {
    case ELogLevel::Info: break;
    case ELogLevel::Debug:
      colour = "green";
      name = "Debug:";
      break;
    case ELogLevel::Error:
      colour = "red";
      name = "Error:";
      break;
    case ELogLevel::Warning:
      colour = "blue";
      name = "Warning:";
      break;
  }
  return std::string("\t\t<STRONG><FONT color=\"") + colour + "\">" + name + "</FONT>\n\t\t</STRONG></FONT>";
}

void CGameLog::WriteSystemInfo() {
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  WriteSystemInfoLocked();
}

void CGameLog::WriteSystemInfoLocked() {
  if (mPath.empty()) return;
  const std::string path = lux::os::ResolvePath(mPath);

  // The old text, each line followed by "\n".
  std::string old;
  {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
      old += line;
      old += '\n';
    }
  }

  std::string text = Head();
  std::vector<std::size_t> runs;
  for (std::size_t p = old.find(kBodyMarker); p != std::string::npos; p = old.find(kBodyMarker, p + 1))
    runs.push_back(p);
  if (!runs.empty()) {
    std::size_t first = runs.size() >= 4 ? runs[runs.size() - 4] : runs[0];
    std::size_t headerLen = RunHeader(mTimeStamp).size() - std::string("<P><FONT color=\"black\" size=\"2\">").size();
    std::size_t start = first >= headerLen ? first - headerLen : 0;
    std::size_t footer = old.find(Footer(), first);
    if (footer != std::string::npos) text += old.substr(start, footer - start);
  }

  const std::string rowEnd =
      "</FONT></P>\n\t\t\t\t</TD>\n\t\t\t</TR>\n\t\t\t<TR>\n\t\t\t\t<TD width=\"96\" colSpan=\"2\" "
      "height=\"1\">\n\t\t\t\t\t<P><FONT color=\"black\" size=\"2\">";
  text += RunHeader(mTimeStamp);
  text += "Computername: " + Escape(lux::os::GetComputerName());
  text += rowEnd + "OS: " + Escape(lux::os::GetOsName());
  text +=
      "</FONT></P>\n\t\t\t\t</TD>\n\t\t\t</TR>\n\t\t\t<TR>\n\t\t\t\t<TD width=\"96\" colSpan=\"2\" "
      "height=\"1\">\n\t\t\t\t\t<P><FONT color=\"black\" size=\"2\">Language: " +
      Escape(lux::os::GetLanguage());
  text +=
      "</FONT></P>\n\t\t\t\t</TD>\n</TR>\n\t\t\t<TR>\n\t\t\t\t<TD width=\"96\" colSpan=\"2\" "
      "height=\"1\">\n\t\t\t\t\t<P><FONT color=\"black\" size=\"2\">Processor: " +
      Escape(lux::os::GetProcessorDescription());
  text +=
      "</FONT></P>\n\t\t\t\t</TD>\n</TR>\n\t\t\t<TR>\n\t\t\t\t<TD width=\"96\" colSpan=\"2\" "
      "height=\"1\">\n\t\t\t\t\t<P><FONT color=\"black\" size=\"2\">Video: " +
      Escape(lux::os::GetVideoDescription());
  text +=
      "</FONT></P>\n\t\t\t\t</TD>\n\t\t\t</TR>\n\t\t\t<TR>\n\t\t\t\t<TD colSpan=\"2\" "
      "height=\"1\">\n\t\t\t\t\t<P><FONT color=\"black\" size=\"2\">Memory status: " +
      Escape(lux::os::GetMemoryDescription());
  text +=
      "\t\t\t\t\t</FONT></P>\n\t\t\t\t</TD>\n\t\t\t</TR>\n\t\t\t<TR>\n\t\t\t\t<TD colSpan=\"2\" "
      "height=\"17\"><FONT color=\"#999999\" size=\"2\">" +
      kRule + "</FONT>\n\t\t\t\t</TD>\n\t\t\t</TR>\n";
  text += Footer();

  // Written under a temporary name and then put in the old file's place, so a
  // failed write never leaves the old runs half-overwritten.
  const std::string temp = path + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return;
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.flush();
    if (!out) {
      out.close();
      std::remove(temp.c_str());
      return;
    }
  }
  if (!PutInPlace(temp, path)) {
    std::remove(temp.c_str());
    return;
  }
  std::vector<std::string> pending;
  pending.swap(mPendingRows);
  for (const std::string& row : pending) WriteRowLocked(row);
}

bool CGameLog::EnsurePathLocked() {
  if (!mPath.empty()) return true;
  std::string folder = gFolderProvider != nullptr ? gFolderProvider() : std::string();
  if (folder.empty()) return false;  // the save folder is not known yet
  mPath = folder + "Log.html";
  WriteSystemInfoLocked();
  return true;
}

bool CGameLog::Write(ELogLevel level, const std::string& text) { return AppendRowAs(level, LevelLabel(level) + text); }

bool CGameLog::AppendRow(const std::string& rowText) { return AppendRowAs(ELogLevel::Info, rowText); }

bool CGameLog::AppendRowAs(ELogLevel level, const std::string& rowText) {
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  const bool write = mRepeats.Take(rowText, static_cast<int>(level), mRepeatOutput);
  PutRepeatOutputLocked();
  if (write) PutRowLocked(rowText, std::time(nullptr));
  return write;
}

void CGameLog::FlushRepeats() {
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  FlushRepeatsLocked();
}

void CGameLog::FlushRepeatsLocked() {
  mRepeats.Flush(mRepeatOutput);
  PutRepeatOutputLocked();
}

void CGameLog::PutRepeatOutputLocked() {
  if (mRepeatOutput.empty()) return;
  const auto steadyNow = CRepeatedRows::Clock::now();
  const std::time_t wallNow = std::time(nullptr);
  for (const CRepeatedRows::SOutput& out : mRepeatOutput) {
    if (out.isCount) {
      PutRowLocked(LevelLabel(static_cast<ELogLevel>(out.tag)) + out.text, wallNow);
    } else {
      // A row held back keeps the time it came.
      const auto ago = std::chrono::duration_cast<std::chrono::seconds>(steadyNow - out.when).count();
      PutRowLocked(out.text, wallNow - static_cast<std::time_t>(ago));
    }
  }
  mRepeatOutput.clear();
}

void CGameLog::PutRowLocked(const std::string& rowText, std::time_t when) {
  std::tm tm{};
  localtime_r(&when, &tm);
  std::string row = "<TR>\n\t<TD width=\"12\" height=\"8\" valign=\"TOP\"><FONT color=\"#999999\" size=\"2\">\n" +
                    TwoDigits(tm.tm_hour) + ":" + TwoDigits(tm.tm_min) + ":" + TwoDigits(tm.tm_sec) +
                    ":  \t\t</FONT></TD>\t<TD width=\"1800\" height=\"8\"><FONT size=\"2\">\n\t<FONT "
                    "color=\"black\" size=\"2\">\n" +
                    rowText + "\t</FONT></TD>\n</TR>\n";
  row += Footer();
  if (!EnsurePathLocked()) {
    // Kept until the log has a file (messages from before the save folder is known).
    if (mPendingRows.size() < kMaxPendingRows) mPendingRows.push_back(row);
    return;
  }
  WriteRowLocked(row);
}

void CGameLog::WriteRowLocked(const std::string& row) {
  std::FILE* f = std::fopen(lux::os::ResolvePath(mPath).c_str(), "r+b");
  if (f == nullptr) return;  // no log file (unwritable folder): the row is lost
  const long footerLen = static_cast<long>(Footer().size());
  bool atFooter = false;
  if (std::fseek(f, -footerLen, SEEK_END) == 0) {
    std::string tail(Footer().size(), '\0');
    atFooter = std::fread(&tail[0], 1, tail.size(), f) == tail.size() && tail == Footer();
  }
  // Overwrite the footer when the file ends with it; otherwise append, so text
  // that is not ours is never overwritten.
  std::fseek(f, atFooter ? -footerLen : 0, SEEK_END);
  std::fwrite(row.data(), 1, row.size(), f);
  std::fclose(f);
  // Rows counted after the engine's shut-down get their count at exit. Set up
  // once a row was written: what writing needs (the path resolver's cache, the
  // footer) exists by then, so it is destroyed only after this has run.
  static const bool sFlushAtExit = std::atexit([] { CGameLog::Instance().FlushRepeats(); }) == 0;
  (void)sFlushAtExit;
}
