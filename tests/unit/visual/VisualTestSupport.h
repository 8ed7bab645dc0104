// Shared set-up of the visual entity tests: a started platform on SDL's offscreen
// driver (texture sizes need a device), the script host with helpers, and an
// entity list per test.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "bench/BenchPlatform.h"
#include "framework/EntityManager.h"
#include "platform/core/LUX_Impl.h"
#include "platform/drawing/luxParticleSystem.h"
#include "script/ScriptHost.h"
#include "support/PictureFiles.h"
#include "support/ScriptValues.h"

namespace visualtest {

// The platform for the whole test program, or null when no device can start.
inline LUX* Platform() {
  static LUX* lux = StartBenchPlatform();  // the benchmarks' offscreen start
  return lux;
}

// Writes a particle file for an endless system of 100 white particles a second
// that live 10 s and fly at `speed` pixels a second, straight up.
inline bool WriteSteadyParticleFile(const std::string& path, float speed) {
  luxParticleSystemInfo info;
  info.nEmission = 100;
  info.fLifetime = -1;
  info.fParticleLifeMin = info.fParticleLifeMax = 10;
  info.fSpeedMin = info.fSpeedMax = speed;
  info.fSizeStart = info.fSizeEnd = 1;
  info.colColorStart = info.colColorEnd = luxFloatColor(1, 1, 1, 1);
  unsigned char bytes[luxParticleSystemInfo::kFileSize];
  info.WriteTo(bytes);
  return testsupport::WriteFile(path, std::string(reinterpret_cast<char*>(bytes), sizeof bytes));
}

class ScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Platform()) GTEST_SKIP() << "no graphics device";
    errorsBefore = host.ErrorCount();
  }
  void TearDown() override { host.DoString("collectgarbage()"); }
  unsigned long NewErrors() const { return host.ErrorCount() - errorsBefore; }
  bool Run(const std::string& chunk) { return host.DoString(chunk); }
  double Number(const std::string& expr) { return testsupport::ScriptNumber(expr); }
  std::string String(const std::string& expr) { return testsupport::ScriptText(expr); }

  CEntityManager list;
  CScriptHost& host = CScriptHost::Instance();
  unsigned long errorsBefore = 0;
};

}  // namespace visualtest
