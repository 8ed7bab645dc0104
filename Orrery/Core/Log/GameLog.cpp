#include "Orrery/Core/Log/GameLog.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/core/FileTail.h"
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
  // The old file gets the count of its last row's repeats, and the rows that
  // waited for room, when it can take them now; the rows it cannot take are
  // given up with it.
  FlushRepeatsLocked();
  mHeld.clear();
  mHeldBytes = 0;
  mHeldLeftOut = 0;
  mRetryAt = {};
  mPath = path;
  mRunningAt = -1;
  mRunningShown = 0;
  mRunBytes = 0;
  mFull = false;
  mLeftOutFull = 0;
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
  // A new run: its own bounds.
  mRunBytes = 0;
  mFull = false;
  mRunningAt = -1;
  mRunningShown = 0;
  mBudget = CRowBudget();
  mCrashNote.Disarm();
  std::vector<std::string> pending;
  pending.swap(mPendingRows);
  for (const std::string& row : pending) WriteOrHoldLocked(row);
}

bool CGameLog::EnsurePathLocked() {
  if (!mPath.empty()) return true;
  std::string folder = gFolderProvider != nullptr ? gFolderProvider() : std::string();
  if (folder.empty()) return false;  // the save folder is not known yet
  mPath = folder + "Log.html";
  WriteSystemInfoLocked();
  return true;
}

namespace {

CGameLog::PlainMirror gPlainMirror = nullptr;

using SteadyClock = CRepeatedRows::Clock;
constexpr auto kRunningPeriod = std::chrono::seconds(1);

// The text of a markup row for the plain log: tags dropped, the escapes undone.
std::string PlainText(const std::string& html) {
  std::string out;
  out.reserve(html.size());
  for (std::size_t i = 0; i < html.size(); ++i) {
    const char c = html[i];
    if (c == '<') {
      const std::size_t end = html.find('>', i);
      if (end == std::string::npos) break;
      i = end;
      continue;
    }
    if (c == '&') {
      static const std::pair<const char*, char> kEntities[] = {
          {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}};
      bool matched = false;
      for (const auto& [entity, ch] : kEntities) {
        const std::size_t n = std::strlen(entity);
        if (html.compare(i, n, entity) == 0) {
          out += ch;
          i += n - 1;
          matched = true;
          break;
        }
      }
      if (matched) continue;
    }
    out += c;
  }
  return out;
}

}  // namespace

void CGameLog::SetPlainMirror(PlainMirror mirror) { gPlainMirror = mirror; }

void CGameLog::SetRunBound(std::size_t bytes) {
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  mRunBound = bytes != 0 ? bytes : kMaxRunBytes;
}

void CGameLog::SetRetryPeriod(std::chrono::steady_clock::duration period) {
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  mRetryPeriod = period;
  mRetryAt = {};
}

std::size_t CGameLog::HeldRows() const {
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  return mHeld.size();
}

bool CGameLog::WriteRow(ELogLevel level, const std::string& html, const std::string& plainLine, const std::string& site,
                        bool mirror) {
  const bool written = AppendRowAs(level, LevelLabel(level) + html, html, site);
  // app.log gets every Warning and Error row; its own counters bound it.
  if (mirror && gPlainMirror != nullptr && (level == ELogLevel::Warning || level == ELogLevel::Error))
    gPlainMirror(
        !plainLine.empty() ? plainLine : (level == ELogLevel::Warning ? "-WARNING: " : "ERORR: ") + PlainText(html),
        site);
  return written;
}

bool CGameLog::AppendRow(const std::string& rowText) { return AppendRowAs(ELogLevel::Info, rowText, rowText, ""); }

bool CGameLog::AppendRowAs(ELogLevel level, const std::string& rowText, const std::string& html,
                           const std::string& site) {
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  const auto now = SteadyClock::now();
  bool write = mRepeats.Take(rowText, static_cast<int>(level), mRepeatOutput, now);
  PutRepeatOutputLocked();
  if (write && !mBudget.Take(html, site, static_cast<int>(level), now)) {
    mRepeats.ForgetLast();  // left out: later rows are not its repeats
    write = false;
  }
  if (write) PutRowLocked(rowText, std::time(nullptr));
  mCrashNote.SetCount(mRepeats.RunningRepeats());
  PutLeftOutLocked(now, false);
  RefreshRunningLocked(now, false);
  return write;
}

void CGameLog::Tick() {
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  const auto now = SteadyClock::now();
  RetryHeldLocked(now, false);
  PutLeftOutLocked(now, false);
  RefreshRunningLocked(now, false);
}

void CGameLog::FlushRepeats() {
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  FlushRepeatsLocked();
}

