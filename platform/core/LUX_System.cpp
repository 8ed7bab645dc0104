// Start-up, the frame loop, shut-down, the plain log, the error text, the
// shell and screenshots.
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "platform/core/LUX_Impl.h"
#include "platform/core/RunnerHooks.h"
#include "platform/os/Events.h"
#include "platform/os/GlDriverPreload.h"
#include "platform/os/MemoryReuse.h"
#include "platform/os/PathResolver.h"
#include "platform/os/StartupMarks.h"
#include "platform/os/SystemInfo.h"
#include "platform/os/Window.h"

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// Log and error text

namespace {

LUX_Impl::LogRowMirror gLogRowMirror = nullptr;

using SteadyClock = std::chrono::steady_clock;

// The level a line's prefix gives, and the line without it.
LUX_Impl::ELogLine LevelOfLine(const std::string& line, std::size_t& textStart) {
  static const std::pair<const char*, LUX_Impl::ELogLine> kPrefixes[] = {{"----WARNING: ", LUX_Impl::ELogLine::Warning},
                                                                         {"-WARNING: ", LUX_Impl::ELogLine::Warning},
                                                                         {"ERORR: ", LUX_Impl::ELogLine::Error}};
  for (const auto& [prefix, level] : kPrefixes) {
    const std::size_t n = std::strlen(prefix);
    if (line.compare(0, n, prefix) == 0) {
      textStart = n;
      return level;
    }
  }
  textStart = 0;
  return LUX_Impl::ELogLine::Plain;
}

// A message's own line feeds (a script error's traceback, a text a script
// gave) would start lines that read as the engine's own ("-WARNING: ..."):
// every line after the first that has text is indented. Line feeds before the
// text and empty lines stay as they are.
constexpr char kContinuationIndent[] = "    ";
std::string IndentContinuations(const std::string& line) {
  if (line.find('\n') == std::string::npos) return line;
  std::string out;
  out.reserve(line.size() + 16);
  bool text = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    out += line[i];
    if (line[i] != '\n') {
      text = true;
    } else if (text && i + 1 < line.size() && line[i + 1] != '\n') {
      out += kContinuationIndent;
    }
  }
  return out;
}

}  // namespace

void LUX_Impl::SetLogRowMirror(LogRowMirror mirror) { gLogRowMirror = mirror; }

void LUX_Impl::SetLogBound(std::size_t bytes) {
  std::lock_guard<std::mutex> lock(mLogMutex);
  mLogBound = bytes != 0 ? bytes : kMaxLogBytes;
}

// A line equal to the one before is counted, not written (see RepeatedRows.h).
void LUX_Impl::System_WriteLog(const char* text) { WriteLogLine(text ? text : "", ELogLine::ByPrefix, true); }

void LUX_Impl::WriteLogLine(const std::string& line, ELogLine kind, bool mirror, const std::string& site) {
  std::size_t textStart = 0;
  const ELogLine byPrefix = LevelOfLine(line, textStart);
  const ELogLine level = kind == ELogLine::ByPrefix ? byPrefix : kind;
  {
    std::lock_guard<std::mutex> lock(mLogMutex);
    if (!mLogFile.empty()) {
      const auto now = SteadyClock::now();
      bool write = mLogRepeats.Take(line, 0, mLogRepeatOutput, now);
      if (write && !mLogBudget.Take(line, site, static_cast<int>(level), now)) {
        mLogRepeats.ForgetLast();
        write = false;
      }
      AppendLogLinesLocked(write ? line.c_str() : nullptr);
      mLogCrashNote.SetCount(mLogRepeats.RunningRepeats());
      PutLogLeftOutLocked(now, false);
      RefreshLogRunningLocked(now, false);
    }
  }
  // Outside the lock: the game log may write app.log lines of its own.
  if (mirror && gLogRowMirror != nullptr && (level == ELogLine::Warning || level == ELogLine::Error))
    gLogRowMirror(level, line.substr(textStart));
}

