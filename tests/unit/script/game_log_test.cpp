#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Orrery/Core/Log/GameLog.h"
#include "Orrery/Core/Log/LogBridges.h"
#include "platform/core/CrashNotes.h"
#include "script/ScriptHost.h"
#include "support/FileSizeLimit.h"
#include "support/FileText.h"
#include "support/RepeatedRowCount.h"

namespace fs = std::filesystem;

namespace {
using testsupport::ReadFile;
int Count(const std::string& s, const std::string& what) {
  int n = 0;
  for (std::size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) ++n;
  return n;
}
bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}
// Rows that differ in letters (rows differing only in numbers are bounded as one place).
std::string ThreadRow(int thread, int row) {
  return "thread " + lux::test::Letters(thread) + " row " + lux::test::Letters(row) + ";";
}
class GameLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("lumaris_log_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    path_ = dir_ / "Log.html";
    CGameLog::Instance().SetPath(path_.string());
  }
  void TearDown() override {
    CGameLog::Instance().SetRetryPeriod(std::chrono::seconds(1));
    fs::remove_all(dir_);
  }
  fs::path dir_, path_;
};
}  // namespace

TEST_F(GameLogTest, KeepsTheLastFourRunsAndTheCurrentOne) {
  CGameLog& log = CGameLog::Instance();
  for (int run = 0; run < 7; ++run) {
    log.WriteSystemInfo();
    log.Info("run marker " + std::to_string(run));
  }
  std::string text = ReadFile(path_);
  EXPECT_EQ(5, Count(text, "Computername: "));
  // The current run (6) and the four before it (2 to 5).
  for (int run = 0; run < 7; ++run)
    EXPECT_EQ(run >= 2 ? 1 : 0, Count(text, "run marker " + std::to_string(run) + "\t")) << run;
  EXPECT_EQ(0u, text.find(CGameLog::Head()));
  EXPECT_TRUE(EndsWith(text, CGameLog::Footer()));
  EXPECT_EQ(1, Count(text, CGameLog::Footer()));
  EXPECT_EQ(1, Count(text, "<html>"));
}

TEST_F(GameLogTest, EachRunsRewriteLeavesTheLogAloneInItsFolder) {
  // The first run's file is new; later runs put their rewritten file in the old
  // one's place. Nothing else is left beside it, and each run's block is there.
  CGameLog& log = CGameLog::Instance();
  for (int run = 1; run <= 3; ++run) {
    SCOPED_TRACE(run);
    log.WriteSystemInfo();
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename().string());
    EXPECT_EQ(std::vector<std::string>{"Log.html"}, names);
    EXPECT_EQ(run, Count(ReadFile(path_), "Computername: "));
  }
}

TEST_F(GameLogTest, RowsAreEscapedLabelledAndEndWithTheFooter) {
  CGameLog& log = CGameLog::Instance();
  log.WriteSystemInfo();
  log.Info("<script>alert(\"x\")</script> & %s %n");
  log.Debug("d");
  log.Warning("w");
  log.Error("e");
  std::string text = ReadFile(path_);
  EXPECT_NE(std::string::npos, text.find("&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt; &amp; %s %n"));
  EXPECT_EQ(std::string::npos, text.find("<script>"));
  EXPECT_NE(std::string::npos, text.find("<FONT color=\"green\">Debug:</FONT>\n\t\t</STRONG></FONT>d\t</FONT></TD>"));
  EXPECT_NE(std::string::npos, text.find("<FONT color=\"blue\">Warning:</FONT>"));
  EXPECT_NE(std::string::npos, text.find("<FONT color=\"red\">Error:</FONT>"));
  EXPECT_TRUE(EndsWith(text, CGameLog::Footer()));
  EXPECT_EQ(1, Count(text, CGameLog::Footer()));
}

TEST_F(GameLogTest, AppendsWhenTheFileDoesNotEndWithTheFooter) {
  CGameLog& log = CGameLog::Instance();
  std::ofstream(path_, std::ios::binary) << "someone else's text that must stay";
  log.Info("after");
  std::string text = ReadFile(path_);
  EXPECT_EQ(0u, text.find("someone else's text that must stay"));
  EXPECT_NE(std::string::npos, text.find("after"));
  EXPECT_TRUE(EndsWith(text, CGameLog::Footer()));
}

