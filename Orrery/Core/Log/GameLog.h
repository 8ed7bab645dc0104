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

#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/RepeatedRows.h"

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

  void SetPath(const std::string& path);
  std::string GetPath() const;

  // Rewrites the file: head, the last four earlier run blocks, this run's block
  // with the system information, footer; then the rows kept so far.
  void WriteSystemInfo();

  // Each returns true when the row was written now, false when it repeats the
  // row before it and was only counted (the first of them went to the log).
  bool Info(const std::string& message) { return Write(ELogLevel::Info, Escape(message)); }
  bool Debug(const std::string& message) { return Write(ELogLevel::Debug, Escape(message)); }
  bool Error(const std::string& message) { return Write(ELogLevel::Error, Escape(message)); }
  bool Warning(const std::string& message) { return Write(ELogLevel::Warning, Escape(message)); }

  // A row whose text is already HTML.
  bool WriteMarkup(ELogLevel level, const std::string& markup) { return Write(level, markup); }

  // Adds one row (label + text) before the footer. When the file does not end
  // with the footer, the row and a new footer are appended instead, so nothing
  // already in the file is overwritten. A row equal to the row before it is
  // only counted; the count gets a row of its own when a different row comes,
  // every half minute while the repeats go on, and at the end of the run
  // (platform/core/RepeatedRows.h).
  bool AppendRow(const std::string& rowText);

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
  bool Write(ELogLevel level, const std::string& text);
  bool AppendRowAs(ELogLevel level, const std::string& rowText);
  bool EnsurePathLocked();
  void WriteSystemInfoLocked();
  // Writes what the repeat counter gives back (counts, rows held back).
  void PutRepeatOutputLocked();
  void PutRowLocked(const std::string& rowText, std::time_t when);
  void WriteRowLocked(const std::string& row);
  void FlushRepeatsLocked();

  mutable std::recursive_mutex mMutex;
  std::string mPath;
  std::string mTimeStamp;
  std::vector<std::string> mPendingRows;
  CRepeatedRows mRepeats;  // rows are tagged with their level
  std::vector<CRepeatedRows::SOutput> mRepeatOutput;
};
