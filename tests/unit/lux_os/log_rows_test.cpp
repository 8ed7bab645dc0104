// Rows from below the logs, and worker threads that survive a failed allocation.
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/LogRows.h"
#include "platform/os/Threads.h"

namespace {

std::vector<std::string> gRows;
void CaptureRow(lux::os::ELogRowLevel level, const char* text) {
  gRows.push_back(std::string(level == lux::os::ELogRowLevel::Warning ? "W " : "? ") + text);
}

}  // namespace

// Before: a failed allocation in a video decoding thread ended the process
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

// Every thread the engine starts goes through lux::os::StartThread: a start the
// system refuses (std::system_error, std::bad_alloc) is a false result and a
// Warning row naming the reason, never an exception; the tests' limit lets the
// given number of starts through and refuses the rest.
TEST(Threads, AStartThatFailsIsARowNotAnException) {
  gRows.clear();
  lux::os::SetLogRowSink(&CaptureRow);
  lux::os::LimitThreadStartsForTests(1);
  std::thread first, second;
  bool ran = false;
  EXPECT_TRUE(lux::os::StartThread("First", "never written", first, [&ran] { ran = true; }));
  EXPECT_FALSE(lux::os::StartThread("Second", "it is done here", second, [] { ADD_FAILURE() << "ran"; }));
  EXPECT_FALSE(second.joinable());
  std::string why;
  EXPECT_FALSE(lux::os::TryStartThread(
      second, [] {}, &why));
  EXPECT_NE(std::string::npos, why.find("Resource temporarily unavailable")) << why;
  lux::os::LimitThreadStartsForTests(-1);
  EXPECT_TRUE(lux::os::TryStartThread(second, [] {}));
  first.join();
  second.join();
  lux::os::SetLogRowSink(nullptr);
  EXPECT_TRUE(ran);
  ASSERT_EQ(1u, gRows.size());
  EXPECT_EQ(0u, gRows[0].find("W Second: no thread could be started (")) << gRows[0];
  EXPECT_NE(std::string::npos, gRows[0].find("Resource temporarily unavailable); it is done here")) << gRows[0];

  // An allocation refused while the thread's state is made.
  struct ThrowsOnCopy {
    ThrowsOnCopy() = default;
    ThrowsOnCopy(const ThrowsOnCopy&) { throw std::bad_alloc(); }
    void operator()() const {}
  };
  std::thread third;
  EXPECT_FALSE(lux::os::TryStartThread(third, ThrowsOnCopy(), &why));
  EXPECT_EQ("not enough memory", why);
}