TEST_F(GameLogTest, RowsFromManyThreadsAreAllKept) {
  CGameLog& log = CGameLog::Instance();
  log.WriteSystemInfo();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t, &log] {
      for (int i = 0; i < 50; ++i) log.Info(ThreadRow(t, i));
    });
  for (auto& th : threads) th.join();
  std::string text = ReadFile(path_);
  for (int t = 0; t < 4; ++t)
    for (int i = 0; i < 50; ++i) EXPECT_EQ(1, Count(text, ThreadRow(t, i)));
  EXPECT_TRUE(EndsWith(text, CGameLog::Footer()));
  EXPECT_EQ(1, Count(text, CGameLog::Footer()));
}

TEST_F(GameLogTest, RunStampAndSystemInformation) {
  EXPECT_EQ(17u, CGameLog::Instance().RunTimeStamp().size());
  CGameLog::Instance().WriteSystemInfo();
  std::string text = ReadFile(path_);
  EXPECT_NE(std::string::npos, text.find("OS: "));
  EXPECT_NE(std::string::npos, text.find("Memory status: physical "));
  EXPECT_NE(std::string::npos, text.find("Processor: "));
}

TEST_F(GameLogTest, RowsFromBeforeTheFileIsKnownFollowThisRunsBlock) {
  CGameLog& log = CGameLog::Instance();
  log.SetPath("");
  log.Error("early row 100% <kept>");
  EXPECT_FALSE(fs::exists(path_));
  log.SetPath(path_.string());
  log.WriteSystemInfo();
  log.Info("later row");
  std::string text = ReadFile(path_);
  std::size_t block = text.find("Computername: ");
  std::size_t early = text.find("early row 100% &lt;kept&gt;");
  std::size_t later = text.find("later row");
  ASSERT_NE(std::string::npos, early);
  EXPECT_LT(block, early);
  EXPECT_LT(early, later);
  EXPECT_TRUE(EndsWith(text, CGameLog::Footer()));
}

namespace {
// The rows' texts in order (label stripped).
std::vector<std::string> RowTexts(const std::string& html) {
  std::vector<std::string> rows;
  const std::string open = "</STRONG></FONT>", close = "\t</FONT></TD>";
  for (std::size_t p = html.find(open); p != std::string::npos; p = html.find(open, p + 1)) {
    std::size_t end = html.find(close, p);
    if (end == std::string::npos) break;
    rows.push_back(html.substr(p + open.size(), end - p - open.size()));
  }
  return rows;
}
}  // namespace

TEST_F(GameLogTest, RepeatedRowsAreWrittenOnceWithTheirCount) {
  CGameLog& log = CGameLog::Instance();
  log.WriteSystemInfo();
  EXPECT_TRUE(log.Error("attempt to call <nil> & more"));
  for (int i = 0; i < 999; ++i) EXPECT_FALSE(log.Error("attempt to call <nil> & more"));
  // The same text at another level is another row.
  EXPECT_TRUE(log.Warning("attempt to call <nil> & more"));
  EXPECT_TRUE(log.Info("frame 1"));
  EXPECT_TRUE(log.Info("frame 2"));
  std::string text = ReadFile(path_);
  EXPECT_EQ((std::vector<std::string>{"attempt to call &lt;nil&gt; &amp; more", "Last row repeated 999 more times",
                                      "attempt to call &lt;nil&gt; &amp; more", "frame 1", "frame 2"}),
            RowTexts(text));
  // The count is written in the colour of the row it counts.
  EXPECT_NE(std::string::npos, text.find(CGameLog::LevelLabel(ELogLevel::Error) + "Last row repeated 999 more times"));
  EXPECT_TRUE(EndsWith(text, CGameLog::Footer()));
  EXPECT_EQ(1, Count(text, CGameLog::Footer()));

  // The count not written yet goes to the file the log leaves.
  log.Debug("last one");
  log.Debug("last one");
  log.SetPath((dir_ / "other.html").string());
  EXPECT_EQ("Last row repeated 1 more time", RowTexts(ReadFile(path_)).back());
  log.WriteSystemInfo();
  log.Debug("last one");
  log.Debug("last one");
  log.FlushRepeats();
  EXPECT_EQ((std::vector<std::string>{"last one", "Last row repeated 1 more time"}),
            RowTexts(ReadFile(dir_ / "other.html")));
}

