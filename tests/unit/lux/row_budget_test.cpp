// The bound on rows that differ every time: per place and per second, the rows
// left out counted in a row.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/RowBudget.h"

namespace {

using BudgetClock = CRowBudget::Clock;

// One scenario: rows of changing text taken at a fixed interval.
struct SBudgetCase {
  const char* what;
  int rows;  // rows taken, one every `everyMs`
  int everyMs;
  // With an empty place, the place is derived from the text. SiteOf folds digits, so every "tick
  // boom N" is one place.
  bool placed;  // all from one place given by the writer (else placed by their text)
  int written;  // rows the log writes
};

}  // namespace

// Sixteen ms apart, 225000 rows span 3600 s, which is 60 minutes. Past the burst, one row is
// written per later minute: 59. Rows 61 s apart each fall outside the minute, so all are written.
TEST(RowBudget, RowsThatDifferEveryTimeAreBoundedPerPlaceAndPerSecond) {
  const SBudgetCase cases[] = {
      {"an error every frame from one script line for 200 frames", 200, 16, true, CRowBudget::kSiteBurst},
      {"the same for an hour: one more row a minute", 225000, 16, true, CRowBudget::kSiteBurst + 59},
      {"rows placed by their text keep a larger first burst", 200, 16, false, CRowBudget::kGuessedSiteBurst},
      {"rows far apart are all written", 20, 61000, true, 20},
  };
  for (const SBudgetCase& c : cases) {
    CRowBudget budget;
    const BudgetClock::time_point start{};
    int written = 0;
    for (int i = 0; i < c.rows; ++i) {
      const std::string row = "tick boom " + std::to_string(i);
      written += budget.Take(row, c.placed ? "Lua error at tick.lua:3" : "", 3,
                             start + std::chrono::milliseconds(static_cast<int64_t>(i) * c.everyMs))
                     ? 1
                     : 0;
    }
    EXPECT_EQ(c.written, written) << c.what;
    // Every row left out is in a count row, with the last of them.
    std::vector<CRowBudget::SLeftOut> out;
    // The final flush reports everything still held. Each left-out text starts with its count,
    // possibly with thousands commas, which are stripped before summing. The sum must equal the
    // rows not written, and the last text names the last row left out.
    budget.TakeDue(out, true, start + std::chrono::milliseconds(static_cast<int64_t>(c.rows) * c.everyMs));
    long counted = 0;
    for (const CRowBudget::SLeftOut& o : out) {
      std::string number;
      for (char ch : o.text.substr(0, o.text.find(' ')))
        if (ch != ',') number += ch;
      counted += std::stol(number);
      EXPECT_EQ(3, o.tag);
    }
    EXPECT_EQ(c.rows - written, counted) << c.what;
    if (c.rows - c.written > 0) {
      ASSERT_FALSE(out.empty()) << c.what;
      EXPECT_NE(std::string::npos, out.back().text.find("the last: tick boom " + std::to_string(c.rows - 1))) << c.what;
    }
  }
}

// 36000 frames of 16 ms span 576 s, about 9.6 minutes, so polling every frame must yield 9 or 10
// count rows.
TEST(RowBudget, CountRowsAreWrittenOnceAMinuteAtMost) {
  CRowBudget budget;
  const BudgetClock::time_point start{};
  std::vector<CRowBudget::SLeftOut> out;
  int countRows = 0;
  // Ten minutes of an error every frame.
  for (int i = 0; i < 36000; ++i) {
    const auto now = start + std::chrono::milliseconds(static_cast<int64_t>(i) * 16);
    budget.Take("boom " + std::to_string(i), "here:1", 2, now);
    budget.TakeDue(out, false, now);
    countRows += static_cast<int>(out.size());
    out.clear();
  }
  EXPECT_LE(countRows, 10);
  EXPECT_GE(countRows, 9);
  EXPECT_EQ(
      "1 more row from the same place left out in 5 s (a place writes 10 rows at once, then 1 a minute); "
      "the last: x",
      [] {
        CRowBudget b;
        const BudgetClock::time_point t{};
        for (int i = 0; i < 11; ++i) b.Take("x", "p", 0, t);
        std::vector<CRowBudget::SLeftOut> o;
        b.TakeDue(o, true, t + std::chrono::seconds(5));
        return o.empty() ? std::string() : o[0].text;
      }());
}

// 4000 places, each 250 µs apart, span one second. The bound shared by all places allows kBurst
// rows up front and kRowsPerSecond more over the second; the + 1 allows for the second's boundary.
TEST(RowBudget, ManyPlacesAreBoundedTogether) {
  CRowBudget budget;
  const BudgetClock::time_point start{};
  int written = 0;
  // 4000 different places within a second.
  for (int i = 0; i < 4000; ++i)
    written += budget.Take("row", "place " + std::to_string(i), 0, start + std::chrono::microseconds(i * 250)) ? 1 : 0;
  EXPECT_GE(written, CRowBudget::kBurst);
  EXPECT_LE(written, CRowBudget::kBurst + CRowBudget::kRowsPerSecond + 1);
  std::vector<CRowBudget::SLeftOut> out;
  budget.TakeDue(out, true, start + std::chrono::seconds(1));
  ASSERT_FALSE(out.empty());
  EXPECT_NE(std::string::npos, out.back().text.find("rows left out in 1 s: more than 20 rows a second (1000 at once)"))
      << out.back().text;
}

// SiteOf replaces digit runs with '#' and keeps the dot in a decimal, so rows differing only in
// numbers share a place and rows differing in words do not.
TEST(RowBudget, PlacesGuessedFromTheTextFoldTheirDigits) {
  EXPECT_EQ("tick boom #", CRowBudget::SiteOf("tick boom 17"));
  EXPECT_EQ("line #: x #.#", CRowBudget::SiteOf("line 1234: x 0.25"));
  EXPECT_EQ(CRowBudget::SiteOf("a 1"), CRowBudget::SiteOf("a 99999999999"));
  EXPECT_NE(CRowBudget::SiteOf("a 1"), CRowBudget::SiteOf("b 1"));
}
