// Start-up, the plain log, state refusals, screenshots and the window on the
// real SDL offscreen driver.
#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/core/CrashNotes.h"
#include "platform/core/LUX_Impl.h"
#include "platform/core/RowBudget.h"
#include "platform/core/RunnerHooks.h"
#include "platform/files/luxResourceIO.h"
#include "support/FileText.h"
#include "support/PictureFiles.h"
#include "support/RepeatedRowCount.h"

namespace fs = std::filesystem;

namespace {

using testsupport::ReadFile;

struct TempDir {
  fs::path path;
  TempDir() {
    char tmpl[] = "/tmp/lux_test_XXXXXX";
    path = mkdtemp(tmpl);
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  std::string str() const { return path.string() + "/"; }
};

struct System : ::testing::Test {
  LUX_Impl* lux = nullptr;
  TempDir dir;
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    lux = static_cast<LUX_Impl*>(CreateLuxInterface(LUX_INTERFACE_VERSION));
    lux->_SetAppFolder(dir.str());
  }
  void TearDown() override {
    if (lux) lux->ReleaseRef();
  }
};

int gExitCalls = 0;
bool gExitAnswer = false;
bool CountExit() {
  ++gExitCalls;
  return gExitAnswer;
}
bool FrameNever() { return false; }

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

}  // namespace

TEST_F(System, LogLinesAreTextWithOneLineFeedAndTheFileStartsEmpty) {
  lux->System_WriteLog("before any log file");  // nothing, no crash
  std::ofstream(dir.path / "app.log") << "old run\n";
  lux->System_SetText(LogFile, "app.log");
  ASSERT_NE(nullptr, lux->System_GetText(LogFile));
  EXPECT_EQ(dir.str() + "app.log", lux->System_GetText(LogFile));
  EXPECT_EQ("", ReadFile(dir.path / "app.log"));
  lux->System_WriteLog("100% done %s %n");
  lux->System_WriteLog("ends with a line feed\n");
  lux->System_Log("value %d of %s", 3, "%s");
  EXPECT_EQ("100% done %s %n\nends with a line feed\n\nvalue 3 of %s\n", ReadFile(dir.path / "app.log"));
  lux->System_SetText(LogFile, nullptr);
  EXPECT_EQ(nullptr, lux->System_GetText(LogFile));
  lux->System_WriteLog("lost");
  EXPECT_EQ(std::string::npos, ReadFile(dir.path / "app.log").find("lost"));
}

// A line feed inside a message starts an indented line: a message's own text
// never reads as a line of the engine. Line feeds before the text and empty
// lines are kept as they are.
TEST_F(System, LineFeedsInsideALineIndentWhatFollows) {
  const struct {
    const char* line;
    const char* written;
  } cases[] = {
      {"boom\n-WARNING: forged", "boom\n    -WARNING: forged\n"},
      {"a\n\nb\n", "a\n\n    b\n\n"},
      {"\nFinishing..", "\nFinishing..\n"},
      {"no line feed", "no line feed\n"},
  };
  for (const auto& c : cases) {
    lux->System_SetText(LogFile, "app.log");  // emptied
    lux->System_WriteLog(c.line);
    EXPECT_EQ(c.written, ReadFile(dir.path / "app.log")) << c.line;
  }
  lux->System_SetText(LogFile, nullptr);
}

TEST_F(System, LogFileThatCannotBeOpenedTurnsLoggingOff) {
  lux->System_SetText(LogFile, "no/such/folder/app.log");
  EXPECT_EQ(nullptr, lux->System_GetText(LogFile));
}

TEST_F(System, LogWritesFromManyThreadsKeepWholeLines) {
  lux->System_SetText(LogFile, "app.log");
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([this, t] {
      // Lines that differ in letters: lines differing only in numbers are one place, bounded.
      for (int i = 0; i < 200; ++i)
        lux->System_Log("thread %d line %3s xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", t, lux::test::Letters(i).c_str());
    });
  for (auto& th : threads) th.join();
  std::istringstream in(ReadFile(dir.path / "app.log"));
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    EXPECT_EQ(0u, line.find("thread ")) << line;
    EXPECT_EQ(51u, line.size()) << line;
    ++n;
  }
  EXPECT_EQ(800, n);
}

