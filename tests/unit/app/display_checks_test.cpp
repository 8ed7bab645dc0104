// The display checks and the choice of the scaled mode's display size, against
// displays described by the test; the cursor's display modes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Orrery/Engine/Application.h"
#include "Orrery/Engine/Cursor.h"
#include "Orrery/Engine/DisplayChecks.h"
#include "platform/core/LUX.h"
#include "platform/resources/luxScriptResources.h"
#include "platform/text/TextTable.h"
#include "support/GameLogCapture.h"

using Orrery::SDisplayDescription;

namespace {

struct DisplayFixture : ::testing::Test {
  SDisplayDescription display;
  void SetUp() override {
    Orrery::SetDisplayDescriptionSource([this] { return display; });
  }
  void TearDown() override { Orrery::SetDisplayDescriptionSource(nullptr); }
  void Describe(int desktopW, int desktopH, std::vector<std::pair<int, int>> modes, int nativeW = 0, int nativeH = 0) {
    display.desktopWidth = desktopW;
    display.desktopHeight = desktopH;
    display.clientWidth = desktopW;
    display.clientHeight = desktopH;
    display.modes = std::move(modes);
    display.nativeWidth = nativeW;
    display.nativeHeight = nativeH;
  }
};

// An application that is never initialised: the checks run against the
// platform object's flags, and messages are recorded instead of shown.
class TestApp : public Orrery::CApplication {
 public:
  std::vector<std::string> messages;
  TestApp() {
    mScreenWidth = 1024;
    mScreenHeight = 768;
  }
  void DisplayMessage(const std::string& title, const std::string& text) override {
    messages.push_back(title + "|" + text);
  }
  void SetDeviceSize(float w, float h) {
    mDeviceWidth = w;
    mDeviceHeight = h;
  }
  void ReadDesktop() { ReadDesktopClientSize(); }
  void Track(float dt) { UpdateCursor(dt); }
  LUX* Lux() { return mLux; }
  // A resource script holding the given declarations (the cursors' pictures).
  void Declare(const std::string& declarations) {
    mResources = std::make_unique<luxScriptResources>();
    mResources->ParseText("cursors.res", declarations);
  }
};

std::string Message(const char* titleKey, const char* textKey) {
  return TextTable::Instance().GetString(titleKey) + "|" + TextTable::Instance().GetString(textKey);
}

}  // namespace

TEST_F(DisplayFixture, DeviceSizeMatchesTheMonitorsShape) {
  const std::vector<std::pair<int, int>> wide = {{1280, 720}, {1366, 768}, {1920, 1080}};
  const std::vector<std::pair<int, int>> square = {{640, 480}, {800, 600}, {1024, 768}, {1280, 960}, {1600, 1200}};
  struct Case {
    const char* what;
    int desktopW, desktopH;
    std::vector<std::pair<int, int>> modes;
    int nativeW, nativeH;
    bool preferAspect;
    float wantW, wantH;
  } cases[] = {
      // 1280x720 and 1920x1080 match the shape equally; 720 is nearer 768.
      {"16:9 monitor", 1920, 1080, wide, 1920, 1080, true, 1280, 720},
      // The size decides first: 1366x768 has the logical height.
      {"size first", 1920, 1080, wide, 1920, 1080, false, 1366, 768},
      // The widest 4:3 mode wins on the signed size error, then gives way to
      // the smaller desktop of the same shape.
      {"4:3 monitor from its modes", 1024, 768, square, 0, 0, true, 1024, 768},
      {"4:3 monitor, large desktop", 1600, 1200, square, 0, 0, true, 1600, 1200},
      // A wide mode bigger than a 4:3 desktop stays (the shapes differ).
      {"wide monitor on a 4:3 desktop", 1024, 768, wide, 1920, 1080, true, 1280, 720},
      // Nothing known about the monitor: the size stays.
      {"no monitor, no modes", 0, 0, {}, 0, 0, true, 800, 600},
      {"a monitor but no modes", 1920, 1080, {}, 1920, 1080, true, 800, 600},
  };
  for (const Case& c : cases) {
    Describe(c.desktopW, c.desktopH, c.modes, c.nativeW, c.nativeH);
    float w = 800, h = 600;
    Orrery::ChooseDeviceSize(1024, 768, w, h, c.preferAspect);
    EXPECT_EQ(c.wantW, w) << c.what;
    EXPECT_EQ(c.wantH, h) << c.what;
  }
}