TEST_F(GameLogTest, RepeatedRowsFromManyThreadsAreAllCounted) {
  CGameLog& log = CGameLog::Instance();
  log.WriteSystemInfo();
  constexpr int kThreads = 4, kEach = 2000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t, &log] {
      for (int i = 0; i < kEach; ++i) log.Error("thread " + std::to_string(t) + " fails every frame");
    });
  for (auto& th : threads) th.join();
  log.FlushRepeats();
  std::string text = ReadFile(path_);
  long total = 0;
  for (const std::string& row : RowTexts(text)) {
    long n = lux::test::RowsCounted(row);
    if (n < 0) {
      EXPECT_EQ(0u, row.find("thread ")) << row;
      n = 1;
    }
    total += n;
  }
  EXPECT_EQ(kThreads * kEach, total);
  EXPECT_TRUE(EndsWith(text, CGameLog::Footer()));
  EXPECT_EQ(1, Count(text, CGameLog::Footer()));
}

// Before: a repeated row's count was held back until a different row came, so a
// crash lost it. The count so far is the file's last row at once, rewritten in
// its place (at most once a second), and a fatal signal writes the latest.
TEST_F(GameLogTest, TheCountOfRepeatsIsInTheFileWhileTheyGoOnAndAfterACrash) {
  CGameLog& log = CGameLog::Instance();
  log.WriteSystemInfo();
  log.Error("boom");
  log.Error("boom");
  std::string text = ReadFile(path_);
  EXPECT_EQ((std::vector<std::string>{"boom", "Last row repeated 1 more time so far"}), RowTexts(text));
  EXPECT_TRUE(EndsWith(text, CGameLog::Footer()));
  for (int i = 0; i < 4; ++i) log.Error("boom");
  WriteCrashNotes();  // what the fatal-signal handler does
  text = ReadFile(path_);
  EXPECT_EQ((std::vector<std::string>{"boom", "Last row repeated 5 more times"}), RowTexts(text));
  EXPECT_TRUE(EndsWith(text, CGameLog::Footer()));
  EXPECT_EQ(1, Count(text, CGameLog::Footer()));
  // The run goes on: the count's row is replaced by the final count, then the next row.
  log.Warning("next");
  text = ReadFile(path_);
  EXPECT_EQ((std::vector<std::string>{"boom", "Last row repeated 5 more times", "next"}), RowTexts(text));
  EXPECT_EQ(1, Count(text, CGameLog::Footer()));
  // Nothing running: a crash writes nothing.
  WriteCrashNotes();
  EXPECT_EQ(text, ReadFile(path_));
}

TEST_F(GameLogTest, AFatalSignalWritesTheCountOfRepeats) {
  CGameLog& log = CGameLog::Instance();
  log.WriteSystemInfo();
  // SIGABRT: the sanitizers leave it to the program's handler.
  EXPECT_EXIT(
      {
        for (int i = 0; i < 1001; ++i) log.Error("dying");
        std::abort();
      },
      ::testing::KilledBySignal(SIGABRT), "");
  const std::string text = ReadFile(path_);
  EXPECT_EQ((std::vector<std::string>{"dying", "Last row repeated 1,000 more times"}), RowTexts(text));
  EXPECT_TRUE(EndsWith(text, CGameLog::Footer()));
}

// Before: error('tick boom ' .. n) every frame wrote a row a frame (201 rows in
// 200 frames, about 79 MB an hour). One script line writes a few rows, then
// they are counted; every row is accounted for.
TEST_F(GameLogTest, ErrorsWhoseTextChangesEveryFrameAreBoundedAndCounted) {
  CGameLog& log = CGameLog::Instance();
  log.WriteSystemInfo();
  CScriptHost& host = CScriptHost::Instance();
  for (int frame = 0; frame < 200; ++frame) host.DoString("tickN = (tickN or 0) + 1; error('tick boom ' .. tickN)");
  std::string text = ReadFile(path_);
  EXPECT_EQ(CRowBudget::kSiteBurst, Count(text, "]:1: tick boom "));
  log.FlushRepeats();
  text = ReadFile(path_);
  long rows = 0;
  for (const std::string& row : RowTexts(text)) {
    const long n = lux::test::RowsCounted(row);
    rows += n < 0 ? 1 : n;
  }
  EXPECT_EQ(200, rows);
  EXPECT_NE(std::string::npos, text.find("190 more rows from the same place left out in ")) << text;
  // (Lua shortens a chunk's name.)
  EXPECT_NE(std::string::npos,
            text.find("the last: <strong>Lua error:</strong> [string &quot;tickN = (tickN or 0) + 1; "
                      "error('tick boom ...&quot;]:1: tick boom 200"));
  host.DoString("tickN = nil");
}

