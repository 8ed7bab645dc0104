// Kill test of the players' saves: a child process saves the profiles in a loop
// and is killed with SIGKILL at a random instant; afterwards every profile must
// load, whole, as the last state saved or the one being saved (never corrupted,
// never older than what was already on disk, never missing), and the load must
// clear the temporary files the killed save left.
//
//   lumaris-savekill --folder DIR [--trials N] [--players P] [--states S] [--max-delay-us U] [--seed X]
//
// Prints one line per 100 trials and a summary; exit code 0 when every trial held.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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

}  // namespace

int main(int argc, char** argv) {
  SOptions o;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i], v = argv[i + 1];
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
    else if (a == "--seed")
      o.seed = static_cast<unsigned>(std::atoi(v.c_str()));
  }
  if (o.folder.empty() || o.trials < 1 || o.players < 1) {
    std::fprintf(stderr,
                 "usage: lumaris-savekill --folder DIR [--trials N] [--players P] [--states S] "
                 "[--max-delay-us U] [--seed X]\n");
    return 1;
  }
  fs::remove_all(o.folder);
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
  std::mt19937 random(o.seed ? o.seed : static_cast<unsigned>(std::random_device{}()));
  std::uniform_int_distribution<int> delay(0, o.maxDelayUs);
  std::vector<long> seen(static_cast<size_t>(o.players), 0);
  int failures = 0, leftTemporary = 0;
  long advanced = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int t = 1; t <= o.trials; ++t) {
    const std::vector<long> before = seen;
    std::fflush(nullptr);
    pid_t child = fork();
    if (child < 0) {
      std::perror("fork");
      return 1;
    }
    if (child == 0) SaveForever(o);
    usleep(static_cast<useconds_t>(delay(random)));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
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
