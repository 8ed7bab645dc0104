// Rows from below the logs, and worker threads that survive a failed allocation.
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/LogRows.h"

namespace {

std::vector<std::string> gRows;
void CaptureRow(lux::os::ELogRowLevel level, const char* text) {
  gRows.push_back(std::string(level == lux::os::ELogRowLevel::Warning ? "W " : "? ") + text);
}

}  // namespace

// Issue: a failed allocation in a video decoding thread ended the process
// (std::bad_alloc escaping a thread calls std::terminate). The workers' bodies
// run under SurviveOutOfMemory: the work is skipped with a Warning row.
TEST(LogRows, AWorkerThatRunsOutOfMemoryGoesOnWithARow) {
  gRows.clear();
  lux::os::SetLogRowSink(&CaptureRow);
  bool survived = true;
  std::thread worker([&] {
    survived = lux::os::SurviveOutOfMemory("Video", "a decoded frame is skipped", [] { throw std::bad_alloc(); });
    lux::os::SurviveOutOfMemory("Video", "never written", [] {});
  });
  worker.join();
  lux::os::SetLogRowSink(nullptr);
  EXPECT_FALSE(survived);
  EXPECT_EQ((std::vector<std::string>{"W Video: not enough memory; a decoded frame is skipped"}), gRows);
}

TEST(LogRows, ASinkThatThrowsLosesTheRowOnly) {
  lux::os::SetLogRowSink([](lux::os::ELogRowLevel, const char*) { throw std::bad_alloc(); });
  lux::os::WriteLogRow(lux::os::ELogRowLevel::Error, "dropped");
  lux::os::SetLogRowSink(nullptr);
  SUCCEED();
}
