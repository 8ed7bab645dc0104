#pragma once
// Marks of the start-up's steps, for the runner's --timing table: each mark keeps
// its name and the moment it was made (any thread). A handful of clock reads per
// start; nothing is written anywhere unless a caller prints the marks.

#include <chrono>
#include <string>
#include <vector>

namespace lux::os {

struct StartupMark {
  const char* name;  // a string literal
  std::chrono::steady_clock::time_point at;
};

// Records a step's end. Marks past the first 64 are dropped.
void MarkStartup(const char* name);
// The marks made so far, in the order they were made.
std::vector<StartupMark> StartupMarks();

}  // namespace lux::os