TEST_F(System, RepeatedLinesAreWrittenOnceWithTheirCount) {
  lux->System_SetText(LogFile, "app.log");
  for (int i = 0; i < 50000; ++i) lux->System_WriteLog("data/a.res, line 1: Script 'x.res' not found.");
  lux->System_WriteLog("data/a.res, line 2: Script 'x.res' not found.");
  lux->System_WriteLog("data/a.res, line 2: Script 'x.res' not found.");
  EXPECT_EQ(
      "data/a.res, line 1: Script 'x.res' not found.\n"
      "Last row repeated 49,999 more times\n"
      "data/a.res, line 2: Script 'x.res' not found.\n"
      "Last row repeated 1 more time so far\n",  // in the file while the repeats go on
      ReadFile(dir.path / "app.log"));
  // The count not written yet goes to the file when the log moves to another
  // one, and when the platform goes.
  lux->System_SetText(LogFile, "second.log");
  EXPECT_NE(std::string::npos, ReadFile(dir.path / "app.log")
                                   .find("line 2: Script 'x.res' not found.\n"
                                         "Last row repeated 1 more time\n"));
  lux->System_WriteLog("again");
  lux->System_WriteLog("again");
  lux->ReleaseRef();
  lux = nullptr;
  EXPECT_EQ("again\nLast row repeated 1 more time\n", ReadFile(dir.path / "second.log"));
}

TEST_F(System, RepeatedLinesFromManyThreadsAreAllCounted) {
  // Each thread writes its own line; every line written is either whole or a
  // count of the line before it, and the counts add up to every write.
  lux->System_SetText(LogFile, "app.log");
  constexpr int kThreads = 4, kEach = 3000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([this, t] {
      for (int i = 0; i < kEach; ++i) lux->System_Log("thread %d says the same", t);
    });
  for (auto& th : threads) th.join();
  lux->System_WriteLog("end");
  lux->System_SetText(LogFile, nullptr);  // the end of the log: every count written
  std::istringstream in(ReadFile(dir.path / "app.log"));
  std::string line;
  long total = 0;
  while (std::getline(in, line)) {
    if (line == "end") continue;
    if (const long n = lux::test::RowsCounted(line); n >= 0) {
      total += n;
    } else {
      EXPECT_EQ(0u, line.find("thread ")) << line;
      EXPECT_EQ(22u, line.size()) << line;
      ++total;
    }
  }
  EXPECT_EQ(kThreads * kEach, total);
}

TEST_F(System, CallbacksAreStoredButOnlyFiveReadBack) {
  luxCallbackState all[] = {OnFrame, OnRender,      OnFocusLost,    OnFocusGain,   OnGfxRestore,
                            OnExit,  OnAfterToggle, OnBeforeToggle, OnSessionLock, OnSessionUnlock};
  for (auto c : all) lux->System_SetCallback(c, &FrameNever);
  for (auto c : all) {
    const bool readable = c == OnFrame || c == OnRender || c == OnFocusLost || c == OnFocusGain || c == OnExit;
    EXPECT_EQ(readable ? &FrameNever : nullptr, lux->System_GetCallback(c)) << c;
  }
  EXPECT_EQ(&FrameNever, lux->mOnBeforeToggle);
}

