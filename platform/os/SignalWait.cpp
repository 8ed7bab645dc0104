#include "platform/os/SignalWait.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "platform/os/Threads.h"

namespace lux::os {

namespace {

constexpr int kEndSignals[] = {SIGTERM, SIGINT};

// The write end of the pipe on which the handler below passes a signal on.
std::atomic<int> gSignalPipe{-1};

void PassSignalOn(int signal) {
  const int savedErrno = errno;
  const int fd = gSignalPipe.load();
  if (fd >= 0) {
    const unsigned char byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = write(fd, &byte, 1);
  }
  errno = savedErrno;
}

// The processes whose parent is this one.
std::set<pid_t> ChildProcesses() {
  std::set<pid_t> children;
  const pid_t self = getpid();
  std::error_code ec;
  for (std::filesystem::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(it->path() / "stat");
    std::string stat;
    if (!std::getline(in, stat)) continue;
    // "pid (command) state ppid ...": the command may hold blanks and parentheses.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(stat.substr(close + 1));
    std::string state;
    long parent = 0;
    if (fields >> state >> parent && parent == self) children.insert(static_cast<pid_t>(std::atol(name.c_str())));
  }
  return children;
}

struct SPipe {
  int read = -1, write = -1;
  bool Open() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    read = fds[0];
    write = fds[1];
    return true;
  }
  ~SPipe() {
    if (read >= 0) close(read);
    if (write >= 0) close(write);
  }
  // The last byte waiting in the pipe, or -1.
  int Drain() const {
    unsigned char byte = 0;
    int last = -1;
    while (::read(read, &byte, 1) == 1) last = byte;
    return last;
  }
};

}  // namespace

int WaitEndingOnSignal(const std::function<void()>& wait) {
  SPipe signals, done;
  if (!signals.Open() || !done.Open()) {
    wait();
    return 0;
  }
  const std::set<pid_t> before = ChildProcesses();
  struct sigaction handler {
  }, previous[std::size(kEndSignals)];
  handler.sa_handler = PassSignalOn;
  sigemptyset(&handler.sa_mask);
  gSignalPipe.store(signals.write);
  for (size_t i = 0; i < std::size(kEndSignals); ++i) {
    sigaction(kEndSignals[i], &handler, &previous[i]);
    // A signal the program was started to ignore (SIGINT in the background) stays ignored.
    if (previous[i].sa_handler == SIG_IGN) sigaction(kEndSignals[i], &previous[i], nullptr);
  }

  std::thread waiter;
  const bool started =
      StartThread("Message box", "it waits on the main thread, and a request to end the program waits for it", waiter,
                  [&wait, &done] {
                    // The signals go to the thread that waits for them (and to no child this
                    // thread starts: they inherit the mask).
                    sigset_t mask;
                    sigemptyset(&mask);
                    for (int s : kEndSignals) sigaddset(&mask, s);
                    pthread_sigmask(SIG_BLOCK, &mask, nullptr);
                    wait();
                    const unsigned char byte = 1;
                    [[maybe_unused]] const ssize_t written = write(done.write, &byte, 1);
                  });
  if (!started) {
    // No thread to wait on (none to be had): the call waits here, as it did
    // before the signals were watched.
    gSignalPipe.store(-1);
    for (size_t i = 0; i < std::size(kEndSignals); ++i) sigaction(kEndSignals[i], &previous[i], nullptr);
    // A request that came meanwhile goes on to the handler in place.
    if (const int received = signals.Drain(); received > 0) {
      raise(received);
      return received;
    }
    wait();
    return 0;
  }

  int ended = 0;
  for (;;) {
    pollfd fds[2] = {{done.read, POLLIN, 0}, {signals.read, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;  // cannot wait for both: wait for the call alone
    }
    if (fds[0].revents != 0) break;
    const int received = signals.Drain();
    if (received <= 0) continue;
    ended = received;
    bool stopped = false;
    for (pid_t child : ChildProcesses())
      if (before.count(child) == 0) stopped = kill(child, SIGKILL) == 0 || stopped;
    if (!stopped) {
      // Nothing to stop that would end the wait: the process ends by the signal.
      gSignalPipe.store(-1);
      signal(received, SIG_DFL);
      raise(received);
    }
  }
  waiter.join();
  gSignalPipe.store(-1);
  // A request that came with the call's own end.
  if (const int received = signals.Drain(); received > 0 && ended == 0) ended = received;
  for (size_t i = 0; i < std::size(kEndSignals); ++i) sigaction(kEndSignals[i], &previous[i], nullptr);
  if (ended != 0) raise(ended);
  return ended;
}

bool IgnoreFileSizeLimitSignal() {
  struct sigaction current {};
  if (sigaction(SIGXFSZ, nullptr, &current) != 0) return false;
  const bool installed = (current.sa_flags & SA_SIGINFO) != 0;
  if (installed || current.sa_handler != SIG_DFL) return !installed && current.sa_handler == SIG_IGN;
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  return sigaction(SIGXFSZ, &ignore, nullptr) == 0;
}

}  // namespace lux::os
