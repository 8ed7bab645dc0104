// One save of the players: 20 players with 500 states each, every one changed
// (state files and the players file, each written atomically with its
// checksum), against floors in the same run: writing the same bytes with the same atomic write (no tree, no
// checksum), and the bare writes without sync. And saves of 10,000 players with
// 10 states each: when one player changed since the last save, and when all did.
// And the player list of 10,000 players: adding them one after another, adding
// or deleting one more among them, and loading them. And a save that refuses a
// player grown to 3,000,000 empty values. And a script's own state file
// loaded beside 10,000 other files.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <fstream>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Orrery/Saving/XMLDocument.h"
#include "src/Base/Saving/Players.h"

namespace fs = std::filesystem;

namespace {

fs::path Folder(const char* name) {
  fs::path p = fs::temp_directory_path() / (std::string("lumaris-bench-") + name + "-" + std::to_string(getpid()));
  fs::remove_all(p);
  fs::create_directories(p / "data");
  return p;
}

void Fill(Orrery::CPlayerProfiles& profiles, const fs::path& folder) {
  profiles.SetPlayersFilePath((folder / "data" / "users.xml").string());
  for (int p = 0; p < 20; ++p) {
    const std::string name = "Player " + std::to_string(p);
    profiles.AddPlayer(name);
    Orrery::SPlayer* player = profiles.GetPlayer(name);
    for (int s = 0; s < 500; ++s)
      player->gameState.AddState("Level" + std::to_string(s / 25) + "_Object" + std::to_string(s), "found",
                                 s % 3 ? "Default" : "CE");
  }
  profiles.SelectPlayerByName("Player 0", true);
}

// Every player changed since the last save: every file is written.
void BM_SavePlayers20x500(benchmark::State& state) {
  const fs::path folder = Folder("save");
  Orrery::CPlayerProfiles profiles;
  Fill(profiles, folder);
  int round = 0;
  for (auto _ : state) {
    ++round;
    for (auto* player : profiles.GetPlayers()) player->gameState.SetState("Round", std::to_string(round));
    benchmark::DoNotOptimize(profiles.SavePlayers());
  }
  size_t bytes = 0;
  for (auto& e : fs::directory_iterator(folder / "data")) bytes += fs::file_size(e.path());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  fs::remove_all(folder);
}
BENCHMARK(BM_SavePlayers20x500)->Unit(benchmark::kMillisecond);

// 10,000 players, saved once; each timed save follows a change of one player
// (or of every player).
void SaveManyPlayers(benchmark::State& state, bool everyPlayerChanges) {
  const fs::path folder = Folder(everyPlayerChanges ? "many-all" : "many-one");
  Orrery::CPlayerProfiles profiles;
  profiles.SetPlayersFilePath((folder / "data" / "users.xml").string());
  constexpr int kPlayers = 10000;
  for (int p = 0; p < kPlayers; ++p) {
    const std::string name = "Player " + std::to_string(p);
    profiles.AddPlayer(name);
  }
  auto& players = profiles.GetPlayers();
  for (int p = 0; p < kPlayers; ++p)
    for (int s = 0; s < 10; ++s) players[p]->gameState.AddState("Level" + std::to_string(s), "found");
  profiles.SelectPlayerByName("Player 0", true);
  if (!profiles.SavePlayers()) state.SkipWithError("the first save failed");
  int round = 0;
  for (auto _ : state) {
    ++round;
    if (everyPlayerChanges) {
      for (auto* player : players) player->gameState.SetState("Round", std::to_string(round));
    } else {
      players[round % kPlayers]->gameState.SetState("Round", std::to_string(round));
    }
    benchmark::DoNotOptimize(profiles.SavePlayers());
  }
  fs::remove_all(folder);
}

void BM_Save10000PlayersOneChanged(benchmark::State& state) { SaveManyPlayers(state, false); }
BENCHMARK(BM_Save10000PlayersOneChanged)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Save10000PlayersAllChanged(benchmark::State& state) { SaveManyPlayers(state, true); }
BENCHMARK(BM_Save10000PlayersAllChanged)->Unit(benchmark::kMillisecond)->Iterations(1);

// 10,000 players with 10 states each, saved once (written directly, so that
// making them costs the same whatever AddPlayer costs); removed at exit.
constexpr int kManyPlayers = 10000;

std::string ManyPlayerName(int p) { return "Player " + std::to_string(p); }

struct SSavedPlayers {
  fs::path folder;
  SSavedPlayers() : folder(Folder("many-saved")) {
    Orrery::CPlayerProfiles profiles;
    profiles.SetPlayersFilePath(UsersFile());
    std::vector<Orrery::XMLDocument::SFileToWrite> files;
    std::vector<std::string> names;
    for (int p = 0; p < kManyPlayers; ++p) {
      names.push_back(ManyPlayerName(p));
      Orrery::SPlayer player(names.back(), profiles.StateFilePath(names.back()));
      for (int s = 0; s < 10; ++s) player.gameState.AddState("Level" + std::to_string(s), "found");
      Orrery::XMLDocument doc("GameState");
      Orrery::CPlayerProfiles::WriteStateDocument(player, doc);
      Orrery::XMLDocument::SFileToWrite file;
      file.path = player.gameState.GetPath();
      file.bytes = doc.GetFileBytes();
      files.push_back(std::move(file));
    }
    Orrery::XMLDocument::WriteFilesAtomically(files);
    Orrery::XMLDocument users("Players");
    Orrery::CPlayerProfiles::WritePlayersDocument(names, &names.front(), users);
    Orrery::XMLDocument::WriteFileAtomically(UsersFile(), users.GetFileBytes());
  }
  ~SSavedPlayers() { fs::remove_all(folder); }
  std::string UsersFile() const { return (folder / "data" / "users.xml").string(); }
};

const SSavedPlayers& SavedPlayers() {
  static const SSavedPlayers saved;
  return saved;
}

// Adding 10,000 players one after another to an empty list.
void BM_Add10000Players(benchmark::State& state) {
  const fs::path folder = Folder("add-many");
  for (auto _ : state) {
    state.PauseTiming();
    auto profiles = std::make_unique<Orrery::CPlayerProfiles>();
    profiles->SetPlayersFilePath((folder / "data" / "users.xml").string());
    state.ResumeTiming();
    for (int p = 0; p < kManyPlayers; ++p) benchmark::DoNotOptimize(profiles->AddPlayer(ManyPlayerName(p)));
    state.PauseTiming();
    profiles.reset();
    state.ResumeTiming();
  }
  fs::remove_all(folder);
}
BENCHMARK(BM_Add10000Players)->Unit(benchmark::kMillisecond)->Iterations(1);

// Loads the profiles of a players file; false unless all 10,000 players loaded.
bool LoadMany(Orrery::CPlayerProfiles& profiles, const std::string& usersFile) {
  profiles.SetPlayersFilePath(usersFile);
  profiles.LoadProfiles();
  return profiles.GetProfilesCount() == kManyPlayers;
}

// The first AddPlayer after loading 10,000 players: the one that makes the
// index of their files.
void BM_FirstAddPlayerAfterLoading10000(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto profiles = std::make_unique<Orrery::CPlayerProfiles>();
    if (!LoadMany(*profiles, SavedPlayers().UsersFile())) state.SkipWithError("the players did not load");
    state.ResumeTiming();
    benchmark::DoNotOptimize(profiles->AddPlayer("New player"));
    state.PauseTiming();
    profiles.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FirstAddPlayerAfterLoading10000)->Unit(benchmark::kMillisecond)->Iterations(3);

// One AddPlayer among the 10,000 loaded players, after the first (each a new
// name: the list grows to 10,500).
void BM_AddPlayerAmong10000(benchmark::State& state) {
  Orrery::CPlayerProfiles profiles;
  if (!LoadMany(profiles, SavedPlayers().UsersFile())) state.SkipWithError("the players did not load");
  profiles.AddPlayer("First new player");
  int added = 0;
  for (auto _ : state) benchmark::DoNotOptimize(profiles.AddPlayer("New player " + std::to_string(added++)));
}
BENCHMARK(BM_AddPlayerAmong10000)->Unit(benchmark::kMicrosecond)->Iterations(500);

// One DeletePlayer among 10,000 loaded players, after a first AddPlayer, each
// deleting its state file (a copy of the saved folder: the list shrinks to 9,500).
void BM_DeletePlayerAmong10000(benchmark::State& state) {
  const fs::path folder = Folder("delete-many");
  fs::copy(SavedPlayers().folder / "data", folder / "data",
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  Orrery::CPlayerProfiles profiles;
  if (!LoadMany(profiles, (folder / "data" / "users.xml").string())) state.SkipWithError("the players did not load");
  profiles.AddPlayer("First new player");
  int deleted = 0;
  for (auto _ : state) benchmark::DoNotOptimize(profiles.DeletePlayer(ManyPlayerName(deleted++ * 7 % kManyPlayers)));
  fs::remove_all(folder);
}
BENCHMARK(BM_DeletePlayerAmong10000)->Unit(benchmark::kMicrosecond)->Iterations(500);

// Loading the 10,000 saved players (the players file and every state file).
void BM_Load10000Players(benchmark::State& state) {
  const std::string users = SavedPlayers().UsersFile();
  for (auto _ : state) {
    Orrery::CPlayerProfiles profiles;
    if (!LoadMany(profiles, users)) state.SkipWithError("the players did not load");
  }
}
BENCHMARK(BM_Load10000Players)->Unit(benchmark::kMillisecond)->Iterations(3);

// The files' bytes, as one save leaves them.
std::vector<std::pair<std::string, std::string>> SavedFiles(const fs::path& folder) {
  Orrery::CPlayerProfiles profiles;
  Fill(profiles, folder);
  profiles.SavePlayers();
  std::vector<std::pair<std::string, std::string>> files;
  for (auto& e : fs::directory_iterator(folder / "data")) {
    std::string bytes(fs::file_size(e.path()), '\0');
    FILE* f = std::fopen(e.path().c_str(), "rb");
    if (f) {
      bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
      std::fclose(f);
    }
    files.emplace_back(e.path().string(), bytes);
  }
  return files;
}

void BM_FloorAtomicWrites(benchmark::State& state) {
  const fs::path folder = Folder("floor-atomic");
  const auto files = SavedFiles(folder);
  for (auto _ : state)
    for (const auto& [path, bytes] : files) Orrery::XMLDocument::WriteFileAtomically(path, bytes);
  fs::remove_all(folder);
}
BENCHMARK(BM_FloorAtomicWrites)->Unit(benchmark::kMillisecond);

void BM_FloorBareWrites(benchmark::State& state) {
  const fs::path folder = Folder("floor-bare");
  const auto files = SavedFiles(folder);
  for (auto _ : state) {
    for (const auto& [path, bytes] : files) {
      int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd < 0) continue;
      benchmark::DoNotOptimize(::write(fd, bytes.data(), bytes.size()));
      ::close(fd);
    }
  }
  fs::remove_all(folder);
}
BENCHMARK(BM_FloorBareWrites)->Unit(benchmark::kMillisecond);

}  // namespace

