// Deterministic runner: runs the real game (GameApp) headless in a game folder
// with a fixed time step for N frames, injects input at chosen frames, saves
// screenshots and checks expectations afterwards.
//
//   lumaris-runner --game DIR [--frames N] [--step SECONDS] [--shot FRAME:FILE]...
//                  [--input FILE] [--expect FILE] [--save-root DIR] [--fresh]
//                  [--timing] [--frame-times WARMUP [--frame-phases]]
//                  [--refuse-thread-starts]
//   lumaris-runner --help      (-h: the usage on standard output, exit code 0)
//
// --refuse-thread-starts: every thread the engine would start is refused, as
// the system refuses one that finds no room for its stack
// (lux::os::LimitThreadStartsForTests): the game goes on without each.
//
// --timing prints when the first frame was presented (its swap), in milliseconds
// from the program's start (or from LUMARIS_T0_NS, nanoseconds of the real-time
// clock set by the caller just before starting it), and the start-up's steps
// (platform/os/StartupMarks.h). --frame-times prints "frame-ms M": the
// median time from one frame's present to the next, after WARMUP frames,
// "frame-cpu-ms C": the process's CPU time per such frame, and "frame-times T1
// T2 ...": each of those frames' times in order. --frame-phases adds where the
// main thread spends those frames: "frame-phase NAME WALL CPU", the medians of
// each phase's time and of the main thread's CPU time in it, in milliseconds,
// for the phases "update" (the frame's update: entities, scripts), "show-previous"
// (the start of the frame's scene, which shows the frame before: its present
// waits while the device still draws it), "draw" (the scene drawn, up to its
// present), and "rest" (the remainder of the frame's time: from the update to
// the scene, the hand-over after it, events).
//
// Exit codes: 0 success, 1 bad arguments or files, 2 the game's start-up failed
// (the expectations held), 3 an expectation failed, 4 the process was ended
// while the game ran (something called exit: nothing was checked). After the
// run, standard output has "frames: N" and, when a script called os.exit,
// "game exit code: C" (the code the game program would end with).
//
// Input file, one event per line ('#' starts a comment):
//   <frame> move X Y            <frame> click X Y [BUTTON]
//   <frame> down X Y [BUTTON]   <frame> up X Y [BUTTON]
//   <frame> key VK [MODS]       (press and release)
//   <frame> keydown VK [MODS]   <frame> keyup VK [MODS]
//                               (MODS: 0x1 Shift, 0x2 Ctrl, 0x4 Alt also hold
//                               those keys, 16, 17, 18: from before the press
//                               until the frame has run, or until the keyup)
//   <frame> wheel N             <frame> close   (the window's close box)
//   <frame> focus-lost          <frame> focus-gained   (the window loses or gains the focus)
//   <frame> lua CHUNK...        (runs a chunk of script through the host)
//   <frame> text TEXT...        (typed, UTF-8: each character a key of the US
//                               layout types is a press of that key, Shift
//                               where needed, which text fields and the
//                               developer console both read; other characters
//                               come as text input alone, which only text
//                               fields read. A "`" or "~", the console's key,
//                               ends the frame's input: the rest of the line
//                               and the frame's later lines come in the next
//                               frame, before that frame's own)
// Events of a frame are injected before that frame runs. The same lines are
// listed in docs/script-api.md ("The runner"), which --help names.
//
// Expectation file, checked after the game has shut down:
//   pixel SHOT X Y 0xRRGGBB [TOLERANCE]   a pixel of a screenshot (per channel)
//   log-row LEVEL TEXT      Log.html has this row (Info/Debug/Warning/Error);
//                           log-row lines must appear in this order
//   no-log-row LEVEL TEXT   Log.html has no such row
//   error-rows N            Log.html has exactly N Error rows (as written: a
//                           count row of repeated Error rows is one)
//   log-row-count N LEVEL TEXT  the row came exactly N times (a row written
//                           once with "Last row repeated K more times" after
//                           it came K + 1 times)
//   log-contains TEXT       Log.html contains the text (raw HTML)
//   no-log-contains TEXT    Log.html does not contain the text (raw HTML)
//   applog TEXT             app.log has this line; applog lines in this order
//   no-applog TEXT          app.log has no such line
//   applog-contains TEXT    app.log contains the text
//   applog-count N TEXT     app.log has the text exactly N times (a line
//                           folded into a count of its repeats as often as it came)
//   log-size-below N        Log.html has fewer than N bytes
//   applog-size-below N     app.log has fewer than N bytes
//   file NAME               the save folder holds the file
//   frames N                the loop ran exactly N frames (the frame in which
//                           the exit flag is set counts)
//   exit-code N             the game program would end with N (a script's
//                           os.exit code, else 0)
//   save-folder TEXT        the save folder's path ends with TEXT
//   render-stamp N          the render context's frame stamp was N at the last
//                           present (-1: no render context), and no render
//                           context is left once the application has gone
// Relative SHOT paths are taken from the runner's working folder.

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Orrery/Core/Log/GameLog.h"
#include "Orrery/Engine/RenderContext.h"
#include "bench/floor/Timing.h"
#include "platform/core/RunnerHooks.h"
#include "platform/os/Events.h"
#include "platform/os/StartupMarks.h"
#include "platform/os/Threads.h"
#include "script/ScriptHost.h"
#include "src/Base/GameApp.h"
#include "src/Base/ScriptBindings.h"
#include "tools/runner/RunnerScript.h"
#include "tools/runner/RunnerSupport.h"

