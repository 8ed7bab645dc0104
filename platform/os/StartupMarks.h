#pragma once
// Marks of the start-up's steps, for the runner's --timing table and the start-up
// report a benchmark may ask the game for: each mark keeps its name and the
// moment it was made (any thread). A handful of clock reads per start; nothing is
// written anywhere unless a caller prints the marks or the report is asked for.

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

// Milliseconds from the launch to `at`: the launch is LUMARIS_T0_NS when the
// environment has it (nanoseconds of the real-time clock, set by whoever started
// the program just before), else the moment the program was loaded.
double MsSinceLaunch(std::chrono::steady_clock::time_point at);
// "first frame presented after T ms" (from the mark "first frame swapped", when
// it was made), then the table of the marks in time order: each step's end in ms
// from the launch and since the step before.
std::string StartupReport();
// At the first present: when the environment names a file in
// LUMARIS_STARTUP_REPORT, the report is written there (whole, under a temporary
// name first), for a benchmark that times the game program itself. Nothing
// otherwise.
void ReportStartupWhenAsked();

}  // namespace lux::os
