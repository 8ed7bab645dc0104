// Kill test of the players' saves: a child process saves the profiles in a loop
// and is killed with SIGKILL at a random instant; afterwards every profile must
// load, whole, as the last state saved or the one being saved (never corrupted,
// never older than what was already on disk, never missing), and the load must
// clear the temporary files the killed save left.
//
// With --starts N, the game is started again N times while a first instance
// saves in a loop: before each start a third process that saves players of its
// own in the same folder is killed at a random instant. Every save of the first
// instance must succeed, each start must load its profiles whole, and no
// temporary file of the killed process may be left after a start.
//
// With --game-state, the killed process saves a script's own state file
// (CGameState::Save) in a loop instead: after each kill the file must load
// whole, never older than before, and the load must remove the temporary
// files the killed saves left beside it (and nothing else: a temporary file of
// another name stays).
//
// With --slow-read K as well, each start reads slowly (a slow disk, a busy
// machine): after every K state files it waits until the first instance has
// finished another save, so that every file read before that moment has been
// replaced since, and the numbers the file system gave those files are free
// for the files saved next. No player may be left out of a start's load.
//
//   lumaris-savekill --folder DIR [--trials N [--game-state] | --starts N [--slow-read K]] [--players P]
//                    [--states S] [--max-delay-us U] [--seed X]
//
// Prints one line per 100 trials and a summary; exit code 0 when every trial held.

#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "src/Base/Saving/Players.h"

namespace fs = std::filesystem;
using Orrery::CPlayerProfiles;
using Orrery::SPlayer;

