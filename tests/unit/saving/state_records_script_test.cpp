// A game state's records as scripts hold them: "GetState" gives the stored
// record itself (adding to it changes the state), and once the state lets it
// go every use is the deleted-object error. Before, a kept record read and
// wrote the freed record.
#include <gtest/gtest.h>

#include <string>

#include "script/ScriptLuabind.h"
#include "src/Base/Saving/Players.h"
#include "support/PictureFiles.h"
#include "support/ScriptValues.h"
#include "support/TempDir.h"

namespace {

struct SLettingGo {
  const char* how;
  const char* get;    // the record's GetState call on the state `s`
  const char* chunk;  // lets it go
};

const SLettingGo kLettingGo[] = {
    {"RemoveState", "s:GetState('a')", "s:RemoveState('a')"},
    {"RemoveState with a tag", "s:GetState('b', 'T')", "s:RemoveState('b', 'T')"},
    {"RemoveStateValue of its last values", "s:GetState('a')",
     "s:RemoveStateValue('a', '1') s:RemoveStateValue('a', '2')"},
    {"Clear", "s:GetState('a')", "s:Clear()"},
    {"Clear of its tag", "s:GetState('b', 'T')", "s:Clear('T')"},
    {"Clear with an empty tag", "s:GetState('b', 'T')", "s:Clear('')"},
    {"Load", "s:GetState('a')", "s:Load(file)"},
    {"the state assigned to a player's", "s:GetState('a')", "player.gameState = CGameState('') s = player.gameState"},
    {"the state collected", "s:GetState('a')", "s = nil collectgarbage() collectgarbage()"},
};

TEST(StateRecordsInScripts, ARecordIsTheStatesOwnUntilTheStateLetsItGo) {
  testsupport::TempDir dir{"state-records"};
  const std::string file = (dir / "state.xml").string();
  ASSERT_TRUE(testsupport::WriteFile(file,
                                     "<GameState><Data><Tags><Tag Name=\"Default\"><State Name=\"x\" "
                                     "Value=\"1\"/></Tag></Tags></Data></GameState>"));
  CScriptHost& host = CScriptHost::Instance();
  Orrery::SPlayer player("Reader", (dir.path() / "Reader_state.xml").string());
  host.SetGlobal("player", &player);
  host.SetGlobal("file", file);
  for (const SLettingGo& c : kLettingGo) {
    SCOPED_TRACE(c.how);
    const bool isPlayers = std::string(c.chunk).find("player") != std::string::npos;
    ASSERT_TRUE(host.DoString(std::string("s = ") + (isPlayers ? "player.gameState" : "CGameState('')") +
                              " s:AddState('a', '1') s:AddState('b', '1', 'T') r = " + c.get +
                              " r:AddValue('2') live = " + c.get + ":GetSize()"));
    EXPECT_EQ(2, testsupport::ScriptNumber("live"));
    ASSERT_TRUE(host.DoString(c.chunk));
    for (const char* use : {"r:GetSize()", "r:Get(0)", "r:AddValue('3')", "r:HasValue('1')"}) {
      ASSERT_TRUE(host.DoString(std::string("ok, err = pcall(function() return ") + use + " end)"));
      EXPECT_EQ("false", testsupport::ScriptText("ok")) << use;
      EXPECT_NE(std::string::npos, testsupport::ScriptText("err").find("attempt to use a deleted engine object"))
          << use;
    }
  }
  // SetState changes the value a record holds: the record stays.
  ASSERT_TRUE(host.DoString("s = CGameState('') s:AddState('a', '1') r = s:GetState('a') s:SetState('a', '2')"));
  EXPECT_EQ("2", testsupport::ScriptText("r:Get(0)"));
  ASSERT_TRUE(host.DoString("s, r, ok, err, live, player, file = nil"));
}

}  // namespace
