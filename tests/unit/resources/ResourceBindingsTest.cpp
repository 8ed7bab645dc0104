#include <gtest/gtest.h>

#include "ResourceTestSupport.h"
#include "platform/drawing/luxParticleSystem.h"
#include "platform/text/TextTable.h"
#include "script/ScriptHost.h"
#include "script/ScriptLuabind.h"

namespace {

TEST(ResourceBindings, TextTableFunctions) {
  TempDir dir;
  std::string path = dir.Write("Texts.csv", "TITLE;Tidesong\nEND_OF_STRINGS;\n");
  CScriptHost& host = CScriptHost::Instance();
  ASSERT_TRUE(host.DoString("SetStringTable([[" + path + "]])"));
  EXPECT_EQ("Tidesong", host.CallFunction<std::string>("GetString", "TITLE"));
  EXPECT_EQ("$ NO STRING $NOPE", host.CallFunction<std::string>("GetString", "NOPE"));
  EXPECT_TRUE(host.CallFunction<bool>("HasString", "WARNING"));
  EXPECT_FALSE(host.CallFunction<bool>("HasString", "NOPE"));
  TextTable::Instance().Reset();
}

TEST(ResourceBindings, ParticleSystemFireStopAndDirection) {
  luxParticleSystemInfo info;
  info.nEmission = 10;
  info.fLifetime = -1;
  info.fParticleLifeMin = info.fParticleLifeMax = 5;
  luxParticleSystem ps(info);
  CScriptHost& host = CScriptHost::Instance();
  ASSERT_TRUE(
      host.DoString("function Play(ps) ps:Fire() ps.info.fDirection = 1.5 return ps.info.fDirection end\n"
                    "function Halt(ps) ps:Stop(true) end"));
  EXPECT_FLOAT_EQ(1.5f, host.CallFunction<float>("Play", &ps));
  EXPECT_FLOAT_EQ(1.5f, ps.info.fDirection);  // the system's own record changed
  EXPECT_EQ(-1.0f, ps.GetAge());
  ps.Step(1.0f);
  EXPECT_EQ(10, ps.GetParticlesAlive());
  host.CallFunction("Halt", &ps);
  EXPECT_EQ(0, ps.GetParticlesAlive());
  EXPECT_EQ(-2.0f, ps.GetAge());
}

}  // namespace
