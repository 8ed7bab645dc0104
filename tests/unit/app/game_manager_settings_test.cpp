// The game manager's settings reach the running game: the audio manager's group
// volumes (clamped there, kept as asked in the player), the cursor mode.
#include <gtest/gtest.h>

#include "Orrery/Engine/Application.h"
#include "media/core/AudioManager.h"
#include "src/Base/GameManager/GameManager.h"
#include "support/TempDir.h"

namespace {

class SettingsApp : public Orrery::CApplication {
 public:
  SettingsApp() { mAudioManager = std::make_unique<CAudioManager>(); }
};

}  // namespace

TEST(GameManagerSettings, VolumesAndCursorReachTheGame) {
  SettingsApp app;
  testsupport::TempDir dir("gm-settings");
  CGameManager& gm = CGameManager::Instance();
  gm.SetPlayersFilePath((dir / "data" / "users.xml").string());
  ASSERT_TRUE(gm.AddPlayer("Alice"));
  gm.SelectPlayerByName("Alice", true);

  gm.SetMusicVolume(1.5f);
  gm.SetSoundVolume(0.25f);
  gm.SetVoiceVolume(-1.0f);
  EXPECT_EQ(app.GetAudioManager()->GetMusicVolume(), 1.0f);
  EXPECT_EQ(app.GetAudioManager()->GetSoundVolume(), 0.25f);
  EXPECT_EQ(app.GetAudioManager()->GetVoiceVolume(), 0.0f);
  EXPECT_EQ(gm.GetMusicVolume(), 1.5f);
  EXPECT_EQ(gm.GetVoiceVolume(), -1.0f);

  gm.SetShowCustomCursor(false);
  EXPECT_EQ(app.GetCursorMode(), 3);
  gm.SetShowCustomCursor(true);
  EXPECT_EQ(app.GetCursorMode(), 1);
  gm.SelectPlayerByName("", true);
}