// A save of a player whose state a script grew to 3,000,000 empty values
// (AddState('', '') in a loop), beside one ordinary player: the first is
// refused, counted beyond the reader's 8 MB without its file being made (it
// was made whole before the refusal, 1.7 GB and seconds of CPU a save). The
// time is the process's CPU time.
void BM_SaveRefusedEmptyValues3M(benchmark::State& state) {
  const fs::path folder = Folder("empty-values");
  Orrery::CPlayerProfiles profiles;
  profiles.SetPlayersFilePath((folder / "data" / "users.xml").string());
  profiles.AddPlayer("Grown");
  profiles.AddPlayer("Other");
  Orrery::CGameState& grown = profiles.GetPlayer("Grown")->gameState;
  for (int i = 0; i < 3000000; ++i) grown.AddState("", "");
  int round = 0;
  for (auto _ : state) {
    profiles.GetPlayer("Other")->gameState.SetState("Round", std::to_string(++round));
    if (profiles.SavePlayers()) state.SkipWithError("the grown player was saved");
  }
  fs::remove_all(folder);
}
BENCHMARK(BM_SaveRefusedEmptyValues3M)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(5);

// A script's own state file loaded again and again in a folder of 10,000
// files (the data folder of 10,000 players): each load removes what killed
// saves of that file left beside it, which takes a look at the folder. The
// folder is listed only when it may have changed since the last look found
// nothing: one look at its stamp while it stays as it was (range 1: it
// changed long ago), a listing every time while it just changed (range 0;
// what every load cost without the stamp). Against reading the same file into
// a state with no look at all (range 2).
void BM_GameStateLoadBeside10000Files(benchmark::State& state) {
  const fs::path folder = Folder("game-state-load");
  const fs::path data = folder / "data";
  for (int i = 0; i < 10000; ++i)
    std::ofstream(data / ("Player " + std::to_string(i) + "_state.xml")) << "<GameState/>";
  Orrery::CGameState saved;
  for (int i = 0; i < 20; ++i) saved.AddState("Value" + std::to_string(i), "x");
  const std::string path = (data / "slot.xml").string();
  saved.Save(path);
  const timespec settled[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 3600, 0}};
  if (state.range(0) != 0) ::utimensat(AT_FDCWD, data.c_str(), settled, 0);
  for (auto _ : state) {
    if (state.range(0) == 0) ::utimensat(AT_FDCWD, data.c_str(), nullptr, 0);  // the folder just changed
    if (state.range(0) == 2) {
      Orrery::XMLDocument doc("");
      Orrery::CGameState loaded;
      if (doc.LoadFile(path)) loaded.ReadFromRoot(*doc.GetRootPtr());
      benchmark::DoNotOptimize(loaded);
    } else {
      Orrery::CGameState loaded;
      benchmark::DoNotOptimize(loaded.Load(path));
    }
  }
  fs::remove_all(folder);
}
BENCHMARK(BM_GameStateLoadBeside10000Files)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