TEST_F(GameLogTest, ARunsRowsHaveASizeBoundThatTheFileStates) {
  CGameLog& log = CGameLog::Instance();
  log.SetRunBound(20000);
  log.WriteSystemInfo();
  const std::size_t start = ReadFile(path_).size();
  int written = 0;
  for (int i = 0; i < 200; ++i) written += log.Info(ThreadRow(i % 4, i) + std::string(300, 'x')) ? 1 : 0;
  log.FlushRepeats();
  log.SetRunBound(0);
  const std::string text = ReadFile(path_);
  EXPECT_LT(text.size(), start + 20000 + 2000);
  const std::vector<std::string> rows = RowTexts(text);
  ASSERT_GE(rows.size(), 3u);
  EXPECT_EQ(
      "Log.html reached its bound of 20000 bytes for this run: the rows after this one are left out, and "
      "their number is written when the run ends",
      rows[rows.size() - 2]);
  EXPECT_EQ(std::to_string(200 - (rows.size() - 2)) +
                " rows left out after Log.html reached its bound of 20000 bytes "
                "for this run",
            rows.back());
  EXPECT_TRUE(EndsWith(text, CGameLog::Footer()));
  EXPECT_EQ(1, Count(text, CGameLog::Footer()));
  (void)written;
}

namespace {
std::vector<std::string> gPlainLines;
void CapturePlain(const std::string& line, const std::string&) { gPlainLines.push_back(line); }
}  // namespace

// Before: rows written to one log only. Every Warning and Error row of the game
// log goes to app.log too (its text without markup).
TEST_F(GameLogTest, WarningAndErrorRowsGoToThePlainLogToo) {
  CGameLog& log = CGameLog::Instance();
  log.WriteSystemInfo();
  gPlainLines.clear();
  CGameLog::SetPlainMirror(&CapturePlain);
  log.Info("info stays here");
  log.Debug("debug stays here");
  log.Warning("a < b & \"c\"");
  log.Error("broken");
  log.Error("broken");  // counted here, counted there
  log.WriteMarkup(ELogLevel::Error, "<strong>Lua error:</strong> x &amp; y<br />\nstack");
  Orrery::InstallLogBridges();
  EXPECT_EQ((std::vector<std::string>{"-WARNING: a < b & \"c\"", "ERORR: broken", "ERORR: broken",
                                      "ERORR: Lua error: x & y\nstack"}),
            gPlainLines);
}

using testsupport::FileSizeLimit;

// Before: on a full disk Log.html was left cut in the middle of a row with no
// footer (the row and the footer were written over the old footer, and the
// write stopped short). A write that fails now leaves the file as it was,
// whole and ending with its footer, whatever room was left; the row waits and
// is written, before the next one, when there is room again (here the retry
// comes with the next row).
TEST_F(GameLogTest, ARowThatDoesNotFitLeavesTheLogWholeWithItsFooter) {
  CGameLog& log = CGameLog::Instance();
  log.WriteSystemInfo();
  log.SetRetryPeriod(std::chrono::seconds(0));
  // Rows of one length (their time of day too): the growth of one is measured.
  const auto sized = [](const std::string& start) { return start + std::string(240 - start.size(), '.'); };
  const std::size_t before = ReadFile(path_).size();
  log.Info(sized("measured row"));
  const std::size_t growth = ReadFile(path_).size() - before;
  ASSERT_GT(growth, 200u);
  const struct {
    const char* room;
    std::size_t bytes;  // left for the file to grow
  } kCases[] = {
      {"none", 0},
      {"one byte", 1},
      {"part of the row", growth / 2},
      {"the row but not all of its footer", growth - 1},
  };
  for (std::size_t i = 0; i < std::size(kCases); ++i) {
    SCOPED_TRACE(kCases[i].room);
    const std::string old = ReadFile(path_);
    const std::string waiting = "waiting row " + lux::test::Letters(static_cast<int>(i)) + " ";
    {
      FileSizeLimit limit(old.size() + kCases[i].bytes);
      log.Info(sized(waiting));
    }
    EXPECT_EQ(old, ReadFile(path_));
    EXPECT_EQ(1u, log.HeldRows());
    const std::string kept = "kept row " + lux::test::Letters(static_cast<int>(i));
    log.Info(kept);
    const std::string text = ReadFile(path_);
    EXPECT_EQ(0u, log.HeldRows());
    EXPECT_EQ(1, Count(text, waiting));
    EXPECT_EQ(1, Count(text, kept + "\t"));
    EXPECT_LT(text.find(waiting), text.find(kept + "\t"));
    EXPECT_TRUE(EndsWith(text, CGameLog::Footer()));
    EXPECT_EQ(1, Count(text, CGameLog::Footer()));
  }
  // Room for the whole row: written.
  const std::string old = ReadFile(path_);
  {
    FileSizeLimit limit(old.size() + growth);
    log.Info(sized("room for all of it"));
  }
  EXPECT_EQ(old.size() + growth, ReadFile(path_).size());
}

