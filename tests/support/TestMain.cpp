// The main of every unit test program. As in the game's start-up, the texture
// loader's messages go to the game log, and the engine's script interface is
// added to the script host (a test adds its own probe classes with
// CScriptHost::AddBindings; they register after these).
#include <gtest/gtest.h>

#include "Orrery/Core/Log/LogBridges.h"
#include "script/ScriptHost.h"
#include "src/Base/ScriptBindings.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  Orrery::InstallLogBridges();
  CScriptHost::AddBindings(&RegisterEngineScriptBindings);
  const int result = RUN_ALL_TESTS();
  // As the game ends: the script state closes (its finalizers run) before the
  // process's exit destroys what its bindings reach.
  if (CScriptHost* host = *CScriptHost::InstanceSlot()) host->Close();
  return result;
}
