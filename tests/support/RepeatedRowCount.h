#pragma once
// Reading the logs' count rows back in tests: "Last row repeated 21,381 more
// times" stands for 21,381 rows, "Last 2 rows repeated 5 more times so far" for
// 10 (a cycle of two rows that came five more times), "12 more rows from the
// same place left out in 60 s ..." for 12.

#include <regex>
#include <string>

namespace lux::test {

// The number of rows a count row stands for, or -1 for any other row.
inline long RowsCounted(const std::string& row) {
  static const std::regex kCount(R"(^Last (?:row|(\d+) rows) repeated ([0-9,]+) more times?( so far)?$)");
  // The rows the bounds left out (platform/core/RowBudget.h).
  static const std::regex kLeftOut(R"(^([0-9,]+) (?:more )?rows? (?:from the same place )?left out in [\s\S]*$)");
  std::smatch m;
  if (std::regex_match(row, m, kLeftOut)) {
    std::string number;
    for (char c : m[1].str())
      if (c != ',') number += c;
    return std::stol(number);
  }
  if (!std::regex_match(row, m, kCount)) return -1;
  std::string number;
  for (char c : m[2].str())
    if (c != ',') number += c;
  const long period = m[1].matched ? std::stol(m[1].str()) : 1;
  return period * std::stol(number);
}

// A number written in letters ("a", "b", ..., "ba", ...): rows that differ by
// it are different places for the logs' bounds (which take rows differing only
// in their digits as rows of one place).
inline std::string Letters(int n) {
  std::string text;
  do {
    text.insert(text.begin(), static_cast<char>('a' + n % 26));
    n /= 26;
  } while (n > 0);
  return text;
}

}  // namespace lux::test
