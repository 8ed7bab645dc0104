#pragma once
// The HTML game log "Log.html" in the save folder.
//
// Every start of the program adds a run block (start time and a description of
// the machine) and keeps the blocks of the last four earlier runs; every message
// becomes one table row with the time of day and a coloured level label.
//
// Message text is data: Info/Debug/Error/Warning escape it (& < > "), so names,
// paths and script messages cannot break the page. Rows that are already markup
// (the script host's error report) go through WriteMarkup. Safe to call from any
// thread: writes are serialised.
//
// Bounds (see docs/engine.md, "Logs"):
//  - a row equal to the one before (or a round of rows that comes again) is
//    counted (platform/core/RepeatedRows.h); the count so far is the file's
//    last row, rewritten in its place within a second (Tick), at the end of the
//    run and on a fatal signal (platform/core/CrashNotes.h);
//  - rows that differ every time are bounded per place and per second
//    (platform/core/RowBudget.h), the rows left out counted in a row;
//  - a run writes at most kMaxRunBytes of rows; the row that reaches the bound
//    says so, later rows are left out and their number is written at the end.
//  - every Warning and Error row goes to app.log too (the mirror the engine
//    installs), so a game maker reading either log sees every problem;
//  - a row that cannot be written (a full disk) waits, with the rows after
//    it, and they are tried again together at most once a retry period (a
//    second), at the next row or Tick: a flood of rows on a full disk costs
//    one failing write a second, not one a row, and once there is room the
//    rows that waited are written in their order. At most kMaxHeldBytes of
//    rows wait; the rows left out beyond are counted in a row after them.

#include <chrono>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/CrashNotes.h"
#include "platform/core/RepeatedRows.h"
#include "platform/core/RowBudget.h"

enum class ELogLevel { Info, Debug, Error, Warning };

class CGameLog {
 public:
  // The process-wide log, created on first use.
  static CGameLog& Instance();

  // Where the log goes when a message arrives before SetPath was called: the
  // engine installs a function that returns its save folder. While there is no
  // provider, or it returns an empty folder, rows are kept in memory and written
  // after this run's block once the log has its file.
  using FolderProvider = std::string (*)();
  static void SetFolderProvider(FolderProvider provider);

  // Where Warning and Error rows go besides: a function that writes one line
  // of the plain log (app.log), the engine's, with the row's place (empty:
  // none given). Null: nowhere.
  using PlainMirror = void (*)(const std::string& line, const std::string& site);
  static void SetPlainMirror(PlainMirror mirror);

  // The rows of one run take at most this many bytes of the file.
  static constexpr std::size_t kMaxRunBytes = 8u << 20;
  // Another bound (tests); 0: kMaxRunBytes again.
  void SetRunBound(std::size_t bytes);
  // The rows that could not be written wait in memory up to this many bytes.
  static constexpr std::size_t kMaxHeldBytes = 512u << 10;
  // How long rows that could not be written wait before the next try (tests:
  // 0 tries again at every row and Tick); default one second.
  void SetRetryPeriod(std::chrono::steady_clock::duration period);
  // The rows waiting for room (tests, diagnostics).
  std::size_t HeldRows() const;

  void SetPath(const std::string& path);
  std::string GetPath() const;

  // Rewrites the file: head, the last four earlier run blocks, this run's block
  // with the system information, footer; then the rows kept so far.
  void WriteSystemInfo();

  // Each returns true when the row was written now, false when it repeats the
  // row before it and was only counted (the first of them went to the log), or
  // was left out by the bounds (and counted).
  bool Info(const std::string& message) { return WriteRow(ELogLevel::Info, Escape(message)); }
  bool Debug(const std::string& message) { return WriteRow(ELogLevel::Debug, Escape(message)); }
  bool Error(const std::string& message) { return WriteRow(ELogLevel::Error, Escape(message)); }
  bool Warning(const std::string& message) { return WriteRow(ELogLevel::Warning, Escape(message)); }

  // A row whose text is already HTML. `plain`: its text for app.log (Warning
  // and Error rows; empty: the markup without its tags). `site`: the place the
  // row comes from (the script file and line of an error) for the bound per
  // place; empty: worked out from the text.
  bool WriteMarkup(ELogLevel level, const std::string& markup, const std::string& plain = std::string(),
                   const std::string& site = std::string()) {
    return WriteRow(level, markup, plain, site);
  }

