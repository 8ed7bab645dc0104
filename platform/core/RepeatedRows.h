#pragma once
// Repeated log rows written once with a count.
//
// A script error raised every frame, or a broken file naming the same thing a
// hundred thousand times, would otherwise write the same rows again and again:
// megabytes of log in which the rows that matter are lost. Both logs (the HTML
// game log and the plain app.log) pass every row through one CRepeatedRows:
//
//   - a row is written at once unless it repeats the row before it;
//   - a repeat is only counted; the count is written as a row of its own,
//     "Last row repeated 21,381 more times", when a different row comes and
//     when the log ends (Flush);
//   - while the repeats go on, the log shows the count so far as its last row
//     (Running): "Last row repeated 1,799 more times so far", written within a
//     second and rewritten in its place as the count grows, so a crash or a
//     kill loses at most a second of it;
//   - a round of up to kMaxRound different rows that comes again and again (two
//     screens that each fail every frame: A B A B ...) is counted the same way:
//     "Last 2 rows repeated 499 more times". The rows of a round that has not
//     come whole yet are held back, and written as they came (with the time they
//     came) when the round breaks off.
//
// Rows are compared whole and exactly: rows that differ only in a number (a
// line, a count, a time written into the text) stay distinct rows (the logs
// bound those with CRowBudget).
//
// Not thread-safe by itself: each log calls it under the lock it writes under.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CRepeatedRows {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::size_t kMaxRound = 16;

  // A row for the log to write (one that was held back), or a count.
  struct SOutput {
    std::string text;
    bool isCount = false;
    int tag = 0;             // the row's tag; a count has the tag of the first row it counts
    Clock::time_point when;  // when the row came; a count: when it is written
  };

  // Takes a row (`tag`: whatever the log keeps with it, its level). Appends to
  // `out` what the log writes first, in order; returns true when the log then
  // writes the row itself, false when the row is a repeat (counted or held).
  bool Take(std::string_view row, int tag, std::vector<SOutput>& out, Clock::time_point now = Clock::now());

  // The count and the held rows not written yet; then the next row starts
  // afresh. Call it when the log ends or changes its file.
  void Flush(std::vector<SOutput>& out, Clock::time_point now = Clock::now());

  // The repeats counted and not written yet: the rows in the round (0: none)
  // and how often it came again; the tag of the round's first row.
  std::size_t RunningRows() const { return mRounds > 0 ? mPeriod : 0; }
  uint64_t RunningRepeats() const { return mRounds; }
  int RunningTag() const { return mPeriod > 0 ? Back(mPeriod).tag : 0; }

  // The row Take just returned true for is not written after all (the log left
  // it out): later rows are not taken as its repeats.
  void ForgetLast();

  // "Last row repeated 21,381 more times", "Last 2 rows repeated 1 more time",
  // with " so far" while the repeats go on.
  static std::string Summary(std::size_t rows, uint64_t repeats, bool soFar);
  // 21381 -> "21,381".
  static std::string Grouped(uint64_t n);

 private:
  struct SEntry {
    std::string text;
    int tag = 0;
  };
  // The q-th row written before now (q = 1: the last one).
  const SEntry& Back(std::size_t q) const { return mRing[(mStart + mCount - q) % kMaxRound]; }
  void Remember(std::string_view row, int tag);
  static bool Same(const SEntry& e, std::string_view row, int tag) { return e.tag == tag && e.text == row; }
  // Starts a round when the row is one of the rows written last (the nearest).
  bool StartRound(std::string_view row, int tag);
  // Counts the row when it is the one the round expects next.
  bool ContinueRound(std::string_view row, int tag, std::vector<SOutput>& out, Clock::time_point now);
  // Writes the count and the held rows; there is no round after it.
  void EndRound(std::vector<SOutput>& out, Clock::time_point now);

  std::array<SEntry, kMaxRound> mRing;  // the rows written last, a ring
  std::size_t mStart = 0, mCount = 0;
  std::size_t mPeriod = 0;   // rows in the repeating round (0: no round)
  std::size_t mMatched = 0;  // rows of the unfinished round seen so far (held back)
  std::array<Clock::time_point, kMaxRound> mHeldSince{};
  uint64_t mRounds = 0;  // whole rounds counted
};
