// Real input under an X server: xdotool's mouse and key events reach the
// platform's queue as the same events that the runner injects.
#include <gtest/gtest.h>

#include <SDL.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/LUX_Impl.h"
#include "platform/core/RunnerHooks.h"

// The POSIX process environment is passed to spawned tools, so they inherit the DISPLAY that the
// test sets.
extern char** environ;

namespace {

// The shell builtin `command -v` exits with 0 only when the tool is found, so std::system returns
// 0 exactly in that case.
bool OnPath(const char* tool) {
  std::string cmd = std::string("command -v ") + tool + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

// args is taken by value so that data() yields the mutable char* that posix_spawnp needs. The
// child's stdout and stderr go to /dev/null. The result is -1 if the spawn fails. The caller must
// reap or kill the child.
pid_t Spawn(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  return rc == 0 ? pid : -1;
}

// An X server of our own on a free display number.
struct Xserver {
  // -1 means no server is running; Stop acts only on a positive pid.
  pid_t pid = -1;
  std::string display;
  bool Start() {
    // The search starts at 90 + pid % 50, so pid 1234 starts at :124. Numbers that already have a
    // lock file are skipped.
    for (int n = 90 + static_cast<int>(getpid() % 50); n < 200; ++n) {
      std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
      if (access(lock.c_str(), F_OK) == 0) continue;
      display = ":" + std::to_string(n);
      pid = Spawn({"Xvfb", display, "-screen", "0", "640x480x24", "-nolisten", "tcp"});
      if (pid < 0) return false;
      // The loop waits up to 100 × 50 ms = 5 s for the server's socket. If the socket never
      // appears, the server is stopped and the next display number is tried.
      for (int i = 0; i < 100; ++i) {
        if (access(("/tmp/.X11-unix/X" + std::to_string(n)).c_str(), F_OK) == 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      Stop();
    }
    return false;
  }
  void Stop() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      int st;
      waitpid(pid, &st, 0);
      pid = -1;
    }
  }
  ~Xserver() { Stop(); }
};

// Seen holds the fields compared between real and injected input. Coordinates are compared
// exactly, so both paths must yield identical floats.
struct Seen {
  int type, key, character;
  float x, y;
  bool operator==(const Seen& o) const {
    return type == o.type && key == o.key && character == o.character && x == o.x && y == o.y;
  }
};

std::vector<Seen> gSeen;
std::chrono::steady_clock::time_point gDeadline;

// Each frame drains the queue and keeps everything except mouse moves. Returning true ends the
// loop: either at least four events have been kept with a key-up last, or the deadline has passed.
bool CollectFrame() {
  InputEvent e;
  while (LUX_Impl::Instance()->Input_PopEvent(&e))
    if (e.type != INPUT_MOUSEMOVE) gSeen.push_back({e.type, e.key, e.character, e.x, e.y});
  const bool done = gSeen.size() >= 4 && gSeen.back().type == INPUT_KEYUP;
  return done || std::chrono::steady_clock::now() > gDeadline;
}

}  // namespace

TEST(XInput, XdotoolEventsMatchInjectedOnes) {
  if (!OnPath("Xvfb") || !OnPath("xdotool")) GTEST_SKIP() << "Xvfb or xdotool missing";
  Xserver x;
  ASSERT_TRUE(x.Start());
  setenv("DISPLAY", x.display.c_str(), 1);
  setenv("SDL_VIDEODRIVER", "x11", 1);
  // SDL picks its video driver when the subsystem starts. If an earlier test in this process
  // started it with another driver, it is shut down here so that Initiate picks up x11.
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_QuitSubSystem(SDL_INIT_VIDEO);

  LUX_Impl* lux = static_cast<LUX_Impl*>(CreateLuxInterface(LUX_INTERFACE_VERSION));
  lux->System_SetFlag(Windowed, true);
  lux->System_SetValue(ScreenWidth, 320);
  lux->System_SetValue(ScreenHeight, 240);
  lux->System_SetText(WindowTitle, "lux-xinput-test");
  ASSERT_TRUE(lux->System_Initiate()) << lux->System_GetErrorText();
  lux->System_SetFlag(KeepRunning, true);
  lux->System_SetCallback(OnFrame, &CollectFrame);

  // xdotool finds the window by the title set above, focuses it, moves the pointer to (10, 20)
  // inside it, left-clicks and presses a. The title must match for the search to succeed.
  pid_t tool = Spawn({"xdotool", "search", "--sync", "--name", "lux-xinput-test", "windowfocus", "--sync", "%1",
                      "mousemove", "--window", "%1", "10", "20", "click", "1", "key", "a"});
  ASSERT_GT(tool, 0);
  gSeen.clear();
  // The deadline ends the loop even if no real events arrive; the size checks then fail instead of
  // hanging.
  gDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  ASSERT_TRUE(lux->System_Start());
  int st;
  waitpid(tool, &st, 0);
  std::vector<Seen> real = gSeen;

  // The same input through the runner's injection.
  gSeen.clear();
  // The events are queued before the loop starts. With the deadline already passed, the first
  // frame drains them and ends the loop.
  luxInject::MouseMove(10, 20);
  luxInject::Click(LUX_LBUTTON, 10, 20);
  luxInject::KeyPress('A');
  gDeadline = std::chrono::steady_clock::now();
  ASSERT_TRUE(lux->System_Start());
  std::vector<Seen> injected = gSeen;

  // The interface is released before the X server is stopped, while its window's display still
  // exists.
  lux->ReleaseRef();
  x.Stop();

  // The injected 'A' and xdotool's a must yield the same key and character fields.
  ASSERT_EQ(4u, injected.size());
  ASSERT_EQ(injected.size(), real.size());
  for (size_t i = 0; i < real.size(); ++i)
    EXPECT_TRUE(injected[i] == real[i]) << "event " << i << ": real type " << real[i].type << " key " << real[i].key
                                        << " char " << real[i].character << " at " << real[i].x << "," << real[i].y;
}
