// Repeated log rows: written once, then counted, the count written when a
// different row comes, periodically while the repeats go on, and at the end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/RepeatedRows.h"

namespace {

using Clock = CRepeatedRows::Clock;

// A row at a time (seconds from the start), or the log's end (text null).
struct SRow {
  const char* text;
  int second;
};

// What a log writes for the rows, in order.
std::vector<std::string> Written(const std::vector<SRow>& rows) {
  CRepeatedRows repeats;
  std::vector<std::string> written;
  std::vector<CRepeatedRows::SOutput> out;
  const Clock::time_point start{};
  for (const SRow& row : rows) {
    const Clock::time_point now = start + std::chrono::seconds(row.second);
    bool write = false;
    if (row.text)
      write = repeats.Take(row.text, 0, out, now);
    else
      repeats.Flush(out, now);
    for (const auto& o : out) written.push_back(o.text);
    out.clear();
    if (write) written.push_back(row.text);
  }
  return written;
}

using Rows = std::vector<std::string>;

// Rows given, and what the log writes for them.
struct SCase {
  const char* what;
  std::vector<SRow> rows;
  Rows written;
};

void ExpectWritten(const std::vector<SCase>& cases) {
  for (const SCase& c : cases) EXPECT_EQ(c.written, Written(c.rows)) << c.what;
}

}  // namespace

TEST(RepeatedRows, EqualRowsAreWrittenOnceWithTheirCount) {
  ExpectWritten({
      {"a different row writes the count first",
       {{"a", 0}, {"a", 0}, {"a", 0}, {"b", 0}},
       {"a", "Last row repeated 2 more times", "b"}},
      {"one repeat", {{"a", 0}, {"a", 0}, {"b", 0}}, {"a", "Last row repeated 1 more time", "b"}},
      {"rows differing in a number or a blank stay distinct",
       {{"line 1: x", 0}, {"line 2: x", 0}, {"line 1: x", 0}, {"a", 0}, {"a ", 0}, {"A", 0}},
       {"line 1: x", "line 2: x", "line 1: x", "a", "a ", "A"}},
      {"a row seen again after another one is written again",
       {{"a", 0}, {"b", 0}, {"a", 0}, {"a", 0}, {nullptr, 0}},
       {"a", "b", "a", "Last row repeated 1 more time"}},
      {"the end of the log writes the count",
       {{"a", 0}, {"a", 1}, {"a", 2}, {nullptr, 3}},
       {"a", "Last row repeated 2 more times"}},
      {"nothing repeated: nothing at the end", {{"a", 0}, {"b", 0}, {nullptr, 0}}, {"a", "b"}},
      {"the empty row repeats like any other", {{"", 0}, {"", 0}, {nullptr, 0}}, {"", "Last row repeated 1 more time"}},
      {"a long run is one count (the log shows it so far in its place: Running)",
       {{"a", 0}, {"a", 10}, {"a", 29}, {"a", 30}, {"a", 31}, {"a", 59}, {"a", 60}, {"a", 61}, {"b", 62}},
       {"a", "Last row repeated 7 more times", "b"}},
  });
}

