#pragma once
// What a log still has to say when the process dies of a fatal signal.
//
// A log that counts repeated rows keeps the count so far as its last row and
// rewrites it at most once a second; between two rewrites a crash would lose
// the newest repeats. Each log keeps a CCrashNote armed while a count runs:
// the file, where the count's row starts, and the text around the number,
// prepared under the log's lock; the count itself is an atomic the log sets
// with every repeat. On SIGSEGV, SIGBUS, SIGFPE, SIGILL or SIGABRT the handler
// writes every armed note with plain system calls (async-signal-safe: no
// locks, no allocation, no stdio), then lets the signal take its course (the
// handler that was there before, or the default action).
//
// A note whose log is writing at that moment is skipped: its row would be
// half-written over.

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>

class CCrashNote {
 public:
  CCrashNote() = default;
  CCrashNote(const CCrashNote&) = delete;
  CCrashNote& operator=(const CCrashNote&) = delete;

  // Under the log's lock. The row written on a crash: `before`, the count
  // (digits grouped by thousands), then `afterOne` for a count of 1 or
  // `afterMany`, from `offset` of the file at `path` to the file's new end.
  void Arm(std::string_view path, off_t offset, std::string_view before, std::string_view afterOne,
           std::string_view afterMany, uint64_t count);
  void SetCount(uint64_t count) { mCount.store(count, std::memory_order_relaxed); }
  void Disarm() { mArmed.store(false, std::memory_order_release); }
  // The log writes its file from here to EndWriting (a note is not written meanwhile).
  void BeginWriting() { mWriting.store(true, std::memory_order_release); }
  void EndWriting() { mWriting.store(false, std::memory_order_release); }

  // Writes the note now when armed (async-signal-safe). False when nothing was written.
  bool WriteNow() const noexcept;

 private:
  static constexpr std::size_t kPathSize = 4096, kTextSize = 2048;
  std::atomic<bool> mArmed{false};
  std::atomic<bool> mWriting{false};
  std::atomic<uint64_t> mCount{0};
  off_t mOffset = 0;
  char mPath[kPathSize] = {};
  char mBefore[kTextSize] = {};
  char mAfterOne[kTextSize] = {};
  char mAfterMany[kTextSize] = {};
  std::size_t mBeforeSize = 0, mAfterOneSize = 0, mAfterManySize = 0;
};

// Adds a note the fatal-signal handler writes (up to 8; a log's note lives as
// long as the process). Installs the handler on first use.
void RegisterCrashNote(const CCrashNote* note);
// Takes a note off the list (before it goes).
void UnregisterCrashNote(const CCrashNote* note);
// Writes every registered note (what the handler does; tests).
void WriteCrashNotes() noexcept;