void LUX_Impl::TickLog() {
  std::lock_guard<std::mutex> lock(mLogMutex);
  if (mLogFile.empty()) return;
  const auto now = SteadyClock::now();
  PutLogLeftOutLocked(now, false);
  RefreshLogRunningLocked(now, false);
}

void LUX_Impl::AppendLogLinesLocked(const char* line) {
  for (const CRepeatedRows::SOutput& out : mLogRepeatOutput) PutLogLineLocked(out.text);
  mLogRepeatOutput.clear();
  if (line) PutLogLineLocked(line);
}

void LUX_Impl::PutLogLineLocked(const std::string& line) {
  if (mLogFull) {
    ++mLogLeftOutFull;
    return;
  }
  if (mLogBytes + line.size() + 1 > mLogBound) {
    mLogFull = true;
    ++mLogLeftOutFull;
    WriteLogTextLocked("----WARNING: app.log reached its bound of " + CRowBudget::SizeText(mLogBound) +
                           " for this run: the lines after this one are left out, and their number is written when "
                           "the run ends\n",
                       false);
    return;
  }
  WriteLogTextLocked(IndentContinuations(line) + '\n', false);
}

void LUX_Impl::WriteLogTextLocked(const std::string& text, bool running) {
  mLogCrashNote.BeginWriting();
  FILE* f = std::fopen(mLogFile.c_str(), mLogRunningAt >= 0 ? "r+" : "a");
  if (f) {  // else the lines are lost
    std::fseek(f, mLogRunningAt >= 0 ? mLogRunningAt : 0, mLogRunningAt >= 0 ? SEEK_SET : SEEK_END);
    const long at = std::ftell(f);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fflush(f);
    if (mLogRunningAt >= 0) {
      const long end = std::ftell(f);
      if (end >= 0 && ftruncate(fileno(f), end) != 0) {
        // The old, longer count stays behind the new one: still a count.
      }
    }
    std::fclose(f);
    if (running) {
      mLogRunningAt = at;
    } else {
      mLogBytes += text.size();
      mLogRunningAt = -1;
      mLogRunningShown = 0;
      mLogCrashNote.Disarm();
    }
  }
  mLogCrashNote.EndWriting();
}

void LUX_Impl::RefreshLogRunningLocked(SteadyClock::time_point now, bool force) {
  const std::size_t rows = mLogRepeats.RunningRows();
  if (rows == 0 || mLogFull) return;
  const uint64_t repeats = mLogRepeats.RunningRepeats();
  if (repeats == mLogRunningShown && mLogRunningAt >= 0) return;
  if (!force && mLogRunningAt >= 0 && now - mLogRunningWritten < std::chrono::seconds(1)) return;
  WriteLogTextLocked(CRepeatedRows::Summary(rows, repeats, true) + '\n', true);
  mLogRunningShown = repeats;
  mLogRunningWritten = now;
  if (mLogRunningAt < 0) return;
  const std::string counted = CRepeatedRows::Summary(rows, 7, false);
  const std::size_t number = counted.find(" 7 more");
  mLogCrashNote.Arm(mLogFile, static_cast<off_t>(mLogRunningAt), counted.substr(0, number + 1), " more time\n",
                    " more times\n", repeats);
  RegisterCrashNote(&mLogCrashNote);  // once: it is kept until the platform goes
}

void LUX_Impl::PutLogLeftOutLocked(SteadyClock::time_point now, bool all) {
  if (!all && mLogRepeats.RunningRows() > 0) return;  // not between a line and the count of its repeats
  mLogBudget.TakeDue(mLogLeftOut, all, now);
  for (const CRowBudget::SLeftOut& out : mLogLeftOut)
    PutLogLineLocked((out.tag == static_cast<int>(ELogLine::Error)     ? "ERORR: "
                      : out.tag == static_cast<int>(ELogLine::Warning) ? "-WARNING: "
                                                                       : "") +
                     out.text);
  mLogLeftOut.clear();
}