namespace fs = std::filesystem;
using namespace lumaris::runner;

namespace {

struct SOptions {
  std::string game;
  uint64_t frames = 1;
  float step = 1.0f / 60.0f;
  std::map<uint64_t, std::vector<std::string>> shots;
  std::string input, expect, saveRoot;
  bool fresh = false;
  bool timing = false;
  int frameTimesWarmup = -1;  // -1: no frame times
  bool framePhases = false;
  bool refuseThreadStarts = false;
};

// True while the game runs: a process's exit then (anything that calls exit)
// ends the runner with status 4, without the checks, not as a success.
std::atomic<bool> gGameRunning{false};

void EndedWhileRunning() {
  if (!gGameRunning.load()) return;
  static const char kText[] = "lumaris-runner: the process was ended while the game ran (exit called)\n";
  if (::write(2, kText, sizeof kText - 1) < 0) {
  }
  _exit(4);
}

// The main thread's CPU time in milliseconds.
double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The phases of each measured frame on the main thread (--frame-phases): the
// wall and CPU times at the frame's marks, kept for the medians at the end.
class FramePhases {
 public:
  enum Mark { kFrameBegun, kUpdated, kSceneAsked, kSceneBegun, kDrawn, kFrameEnded, kMarks };
  void Note(Mark m) {
    if (m == kFrameBegun) mNow = Marks{};
    // A frame may begin more than one scene on the screen: its first one shows the frame before.
    if ((m == kSceneAsked || m == kSceneBegun) && mNow.wall[m] >= 0) return;
    mNow.wall[m] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
    mNow.cpu[m] = ThreadCpuMs();
  }
  // The frame ended: its phases are kept when measured (and the one before it ended).
  void EndFrame(bool measured) {
    Note(kFrameEnded);
    if (measured && mLast.wall[kFrameEnded] >= 0) {
      Phase(0, mNow, kFrameBegun, kUpdated);
      Phase(1, mNow, kSceneAsked, kSceneBegun);
      Phase(2, mNow, kSceneBegun, kDrawn);
      double wall = mNow.wall[kFrameEnded] - mLast.wall[kFrameEnded];
      double cpu = mNow.cpu[kFrameEnded] - mLast.cpu[kFrameEnded];
      for (int i = 0; i < 3; ++i) {
        wall -= mWall[i].back();
        cpu -= mCpu[i].back();
      }
      mWall[3].push_back(wall);
      mCpu[3].push_back(cpu);
    }
    mLast = mNow;
  }
  void Print() const {
    static const char* const kNames[kPhases] = {"update", "show-previous", "draw", "rest"};
    for (int i = 0; i < kPhases; ++i)
      std::printf("frame-phase %s %.4f %.4f\n", kNames[i], bench::Median(mWall[i]), bench::Median(mCpu[i]));
    std::fflush(stdout);
  }