// A different row after repeats while the disk is full: the final count takes
// the place of the count so far (it needs no more room) and the new row
// waits; the file ends with its footer. With room again it is written before
// the row after it.
TEST_F(GameLogTest, TheCountOfRepeatsIsFinalWhenTheRowAfterItDoesNotFit) {
  CGameLog& log = CGameLog::Instance();
  log.WriteSystemInfo();
  log.SetRetryPeriod(std::chrono::seconds(0));
  log.Error("boom");
  log.Error("boom");
  {
    FileSizeLimit limit(ReadFile(path_).size());
    log.Warning("next");
  }
  std::string text = ReadFile(path_);
  EXPECT_EQ((std::vector<std::string>{"boom", "Last row repeated 1 more time"}), RowTexts(text));
  EXPECT_TRUE(EndsWith(text, CGameLog::Footer()));
  log.Warning("after");
  text = ReadFile(path_);
  EXPECT_EQ((std::vector<std::string>{"boom", "Last row repeated 1 more time", "next", "after"}), RowTexts(text));
  EXPECT_EQ(1, Count(text, CGameLog::Footer()));
}

// The count a fatal signal writes may be longer than the count so far it
// replaces (more digits): on a full disk the row so far stays whole.
TEST_F(GameLogTest, ACrashNoteThatDoesNotFitLeavesTheCountSoFar) {
  const std::string footer = CGameLog::Footer();
  const std::string head = "<rows before>", soFar = "Last row repeated 1 more time so far";
  const struct {
    uint64_t count;
    bool fits;
    const char* row;
  } kCases[] = {
      {7, true, "Last row repeated 7 more times"},
      {1, true, "Last row repeated 1 more time"},
      {123456, true, "Last row repeated 123,456 more times"},  // as long as the row so far
      {1234567, false, "Last row repeated 1 more time so far"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.count);
    std::ofstream(path_, std::ios::binary | std::ios::trunc) << head << soFar << footer;
    CCrashNote note;
    note.Arm(path_.string(), static_cast<off_t>(head.size()), "Last row repeated ", " more time" + footer,
             " more times" + footer, c.count);
    {
      FileSizeLimit limit(ReadFile(path_).size());
      EXPECT_EQ(c.fits, note.WriteNow());
    }
    EXPECT_EQ(head + c.row + footer, ReadFile(path_));
  }
}

// The same on a disk that really fills: a small file system of its own (a
// tmpfs in a mount namespace of a child process; skipped where the system
// allows none). Every row while the disk is full leaves the file whole; once
// there is room again, the rows that waited are written, in their order, and
// the rows after them.
TEST_F(GameLogTest, OnAFullDiskEveryRowLeavesTheLogWhole) {
  const fs::path disk = dir_ / "disk";
  fs::create_directories(disk);
  const fs::path path = disk / "Log.html";
  std::fflush(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Exit codes: 0 held, 77 no file system of its own could be made, else the failed check.
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0)
      _exit(77);
    CGameLog& log = CGameLog::Instance();
    log.SetPath(path.string());
    log.WriteSystemInfo();
    const auto whole = [&] {
      const std::string text = ReadFile(path);
      return EndsWith(text, CGameLog::Footer()) && Count(text, CGameLog::Footer()) == 1 &&
             Count(text, "<TR>") == Count(text, "</TR>");
    };
    if (!whole()) _exit(2);
    {
      // Fill the disk.
      const int fd = ::open((disk / "filler").c_str(), O_WRONLY | O_CREAT, 0644);
      const std::string block(4096, 'f');
      while (::write(fd, block.data(), block.size()) > 0) {
      }
      ::close(fd);
    }
    int lost = 0;
    for (int i = 0; i < 40; ++i) {
      const std::string row = "row while full " + lux::test::Letters(i) + " " + std::string(400, '.');
      log.Info(row);
      if (!whole()) _exit(3);
      lost += Count(ReadFile(path), "row while full " + lux::test::Letters(i) + " ") == 0 ? 1 : 0;
    }
    if (lost == 0) _exit(4);  // the disk never was full
    fs::remove(disk / "filler");
    log.SetRetryPeriod(std::chrono::seconds(0));  // the retry comes with the next row
    log.Info("room again");
    const std::string text = ReadFile(path);
    if (!whole() || Count(text, "room again\t") != 1) _exit(5);
    std::size_t at = 0;
    for (int i = 0; i < 40; ++i) {
      const std::size_t row = text.find("row while full " + lux::test::Letters(i) + " ");
      if (row == std::string::npos || row < at) _exit(6);
      at = row;
    }
    if (text.find("room again\t") < at) _exit(7);
    umount(disk.c_str());
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status)) << status;
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no tmpfs of the test's own can be mounted here";
  EXPECT_EQ(0, WEXITSTATUS(status));
}