TEST_F(DisplayFixture, MonitorAspectFromTheMonitorElseTheLargestMode) {
  Describe(1920, 1080, {{1024, 768}}, 1920, 1080);
  EXPECT_NEAR(1.7778f, Orrery::GetMonitorAspect(), 1e-3);
  Describe(1024, 768, {{1024, 768}, {1280, 1024}, {800, 600}});
  EXPECT_NEAR(1.25f, Orrery::GetMonitorAspect(), 1e-3);
  Describe(768, 1024, {{768, 1024}});  // a turned screen: the longer side is the width
  EXPECT_NEAR(1.3333f, Orrery::GetMonitorAspect(), 1e-3);
  Describe(0, 0, {});
  EXPECT_EQ(0.0f, Orrery::GetMonitorAspect());
}

TEST_F(DisplayFixture, ModesAndWideShapes) {
  Describe(1920, 1080, {{1920, 1080}, {1024, 768}});
  EXPECT_TRUE(Orrery::IsDisplayModeSupported(1024.7f, 768.2f));
  EXPECT_FALSE(Orrery::IsDisplayModeSupported(1280, 720));
  EXPECT_FALSE(Orrery::IsDisplayModeSupported(-1, 768));
  struct {
    float w, h;
    bool wide;
  } shapes[] = {{1366, 768, true}, {1280, 1024, false}, {1024, 768, false}, {1000, 0, false}};
  for (const auto& s : shapes) EXPECT_EQ(s.wide, Orrery::IsWideAspectRatio(s.w, s.h)) << s.w << "x" << s.h;
}

TEST_F(DisplayFixture, SystemQuestions) {
  TestApp app;
  Describe(768, 1024, {{768, 1024}});
  EXPECT_TRUE(app.IsPortraitDesktop());
  EXPECT_FALSE(app.CheckDisplayRequirements(768, 1024));  // portrait: refused whatever the modes
  Describe(1920, 1080, {{1920, 1080}, {1024, 768}}, 1920, 1080);
  display.clientHeight = 1040;
  EXPECT_FALSE(app.IsPortraitDesktop());
  EXPECT_TRUE(app.IsWideDesktop());
  EXPECT_TRUE(app.CheckDisplayRequirements(1024, 768));
  EXPECT_FALSE(app.CheckDisplayRequirements(800, 600));
  int w = 0, h = 0;
  app.GetWorkAreaSize(w, h);
  EXPECT_EQ(1920, w);
  EXPECT_EQ(1040, h);
  app.GetDesktopSize(w, h);
  EXPECT_EQ(1080, h);
}

TEST_F(DisplayFixture, ChecksForceRefuseAndSwitchModes) {
  // A 1024x768 screen with a panel: windowed mode cannot show the game.
  Describe(1024, 768, {{1024, 768}, {800, 600}});
  display.clientHeight = 740;
  TestApp app;
  app.SetDeviceSize(1024, 768);
  LUX* lux = app.Lux();
  lux->System_SetFlag(Windowed, true);
  app.ReadDesktop();
  EXPECT_TRUE(app.IsResolutionSupported());
  app.ForceFullScreenIfNeeded();
  EXPECT_TRUE(app.IsForcedFullScreen());
  EXPECT_FALSE(lux->System_GetFlag(Windowed));
  // Every later toggle to a window is refused with the message.
  EXPECT_FALSE(app.CanToggleWindowed());
  app.SwitchWindowMode(false, true);  // silent: no message, no switch
  EXPECT_FALSE(lux->System_GetFlag(Windowed));
  ASSERT_EQ(1u, app.messages.size());
  EXPECT_EQ(Message("WARNING", "CANNOT_SWITCH_WINDOWED"), app.messages[0]);

  // The platform's own toggle asks the same question.
  lux->System_SetCallback(OnBeforeToggle, [] { return false; });
  EXPECT_FALSE(lux->System_ToggleWindowed());
  EXPECT_FALSE(lux->System_GetFlag(Windowed));
}

