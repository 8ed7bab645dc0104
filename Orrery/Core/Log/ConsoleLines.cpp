/*
 * Keeps console lines posted from any thread in one mutex-guarded queue of at most 1000, dropping
 * the oldest first; the main thread takes and empties it with TakePostedConsoleLines.
 */
#include "Orrery/Core/Log/ConsoleLines.h"

#include <deque>
#include <mutex>

namespace Orrery {
namespace {

constexpr std::size_t kMaxWaitingLines = 1000;

// Function-local statics are built on first call, so a line posted during static initialisation
// still finds them.
std::mutex& Lock() {
  static std::mutex m;
  return m;
}
std::deque<std::string>& Waiting() {
  static std::deque<std::string> lines;
  return lines;
}

}  // namespace

void PostConsoleLine(const std::string& line) {
  std::lock_guard<std::mutex> g(Lock());
  Waiting().push_back(line);
  while (Waiting().size() > kMaxWaitingLines) Waiting().pop_front();
}

std::vector<std::string> TakePostedConsoleLines() {
  std::lock_guard<std::mutex> g(Lock());
  // Copying and clearing under one lock means a line posted meanwhile is taken next time, never
  // lost or taken twice.
  std::vector<std::string> lines(Waiting().begin(), Waiting().end());
  Waiting().clear();
  return lines;
}

}  // namespace Orrery