 private:
  static constexpr int kPhases = 4;
  struct Marks {
    double wall[kMarks] = {-1, -1, -1, -1, -1, -1};
    double cpu[kMarks] = {};
  };
  // A phase whose marks were not both reached (no scene on the screen) took no time.
  void Phase(int i, const Marks& m, Mark from, Mark to) {
    const bool both = m.wall[from] >= 0 && m.wall[to] >= 0;
    mWall[i].push_back(both ? m.wall[to] - m.wall[from] : 0.0);
    mCpu[i].push_back(both ? m.cpu[to] - m.cpu[from] : 0.0);
  }
  Marks mNow, mLast;
  std::vector<double> mWall[kPhases], mCpu[kPhases];
};

void PrintUsage(std::ostream& out) {
  out << "usage: lumaris-runner --game DIR [--frames N] [--step SECONDS] [--shot FRAME:FILE]...\n"
      << "                      [--input FILE] [--expect FILE] [--save-root DIR] [--fresh] [--timing]\n"
      << "                      [--frame-times WARMUP [--frame-phases]] [--refuse-thread-starts]\n"
      << "       lumaris-runner --help\n"
      << "Runs the game in DIR headless for N frames (default 1) of SECONDS each (default 1/60),\n"
      << "with the input of FILE, and checks the expectations of FILE afterwards. The lines of\n"
      << "both files are in the tables of docs/script-api.md, section \"The runner\".\n"
      << "Exit codes: 0 success, 1 bad arguments or files, 2 the game's start-up failed,\n"
      << "3 an expectation failed, 4 the process was ended while the game ran.\n";
}

// A mistake in the arguments: the reason and the usage on standard error.
int Usage(const std::string& why) {
  std::cerr << "lumaris-runner: " << why << "\n";
  PrintUsage(std::cerr);
  return 1;
}

std::string Absolute(const std::string& p) {
  if (p.empty()) return p;
  std::error_code ec;
  fs::path a = fs::absolute(p, ec);
  return ec ? p : a.lexically_normal().string();
}

// The modifier keys that a key line's MODS bits hold, as a hand holds them
// around the key: a game that asks whether Ctrl is held (the level editor's
// Ctrl+Z) sees it, as it would with a keyboard.
class ModifierKeys {
 public:
  // Before the key goes down: each modifier of the bits that is not held yet
  // (and is not the key itself) goes down; it stays held while any key held
  // with its bit is (keydown 65 2, keydown 66 2, keyup 65: Ctrl still held).
  void Press(int key, unsigned modifiers) {
    std::vector<int>& held = mHeldFor[key];
    for (const auto& [bit, vk] : kModifiers)
      if ((modifiers & bit) && vk != key) {
        held.push_back(vk);
        if (mUsers[vk]++ == 0 && !lux::os::IsKeyHeld(vk)) {
          luxInject::Key(vk, true, modifiers);
          mPressed[vk] = true;
        }
      }
  }
  // After `key` went up: the modifiers held for it and for no other key go up
  // (those the runner pressed; one a keydown line holds stays).
  void Release(int key, unsigned modifiers) {
    auto it = mHeldFor.find(key);
    if (it == mHeldFor.end()) return;
    for (int vk : it->second)
      if (--mUsers[vk] == 0 && mPressed[vk]) {
        luxInject::Key(vk, false, modifiers & ~ModifierBit(vk));
        mPressed[vk] = false;
      }
    mHeldFor.erase(it);
  }
  // A `key` line's modifiers are let go before the next frame runs: the frame
  // of the key press sees them held.
  void ReleaseAfterFrame(int key) { mAfterFrame.push_back(key); }
  void FrameEnded() {
    for (int key : mAfterFrame) Release(key, 0);
    mAfterFrame.clear();
  }

