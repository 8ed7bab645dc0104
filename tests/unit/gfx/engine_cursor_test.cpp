// The engine's own cursor: the resource script's sprite named by the cursor
// sprite name, drawn at the mouse around its hot spot, only while the system
// cursor is hidden, the mouse is over the window and the engine cursor is on.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/Engine.h"
#include "platform/core/LUX_GfxState.h"
#include "platform/core/LUX_Impl.h"
#include "platform/resources/luxScriptResources.h"
#include "support/RecordingGpuBackend.h"
#include "support/RecordingPlatform.h"

namespace {

using lux::test::gDevice;

// An engine over the platform that the test started, with a resource script of
// two sprites.
class CursorEngine : public SOLVFramework::CEngine {
 public:
  CursorEngine() {
    mResources = std::make_unique<luxScriptResources>();
    mResources->ParseText("cursor.res",
                          "Sprite Cursor { rect = 0, 0, 8, 6 hotspot = 2, 3 }\n"
                          "Sprite Pointer { rect = 0, 0, 4, 4 hotspot = 1, 1 }\n");
  }
};

}  // namespace

TEST(EngineCursor, TheCursorSpriteIsDrawnAtTheMouseWhileTheSystemCursorIsHidden) {
  LUX_Impl* lux = lux::test::MakeRecordingPlatform(&lux::test::MakeRecordingBackend, 160, 120);
  ASSERT_TRUE(lux->System_Initiate()) << lux->System_GetErrorText();
  struct Case {
    const char* what;
    bool hideSystemCursor, mouseInside, engineCursorOn;
    const char* sprite;
    float left, top, right, bottom;  // the quad drawn; 0 width: nothing drawn
  } cases[] = {
      {"the cursor sprite at the mouse, around its hot spot", true, true, true, "Cursor", 38, 27, 46, 33},
      {"the system cursor shown", false, true, true, "Cursor", 0, 0, 0, 0},
      {"the mouse outside the window", true, false, true, "Cursor", 0, 0, 0, 0},
      {"the engine cursor off", true, true, false, "Cursor", 0, 0, 0, 0},
      {"another sprite named as the cursor", true, true, true, "Pointer", 39, 29, 43, 33},
      {"a name the resource script lacks", true, true, true, "Missing", 0, 0, 0, 0},
  };
  {
    CursorEngine engine;  // shares the platform, and finishes it when it ends
    for (const Case& c : cases) {
      engine.SetCursor(c.sprite);
      engine.SetEngineCursorOn(c.engineCursorOn);
      engine.SetMousePos(40, 30);
      lux->System_SetFlag(HideCursor, c.hideSystemCursor);
      lux->mMouseOver = c.mouseInside;
      gDevice->ResetCounts();
      SOLVFramework::CEngine::RenderCallback();
      if (c.right == 0) {
        EXPECT_TRUE(gDevice->draws.empty()) << c.what;
        continue;
      }
      ASSERT_EQ(1u, gDevice->draws.size()) << c.what;
      const auto& v = gDevice->draws[0].vertices;
      ASSERT_EQ(4u, v.size()) << c.what;
      EXPECT_EQ(c.left, v[0].x) << c.what;
      EXPECT_EQ(c.top, v[0].y) << c.what;
      EXPECT_EQ(c.right, v[2].x) << c.what;
      EXPECT_EQ(c.bottom, v[2].y) << c.what;
    }
  }
  lux->ReleaseRef();
  luxGfxState::sBackendFactory = nullptr;
  gDevice = nullptr;
}
