// A call that waits for the player (a message box) runs on a thread of its own
// while the caller watches for a request to end the program; without a thread
// to be had it runs on the caller's thread.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "platform/os/SignalWait.h"
#include "platform/os/Threads.h"
#include "support/LogRowCapture.h"

namespace {

// Before: the waiting thread was a std::thread started outside any try: a
// message box shown without a thread to be had aborted the game. Now the box
// waits on the caller's thread, with a Warning row.
TEST(SignalWait, TheCallRunsOnAThreadOfItsOwnOrElseOnTheCaller) {
  for (const bool threads : {true, false}) {
    SCOPED_TRACE(threads ? "with a thread" : "without a thread");
    testsupport::LogRowCapture rows;
    std::thread::id ranOn;
    lux::os::LimitThreadStartsForTests(threads ? -1 : 0);
    const int ended = lux::os::WaitEndingOnSignal([&ranOn] { ranOn = std::this_thread::get_id(); });
    lux::os::LimitThreadStartsForTests(-1);
    EXPECT_EQ(0, ended);
    EXPECT_EQ(threads, ranOn != std::this_thread::get_id());
    EXPECT_NE(std::thread::id(), ranOn);
    if (threads) {
      EXPECT_TRUE(rows.Taken().empty());
    } else {
      testsupport::ExpectThreadRefusedRow(rows.Taken(), "Message box",
                                          "it waits on the main thread, and a request to end the program waits for it");
    }
  }
}

}  // namespace