 private:
  static constexpr std::pair<unsigned, int> kModifiers[] = {
      {lux::os::MOD_SHIFT, 16}, {lux::os::MOD_CTRL, 17}, {lux::os::MOD_ALT, 18}};
  static unsigned ModifierBit(int vk) {
    for (const auto& [bit, key] : kModifiers)
      if (key == vk) return bit;
    return 0;
  }
  std::map<int, std::vector<int>> mHeldFor;
  std::map<int, int> mUsers;     // modifier -> keys held with its bit
  std::map<int, bool> mPressed;  // modifier -> the runner pressed it
  std::vector<int> mAfterFrame;
};

ModifierKeys gModifierKeys;

void Inject(const SInputEvent& e) {
  switch (e.kind) {
    case SInputEvent::Move: luxInject::MouseMove(e.x, e.y); break;
    case SInputEvent::Click: luxInject::Click(e.button, e.x, e.y); break;
    case SInputEvent::Down: luxInject::MouseButton(e.button, true, e.x, e.y); break;
    case SInputEvent::Up: luxInject::MouseButton(e.button, false, e.x, e.y); break;
    case SInputEvent::Key:
      gModifierKeys.Press(e.key, e.modifiers);
      luxInject::KeyPress(e.key, e.modifiers);
      gModifierKeys.ReleaseAfterFrame(e.key);
      break;
    case SInputEvent::KeyDown:
      gModifierKeys.Press(e.key, e.modifiers);
      luxInject::Key(e.key, true, e.modifiers);
      break;
    case SInputEvent::KeyUp:
      luxInject::Key(e.key, false, e.modifiers);
      gModifierKeys.Release(e.key, e.modifiers);
      break;
    case SInputEvent::Wheel: luxInject::Wheel(e.wheel); break;
    case SInputEvent::Close: luxInject::CloseRequest(); break;
    case SInputEvent::FocusLost: luxInject::Focus(false); break;
    case SInputEvent::FocusGained: luxInject::Focus(true); break;
    case SInputEvent::Lua: CScriptHost::Instance().DoString(e.text); break;
    case SInputEvent::Text: luxInject::Type(e.text); break;
  }
}

// The end of a text line's typing in its frame: just after its first console
// key ("`" or "~", the grave-accent key), or npos when it has none.
std::size_t ConsoleKeyEnd(const std::string& text) {
  const std::size_t key = text.find_first_of("`~");
  return key == std::string::npos ? key : key + 1;
}

// Injects the input of a frame. A text line's console key ends the frame's
// input, as keys typed one after another on a keyboard come in frames of
// their own: the console's key takes effect at the end of its frame (or at
// once for the keys after it, which a shown console takes), so the rest of
// the line and the frame's later lines come in the next frame, before its own.
void InjectFrame(std::map<uint64_t, std::vector<SInputEvent>>& events, uint64_t frame) {
  auto it = events.find(frame);
  if (it == events.end()) return;
  const std::vector<SInputEvent>& lines = it->second;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const SInputEvent& e = lines[i];
    const std::size_t end = e.kind == SInputEvent::Text ? ConsoleKeyEnd(e.text) : std::string::npos;
    const bool more = end != std::string::npos && (end < e.text.size() || i + 1 < lines.size());
    if (!more) {
      Inject(e);
      continue;
    }
    SInputEvent typed = e;
    typed.text = e.text.substr(0, end);
    Inject(typed);
    std::vector<SInputEvent> later;
    if (end < e.text.size()) {
      later.push_back(e);
      later.back().text = e.text.substr(end);
    }
    later.insert(later.end(), lines.begin() + static_cast<long>(i) + 1, lines.end());
    std::vector<SInputEvent>& next = events[frame + 1];  // (the map keeps `lines` where it is)
    next.insert(next.begin(), later.begin(), later.end());
    return;
  }
}

}  // namespace