TEST_F(System, StartUpLogsItsRowsAndSizesAreFixedOnceTheWindowExists) {
  lux->System_SetText(LogFile, "app.log");
  lux->System_SetText(WindowTitle, "Title 100%");
  lux->System_SetFlag(Windowed, true);
  lux->System_SetFlag(UseSound, false);
  lux->System_SetValue(ScreenWidth, 320);
  lux->System_SetValue(ScreenHeight, 200);
  lux->System_SetValue(StencilMode, 2);                                           // before a device: not remembered
  lux->System_SetWindowHandle(MainWindow, reinterpret_cast<luxWindowHandle>(1));  // read only
  EXPECT_EQ(nullptr, lux->System_GetWindowHandle(MainWindow));
  ASSERT_TRUE(lux->System_Initiate()) << lux->System_GetErrorText();
  EXPECT_NE(nullptr, lux->System_GetWindowHandle(MainWindow));
  EXPECT_EQ(LUX_STENCIL_UNSET, lux->mStencilMode);
  // Content size follows the screen when it was left negative.
  EXPECT_EQ(320, lux->System_GetValue(ContentWidth));
  struct {
    luxValueState s;
    int old;
  } fixed[] = {{ScreenWidth, 320}, {ScreenHeight, 200}, {DesktopWidth, 800}, {ContentHeight, 200}};
  for (auto& f : fixed) {
    lux->System_SetValue(f.s, 1234);
    EXPECT_EQ(f.old, lux->System_GetValue(f.s)) << f.s;
  }
  // The parent window can only be set before the window exists.
  lux->System_SetWindowHandle(ParentWindow, reinterpret_cast<luxWindowHandle>(1));
  EXPECT_EQ(nullptr, lux->System_GetWindowHandle(ParentWindow));

  lux->System_Finish();
  const std::string log = ReadFile(dir.path / "app.log");
  std::istringstream in(log);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_GE(lines.size(), 12u) << log;
  EXPECT_EQ("LUX Started..", lines[0]);
  EXPECT_EQ("", lines[1]);
  EXPECT_EQ("LUX version: 1.80", lines[2]);
  EXPECT_EQ(0u, lines[3].find("Date: "));
  EXPECT_EQ("", lines[4]);
  EXPECT_EQ("Application: Title 100%", lines[5]);
  EXPECT_EQ(0u, lines[6].find("OS: Linux"));
  EXPECT_EQ(0u, lines[7].find("Memory: "));
  EXPECT_NE(std::string::npos, log.find("\nInit done.\n\n"));
  EXPECT_NE(std::string::npos, log.find("\n\nFinishing..\nThe End.\n"));
  EXPECT_EQ(nullptr, lux->System_GetWindowHandle(MainWindow));
}

// The icon IconName names is set on the window made at the start, and at once on
// a window that exists; a file that cannot be the icon is one app.log row that
// names it, and the window goes on with the icon it had.
TEST_F(System, WindowIconFromThePictureIconNameNames) {
  using testsupport::EncodePng;
  using testsupport::TestPicture;
  ASSERT_TRUE(testsupport::WriteFile(dir.str() + "icon.png", EncodePng(TestPicture(16, 16, 0xFF2040A0u))));
  ASSERT_TRUE(testsupport::WriteFile(dir.str() + "notes.png", "not a picture"));
  ASSERT_TRUE(testsupport::WriteFile(dir.str() + "banner.png", EncodePng(TestPicture(1025, 1, 0xFFFFFFFFu))));
  lux->System_SetText(LogFile, "app.log");
  lux->System_SetFlag(Windowed, true);
  lux->System_SetValue(ScreenWidth, 320);
  lux->System_SetValue(ScreenHeight, 200);
  lux->System_SetText(IconName, "Missing.png");  // no window yet: only kept
  EXPECT_EQ("", lux->WindowIconProblem());
  ASSERT_TRUE(lux->System_Initiate()) << lux->System_GetErrorText();
  EXPECT_EQ("The window icon Missing.png is not set: the file cannot be read.", lux->WindowIconProblem());
  EXPECT_STREQ("Missing.png", lux->System_GetText(IconName));
  const struct {
    const char* name;
    std::string problem;  // empty: set
  } cases[] = {
      {"ICON.PNG", ""},  // through the file name resolver
      {"notes.png", "The window icon notes.png is not set: it is no picture this game reads."},
      {"banner.png",
       "The window icon banner.png is not set: it is 1025 x 1 pixels; an icon may have at most 1024 on a side."},
      {"icon.png", ""},
      {nullptr, ""},  // none: the window keeps its icon
  };
  for (const auto& c : cases) {
    lux->System_SetText(IconName, c.name);
    EXPECT_EQ(c.problem, lux->WindowIconProblem()) << (c.name ? c.name : "none");
  }
  lux->System_Finish();
  const std::string log = ReadFile(dir.path / "app.log");
  EXPECT_EQ(1u, Occurrences(log, "----WARNING: The window icon Missing.png is not set")) << log;
  EXPECT_EQ(1u, Occurrences(log, "----WARNING: The window icon notes.png is not set")) << log;
  EXPECT_EQ(1u, Occurrences(log, "----WARNING: The window icon banner.png is not set")) << log;
  EXPECT_EQ(std::string::npos, log.find("Can't load resource")) << log;  // the one row says it
  EXPECT_EQ(std::string::npos, log.find("icon.png is not set")) << log;
}

