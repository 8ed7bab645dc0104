/*
 * Loads whole files through the path resolver, and offers logging and a random float whose hooks
 * live in function-local statics guarded by one mutex. WriteLog copies the sink under the lock and
 * calls it after releasing it, so a sink may log or replace hooks itself; RandomFloat calls its
 * source while holding the lock.
 */
#include "platform/luxResourceIO.h"

#include <cstdio>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>

#include "platform/os/PathResolver.h"

namespace lux {
namespace res {
namespace {

std::mutex gHookMutex;
std::function<void(const std::string&)>& LogSink() {
  static std::function<void(const std::string&)> sink;
  return sink;
}
std::function<float(float, float)>& RandomSource() {
  static std::function<float(float, float)> source;
  return source;
}

}  // namespace

bool LoadFile(const std::string& name, std::string& out) {
  // Emptied first, so a failed open leaves out empty.
  out.clear();
  std::ifstream in(lux::os::ResolvePath(name), std::ios::binary);
  if (!in) {
    WriteLog("Can't open file: " + name);
    return false;
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return true;
}

void WriteLog(const std::string& line) {
  std::function<void(const std::string&)> sink;
  {
    std::lock_guard<std::mutex> lock(gHookMutex);
    sink = LogSink();
  }
  if (sink) sink(line);
  // Each line reaches stderr too, with or without a sink.
  std::fprintf(stderr, "%s\n", line.c_str());
}

float RandomFloat(float lo, float hi) {
  {
    std::lock_guard<std::mutex> lock(gHookMutex);
    if (RandomSource()) return RandomSource()(lo, hi);
  }
  // Without a source, a fixed seed repeats the same sequence every run; for lo 2, hi 6 and a draw
  // of 0.25, the result is 3.
  static std::minstd_rand gen(1);
  std::uniform_real_distribution<float> d(0.f, 1.f);
  return lo + (hi - lo) * d(gen);
}

void SetLogSink(std::function<void(const std::string&)> sink) {
  std::lock_guard<std::mutex> lock(gHookMutex);
  LogSink() = std::move(sink);
}

void SetRandomSource(std::function<float(float, float)> source) {
  std::lock_guard<std::mutex> lock(gHookMutex);
  RandomSource() = std::move(source);
}

}  // namespace res
}  // namespace lux
