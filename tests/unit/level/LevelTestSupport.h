// Shared set-up of the level tests: the visual test platform, the game's object
// factory, and pictures whose alpha is known in memory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Orrery/Core/Log/GameLog.h"
#include "Orrery/Engine/Animation.h"
#include "Orrery/Engine/Application.h"
#include "platform/drawing/luxParticleSystem.h"
#include "platform/pictures/TextureLoad.h"
#include "src/Game/GameObject.h"
#include "src/Game/PlayField.h"
#include "src/Game/ScriptObjectHolder.h"
#include "support/FileText.h"
#include "support/PictureFiles.h"
#include "support/TempDir.h"
#include "unit/visual/VisualTestSupport.h"

namespace leveltest {

// A w x h picture, hot spot in the centre, opaque everywhere except the listed texels.
inline Orrery::CAnimation* Picture(int w, int h, std::vector<std::pair<int, int>> clear = {}) {
  Orrery::CAnimation* p = Orrery::CAnimation::CreateEmpty(w, h);
  std::vector<uint8_t> alpha(static_cast<size_t>(w * h), 0xFF);
  for (auto [x, y] : clear) alpha[static_cast<size_t>(y * w + x)] = 0;
  SetTextureAlpha(p->GetTexture(), w, h, alpha);
  return p;
}

// The level a play field belongs to: its script object (the level's Lua
// table), the panel and inventory a test sets, and the names of the objects
// found.
struct FakeLevel : CPlayFieldLevel {
  CScriptedGameScreen::SScriptObject script;
  CScriptedGameScreen* panel = nullptr;
  CScriptedGameScreen* inventory = nullptr;
  std::vector<std::string> found;
  Orrery::CGameScreen* GetLevelGameScreen() override { return nullptr; }
  const CScriptedGameScreen::SScriptObject* GetScriptObject() override { return &script; }
  CScriptedGameScreen* GetPanel() override { return panel; }
  CScriptedGameScreen* GetInventory() override { return inventory; }
  bool RefusesFind(CGameObject*) override { return false; }
  bool OnObjectFound(CGameObject* o) override {
    found.push_back(o->GetName());
    return true;
  }
};

// The game log written into a folder of the test's own while it lives.
class LogCapture {
 public:
  LogCapture() {
    CGameLog::Instance().SetPath((dir.path() / "Log.html").string());
    CGameLog::Instance().WriteSystemInfo();
  }
  ~LogCapture() { CGameLog::Instance().SetPath(""); }
  // How often the text is in the log.
  size_t Count(const std::string& text) const {
    const std::string log = testsupport::ReadFile(dir.path() / "Log.html");
    size_t n = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
  }
  testsupport::TempDir dir{"level-log"};
};

// A particle file of a steady system: 100 particles a second living 10 s.
inline std::string WriteParticleFile(const std::filesystem::path& folder) {
  const std::string file = (folder / "p.psi").string();
  visualtest::WriteSteadyParticleFile(file, 20);
  return file;
}

class LevelTest : public visualtest::ScriptTest {
 protected:
  void SetUp() override {
    visualtest::ScriptTest::SetUp();
    Orrery::CApplication::SetFactory(std::make_shared<Orrery::CFactory>());
  }
  CGameObject* Object(const std::string& name, float x, float y, float z, int w = 20, int h = 20) {
    return new CGameObject(name, Picture(w, h), x, y, z, 0, 1, 1);
  }
};

}  // namespace leveltest