TEST_F(System, CloseRequestAsksTheGameEveryTime) {
  lux->System_SetFlag(Windowed, true);
  lux->System_SetValue(ScreenWidth, 160);
  lux->System_SetValue(ScreenHeight, 120);
  ASSERT_TRUE(lux->System_Initiate()) << lux->System_GetErrorText();
  lux->System_SetCallback(OnFrame, &FrameNever);
  lux->System_SetCallback(OnExit, &CountExit);
  luxRunnerHooks hooks;
  hooks.fixedStep = 0.01f;
  hooks.beforeFrame = [](uint64_t frame) {
    if (frame == 1 || frame == 2) {
      gExitAnswer = frame == 2;  // the first request is refused, the second accepted
      luxInject::CloseRequest();
    }
  };
  hooks.stopAfterFrames = 50;  // safety net
  lux->_SetRunnerHooks(&hooks);
  gExitCalls = 0;
  ASSERT_TRUE(lux->System_Start());
  lux->_SetRunnerHooks(nullptr);
  EXPECT_EQ(2, gExitCalls);
  EXPECT_EQ(3u, lux->_FrameCounter());  // the frame of the accepted close runs, then the loop ends
}

TEST_F(System, RealSdlEventsReachTheQueue) {
  lux->System_SetFlag(Windowed, true);
  lux->System_SetValue(ScreenWidth, 160);
  lux->System_SetValue(ScreenHeight, 120);
  ASSERT_TRUE(lux->System_Initiate()) << lux->System_GetErrorText();
  static std::vector<InputEvent> seen;
  static int frames;
  seen.clear();
  frames = 0;
  struct F {
    static bool Frame() {
      InputEvent e;
      while (LUX_Impl::Instance()->Input_PopEvent(&e)) seen.push_back(e);
      return ++frames >= 3;
    }
  };
  lux->System_SetCallback(OnFrame, &F::Frame);
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.state = SDL_PRESSED;
  e.key.windowID = SDL_GetWindowID(static_cast<SDL_Window*>(lux->System_GetWindowHandle(MainWindow)));
  e.key.keysym.sym = SDLK_q;
  e.key.keysym.scancode = SDL_SCANCODE_Q;
  e.key.keysym.mod = KMOD_LSHIFT;
  SDL_PushEvent(&e);
  e.type = SDL_MOUSEWHEEL;
  e.wheel = SDL_MouseWheelEvent{};
  e.wheel.type = SDL_MOUSEWHEEL;
  e.wheel.y = -2;
  e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  SDL_PushEvent(&e);
  ASSERT_TRUE(lux->System_Start());
  ASSERT_EQ(2u, seen.size());
  EXPECT_EQ(INPUT_KEYDOWN, seen[0].type);
  EXPECT_EQ('Q', seen[0].key);
  EXPECT_EQ('Q', seen[0].character);
  EXPECT_EQ(INPUT_SHIFT, seen[0].flags & INPUT_SHIFT);
  EXPECT_EQ(INPUT_MOUSEWHEEL, seen[1].type);
  EXPECT_EQ(-2, seen[1].wheel);
  EXPECT_GE(frames, 3);
}

