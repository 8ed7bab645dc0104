#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include <unistd.h>

#include "Orrery/Core/Log/GameLog.h"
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
  void TearDown() override { fs::remove_all(dir_); }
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
      for (int i = 0; i < 50; ++i) log.Info("thread " + std::to_string(t) + " row " + std::to_string(i) + ";");
    });
  for (auto& th : threads) th.join();
  std::string text = ReadFile(path_);
  for (int t = 0; t < 4; ++t)
    for (int i = 0; i < 50; ++i)
      EXPECT_EQ(1, Count(text, "thread " + std::to_string(t) + " row " + std::to_string(i) + ";"));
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
