#pragma once
// How many rows a log writes: a bound per second and a bound per place.
//
// Rows that repeat exactly are counted by CRepeatedRows. Rows whose text
// changes every time (error('tick boom ' .. frame), a name or a number in the
// text) are new rows each time: raised every frame they wrote 60 rows a second,
// about 79 MB of Log.html an hour. Both logs pass every new row through one
// CRowBudget as well:
//
//   - one place writes at most kSiteBurst rows at once, then one row per
//     kSiteRefill. A row's place is the one its writer gives (the script host
//     gives the script file and line of an error: error('tick boom ' .. n)
//     raised every frame is one place); rows with no place given are placed by
//     their text with every run of digits taken as one digit ("line 17: bad"
//     and "line 18: bad" are one place), and such a place, only guessed, writes
//     up to kGuessedSiteBurst rows at once (a broken file's first hundred
//     problems);
//   - all places together write at most kBurst rows at once, then
//     kRowsPerSecond rows a second;
//   - a row over either bound is left out and counted. The count is a row of
//     its own, at most once per kReportPeriod for a place (and once for the
//     rows over the bound per second), and when the log ends:
//     "1,799 more rows from the same place left out in 60 s (a place writes 10
//     rows at once, then 1 a minute); the last: tick boom 2000"
//     "1,234 rows left out in 60 s: more than 20 rows a second (1000 at once)".
//
// Not thread-safe by itself: each log calls it under the lock it writes under.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class CRowBudget {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr int kBurst = 1000;
  static constexpr int kRowsPerSecond = 20;
  static constexpr int kSiteBurst = 10;
  static constexpr int kGuessedSiteBurst = 100;
  static constexpr Clock::duration kSiteRefill = std::chrono::seconds(60);
  static constexpr Clock::duration kReportPeriod = std::chrono::seconds(60);
  static constexpr std::size_t kMaxSites = 512;  // places remembered; the one idle longest is forgotten

  struct SLeftOut {
    std::string text;  // the count row
    int tag = 0;       // the tag of the last row left out
  };

  // True when the log writes the row; false when it is left out (counted).
  // `site` empty: the row's place is worked out from its text.
  bool Take(std::string_view row, std::string_view site, int tag, Clock::time_point now = Clock::now());
  // The count rows due: those whose period has passed (`all`: every count not
  // written, for the log's end).
  void TakeDue(std::vector<SLeftOut>& out, bool all, Clock::time_point now = Clock::now());

  // "8 MB", "20000 bytes": a log's size bound as its rows say it.
  static std::string SizeText(std::size_t bytes);

  // The place of a row with no place given: its text with each run of digits as one "#".
  static std::string SiteOf(std::string_view row);

 private:
  struct SSite {
    int burst = kSiteBurst;
    double tokens = kSiteBurst;
    Clock::time_point refilled{};
    Clock::time_point lastUsed{};
    uint64_t leftOut = 0;
    Clock::time_point firstLeftOut{};
    Clock::time_point lastReport{};
    std::string last;  // the last row left out
    int tag = 0;
  };
  void Refill(SSite& site, Clock::time_point now) const;
  void ForgetIdlestSite();

  std::unordered_map<std::string, SSite> mSites;
  bool mStarted = false;
  double mTokens = kBurst;
  Clock::time_point mRefilled{};
  uint64_t mLeftOut = 0;  // over the rows per second
  int mLeftOutTag = 0;
  Clock::time_point mFirstLeftOut{};
};
