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

#include <mutex>
#include <string>
#include <vector>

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

  void Info(const std::string& message) { Write(ELogLevel::Info, Escape(message)); }
  void Debug(const std::string& message) { Write(ELogLevel::Debug, Escape(message)); }
  void Error(const std::string& message) { Write(ELogLevel::Error, Escape(message)); }
  void Warning(const std::string& message) { Write(ELogLevel::Warning, Escape(message)); }

  // A row whose text is already HTML.
  void WriteMarkup(ELogLevel level, const std::string& markup) { Write(level, markup); }

  // Adds one row (label + text) before the footer. When the file does not end
  // with the footer, the row and a new footer are appended instead, so nothing
  // already in the file is overwritten.
  void AppendRow(const std::string& rowText);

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
  void Write(ELogLevel level, const std::string& text);
  bool EnsurePathLocked();
  void WriteSystemInfoLocked();
  void WriteRowLocked(const std::string& row);

  mutable std::recursive_mutex mMutex;
  std::string mPath;
  std::string mTimeStamp;
  std::vector<std::string> mPendingRows;
};