void LUX_Impl::FlushLogRepeatsLocked() {
  mLogRepeats.Flush(mLogRepeatOutput);
  AppendLogLinesLocked(nullptr);
  PutLogLeftOutLocked(SteadyClock::now(), true);
  mLogCrashNote.Disarm();
  if (mLogLeftOutFull > 0 && !mLogFile.empty()) {
    const uint64_t n = mLogLeftOutFull;
    mLogLeftOutFull = 0;
    WriteLogTextLocked("----WARNING: " + CRepeatedRows::Grouped(n) + (n == 1 ? " line" : " lines") +
                           " left out after app.log reached its bound of " + CRowBudget::SizeText(mLogBound) +
                           " for this run\n",
                       false);
  }
}

// Safe from any thread: the preloader's worker reports its load failures here
// while the main thread may report or read its own.
void LUX_Impl::_ReportError(const std::string& text) {
  // A platform failure: a Warning row in both logs. The caller, who gets the
  // error text, decides whether the game can go on, and says so in an Error
  // row of its own when it cannot ("Error LUX creating.").
  WriteLogLine(text, ELogLine::Warning);
  std::lock_guard<std::mutex> lock(mErrorMutex);
  mErrorText = text;
}

// The text stays valid on the calling thread until its next call, whatever
// other threads report meanwhile.
const char* LUX_Impl::System_GetErrorText() {
  thread_local std::string copy;
  std::lock_guard<std::mutex> lock(mErrorMutex);
  copy = mErrorText;
  return copy.c_str();
}

bool LUX_Impl::System_IsActive() { return mActive; }

bool LUX_Impl::System_ShellOpen(const char* documentOrAddress) {
  if (!documentOrAddress) return false;
  return lux::os::ShellOpen(documentOrAddress);
}

float LUX_Impl::GetTotalTime() { return mTotalTime; }
float LUX_Impl::GetFrameDelta() { return mFrameDelta; }
float LUX_Impl::GetFramesPerSecond() { return mFps; }

// ---------------------------------------------------------------------------
// Start-up and shut-down

bool LUX_Impl::System_Initiate() {
  if (mWindow) return true;
  lux::os::KeepFreedMemoryForReuse();  // the pictures of a level reuse the pages of those before them
  System_WriteLog("LUX Started..\n");
  System_Log("LUX version: %X.%X", 1, 0x80);
  {
    std::time_t t = std::time(nullptr);
    std::tm tmv{};
    localtime_r(&t, &tmv);
    System_Log("Date: %02d.%02d.%d, %02d:%02d:%02d\n", tmv.tm_mday, tmv.tm_mon + 1, tmv.tm_year + 1900, tmv.tm_hour,
               tmv.tm_min, tmv.tm_sec);
  }
  System_Log("Application: %s", mTitle.c_str());
  System_Log("OS: %s", lux::os::OsVersion().c_str());
  uint64_t total = 0, avail = 0;
  if (lux::os::GetMemory(total, avail))
    System_Log("Memory: %lluK total, %lluK free\n", static_cast<unsigned long long>(total / 1024),
               static_cast<unsigned long long>(avail / 1024));

  lux::os::MarkStartup("platform log begun");
  std::string err;
  if (!lux::os::InitVideo(err)) {
    System_Log("----WARNING: video system: %s", err.c_str());
    _ReportError("Can't register window class");
    return false;
  }

  if (mParentWindow) mWindowed = true;  // a child window is always windowed
  // No full-screen mode of the needed size: start windowed; no mode for the
  // chosen full-screen kind: use the other kind.
  if (!mWindowed) {
    const bool fullOk = System_IsModeAvailable(false, false);
    const bool scaledOk = System_IsModeAvailable(false, true);
    if (!fullOk && !scaledOk) {
      System_WriteLog("----WARNING: Can't find appropriate full screen video mode");
      mWindowed = true;
    } else if (mDesktopScaled ? !scaledOk : !fullOk) {
      mDesktopScaled = !mDesktopScaled;
    }
  }
  if (mContentWidth < 0 || mContentHeight < 0) {
    mContentWidth = mScreenWidth;
    mContentHeight = mScreenHeight;
  }
  const luxScreenGeometry g = _Geometry();
  mWindow = lux::os::Window::Create(mTitle, g.modeWidth, g.modeHeight, _FlagsMode(), err,
                                    reinterpret_cast<unsigned long>(mParentWindow));
  if (!mWindow) {
    System_Log("----WARNING: window system: %s", err.c_str());
    _ReportError("Can't create window");
    lux::os::QuitVideo();
    return false;
  }
  lux::os::MarkStartup("window made");
  _ApplyWindowIcon();
  mWindow->Show();
  mActive = true;
  lux::os::MarkStartup("window shown");

  SeedRandom(0);
  mPowerStatus = lux::os::ReadPowerStatus();

  // Input start: the mouse position in game coordinates, no key flags.
  {
    float mx = 0, my = 0;
    lux::os::GetMouseInWindow(mx, my);
    Input_WindowToGame(&mx, &my);
    mMouseX = mx;
    mMouseY = my;
    std::memset(mKeyFlags, 0, sizeof mKeyFlags);
    lux::os::ResetHeldKeys();
  }

  if (!_GfxStart()) {
    System_Finish();
    return false;
  }
  lux::os::MarkStartup("graphics device started");
  if (mUseSound) System_WriteLog("Sound library not available, using no sound");
  mWindow->ShowCursor(!mHideCursor);
  System_WriteLog("Init done.\n");

  mTotalTime = 0;
  mFps = 0;
  mFrameStart = mFpsWindowStart = mClock->Milliseconds();
  mStep = 0;
  mFrameCount = 0;
  mFrameCounter = 0;
  mLoopNesting = 0;
  return true;
}