void CGameLog::FlushRepeatsLocked() {
  mRepeats.Flush(mRepeatOutput);
  PutRepeatOutputLocked();
  PutLeftOutLocked(SteadyClock::now(), true);
  // The end of the run (or of its file): the rows that waited get one more try.
  RetryHeldLocked(SteadyClock::now(), true);
  mCrashNote.Disarm();
  if (mLeftOutFull > 0 && !mPath.empty()) {
    // The end of the run: this row is written past the bound.
    const uint64_t n = mLeftOutFull;
    mLeftOutFull = 0;
    WriteRowLocked(RowMarkup(LevelLabel(ELogLevel::Warning) + CRepeatedRows::Grouped(n) + (n == 1 ? " row" : " rows") +
                                 " left out after Log.html reached its bound of " + CRowBudget::SizeText(mRunBound) +
                                 " for this run",
                             std::time(nullptr)) +
                   Footer());
  }
}

void CGameLog::PutRepeatOutputLocked() {
  if (mRepeatOutput.empty()) return;
  const auto steadyNow = SteadyClock::now();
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

void CGameLog::PutLeftOutLocked(SteadyClock::time_point now, bool all) {
  // Not between a row and the count of its repeats.
  if (!all && mRepeats.RunningRows() > 0) return;
  mBudget.TakeDue(mLeftOutput, all, now);
  for (const CRowBudget::SLeftOut& out : mLeftOutput)
    PutRowLocked(LevelLabel(static_cast<ELogLevel>(out.tag)) + out.text, std::time(nullptr));
  mLeftOutput.clear();
}

void CGameLog::RefreshRunningLocked(SteadyClock::time_point now, bool force) {
  const std::size_t rows = mRepeats.RunningRows();
  if (rows == 0 || mPath.empty() || mFull) return;
  // Rows wait for room: the count follows them once they are written; and
  // after a failed write the count is tried again when the retry is due.
  if (!mHeld.empty() || (!force && now < mRetryAt)) return;
  const uint64_t repeats = mRepeats.RunningRepeats();
  if (repeats == mRunningShown && mRunningAt >= 0) return;
  if (!force && mRunningAt >= 0 && now - mRunningWritten < kRunningPeriod) return;
  const std::string label = LevelLabel(static_cast<ELogLevel>(mRepeats.RunningTag()));
  const std::time_t wallNow = std::time(nullptr);
  // A count that could not be written (a full disk) is tried again with a
  // repeat after the retry period.
  if (!WriteRowLocked(RowMarkup(label + CRepeatedRows::Summary(rows, repeats, true), wallNow) + Footer(), true)) {
    mRetryAt = now + mRetryPeriod;
    return;
  }
  mRunningShown = repeats;
  mRunningWritten = now;
  if (mRunningAt < 0) return;
  // What a fatal signal writes in its place: the count then, without "so far".
  const std::string counted = CRepeatedRows::Summary(rows, 7, false);  // "... repeated 7 more times"
  const std::size_t number = counted.find(" 7 more");
  const std::string row = RowMarkup(label + "\x01", wallNow);
  const std::size_t mark = row.find('\x01');
  mCrashNote.Arm(lux::os::ResolvePath(mPath), static_cast<off_t>(mRunningAt),
                 row.substr(0, mark) + counted.substr(0, number + 1), " more time" + row.substr(mark + 1) + Footer(),
                 " more times" + row.substr(mark + 1) + Footer(), repeats);
  static const bool sRegistered = (RegisterCrashNote(&mCrashNote), true);
  (void)sRegistered;
}

std::string CGameLog::RowMarkup(const std::string& rowText, std::time_t when) {
  std::tm tm{};
  localtime_r(&when, &tm);
  return "<TR>\n\t<TD width=\"12\" height=\"8\" valign=\"TOP\"><FONT color=\"#999999\" size=\"2\">\n" +
         TwoDigits(tm.tm_hour) + ":" + TwoDigits(tm.tm_min) + ":" + TwoDigits(tm.tm_sec) +
         ":  \t\t</FONT></TD>\t<TD width=\"1800\" height=\"8\"><FONT size=\"2\">\n\t<FONT "
         "color=\"black\" size=\"2\">\n" +
         rowText + "\t</FONT></TD>\n</TR>\n";
}

void CGameLog::PutRowLocked(const std::string& rowText, std::time_t when) {
  std::string row = RowMarkup(rowText, when);
  if (mFull) {
    ++mLeftOutFull;
    return;
  }
  if (!mPath.empty() && mRunBytes + mHeldBytes + row.size() > mRunBound) {
    // The bound: this row says so and takes the place of the row that reached it.
    mFull = true;
    ++mLeftOutFull;
    row =
        RowMarkup(LevelLabel(ELogLevel::Warning) + "Log.html reached its bound of " + CRowBudget::SizeText(mRunBound) +
                      " for this run: the rows after this one are left out, and their number is written when "
                      "the run ends",
                  when);
  }
  if (!EnsurePathLocked()) {
    // Kept until the log has a file (messages from before the save folder is known).
    if (mPendingRows.size() < kMaxPendingRows) mPendingRows.push_back(row);
    return;
  }
  WriteOrHoldLocked(row);
}

void CGameLog::WriteOrHoldLocked(const std::string& row) {
  const auto now = SteadyClock::now();
  // Rows wait already, or a write failed a moment ago: this one waits too (in
  // its order), and they are tried together when the retry is due.
  const bool wait = !mHeld.empty() || now < mRetryAt;
  if (!wait && WriteRowLocked(row + Footer())) return;
  if (mHeldBytes + row.size() > kMaxHeldBytes) {
    ++mHeldLeftOut;
  } else {
    mHeld.push_back(row);
    mHeldBytes += row.size();
  }
  if (!wait)
    mRetryAt = now + mRetryPeriod;
  else
    RetryHeldLocked(now, false);
}

bool CGameLog::RetryHeldLocked(SteadyClock::time_point now, bool force) {
  if (mHeld.empty()) return true;
  if (!force && now < mRetryAt) return false;
  if (mPath.empty()) return false;
  std::string text;
  text.reserve(mHeldBytes + 512);
  for (const std::string& row : mHeld) text += row;
  if (mHeldLeftOut > 0)
    text += RowMarkup(LevelLabel(ELogLevel::Warning) + CRepeatedRows::Grouped(mHeldLeftOut) +
                          (mHeldLeftOut == 1 ? " row" : " rows") +
                          " left out while Log.html could not be written (the rows waiting for room took " +
                          CRowBudget::SizeText(kMaxHeldBytes) + ")",
                      std::time(nullptr));
  text += Footer();
  if (!WriteRowLocked(text)) {
    mRetryAt = now + mRetryPeriod;
    return false;
  }
  mHeld.clear();
  mHeldBytes = 0;
  mHeldLeftOut = 0;
  mRetryAt = {};
  return true;
}

bool CGameLog::WriteRowLocked(const std::string& row, bool running) {
  mCrashNote.BeginWriting();
  const int fd = ::open(lux::os::ResolvePath(mPath).c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) {  // no log file (unwritable folder): the row is lost
    mCrashNote.EndWriting();
    return false;
  }
  const off_t footerLen = static_cast<off_t>(Footer().size());
  struct stat info {};
  const off_t end = ::fstat(fd, &info) == 0 ? info.st_size : 0;
  off_t at = end;
  if (mRunningAt >= 0) {
    // The running count's row is replaced: by its newer count, or by the rows after it.
    at = std::min<off_t>(mRunningAt, end);
  } else if (end >= footerLen) {
    // Over the footer when the file ends with it; otherwise after the end, so
    // text that is not ours is never overwritten.
    std::string tail(Footer().size(), '\0');
    if (::pread(fd, &tail[0], tail.size(), end - footerLen) == footerLen && tail == Footer()) at = end - footerLen;
  }
  // What the row replaces (the footer, or the running count's row and the
  // footer), kept to be written back should the write over it fail.
  std::string oldTail(static_cast<std::size_t>(end - at), '\0');
  if (!oldTail.empty() && ::pread(fd, &oldTail[0], oldTail.size(), at) != static_cast<ssize_t>(oldTail.size()))
    oldTail.clear();
  // The row and the new footer go in so that a write that fails (a full disk)
  // leaves the file as it was, whole and ending with its footer: the row is
  // lost, as when the file cannot be opened.
  const std::string_view text[] = {row};
  const bool written = lux::ReplaceFileTail(fd, at, text, 1, oldTail);
  ::close(fd);
  if (!written) {
    mCrashNote.EndWriting();
    return false;
  }
  if (!running) {
    const std::size_t rowBytes = row.size() - Footer().size();
    mRunBytes += rowBytes;
    mRunningAt = -1;
    mRunningShown = 0;
    mCrashNote.Disarm();
  } else {
    mRunningAt = static_cast<long>(at);
  }
  mCrashNote.EndWriting();
  // Rows counted after the engine's shut-down get their count at exit. Set up
  // once a row was written: what writing needs (the path resolver's cache, the
  // footer) exists by then, so it is destroyed only after this has run.
  static const bool sFlushAtExit = std::atexit([] { CGameLog::Instance().FlushRepeats(); }) == 0;
  (void)sFlushAtExit;
  return true;
}