namespace {
std::atomic<int> gRefusedWrites{0};
void CountRefusedWrite(int) { ++gRefusedWrites; }
}  // namespace

// A flood of rows on a full disk (here the process's file-size limit): the
// first row's write fails and the rows wait, tried again together once a
// retry period (a second) has passed, not one failing write a row; when there
// is room again they are all written, in their order, and the log is whole.
// (Each row tried its own write: 1000 rows, over 1000 refused writes.)
TEST_F(GameLogTest, RowsOnAFullDiskWaitAndAreTriedAgainOnceARetryPeriod) {
  CGameLog& log = CGameLog::Instance();
  log.WriteSystemInfo();
  log.SetRetryPeriod(std::chrono::hours(1));  // no retry due while the rows come
  const std::string old = ReadFile(path_);
  constexpr int kRows = 1000;
  const auto row = [](int i) { return "flood row " + lux::test::Letters(i) + " "; };
  gRefusedWrites = 0;
  {
    FileSizeLimit limit(old.size());
    const auto previous = std::signal(SIGXFSZ, CountRefusedWrite);  // each refused write raises it
    for (int i = 0; i < kRows; ++i) log.Info(row(i));
    std::signal(SIGXFSZ, previous);
  }
  EXPECT_EQ(old, ReadFile(path_));
  EXPECT_GE(gRefusedWrites.load(), 1);
  EXPECT_LE(gRefusedWrites.load(), 2) << "one try for the flood (a write, and at most one putting the tail back)";
  EXPECT_EQ(static_cast<std::size_t>(kRows), log.HeldRows());
  log.Tick();  // not due yet: still waiting
  EXPECT_EQ(old, ReadFile(path_));
  // The retry is due (the period passed): the frame's Tick writes them.
  log.SetRetryPeriod(std::chrono::seconds(0));
  log.Tick();
  EXPECT_EQ(0u, log.HeldRows());
  const std::string text = ReadFile(path_);
  std::size_t at = 0;
  for (int i = 0; i < kRows; ++i) {
    const std::size_t p = text.find(row(i));
    ASSERT_NE(std::string::npos, p) << i;
    ASSERT_EQ(std::string::npos, text.find(row(i), p + 1)) << i;
    ASSERT_LT(at, p) << i;
    at = p;
  }
  EXPECT_TRUE(EndsWith(text, CGameLog::Footer()));
  EXPECT_EQ(1, Count(text, CGameLog::Footer()));
}

// Rows beyond what may wait in memory (CGameLog::kMaxHeldBytes) are left out
// and counted in one row after the rows that waited.
TEST_F(GameLogTest, RowsBeyondWhatMayWaitAreCountedInARow) {
  CGameLog& log = CGameLog::Instance();
  log.WriteSystemInfo();
  log.SetRetryPeriod(std::chrono::hours(1));
  const std::string old = ReadFile(path_);
  const std::string padding(2000, '.');
  std::size_t rows = 0;
  {
    FileSizeLimit limit(old.size());
    // Until a row no longer joins the rows waiting (it is the first left out).
    for (int i = 0;; ++i) {
      rows = log.HeldRows();
      log.Info("long row " + lux::test::Letters(i) + " " + padding);
      if (log.HeldRows() == rows) break;
    }
    log.Info("one more " + padding);
  }
  log.SetRetryPeriod(std::chrono::seconds(0));
  log.Tick();
  const std::string text = ReadFile(path_);
  EXPECT_EQ(static_cast<int>(rows), Count(text, "long row "));
  EXPECT_EQ(0, Count(text, "one more "));
  EXPECT_EQ(1, Count(text, "2 rows left out while Log.html could not be written"));
  EXPECT_TRUE(EndsWith(text, CGameLog::Footer()));
}