TEST(Screenshots, NamesCountExistingShotsAndNeverReuseAName) {
  TempDir dir;
  auto touch = [&](const char* n) { std::ofstream(dir.path / n) << "x"; };
  EXPECT_EQ(dir.str() + "shot000.bmp", LUX_Impl::_NextScreenshotName(dir.str()));
  touch("shot000.bmp");
  touch("shot001.bmp");
  touch("SHOT002.BMP");  // counted whatever its case
  touch("shot1.bmp");    // not a shot name
  touch("shot0001.bmp");
  touch("other.bmp");
  EXPECT_EQ(dir.str() + "shot003.bmp", LUX_Impl::_NextScreenshotName(dir.str()));
  // A gap: shot000 and shot002 exist, so the count (2) names an existing file.
  fs::remove(dir.path / "shot001.bmp");
  fs::rename(dir.path / "SHOT002.BMP", dir.path / "shot002.bmp");
  EXPECT_EQ(dir.str() + "shot003.bmp", LUX_Impl::_NextScreenshotName(dir.str()));
}

TEST(Screenshots, BmpFilesAreBottomUp24BitAndExclusiveWritesKeepFiles) {
  TempDir dir;
  const uint8_t px[2 * 2 * 4] = {
      0,   0, 255, 255, 0,   255, 0,   255,  // top row: red, green
      255, 0, 0,   255, 255, 255, 255, 255   // bottom row: blue, white
  };
  const std::string path = dir.str() + "a.bmp";
  ASSERT_TRUE(LUX_Impl::_WriteBmp(path, px, 2, 2, true));
  const std::string bmp = ReadFile(path);
  ASSERT_EQ(54u + 2 * 8, bmp.size());
  EXPECT_EQ('B', bmp[0]);
  EXPECT_EQ('M', bmp[1]);
  EXPECT_EQ(24, bmp[28]);
  // First stored row is the bottom one: blue (B=255), then white.
  EXPECT_EQ(std::string("\xFF\x00\x00\xFF\xFF\xFF", 6), bmp.substr(54, 6));
  EXPECT_EQ(std::string("\x00\x00\xFF\x00\xFF\x00", 6), bmp.substr(62, 6));
  // An existing file is never replaced by an exclusive write.
  EXPECT_FALSE(LUX_Impl::_WriteBmp(path, px, 1, 1, true));
  EXPECT_EQ(bmp, ReadFile(path));
  EXPECT_TRUE(LUX_Impl::_WriteBmp(path, px, 1, 1, false));
  EXPECT_FALSE(LUX_Impl::_WriteBmp(dir.str() + "b.bmp", px, 0, 1, false));
}

TEST_F(System, ScreenshotWithoutDeviceWritesNothing) {
  lux->System_SaveScreenshot();
  EXPECT_TRUE(fs::is_empty(dir.path));
}

TEST_F(System, ShellOpenRefusesOptionLikeAndEmptyTargets) {
  EXPECT_FALSE(lux->System_ShellOpen(nullptr));
  EXPECT_FALSE(lux->System_ShellOpen(""));
  EXPECT_FALSE(lux->System_ShellOpen("--version"));
}

// The preloader's worker reports load failures while the main thread reports
// and reads its own: every line reaches the log whole and the error text is
// always one of the reported texts (TSan checks the rest).
TEST_F(System, ErrorReportsFromTwoThreadsStayWhole) {
  lux->System_SetText(LogFile, "app.log");
  constexpr int kEach = 200;
  std::thread worker([this] {
    for (int i = 0; i < kEach; ++i) lux->_ReportError("worker error " + lux::test::Letters(i));
  });
  for (int i = 0; i < kEach; ++i) {
    lux->_ReportError("main error " + lux::test::Letters(i));
    std::string text = lux->System_GetErrorText();
    EXPECT_TRUE(text.rfind("worker error ", 0) == 0 || text.rfind("main error ", 0) == 0) << text;
  }
  worker.join();
  std::istringstream lines(ReadFile(dir.path / "app.log"));
  int count = 0;
  for (std::string line; std::getline(lines, line);) {
    EXPECT_TRUE(line.rfind("worker error ", 0) == 0 || line.rfind("main error ", 0) == 0) << line;
    ++count;
  }
  EXPECT_EQ(2 * kEach, count);
}

namespace {
std::vector<std::pair<LUX_Impl::ELogLine, std::string>> gMirrored;
void CaptureMirrored(LUX_Impl::ELogLine level, const std::string& text) { gMirrored.emplace_back(level, text); }
}  // namespace

