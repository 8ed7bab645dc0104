#pragma once
// An X server of the test's own (Xvfb), for the unit tests that need a real
// window system. The server picks a free display number itself and writes it to
// a pipe once it accepts connections (-displayfd), so tests that run side by
// side never race for a number.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <SDL.h>

#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace testsupport {

inline bool OnPath(const char* tool) {
  std::string cmd = std::string("command -v ") + tool + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

// Starts a program with its output thrown away; `keepFd` (when not -1) is
// handed to it as descriptor 3. -1 when it cannot be started.
inline pid_t Spawn(std::vector<std::string> args, int keepFd = -1) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  if (keepFd >= 0) posix_spawn_file_actions_adddup2(&fa, keepFd, 3);
  int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  return rc == 0 ? pid : -1;
}

// The exit status of a started program (waits for it).
inline int WaitFor(pid_t pid) {
  int st = -1;
  if (pid > 0) waitpid(pid, &st, 0);
  return st;
}

struct Xserver {
  pid_t pid = -1;
  std::string display;
  // Starts the server with one screen of that size ("WIDTHxHEIGHTxDEPTH");
  // false when it did not start.
  bool Start(const std::string& screen = "640x480x24") {
    int fds[2];
    if (pipe(fds) != 0) return false;
    pid = Spawn({"Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp"}, fds[1]);
    close(fds[1]);
    std::string number;
    char c;
    // Blocks until the server is ready or has ended (the pipe then closes).
    while (pid > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) return false;
    display = ":" + number;
    return true;
  }
  // Starts the server and points SDL's video at it (the X11 driver, started
  // afresh on first use).
  bool StartForSdl(const std::string& screen = "640x480x24") {
    if (!Start(screen)) return false;
    setenv("DISPLAY", display.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return true;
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

}  // namespace testsupport
