#pragma once
// The rows that code below the logs writes (platform/os/LogRows.h), kept for one
// test ("W text" for a Warning, "E text" for an Error, "I text" for an Info row);
// the game log's bridge is put back afterwards. Rows may come from any thread.

#include <mutex>
#include <string>
#include <vector>

#include "Orrery/Core/Log/LogBridges.h"
#include "platform/os/LogRows.h"

namespace testsupport {

class LogRowCapture {
 public:
  LogRowCapture() {
    {
      std::lock_guard<std::mutex> g(Mutex());
      Rows().clear();
    }
    lux::os::SetLogRowSink(&Keep);
  }
  ~LogRowCapture() { Orrery::InstallLogBridges(); }
  LogRowCapture(const LogRowCapture&) = delete;
  LogRowCapture& operator=(const LogRowCapture&) = delete;

  std::vector<std::string> Taken() const {
    std::lock_guard<std::mutex> g(Mutex());
    return Rows();
  }

 private:
  static std::mutex& Mutex() {
    static std::mutex m;
    return m;
  }
  static std::vector<std::string>& Rows() {
    static std::vector<std::string> rows;
    return rows;
  }
  static void Keep(lux::os::ELogRowLevel level, const char* text) {
    const char* label = level == lux::os::ELogRowLevel::Warning ? "W "
                        : level == lux::os::ELogRowLevel::Error ? "E "
                                                                : "I ";
    std::lock_guard<std::mutex> g(Mutex());
    Rows().push_back(label + std::string(text));
  }
};

}  // namespace testsupport