TEST(RepeatedRows, RoundsOfRowsThatComeAgainAreCounted) {
  ExpectWritten({
      {"two rows taking turns",
       {{"a", 0}, {"b", 0}, {"a", 0}, {"b", 0}, {"a", 0}, {"b", 0}, {"c", 0}},
       {"a", "b", "Last 2 rows repeated 2 more times", "c"}},
      {"a round that breaks off: its rows held back are written as they came",
       {{"a", 0}, {"b", 0}, {"a", 0}, {"b", 0}, {"a", 0}, {"c", 0}},
       {"a", "b", "Last 2 rows repeated 1 more time", "a", "c"}},
      {"a row seen before that starts no whole round is written",
       {{"a", 0}, {"b", 0}, {"a", 0}, {"c", 0}, {nullptr, 0}},
       {"a", "b", "a", "c"}},
      {"the nearest earlier row sets the round; counts are not rows of a round",
       {{"x", 0}, {"a", 0}, {"b", 0}, {"b", 0}, {"a", 0}, {"b", 0}, {"c", 0}},
       {"x", "a", "b", "Last row repeated 1 more time", "Last 2 rows repeated 1 more time", "c"}},
      {"the end of the log writes the count and the rows held back",
       {{"a", 0}, {"b", 0}, {"c", 0}, {"a", 0}, {"b", 0}, {"c", 0}, {"a", 0}, {nullptr, 0}},
       {"a", "b", "c", "Last 3 rows repeated 1 more time", "a"}},
      {"after the log's end nothing is a repeat of the rows before", {{"a", 0}, {nullptr, 0}, {"a", 0}}, {"a", "a"}},
      {"a long round is one count",
       {{"a", 0}, {"b", 0}, {"a", 20}, {"b", 31}, {"a", 40}, {"b", 41}, {nullptr, 42}},
       {"a", "b", "Last 2 rows repeated 2 more times"}},
  });

  // Rounds longer than the rows kept are not rounds.
  std::vector<SRow> rows;
  std::vector<std::string> names;
  for (std::size_t i = 0; i <= CRepeatedRows::kMaxRound; ++i) names.push_back("row " + std::to_string(i));
  for (int round = 0; round < 3; ++round)
    for (const std::string& name : names) rows.push_back({name.c_str(), 0});
  EXPECT_EQ(rows.size(), Written(rows).size());
}

// What the log shows as its last row while the repeats go on, and a row the
// log left out after all.
TEST(RepeatedRows, TheRunningCountAndARowLeftOut) {
  CRepeatedRows repeats;
  std::vector<CRepeatedRows::SOutput> out;
  EXPECT_TRUE(repeats.Take("a", 2, out));
  EXPECT_EQ(0u, repeats.RunningRows());
  EXPECT_FALSE(repeats.Take("a", 2, out));
  EXPECT_FALSE(repeats.Take("a", 2, out));
  EXPECT_EQ(1u, repeats.RunningRows());
  EXPECT_EQ(2u, repeats.RunningRepeats());
  EXPECT_EQ(2, repeats.RunningTag());
  EXPECT_TRUE(repeats.Take("b", 2, out));
  EXPECT_EQ(0u, repeats.RunningRows());
  ASSERT_EQ(1u, out.size());
  out.clear();
  // "c" is left out by the log: a second "c" is a new row, not its repeat.
  EXPECT_TRUE(repeats.Take("c", 2, out));
  repeats.ForgetLast();
  EXPECT_TRUE(repeats.Take("c", 2, out));
  EXPECT_TRUE(out.empty());
}

TEST(RepeatedRows, TagsAreKeptAndTellRowsApart) {
  CRepeatedRows repeats;
  std::vector<CRepeatedRows::SOutput> out;
  EXPECT_TRUE(repeats.Take("same", 2, out));
  EXPECT_TRUE(repeats.Take("same", 3, out));  // another level: another row
  EXPECT_FALSE(repeats.Take("same", 3, out));
  EXPECT_TRUE(out.empty());
  repeats.Flush(out);
  ASSERT_EQ(1u, out.size());
  EXPECT_TRUE(out[0].isCount);
  EXPECT_EQ(3, out[0].tag);
}

TEST(RepeatedRows, CountsAreWrittenWithThousandsSeparators) {
  EXPECT_EQ("Last row repeated 999 more times", CRepeatedRows::Summary(1, 999, false));
  EXPECT_EQ("Last row repeated 21,381 more times", CRepeatedRows::Summary(1, 21381, false));
  EXPECT_EQ("Last 3 rows repeated 1,000,000 more times so far", CRepeatedRows::Summary(3, 1000000, true));
}