void LUX_Impl::System_Finish() {
  System_WriteLog("\nFinishing..");
  _FilesCloseSearch();
  _ClearFrameInput();
  _GfxStop();
  if (mWindow) {
    mWindow.reset();
    lux::os::QuitVideo();
    const lux::os::GlDriverPreloadState preload = lux::os::GlDriverPreloadStatus();
    if (preload.started) System_Log("GL driver loaded ahead: %s", preload.loaded ? "yes" : "no");
  }
  mActive = false;
  System_WriteLog("The End.");
}

// ---------------------------------------------------------------------------
// The frame loop

bool LUX_Impl::_PumpEvents() {
  if (mWindow) mWindow->FollowParent();
  lux::os::OsEvent ev;
  while (lux::os::PollEvent(ev)) _HandleOsEvent(ev);
  return !mQuitRequested;
}

void LUX_Impl::_TrackMouseOver() { mMouseOver = mCaptured || (mWindow && mWindow->IsMouseInside()); }

bool LUX_Impl::System_Start() {
  if (!mWindow) {
    _ReportError("System_Start: System_Initiate wasn't called");
    return false;
  }
  if (!mOnFrame) {
    _ReportError("System_Start: No frame function defined");
    return false;
  }
  ++mLoopNesting;
  mActive = true;
  mQuitRequested = false;
  const bool outerInFrame = mInFrame;  // a loop run from inside a frame callback

  // A child window runs one frame per call: its host's loop calls again for
  // the next one. Its window events reach this process's queue alone (the
  // host's program cannot take them), so each pass takes them here, as for a
  // window of its own.
  const bool child = mParentWindow != nullptr;
  for (;;) {
    _PumpEvents();
    if (mQuitRequested) break;
    _TrackMouseOver();

    const bool fixedStep = mHooks && mHooks->fixedStep > 0.0f;
    if (!fixedStep && !mActive && !mKeepRunning && !mExitPending) {
      mClock->Sleep(1);
      continue;
    }

    bool runFrame = false;
    if (fixedStep) {
      // Deterministic runs: every frame advances by exactly the fixed step.
      mFrameDelta = mHooks->fixedStep;
      mStep = static_cast<uint32_t>(mFrameDelta * 1000.0f);
      mTotalTime += mFrameDelta;
      ++mFrameCount;
      mSimulatedMs += static_cast<double>(mFrameDelta) * 1000.0;
      const double elapsed = mSimulatedMs - mSimulatedFpsStart;
      if (elapsed >= 500.0) {
        mFps = static_cast<float>(mFrameCount * 1000.0 / elapsed);
        mFrameCount = 0;
        mSimulatedFpsStart = mSimulatedMs;
      }
      runFrame = true;
    } else {
      uint32_t now = mClock->Milliseconds();
      while (now == mFrameStart) {
        mClock->Sleep(0);
        now = mClock->Milliseconds();
      }
      mStep = now - mFrameStart;
      if (mStep >= mFixedDelay + mPacingWait) {
        mFrameDelta = static_cast<float>(mStep) / 1000.0f;
        if (mFrameDelta > 0.2f) mFrameDelta = mFixedDelay ? static_cast<float>(mFixedDelay) / 1000.0f : 0.01f;
        mTotalTime += mFrameDelta;
        ++mFrameCount;
        mFrameStart = mClock->Milliseconds();
        const uint32_t elapsed = mFrameStart - mFpsWindowStart;
        if (elapsed >= 500) {
          mFps = static_cast<float>(mFrameCount) * 1000.0f / static_cast<float>(elapsed);
          mFrameCount = 0;
          mPowerStatus = lux::os::ReadPowerStatus();
          mFpsWindowStart = mFrameStart;
        }
        runFrame = true;
      } else if (mFixedDelay && mStep + 3 < mFixedDelay) {
        mClock->Sleep(1);
      }
    }

    if (runFrame) {
      const uint64_t frame = mFrameCounter++;
      mExitPending = false;  // this frame answers the request
      if (mHooks && mHooks->beforeFrame) mHooks->beforeFrame(frame);
      mInFrame = true;
      if (mOnFrame()) {
        mInFrame = false;
        break;
      }
      if (mHooks && mHooks->afterUpdate) mHooks->afterUpdate(frame);
      if (mOnRender) mOnRender();
      mInFrame = false;
      TickLog();  // the count of repeats so far reaches app.log within a second
      if (mFramePacing && !fixedStep) {
        if (!mAverager) mAverager = std::make_unique<FrameTimeAverager>();
        mPacingWait = mAverager->Update(mClock->Milliseconds() - mFrameStart, mFixedDelay);
      }
      bool stop = false;
      if (mHooks) {
        if (mHooks->afterFrame) mHooks->afterFrame(frame);
        stop = mHooks->stopAfterFrames && mFrameCounter >= mHooks->stopAfterFrames;
      }
      if (stop || child) break;
      _ClearFrameInput();
    }

    if (mPendingToggleTime > 0 && mTotalTime >= mPendingToggleTime) {
      System_ToggleWindowed();
      mPendingToggleTime = -1;
    }
  }

  _ClearFrameInput();
  mInFrame = outerInFrame;
  _GfxPresentPending();  // the loop's last frame
  if (--mLoopNesting <= 0) {
    mLoopNesting = 0;
    mActive = false;
  }
  return true;
}