TEST_F(DisplayFixture, UnsupportedResolutionAndForcedWindow) {
  // 800x600 and nothing else: the game cannot be shown at all.
  Describe(800, 600, {{800, 600}});
  TestApp app;
  app.SetDeviceSize(800, 600);
  app.ReadDesktop();
  EXPECT_TRUE(app.IsFullScreenSupported());  // the device size is a mode
  app.SetDeviceSize(1024, 768);
  EXPECT_FALSE(app.IsResolutionSupported());

  // A desktop that shows the window but no full-screen mode of either size:
  // full screen switches to a window (the message goes to the message box).
  Describe(1280, 1024, {{1280, 1024}});
  app.ReadDesktop();
  LUX* lux = app.Lux();
  lux->System_SetFlag(Windowed, false);
  EXPECT_TRUE(app.IsResolutionSupported());
  app.ForceWindowIfNeeded();
  EXPECT_TRUE(lux->System_GetFlag(Windowed));
  app.SwitchWindowMode(true, false);  // refused: full screen is not supported
  EXPECT_TRUE(lux->System_GetFlag(Windowed));
  ASSERT_EQ(1u, app.messages.size());
  EXPECT_EQ(Message("WARNING", "FULLSCREEN_NOT_SUPPORTED"), app.messages[0]);
}

TEST(WindowModeKey, AltEnterSaysWhenTheDisplayOffersNoFullScreenMode) {
  // SDL's offscreen driver offers one display mode, 1024x768: a 64x48 game
  // reaches full screen through the scaled mode at that size, and no other.
  struct Case {
    int desktopW, desktopH;
    bool fullScreenAfter, told;
  } cases[] = {{1024, 768, true, false}, {800, 600, false, true}};
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  for (const Case& c : cases) {
    LUX* lux = CreateLuxInterface(LUX_INTERFACE_VERSION);
    lux->System_SetFlag(Windowed, true);
    lux->System_SetFlag(UseSound, false);
    lux->System_SetValue(ScreenWidth, 64);
    lux->System_SetValue(ScreenHeight, 48);
    lux->System_SetValue(DesktopWidth, c.desktopW);
    lux->System_SetValue(DesktopHeight, c.desktopH);
    ASSERT_TRUE(lux->System_Initiate()) << lux->System_GetErrorText();
    {
      TestApp app;  // shares the platform, and finishes it when it ends
      app.ToggleWindowMode();
      EXPECT_EQ(c.fullScreenAfter, app.IsFullScreen()) << c.desktopW;
      if (c.told) {
        ASSERT_EQ(1u, app.messages.size());
        EXPECT_EQ(Message("WARNING", "FULLSCREEN_NOT_SUPPORTED"), app.messages[0]);
      } else {
        EXPECT_TRUE(app.messages.empty());
      }
    }
    lux->ReleaseRef();
  }
}

TEST_F(DisplayFixture, ScaledModeChosenWhenTheGamesSizeIsNoMode) {
  Describe(1920, 1080, {{1920, 1080}, {1280, 720}});
  TestApp app;
  app.SetDeviceSize(1280, 720);
  app.ReadDesktop();
  LUX* lux = app.Lux();
  lux->System_SetFlag(Windowed, false);
  lux->System_SetFlag(DesktopScaled, false);
  app.ChooseScaledMode();
  EXPECT_TRUE(lux->System_GetFlag(DesktopScaled));
  // A device size that is no mode turns the scaled mode off again.
  app.SetDeviceSize(1366, 768);
  app.ChooseScaledMode();
  EXPECT_FALSE(lux->System_GetFlag(DesktopScaled));
  // Nothing is chosen for a window.
  lux->System_SetFlag(Windowed, true);
  app.SetDeviceSize(1280, 720);
  app.ChooseScaledMode();
  EXPECT_FALSE(lux->System_GetFlag(DesktopScaled));
}