namespace {

struct SOptions {
  std::string folder;
  int trials = 1000, players = 3, states = 50, maxDelayUs = 20000;
  int starts = 0, slowRead = 0;
  bool gameState = false;
  unsigned seed = 0;
};

std::string UsersFile(const SOptions& o) { return (fs::path(o.folder) / "data" / "users.xml").string(); }

int TemporaryFiles(const SOptions& o) {
  int count = 0;
  for (auto& e : fs::directory_iterator(fs::path(o.folder) / "data"))
    if (Orrery::XMLDocument::IsTemporaryFileName(e.path().filename().string())) ++count;
  return count;
}

// Every state of a player holds the player's generation: a torn save shows as a
// mix of generations.
void Stamp(SPlayer& p, long generation, int states) {
  const std::string g = std::to_string(generation);
  p.gameState.SetState("Generation", g);
  for (int i = 0; i < states; ++i) p.gameState.SetState("S" + std::to_string(i), g, i % 2 ? "Odd" : "Even");
  p.preferences.musicVolume = static_cast<float>(generation % 100) / 100.0f;
}

long Generation(SPlayer& p) {
  auto* rec = p.gameState.FindState("Generation");
  return rec ? std::atol(rec->Get(0).c_str()) : -1;
}

// Checks one load; returns an empty string or what went wrong. `seen` holds the
// generation each player had at the previous check.
std::string Check(const SOptions& o, std::vector<long>& seen) {
  CPlayerProfiles profiles;
  profiles.SetPlayersFilePath(UsersFile(o));
  profiles.LoadProfiles();
  if (!profiles.GetLastLoadResult().empty()) return "load result: " + profiles.GetLastLoadResult();
  if (const int left = TemporaryFiles(o)) return std::to_string(left) + " temporary file(s) left after the load";
  if (profiles.GetProfilesCount() != o.players) return "players: " + std::to_string(profiles.GetProfilesCount());
  for (int i = 0; i < o.players; ++i) {
    SPlayer& p = *profiles.GetPlayers()[static_cast<size_t>(i)];
    const long g = Generation(p);
    if (g < seen[static_cast<size_t>(i)])
      return p.name + " went back from " + std::to_string(seen[i]) + " to " + std::to_string(g);
    for (int s = 0; s < o.states; ++s) {
      auto* rec = p.gameState.FindState("S" + std::to_string(s), s % 2 ? "Odd" : "Even");
      if (!rec || std::atol(rec->Get(0).c_str()) != g) return p.name + " holds a torn state";
    }
    if (p.preferences.musicVolume != static_cast<float>(g % 100) / 100.0f) return p.name + " has torn preferences";
    seen[static_cast<size_t>(i)] = g;
  }
  return std::string();
}

[[noreturn]] void SaveForever(const SOptions& o) {
  CPlayerProfiles profiles;
  profiles.SetPlayersFilePath(UsersFile(o));
  profiles.LoadProfiles();
  long g = 0;
  for (SPlayer* p : profiles.GetPlayers()) g = std::max(g, Generation(*p));
  for (;;) {
    ++g;
    for (SPlayer* p : profiles.GetPlayers()) Stamp(*p, g, o.states);
    profiles.SavePlayers();
  }
}

// The players of the process that is killed: in the same folder, listed in a
// players file of their own.
[[noreturn]] void SaveOthersForever(const SOptions& o) {
  CPlayerProfiles profiles;
  profiles.SetPlayersFilePath((fs::path(o.folder) / "data" / "killed.xml").string());
  profiles.LoadProfiles();
  for (int i = 0; i < 12; ++i) profiles.AddPlayer("Killed " + std::to_string(i));
  for (long g = 1;; ++g) {
    for (SPlayer* p : profiles.GetPlayers()) Stamp(*p, g, o.states);
    profiles.SavePlayers();
  }
}

// What the instance that keeps saving has done, shared with the starts.
struct SSaverCounts {
  std::atomic<long> saves{0}, failures{0};
  std::atomic<bool> stop{false};
};

[[noreturn]] void SaveUntilStopped(const SOptions& o, SSaverCounts& counts) {
  CPlayerProfiles profiles;
  profiles.SetPlayersFilePath(UsersFile(o));
  profiles.LoadProfiles();
  long g = 0;
  for (SPlayer* p : profiles.GetPlayers()) g = std::max(g, Generation(*p));
  while (!counts.stop) {
    ++g;
    for (SPlayer* p : profiles.GetPlayers()) Stamp(*p, g, o.states);
    if (!profiles.SavePlayers()) ++counts.failures;
    ++counts.saves;
  }
  _exit(0);
}

// Whether the process has ended (it is left to be waited for).
bool Ended(pid_t pid) {
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

// Waits until the saving instance finished a save after the `before`-th:
// false when it ended first.
bool WaitForSaveAfter(long before, const SSaverCounts& counts, pid_t saver) {
  while (counts.saves == before) {
    if (Ended(saver)) return false;
    usleep(200);
  }
  return true;
}

// A start that reads its players' state files slowly: after every `every`
// files it waits for the saving instance to finish another save.
class CSlowReader : public CPlayerProfiles {
 public:
  CSlowReader(int every, const SSaverCounts& counts, pid_t saver) : mEvery(every), mCounts(counts), mSaver(saver) {}

 protected:
  void StateFileRead(const std::string& /*path*/) override {
    if (mEvery <= 0 || ++mRead % mEvery != 0) return;
    WaitForSaveAfter(mCounts.saves, mCounts, mSaver);
  }

 private:
  int mEvery, mRead = 0;
  const SSaverCounts& mCounts;
  pid_t mSaver;
};

// One start of the game while the first instance saves: what went wrong, or "".
std::string CheckStart(const SOptions& o, std::vector<long>& seen, const SSaverCounts& counts, pid_t saver) {
  CSlowReader profiles(o.slowRead, counts, saver);
  profiles.SetPlayersFilePath(UsersFile(o));
  profiles.LoadProfiles();
  if (!profiles.GetLastLoadResult().empty()) return "load result: " + profiles.GetLastLoadResult();
  if (profiles.GetProfilesCount() != o.players) return "players: " + std::to_string(profiles.GetProfilesCount());
  for (auto& e : fs::directory_iterator(fs::path(o.folder) / "data")) {
    const std::string name = e.path().filename().string();
    if (Orrery::XMLDocument::IsTemporaryFileName(name) && name.rfind("Killed ", 0) == 0)
      return "the killed save's " + name + " was left";
  }
  for (int i = 0; i < o.players; ++i) {
    SPlayer& p = *profiles.GetPlayers()[static_cast<size_t>(i)];
    const long g = Generation(p);
    if (g < seen[static_cast<size_t>(i)]) return p.name + " went back";
    for (int s = 0; s < o.states; ++s) {
      auto* rec = p.gameState.FindState("S" + std::to_string(s), s % 2 ? "Odd" : "Even");
      if (!rec || std::atol(rec->Get(0).c_str()) != g) return p.name + " holds a torn state";
    }
    seen[static_cast<size_t>(i)] = g;
  }
  return std::string();
}

// Kills a process that saves at a random instant; false when none could be made.
bool KillWhileSaving(const SOptions& o, std::mt19937& random, void (*save)(const SOptions&)) {
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) {
    std::perror("fork");
    return false;
  }
  if (child == 0) save(o);
  usleep(static_cast<useconds_t>(std::uniform_int_distribution<int>(0, o.maxDelayUs)(random)));
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  return true;
}

// A script's own state file, beside the players' files.
std::string StateFile(const SOptions& o) { return (fs::path(o.folder) / "data" / "script_state.xml").string(); }
// A temporary file of another name, which the loads must leave alone.
const char kOtherTemporary[] = "notes.xml.tmp-a1B2c3";

int StateTemporaryFiles(const SOptions& o) {
  int count = 0;
  const std::string prefix = fs::path(StateFile(o)).filename().string() + ".tmp-";
  for (auto& e : fs::directory_iterator(fs::path(o.folder) / "data")) {
    const std::string name = e.path().filename().string();
    if (Orrery::XMLDocument::IsTemporaryFileName(name) && name.rfind(prefix, 0) == 0) ++count;
  }
  return count;
}

void StampState(Orrery::CGameState& s, long generation, int states) {
  const std::string g = std::to_string(generation);
  s.SetState("Generation", g);
  for (int i = 0; i < states; ++i) s.SetState("S" + std::to_string(i), g, i % 2 ? "Odd" : "Even");
}

long StateGeneration(Orrery::CGameState& s) {
  auto* rec = s.FindState("Generation");
  return rec ? std::atol(rec->Get(0).c_str()) : -1;
}

[[noreturn]] void SaveStateForever(const SOptions& o) {
  Orrery::CGameState s(StateFile(o));
  for (long g = StateGeneration(s) + 1;; ++g) {
    StampState(s, g, o.states);
    s.Save(StateFile(o));
  }
}

// One load after a kill: what went wrong, or "".
std::string CheckState(const SOptions& o, long& seen) {
  Orrery::CGameState s(StateFile(o));
  if (const int left = StateTemporaryFiles(o)) return std::to_string(left) + " temporary file(s) left after the load";
  if (!fs::exists(fs::path(o.folder) / "data" / kOtherTemporary)) return "another file's temporary file was removed";
  const long g = StateGeneration(s);
  if (g < seen) return "the state went back from " + std::to_string(seen) + " to " + std::to_string(g);
  for (int i = 0; i < o.states; ++i) {
    auto* rec = s.FindState("S" + std::to_string(i), i % 2 ? "Odd" : "Even");
    if (!rec || std::atol(rec->Get(0).c_str()) != g) return "the state is torn";
  }
  seen = g;
  return std::string();
}

int GameStateTrials(const SOptions& o, std::mt19937& random) {
  {
    Orrery::CGameState s;
    StampState(s, 0, o.states);
    if (!s.Save(StateFile(o))) {
      std::fprintf(stderr, "the first save of the state failed\n");
      return 1;
    }
    std::ofstream(fs::path(o.folder) / "data" / kOtherTemporary) << "<GameState>";
  }
  long seen = 0;
  int failures = 0, leftTemporary = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int t = 1; t <= o.trials; ++t) {
    if (!KillWhileSaving(o, random, SaveStateForever)) return 1;
    if (StateTemporaryFiles(o) > 0) ++leftTemporary;
    const std::string problem = CheckState(o, seen);
    if (!problem.empty()) {
      ++failures;
      std::printf("trial %d: %s\n", t, problem.c_str());
    }
    if (t % 100 == 0) std::printf("%d trials, %d failures\n", t, failures);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf(
      "game state kill test: %d trials, %d failures, last generation %ld, %d kills left a temporary file (cleared "
      "at load), %.1f s\n",
      o.trials, failures, seen, leftTemporary, seconds);
  return failures == 0 && leftTemporary > 0 ? 0 : 2;
}

int ConcurrentStarts(const SOptions& o, std::mt19937& random) {
  void* shared = mmap(nullptr, sizeof(SSaverCounts), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared == MAP_FAILED) {
    std::perror("mmap");
    return 1;
  }
  auto* counts = new (shared) SSaverCounts;
  std::fflush(nullptr);
  const pid_t saver = fork();
  if (saver < 0) {
    std::perror("fork");
    return 1;
  }
  if (saver == 0) SaveUntilStopped(o, *counts);
  std::vector<long> seen(static_cast<size_t>(o.players), 0);
  int failures = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int t = 1; t <= o.starts; ++t) {
    if (!KillWhileSaving(o, random, SaveOthersForever)) return 1;
    // Each start while the first instance is saving: wait for its next save.
    const long before = counts->saves;
    const std::string problem = CheckStart(o, seen, *counts, saver);
    if (!problem.empty()) {
      ++failures;
      std::printf("start %d: %s\n", t, problem.c_str());
    }
    if (!WaitForSaveAfter(before, *counts, saver)) {
      std::printf("the saving instance ended\n");
      return 2;
    }
  }
  counts->stop = true;
  int status = 0;
  waitpid(saver, &status, 0);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("concurrent starts: %d starts (%d failed), %ld saves of %d players (%ld failed), %.1f s\n", o.starts,
              failures, counts->saves.load(), o.players, counts->failures.load(), seconds);
  return failures == 0 && counts->failures == 0 ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
  SOptions o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--game-state") {
      o.gameState = true;
      continue;
    }
    if (i + 1 >= argc) break;
    const std::string v = argv[++i];
    if (a == "--folder")
      o.folder = v;
    else if (a == "--trials")
      o.trials = std::atoi(v.c_str());
    else if (a == "--players")
      o.players = std::atoi(v.c_str());
    else if (a == "--states")
      o.states = std::atoi(v.c_str());
    else if (a == "--max-delay-us")
      o.maxDelayUs = std::atoi(v.c_str());
    else if (a == "--starts")
      o.starts = std::atoi(v.c_str());
    else if (a == "--slow-read")
      o.slowRead = std::atoi(v.c_str());
    else if (a == "--seed")
      o.seed = static_cast<unsigned>(std::atoi(v.c_str()));
  }
  if (o.folder.empty() || o.trials < 1 || o.players < 1) {
    std::fprintf(stderr,
                 "usage: lumaris-savekill --folder DIR [--trials N [--game-state] | --starts N [--slow-read K]] "
                 "[--players P] [--states S] [--max-delay-us U] [--seed X]\n");
    return 1;
  }
  fs::remove_all(o.folder);
  std::mt19937 random(o.seed ? o.seed : static_cast<unsigned>(std::random_device{}()));
  if (o.gameState) {
    fs::create_directories(fs::path(o.folder) / "data");
    return GameStateTrials(o, random);
  }
  {
    CPlayerProfiles profiles;
    profiles.SetPlayersFilePath(UsersFile(o));
    profiles.LoadProfiles();
    for (int i = 0; i < o.players; ++i) profiles.AddPlayer("Player " + std::to_string(i));
    profiles.SelectPlayerByName("Player 0", true);
    for (SPlayer* p : profiles.GetPlayers()) Stamp(*p, 0, o.states);
    if (!profiles.SavePlayers()) {
      std::fprintf(stderr, "the first save failed\n");
      return 1;
    }
  }
  if (o.starts > 0) return ConcurrentStarts(o, random);
  std::vector<long> seen(static_cast<size_t>(o.players), 0);
  int failures = 0, leftTemporary = 0;
  long advanced = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int t = 1; t <= o.trials; ++t) {
    const std::vector<long> before = seen;
    if (!KillWhileSaving(o, random, SaveForever)) return 1;
    if (TemporaryFiles(o) > 0) ++leftTemporary;
    const std::string problem = Check(o, seen);
    if (!problem.empty()) {
      ++failures;
      std::printf("trial %d: %s\n", t, problem.c_str());
    }
    if (seen != before) ++advanced;
    if (t % 100 == 0) std::printf("%d trials, %d failures\n", t, failures);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf(
      "save kill test: %d trials, %d failures, %ld trials saw new saves, %d kills left a temporary file (cleared at "
      "load), %.1f s\n",
      o.trials, failures, advanced, leftTemporary, seconds);
  return failures == 0 ? 0 : 2;
}
