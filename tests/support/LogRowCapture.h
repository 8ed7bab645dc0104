#pragma once
// The rows that code below the logs writes (platform/os/LogRows.h), kept for one
// test ("W text" for a Warning, "E text" for an Error, "I text" for an Info row);
// the game log's bridge is put back afterwards. Rows may come from any thread.

#include <gtest/gtest.h>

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

// The one row a refused thread start writes (lux::os::StartThread): "W <what>:
// no thread could be started (<why>); <consequence>".
inline void ExpectThreadRefusedRow(const std::vector<std::string>& rows, const std::string& what,
                                   const std::string& consequence) {
  ASSERT_EQ(1u, rows.size());
  EXPECT_EQ(0u, rows[0].find("W " + what + ": no thread could be started (")) << rows[0];
  EXPECT_NE(std::string::npos, rows[0].find("; " + consequence)) << rows[0];
}

}  // namespace testsupport