TEST(Cursors, ModesNamedCursorsAndRefreshes) {
  TestApp app;
  LUX* lux = app.Lux();
  EXPECT_EQ(2, app.GetCursorMode());
  const int start = app.GetCursorRefreshCount();
  app.SetCursorMode(2);  // already stored: nothing happens
  EXPECT_EQ(start, app.GetCursorRefreshCount());
  struct {
    int mode;
    bool hidden;
  } modes[] = {{1, true}, {2, false}, {0, true}, {3, false}, {4, false}};
  for (const auto& m : modes) {
    app.SetCursorMode(m.mode);
    EXPECT_EQ(m.mode, app.GetCursorMode());
    EXPECT_EQ(m.hidden, lux->System_GetFlag(HideCursor)) << m.mode;
  }
  app.SetCursorMode(7);  // kept, changes nothing on screen
  EXPECT_EQ(7, app.GetCursorMode());
  EXPECT_FALSE(lux->System_GetFlag(HideCursor));

  // Named cursors are made once; asking for the current one does nothing.
  app.SetCustomCursor("CursorDefault");
  auto first = app.GetCursor();
  ASSERT_TRUE(first);
  EXPECT_EQ("CursorDefault", first->GetName());
  EXPECT_FALSE(first->IsPictureBesideArrow());
  EXPECT_EQ(nullptr, first->GetAnimation());  // no resource script: no picture
  const int refreshes = app.GetCursorRefreshCount();
  app.SetCustomCursor("CursorDefault");
  EXPECT_EQ(refreshes, app.GetCursorRefreshCount());
  app.SetCustomCursor("CursorActive");
  EXPECT_TRUE(app.GetCursor()->IsPictureBesideArrow());
  app.SetCustomCursor("CursorDefault");
  EXPECT_EQ(first.get(), app.GetCursor().get());
}

TEST(Cursors, TrackingOffKeepsTheModeWhenTheMouseIsOutside) {
  TestApp app;
  app.SetCursorMode(1);
  app.SetTrackMouseOutsideWindow(false);
  app.Track(0.1f);  // no window: the mouse is outside
  EXPECT_EQ(1, app.GetCursorMode());
  app.SetTrackMouseOutsideWindow(true);
  app.Track(0.1f);
  EXPECT_EQ(0, app.GetCursorMode());  // hidden while outside
  // Tracking turned off while it hides the cursor gives the game's mode back (it
  // stayed hidden for good: nothing tracked the mouse any more to show it).
  app.SetTrackMouseOutsideWindow(false);
  EXPECT_EQ(1, app.GetCursorMode());
  EXPECT_TRUE(app.Lux()->System_GetFlag(HideCursor));  // mode 1: the game draws its own
  app.Track(0.1f);
  EXPECT_EQ(1, app.GetCursorMode());
}

TEST(Cursors, ACursorWithoutAPictureKeepsTheSystemArrowInModeOne) {
  testsupport::GameLogCapture log;
  TestApp app;
  app.Declare("Animation CursorGlass { frames = 1 }");
  LUX* lux = app.Lux();
  app.SetCursorMode(1);
  struct {
    const char* cursor;
    int mode;
    bool hidden;
  } steps[] = {
      {"CursorGlass", 1, true},    // its picture is drawn in place of the system cursor
      {"CursorActive", 1, false},  // no picture: the arrow stays
      {"CursorActive", 2, false},  // the arrow of mode 2
      {"CursorActive", 1, false},  // back to mode 1 with it
      {"CursorGlass", 1, true},    // a picture again
      {"CursorActive", 1, false},  // made once: no second row
  };
  for (const auto& s : steps) {
    app.SetCustomCursor(s.cursor);
    app.SetCursorMode(s.mode);
    EXPECT_EQ(s.hidden, lux->System_GetFlag(HideCursor)) << s.cursor << " in mode " << s.mode;
  }
  EXPECT_EQ(1u, log.Count("Cursor CursorActive has no animation")) << log.Text();
  EXPECT_EQ(0u, log.Count("Cursor CursorGlass has no animation"));
}