void LUX_Impl::_BeforePresent() {
  // Only the frames of the loop count (not a repaint between frames).
  if (mInFrame && mHooks && mHooks->beforePresent) mHooks->beforePresent(mFrameCounter - 1);
}

// ---------------------------------------------------------------------------
// Screenshots

bool LUX_Impl::_WriteBmp(const std::string& path, const uint8_t* bgra, int width, int height, bool exclusive) {
  if (!bgra || width <= 0 || height <= 0) return false;
  const uint32_t rowBytes = (static_cast<uint32_t>(width) * 3u + 3u) & ~3u;
  const uint32_t imageBytes = rowBytes * static_cast<uint32_t>(height);
  uint8_t header[54] = {};
  auto put16 = [&](int at, uint16_t v) {
    header[at] = v & 0xFF;
    header[at + 1] = v >> 8;
  };
  auto put32 = [&](int at, uint32_t v) {
    for (int i = 0; i < 4; ++i) header[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  header[0] = 'B';
  header[1] = 'M';
  put32(2, 54 + imageBytes);
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(width));
  put32(22, static_cast<uint32_t>(height));  // bottom-up rows
  put16(26, 1);
  put16(28, 24);
  put32(34, imageBytes);
  put32(38, 2835);
  put32(42, 2835);

  const int flags = O_WRONLY | O_CREAT | (exclusive ? O_EXCL : O_TRUNC) | O_CLOEXEC;
  const int fd = ::open(path.c_str(), flags, 0644);
  if (fd < 0) return false;
  FILE* f = fdopen(fd, "wb");
  if (!f) {
    ::close(fd);
    return false;
  }
  bool ok = std::fwrite(header, 1, sizeof header, f) == sizeof header;
  std::vector<uint8_t> row(rowBytes, 0);
  for (int y = height - 1; ok && y >= 0; --y) {
    const uint8_t* src = bgra + static_cast<size_t>(y) * static_cast<size_t>(width) * 4u;
    for (int x = 0; x < width; ++x) {
      row[x * 3 + 0] = src[x * 4 + 0];
      row[x * 3 + 1] = src[x * 4 + 1];
      row[x * 3 + 2] = src[x * 4 + 2];
    }
    ok = std::fwrite(row.data(), 1, rowBytes, f) == rowBytes;
  }
  ok = (std::fclose(f) == 0) && ok;
  if (!ok) ::unlink(path.c_str());
  return ok;
}

std::string LUX_Impl::_NextScreenshotName(const std::string& folder) {
  // Numbered by the count of existing "shot???.bmp" files; when that number
  // is taken (a gap in the numbering), the next free one.
  int count = 0;
  std::error_code ec;
  for (fs::directory_iterator it(folder.empty() ? "." : folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name.size() == 11 && name.compare(0, 4, "shot") == 0 && name.compare(7, 4, ".bmp") == 0 &&
        !it->is_directory(ec))
      ++count;
  }
  for (int n = count;; ++n) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "shot%03d.bmp", n);
    std::string path = folder + buf;
    if (!fs::exists(path, ec)) return path;
  }
}