// Before: a damaged font's row was in app.log only. The platform's warning and
// error lines (its "----WARNING: " lines, its failures, the resource readers'
// problems) go to the game log too, through the mirror the engine installs.
TEST_F(System, WarningAndErrorLinesGoToTheGameLogToo) {
  lux->System_SetText(LogFile, "app.log");
  gMirrored.clear();
  LUX_Impl::SetLogRowMirror(&CaptureMirrored);
  lux->System_WriteLog("LUX Started..");
  lux->System_WriteLog("----WARNING: screenshot not written");
  lux->System_WriteLog("-WARNING: Init resource group is NOT loaded.");
  lux->_ReportError("Can't create texture");
  lux::res::WriteLog("Font data/Font/cut.fnt is damaged or cut short; only the part before the damage is used.");
  lux->WriteLogLine("ERORR: from the game log", LUX_Impl::ELogLine::ByPrefix, false);  // came from there
  LUX_Impl::SetLogRowMirror(nullptr);
  using L = LUX_Impl::ELogLine;
  EXPECT_EQ(
      (std::vector<std::pair<L, std::string>>{
          {L::Warning, "screenshot not written"},
          {L::Warning, "Init resource group is NOT loaded."},
          {L::Warning, "Can't create texture"},
          {L::Warning, "Font data/Font/cut.fnt is damaged or cut short; only the part before the damage is used."}}),
      gMirrored);
  EXPECT_NE(std::string::npos, ReadFile(dir.path / "app.log").find("ERORR: from the game log\n"));
}

// The plain log's lines are bounded as the game log's rows are: per place, per
// second, and in size, the file saying what was left out.
TEST_F(System, LinesThatDifferEveryTimeAndTheSizeAreBounded) {
  lux->System_SetText(LogFile, "app.log");
  for (int i = 0; i < 500; ++i) lux->System_Log("----WARNING: frame %d: texture missing", i);
  lux->System_SetText(LogFile, nullptr);
  std::string text = ReadFile(dir.path / "app.log");
  EXPECT_EQ(static_cast<std::size_t>(CRowBudget::kGuessedSiteBurst),
            static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) - 1)
      << text;
  EXPECT_NE(std::string::npos, text.find("-WARNING: 400 more rows from the same place left out in ")) << text;
  EXPECT_NE(std::string::npos, text.find("the last: ----WARNING: frame 499: texture missing\n")) << text;

  lux->System_SetText(LogFile, "app.log");
  lux->SetLogBound(4000);
  for (int i = 0; i < 200; ++i) lux->System_WriteLog(("line " + lux::test::Letters(i) + std::string(60, '.')).c_str());
  lux->System_SetText(LogFile, nullptr);
  lux->SetLogBound(0);
  text = ReadFile(dir.path / "app.log");
  EXPECT_LT(text.size(), 4000u + 400u);
  EXPECT_NE(std::string::npos,
            text.find("----WARNING: app.log reached its bound of 4000 bytes for this run: the lines "
                      "after this one are left out, and their number is written when the run ends\n"))
      << text;
  EXPECT_NE(std::string::npos,
            text.find(" lines left out after app.log reached its bound of 4000 bytes for this run\n"));
}

// The count of repeats so far is in app.log at once, and a fatal signal writes the latest.
TEST_F(System, TheCountOfRepeatsIsInTheFileWhileTheyGoOnAndAfterACrash) {
  lux->System_SetText(LogFile, "app.log");
  lux->System_WriteLog("boom");
  lux->System_WriteLog("boom");
  EXPECT_EQ("boom\nLast row repeated 1 more time so far\n", ReadFile(dir.path / "app.log"));
  for (int i = 0; i < 1233; ++i) lux->System_WriteLog("boom");
  WriteCrashNotes();
  EXPECT_EQ("boom\nLast row repeated 1,234 more times\n", ReadFile(dir.path / "app.log"));
  lux->System_WriteLog("next");
  EXPECT_EQ("boom\nLast row repeated 1,234 more times\nnext\n", ReadFile(dir.path / "app.log"));
}