  // The general form: `html` is the row's text as HTML; `plainLine` the whole
  // app.log line (empty: "-WARNING: " or "ERORR: " and the text); `mirror`
  // false for rows that came from app.log (they are there already).
  bool WriteRow(ELogLevel level, const std::string& html, const std::string& plainLine = std::string(),
                const std::string& site = std::string(), bool mirror = true);

  // Adds one row (label + text) before the footer. When the file does not end
  // with the footer, the row and a new footer are appended instead, so nothing
  // already in the file is overwritten.
  bool AppendRow(const std::string& rowText);

  // Brings the counts up to date (the engine calls it every frame): the count
  // of repeats so far, rewritten at most once a second, and the counts of rows
  // left out whose period has passed.
  void Tick();

  // Writes the count of repeats not written yet. Called when the run ends (the
  // engine's shut-down, and at process exit for rows written after it).
  void FlushRepeats();

  // The run time stamp of this run, "DD.MM.YYYY, HH:MM".
  const std::string& RunTimeStamp() const { return mTimeStamp; }

  // HTML escaping of outside text.
  static std::string Escape(const std::string& text);

  static const std::string& Footer();
  static const std::string& Head();
  static std::string RunHeader(const std::string& timeStamp);
  static std::string LevelLabel(ELogLevel level);

  CGameLog(const CGameLog&) = delete;
  CGameLog& operator=(const CGameLog&) = delete;

 private:
  CGameLog();
  bool AppendRowAs(ELogLevel level, const std::string& rowText, const std::string& html, const std::string& site);
  bool EnsurePathLocked();
  void WriteSystemInfoLocked();
  // Writes what the repeat counter gives back (counts, rows held back).
  void PutRepeatOutputLocked();
  void PutRowLocked(const std::string& rowText, std::time_t when);
  // Writes the row (with the footer after it) where the running count stands,
  // else before the footer. `running`: the row is the running count itself.
  // False when it could not be written (the file is left as it was, whole).
  bool WriteRowLocked(const std::string& row, bool running = false);
  // The count of repeats so far as the last row (`force`: now, else at most once a second).
  void RefreshRunningLocked(CRepeatedRows::Clock::time_point now, bool force);
  // The counts of rows left out (`all`: every one, for the end).
  void PutLeftOutLocked(CRepeatedRows::Clock::time_point now, bool all);
  void FlushRepeatsLocked();
  // Writes the row after the rows waiting, or makes it wait with them.
  void WriteOrHoldLocked(const std::string& row);
  // The rows waiting, written when their retry is due (`force`: now). True
  // when none waits any more.
  bool RetryHeldLocked(CRepeatedRows::Clock::time_point now, bool force);
  static std::string RowMarkup(const std::string& rowText, std::time_t when);

  mutable std::recursive_mutex mMutex;
  std::string mPath;
  std::string mTimeStamp;
  std::vector<std::string> mPendingRows;
  CRepeatedRows mRepeats;  // rows are tagged with their level
  std::vector<CRepeatedRows::SOutput> mRepeatOutput;
  CRowBudget mBudget;
  std::vector<CRowBudget::SLeftOut> mLeftOutput;
  // The running count's row: where it starts in the file (-1: none), what it
  // showed, when it was written.
  long mRunningAt = -1;
  uint64_t mRunningShown = 0;
  CRepeatedRows::Clock::time_point mRunningWritten{};
  CCrashNote mCrashNote;
  std::size_t mRunBound = kMaxRunBytes;
  std::size_t mRunBytes = 0;  // rows of this run in the file
  bool mFull = false;         // kMaxRunBytes reached
  uint64_t mLeftOutFull = 0;  // rows left out since
  // Rows (without the footer) that could not be written, in their order; what
  // they take; the rows left out beyond kMaxHeldBytes; when to try again.
  std::vector<std::string> mHeld;
  std::size_t mHeldBytes = 0;
  uint64_t mHeldLeftOut = 0;
  CRepeatedRows::Clock::time_point mRetryAt{};
  CRepeatedRows::Clock::duration mRetryPeriod = std::chrono::seconds(1);
};
