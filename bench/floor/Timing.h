// Times shared by the speed benchmark's programs and the runner's --timing and
// --frame-times (header only: the floor program links no engine code).
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace bench {

// Milliseconds since LUMARIS_T0_NS (nanoseconds of the real-time clock, set by
// the caller just before it started this program), or else since `start`.
inline double MsSinceLaunch(std::chrono::steady_clock::time_point start) {
  if (const char* t0 = std::getenv("LUMARIS_T0_NS")) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const long long ns = static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
    return static_cast<double>(ns - std::atoll(t0)) / 1e6;
  }
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The median (0 for none).
inline double Median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

// The CPU time the whole process (all its threads: with a software GL driver its
// raster threads too) has used, in milliseconds.
inline double ProcessCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// A measured run of frames on the standard output: "frame-ms M", the median, and
// "frame-times T1 T2 ...", every frame's time in order (milliseconds from one
// frame's present to the next), from which bench/speed_table.py sees whether the
// frames slow down over the run; with cpuMs (the process's CPU time over those
// frames, ProcessCpuMs), "frame-cpu-ms C": that per frame. On a machine shared
// with other work the CPU time a frame takes changes far less than its duration.
// With cpuTimes (each frame's CPU time, all threads, in the same order),
// "frame-cpu-times C1 C2 ...": whether the work of a frame grows over the run,
// apart from waits that the machine's other work causes.
inline void PrintFrameTimes(const std::vector<double>& times, double cpuMs = -1,
                            const std::vector<double>* cpuTimes = nullptr) {
  std::printf("frame-ms %.4f\n", Median(times));
  if (cpuMs >= 0 && !times.empty()) std::printf("frame-cpu-ms %.4f\n", cpuMs / static_cast<double>(times.size()));
  std::printf("frame-times");
  for (double t : times) std::printf(" %.3f", t);
  std::printf("\n");
  if (cpuTimes && !cpuTimes->empty()) {
    std::printf("frame-cpu-times");
    for (double t : *cpuTimes) std::printf(" %.3f", t);
    std::printf("\n");
  }
  std::fflush(stdout);
}

// A run of frames timed at each present: Presented(f) right after frame f's
// present (frames from 0; the first `warmup` are not measured), then Print()
// gives what PrintFrameTimes prints for the measured ones.
class FrameRecorder {
 public:
  FrameRecorder(int warmup, int frames) : mWarmup(warmup) {
    mTimes.reserve(static_cast<size_t>(frames));
    mCpuTimes.reserve(static_cast<size_t>(frames));
  }
  void Presented(int f) {
    const double now = SteadyMs(), nowCpu = ProcessCpuMs();
    if (f >= mWarmup) {
      mTimes.push_back(now - mLast);
      mCpuTimes.push_back(nowCpu - mLastCpu);
    }
    if (f == mWarmup - 1) mCpuStart = nowCpu;  // the measured frames start here
    mLast = now;
    mLastCpu = nowCpu;
  }
  void Print() const { PrintFrameTimes(mTimes, ProcessCpuMs() - mCpuStart, &mCpuTimes); }

 private:
  static double SteadyMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
  }
  int mWarmup;
  std::vector<double> mTimes, mCpuTimes;
  double mLast = SteadyMs(), mCpuStart = ProcessCpuMs(), mLastCpu = mCpuStart;
};

}  // namespace bench
