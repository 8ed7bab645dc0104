// The cost of a log row: a row that repeats the one before it (only counted)
// against a row that is written, in the HTML game log and app.log, with the
// counter alone and the bare file write (open, append, close) as floors in the
// same run. And a script error raised every frame, from the call to its row.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Orrery/Core/Log/GameLog.h"
#include "platform/core/LUX_Impl.h"
#include "platform/core/RepeatedRows.h"
#include "script/ScriptHost.h"

namespace fs = std::filesystem;

namespace {

// The files written are bounded: at most this many rows are written per run.
constexpr int kWrittenRows = 20000;

const std::string kRow =
    "<strong>Lua error:</strong> attempt to call a nil value (method 'OnDefaultUpdate' of screen 'CTitle' "
    "(data/Scripts/Screens/Title.lua))";

fs::path Folder(const char* name) {
  fs::path p = fs::temp_directory_path() / (std::string("lumaris-bench-") + name + "-" + std::to_string(getpid()));
  fs::remove_all(p);
  fs::create_directories(p);
  return p;
}

// The counter alone: a repeat, and a row that is new (compared with the rows
// kept, then kept). Two rows taking turns make a round of two.
void BM_CounterRepeat(benchmark::State& state) {
  CRepeatedRows rows;
  std::vector<CRepeatedRows::SOutput> out;
  rows.Take(kRow, 0, out);
  for (auto _ : state) benchmark::DoNotOptimize(rows.Take(kRow, 0, out));
}
BENCHMARK(BM_CounterRepeat);

void BM_CounterRoundOfTwo(benchmark::State& state) {
  CRepeatedRows rows;
  std::vector<CRepeatedRows::SOutput> out;
  const std::string other = kRow + " (2)";
  bool flip = false;
  for (auto _ : state) {
    benchmark::DoNotOptimize(rows.Take(flip ? other : kRow, 0, out));
    flip = !flip;
  }
}
BENCHMARK(BM_CounterRoundOfTwo);

void BM_CounterNewRow(benchmark::State& state) {
  // Every row differs from the 16 kept (the most a new row is compared with).
  CRepeatedRows rows;
  std::vector<CRepeatedRows::SOutput> out;
  std::vector<std::string> texts;
  for (int i = 0; i < 64; ++i) texts.push_back(kRow + " " + std::to_string(i));
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(rows.Take(texts[i], 0, out));
    i = (i + 1) % texts.size();
  }
}
BENCHMARK(BM_CounterNewRow);

// Log.html: the same row again and again, or a new row each time.
void GameLogRows(benchmark::State& state, bool repeated) {
  const fs::path folder = Folder("gamelog");
  CGameLog& log = CGameLog::Instance();
  log.SetPath((folder / "Log.html").string());
  log.WriteSystemInfo();
  int n = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(log.WriteMarkup(ELogLevel::Error, repeated ? kRow : kRow + std::to_string(n++)));
  log.SetPath("");
  fs::remove_all(folder);
}
void BM_GameLogRepeatedRow(benchmark::State& state) { GameLogRows(state, true); }
BENCHMARK(BM_GameLogRepeatedRow);
void BM_GameLogWrittenRow(benchmark::State& state) { GameLogRows(state, false); }
BENCHMARK(BM_GameLogWrittenRow)->Iterations(kWrittenRows);

// Log.html on a full disk (the process's file-size limit at the file's size):
// rows that differ in letters (each its own place, none left out by the
// bounds), each refused by the disk. The rows wait and are tried again once a
// second, so a row costs its keeping, not a failing write.
void BM_GameLogRowOnAFullDisk(benchmark::State& state) {
  const fs::path folder = Folder("gamelog-full");
  CGameLog& log = CGameLog::Instance();
  log.SetPath((folder / "Log.html").string());
  log.WriteSystemInfo();
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit full = old;
  full.rlim_cur = static_cast<rlim_t>(fs::file_size(folder / "Log.html"));
  setrlimit(RLIMIT_FSIZE, &full);
  int n = 0;
  for (auto _ : state) {
    std::string letters;
    for (int v = n++; v > 0 || letters.empty(); v /= 26) letters += static_cast<char>('a' + v % 26);
    benchmark::DoNotOptimize(log.WriteMarkup(ELogLevel::Error, kRow + " " + letters));
  }
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, previousHandler);
  log.SetPath("");
  fs::remove_all(folder);
}
BENCHMARK(BM_GameLogRowOnAFullDisk)->Iterations(2000);

// app.log: the same.
void AppLogLines(benchmark::State& state, bool repeated) {
  const fs::path folder = Folder("applog");
  LUX* lux = CreateLuxInterface(LUX_INTERFACE_VERSION);
  lux->System_SetText(LogFile, (folder / "app.log").string().c_str());
  int n = 0;
  for (auto _ : state) lux->System_WriteLog(repeated ? kRow.c_str() : (kRow + std::to_string(n++)).c_str());
  lux->ReleaseRef();
  fs::remove_all(folder);
}
void BM_AppLogRepeatedLine(benchmark::State& state) { AppLogLines(state, true); }
BENCHMARK(BM_AppLogRepeatedLine);
void BM_AppLogWrittenLine(benchmark::State& state) { AppLogLines(state, false); }
BENCHMARK(BM_AppLogWrittenLine)->Iterations(kWrittenRows);

// Floor: the bare append of one line (open, write, close).
void BM_FloorAppendLine(benchmark::State& state) {
  const fs::path folder = Folder("floor");
  const std::string path = (folder / "lines.txt").string();
  for (auto _ : state) {
    FILE* f = std::fopen(path.c_str(), "a");
    std::fputs(kRow.c_str(), f);
    std::fputc('\n', f);
    std::fclose(f);
  }
  fs::remove_all(folder);
}
BENCHMARK(BM_FloorAppendLine)->Iterations(kWrittenRows);

// A script error every frame, from the call to its row counted (the console
// and the file are not touched after the first): a missing function, and a
// function that raises (its report takes a traceback).
void ScriptErrorEveryFrame(benchmark::State& state, const char* function) {
  const fs::path folder = Folder("script-error");
  CGameLog& log = CGameLog::Instance();
  log.SetPath((folder / "Log.html").string());
  log.WriteSystemInfo();
  CScriptHost& host = CScriptHost::Instance();
  host.DoString("function Raises(dt) error('the same fault') end");
  for (auto _ : state) host.CallFunction(function, 0.016);
  log.SetPath("");
  fs::remove_all(folder);
}
void BM_ScriptErrorMissingFunction(benchmark::State& state) { ScriptErrorEveryFrame(state, "NotDefined"); }
BENCHMARK(BM_ScriptErrorMissingFunction);
void BM_ScriptErrorRaised(benchmark::State& state) { ScriptErrorEveryFrame(state, "Raises"); }
BENCHMARK(BM_ScriptErrorRaised);

}  // namespace

BENCHMARK_MAIN();