void LUX_Impl::System_SaveScreenshot(const char* fileName) {
  std::vector<uint8_t> pixels;
  int w = 0, h = 0;
  if (!_GfxReadBackBuffer(pixels, w, h)) return;  // no device: nothing written
  if (fileName) {
    // A name chosen by the caller is written as asked.
    if (!_WriteBmp(lux::os::ResolvePath(MakeFullPath(fileName)), pixels.data(), w, h, false))
      System_Log("----WARNING: screenshot not written: %s", fileName);
    return;
  }
  // The exclusive create makes a name taken meanwhile fail; then look again.
  for (int attempt = 0; attempt < 8; ++attempt) {
    const std::string path = _NextScreenshotName(lux::os::ResolvePath(mAppFolder));
    if (_WriteBmp(path, pixels.data(), w, h, true)) return;
    if (!fs::exists(path)) break;
  }
  System_WriteLog("----WARNING: screenshot not written");
}

// ---------------------------------------------------------------------------
// Runner hooks and injection entry points

void luxSetRunnerHooks(luxRunnerHooks* hooks) {
  if (LUX_Impl* lux = LUX_Impl::Instance()) lux->_SetRunnerHooks(hooks);
}

uint64_t luxFrameCounter() {
  LUX_Impl* lux = LUX_Impl::Instance();
  return lux ? lux->_FrameCounter() : 0;
}

bool luxSaveBackBuffer(const std::string& path) {
  LUX_Impl* lux = LUX_Impl::Instance();
  if (!lux) return false;
  std::vector<uint8_t> pixels;
  int w = 0, h = 0;
  if (!lux->_GfxReadBackBuffer(pixels, w, h)) return false;
  return LUX_Impl::_WriteBmp(path, pixels.data(), w, h, false);
}
