#pragma once
// Reading the logs' count rows back in tests: "Last row repeated 21,381 more
// times" stands for 21,381 rows, "Last 2 rows repeated 5 more times so far" for
// 10 (a cycle of two rows that came five more times).

#include <regex>
#include <string>

namespace lux::test {

// The number of rows a count row stands for, or -1 for any other row.
inline long RowsCounted(const std::string& row) {
  static const std::regex kCount(R"(^Last (?:row|(\d+) rows) repeated ([0-9,]+) more times?( so far)?$)");
  std::smatch m;
  if (!std::regex_match(row, m, kCount)) return -1;
  std::string number;
  for (char c : m[2].str())
    if (c != ',') number += c;
  const long period = m[1].matched ? std::stol(m[1].str()) : 1;
  return period * std::stol(number);
}

}  // namespace lux::test