int main(int argc, char** argv) {
  SOptions opt;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    std::string v;
    if (a == "--help" || a == "-h") {
      PrintUsage(std::cout);
      return 0;
    } else if (a == "--game" && next(v)) {
      opt.game = v;
    } else if (a == "--frames" && next(v)) {
      opt.frames = std::strtoull(v.c_str(), nullptr, 10);
      if (opt.frames == 0) return Usage("--frames must be at least 1");
    } else if (a == "--step" && next(v)) {
      opt.step = std::strtof(v.c_str(), nullptr);
      if (!(opt.step > 0.0f)) return Usage("--step must be positive");
    } else if (a == "--shot" && next(v)) {
      std::size_t colon = v.find(':');
      if (colon == std::string::npos) return Usage("--shot takes FRAME:FILE");
      opt.shots[std::strtoull(v.substr(0, colon).c_str(), nullptr, 10)].push_back(Absolute(v.substr(colon + 1)));
    } else if (a == "--input" && next(v)) {
      opt.input = Absolute(v);
    } else if (a == "--expect" && next(v)) {
      opt.expect = Absolute(v);
    } else if (a == "--save-root" && next(v)) {
      opt.saveRoot = Absolute(v);
    } else if (a == "--fresh") {
      opt.fresh = true;
    } else if (a == "--timing") {
      opt.timing = true;
    } else if (a == "--frame-times" && i + 1 < argc) {
      opt.frameTimesWarmup = std::atoi(argv[++i]);
      if (opt.frameTimesWarmup < 0) return Usage("--frame-times needs a warm-up frame count of 0 or more");
    } else if (a == "--frame-phases") {
      opt.framePhases = true;
    } else if (a == "--refuse-thread-starts") {
      opt.refuseThreadStarts = true;
    } else {
      return Usage("unknown or incomplete argument " + a);
    }
  }
  if (opt.game.empty()) return Usage("--game is required");
  if (opt.framePhases && opt.frameTimesWarmup < 0) return Usage("--frame-phases needs --frame-times");

  std::map<uint64_t, std::vector<SInputEvent>> events;
  if (!opt.input.empty()) {
    std::string error;
    if (!ParseInputFile(opt.input, events, error)) return Usage(error);
  }
  std::vector<SExpectation> expectations;
  if (!opt.expect.empty()) {
    std::string error;
    if (!ParseExpectFile(opt.expect, expectations, error)) return Usage(error);
  }
  const std::string runDir = fs::current_path().string();

  // Headless: offscreen video, silent audio (unless the caller chose drivers).
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  // SDL's disk driver, when a caller chooses it, writes its file into the working
  // folder, which is the game folder (often the source tree) while the game runs:
  // unless the caller names the file, it goes into the runner's own folder.
  setenv("SDL_DISKAUDIOFILE", (runDir + "/sdlaudio.raw").c_str(), 0);
  if (!opt.saveRoot.empty()) {
    if (opt.fresh) {
      std::error_code ec;
      fs::remove_all(opt.saveRoot, ec);
    }
    fs::create_directories(opt.saveRoot);
    setenv("XDG_DATA_HOME", opt.saveRoot.c_str(), 1);
  }
  if (chdir(opt.game.c_str()) != 0) return Usage("cannot enter the game folder " + opt.game);
  if (opt.refuseThreadStarts) lux::os::LimitThreadStartsForTests(0);

  bool started = false;
  uint64_t framesRun = 0;
  long renderStamp = -1;
  std::vector<double> frameTimes, frameCpuTimes;
  FramePhases phases;
  double cpuStart = -1, cpuLast = 0;  // the process's CPU time as the measured frames start, and at the last one
  std::chrono::steady_clock::time_point lastPresent;
  std::string saveFolder;
  std::atexit(&EndedWhileRunning);
  gGameRunning = true;
  {
    // The engine's script interface, then the runner's own functions.
    CScriptHost::AddBindings(&RegisterEngineScriptBindings);
    CScriptHost::AddBindings(&RegisterRunnerBindings);
    GameApp app;
    saveFolder = app.GetSaveFolder();
    if (!saveFolder.empty() && saveFolder[0] != '/') saveFolder = Absolute(saveFolder);
    started = app.Init();
    if (started) {
      luxRunnerHooks hooks;
      hooks.fixedStep = opt.step;
      hooks.stopAfterFrames = opt.frames;
      lux::os::MarkStartup("game started (Init)");
      hooks.beforeFrame = [&](uint64_t frame) {
        if (opt.framePhases) phases.Note(FramePhases::kFrameBegun);
        if (frame == 0) lux::os::MarkStartup("first frame begun");
        gModifierKeys.FrameEnded();
        InjectFrame(events, frame);
      };
      if (opt.framePhases) {
        hooks.afterUpdate = [&](uint64_t) { phases.Note(FramePhases::kUpdated); };
        hooks.beforeScene = [&](uint64_t) { phases.Note(FramePhases::kSceneAsked); };
        hooks.sceneBegun = [&](uint64_t) { phases.Note(FramePhases::kSceneBegun); };
      }
      hooks.beforePresent = [&](uint64_t frame) {
        if (opt.framePhases) phases.Note(FramePhases::kDrawn);
        if (frame == 0) lux::os::MarkStartup("first frame drawn");
        const Orrery::CRenderContext* context = Orrery::CRenderContext::GetDefaultContext();
        renderStamp = context ? context->GetFrameStamp() : -1;
        auto it = opt.shots.find(frame);
        if (it == opt.shots.end()) return;
        for (const std::string& path : it->second)
          if (!luxSaveBackBuffer(path)) std::cerr << "lumaris-runner: screenshot " << path << " not written\n";
      };
      if (opt.frameTimesWarmup >= 0) {
        frameTimes.reserve(static_cast<size_t>(opt.frames));
        frameCpuTimes.reserve(static_cast<size_t>(opt.frames));
        // After the frame, its present is done: the time from one present to the next.
        hooks.afterFrame = [&](uint64_t frame) {
          const auto now = std::chrono::steady_clock::now();
          const double cpuNow = bench::ProcessCpuMs();
          if (frame > static_cast<uint64_t>(opt.frameTimesWarmup)) {
            frameTimes.push_back(std::chrono::duration<double, std::milli>(now - lastPresent).count());
            frameCpuTimes.push_back(cpuNow - cpuLast);
          }
          cpuLast = cpuNow;
          if (frame == static_cast<uint64_t>(opt.frameTimesWarmup)) cpuStart = cpuLast;
          lastPresent = now;
          if (opt.framePhases) phases.EndFrame(frame > static_cast<uint64_t>(opt.frameTimesWarmup));
        };
      }
      luxSetRunnerHooks(&hooks);
      app.Run();
      framesRun = luxFrameCounter();
      luxSetRunnerHooks(nullptr);
    }
  }
  gGameRunning = false;
  if (chdir(runDir.c_str()) != 0) return 1;
  std::cout << "frames: " << framesRun << "\n";
  // The code a script's os.exit gave the game, for callers that judge a run
  // by it without an expectation file (tools/lifecycle/lifecycle.py): the
  // runner's own status stays 0 for a run that ended in order.
  const CScriptHost* exitHost = *CScriptHost::InstanceSlot();
  if (exitHost != nullptr && exitHost->ExitAsked()) std::cout << "game exit code: " << exitHost->ExitCode() << "\n";
  if (opt.timing) {
    // When the first frame reached the window (its swap), and the start-up's
    // steps, each at its end, in milliseconds from the launch.
    std::cout << lux::os::StartupReport();
    std::cout.flush();
  }
  if (opt.frameTimesWarmup >= 0) {
    std::cout.flush();
    bench::PrintFrameTimes(frameTimes, cpuStart >= 0 ? cpuLast - cpuStart : -1, &frameCpuTimes);
    if (opt.framePhases) phases.Print();
  }
  if (!started) std::cerr << "lumaris-runner: the game's start-up failed (see " << saveFolder << "app.log)\n";

  SCheckContext ctx;
  ctx.saveFolder = saveFolder;
  ctx.framesRun = framesRun;
  ctx.renderStamp = renderStamp;
  ctx.renderContextOutlivedApp = Orrery::CRenderContext::GetDefaultContext() != nullptr;
  if (exitHost != nullptr && exitHost->ExitAsked()) ctx.gameExitCode = exitHost->ExitCode();
  std::vector<std::string> failures = CheckExpectations(expectations, ctx);
  for (const std::string& f : failures) std::cerr << "FAILED: " << f << "\n";
  if (!failures.empty()) return 3;
  return started ? 0 : 2;
}
