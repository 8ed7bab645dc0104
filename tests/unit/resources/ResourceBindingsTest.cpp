/*
 * Drives the script bindings through the CScriptHost singleton. A string table loaded from a
 * temporary file is queried from script. A particle system is handed to script functions, and
 * their effects are checked on the C++ side. The last test keeps a script reference to a system's
 * info record after the system is deleted, and expects every later use to raise the deleted-object
 * error.
 */
#include <gtest/gtest.h>

#include "ResourceTestSupport.h"
#include "platform/drawing/luxParticleSystem.h"
#include "platform/text/TextTable.h"
#include "script/ScriptHost.h"
#include "script/ScriptLuabind.h"
#include "support/ScriptValues.h"

namespace {

TEST(ResourceBindings, TextTableFunctions) {
  TempDir dir;
  std::string path = dir.Write("Texts.csv", "TITLE;Tidesong\nEND_OF_STRINGS;\n");
  CScriptHost& host = CScriptHost::Instance();
  // The path is wrapped in a Lua long string, so backslashes and quotes in a temporary path need
  // no escaping.
  ASSERT_TRUE(host.DoString("SetStringTable([[" + path + "]])"));
  EXPECT_EQ("Tidesong", host.CallFunction<std::string>("GetString", "TITLE"));
  // A missing key yields the "$ NO STRING $" marker followed by the key itself, not an empty
  // string.
  EXPECT_EQ("$ NO STRING $NOPE", host.CallFunction<std::string>("GetString", "NOPE"));
  // WARNING is not in the file, yet it is expected to be present.
  EXPECT_TRUE(host.CallFunction<bool>("HasString", "WARNING"));
  EXPECT_FALSE(host.CallFunction<bool>("HasString", "NOPE"));
  // The table is a process-wide singleton, so it is reset here to keep its strings out of later
  // tests.
  TextTable::Instance().Reset();
}

TEST(ResourceBindings, ParticleSystemFireStopAndDirection) {
  luxParticleSystemInfo info;
  info.nEmission = 10;
  // The system is set up with a lifetime of -1 and equal minimum and maximum particle lives.
  info.fLifetime = -1;
  info.fParticleLifeMin = info.fParticleLifeMax = 5;
  luxParticleSystem ps(info);
  CScriptHost& host = CScriptHost::Instance();
  ASSERT_TRUE(
      host.DoString("function Play(ps) ps:Fire() ps.info.fDirection = 1.5 return ps.info.fDirection end\n"
                    "function Halt(ps) ps:Stop(true) end"));
  EXPECT_FLOAT_EQ(1.5f, host.CallFunction<float>("Play", &ps));
  EXPECT_FLOAT_EQ(1.5f, ps.info.fDirection);  // the system's own record changed
  // Firing leaves the age at -1 until the first step.
  EXPECT_EQ(-1.0f, ps.GetAge());
  ps.Step(1.0f);
  // With an emission of 10, one step of one second leaves ten particles alive, since none has
  // reached its five-second life.
  EXPECT_EQ(10, ps.GetParticlesAlive());
  host.CallFunction("Halt", &ps);
  EXPECT_EQ(0, ps.GetParticlesAlive());
  // Stop(true) removes every live particle at once, and the age then reads -2.
  EXPECT_EQ(-2.0f, ps.GetAge());
}

// "info" is the system's own record while the system lives, and a script
// error once it is gone: before, a kept record was written into freed memory.
TEST(ResourceBindings, ParticleSettingsKeptAfterTheirSystemAreAScriptError) {
  // Value-initialised, so every field of the record starts at zero.
  luxParticleSystemInfo info{};
  auto* ps = new luxParticleSystem(info);
  CScriptHost& host = CScriptHost::Instance();
  host.SetGlobal("ps", ps);
  ASSERT_TRUE(host.DoString("kept = ps.info; kept.fDirection = 0.75"));
  // The write through the kept table reaches the C++ object, so "info" is a live view and not a
  // copy.
  EXPECT_FLOAT_EQ(0.75f, ps->info.fDirection);
  delete ps;
  // Each access runs under pcall, and the error text is stored in a global for C++ to read. The
  // final assignment drops both references so that later tests see no stale globals.
  ASSERT_TRUE(
      host.DoString("local function outcome(f) local ok, e = pcall(f) return ok and 'ok' or tostring(e) end\n"
                    "write = outcome(function() kept.fDirection = 2 end)\n"
                    "read = outcome(function() return kept.fDirection end)\n"
                    "system = outcome(function() return ps.info end)\n"
                    "ps, kept = nil, nil"));
  for (const char* name : {"write", "read", "system"})
    EXPECT_NE(std::string::npos, testsupport::ScriptText(name).find("attempt to use a deleted engine object")) << name;
}

}  // namespace
