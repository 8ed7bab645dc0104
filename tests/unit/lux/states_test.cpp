// State codes of the platform object: defaults, stored values and refusals.
#include <gtest/gtest.h>

#include "platform/core/LUX_Impl.h"

namespace {

// Each test gets the shared interface object in SetUp and drops its reference in TearDown.
// OnlyVersion0x180IsServed shows that the object goes away once its last reference is released, so
// each fixture test starts from fresh defaults.
struct LuxFixture : ::testing::Test {
  LUX* lux = nullptr;
  void SetUp() override { lux = CreateLuxInterface(LUX_INTERFACE_VERSION); }
  void TearDown() override { lux->ReleaseRef(); }
};

}  // namespace

// An unsupported version returns null and creates no object. Two requests for 0x180 return the
// same pointer, and the object stays alive until the second ReleaseRef.
TEST(LuxInterface, OnlyVersion0x180IsServed) {
  EXPECT_EQ(nullptr, CreateLuxInterface(0x181));
  EXPECT_EQ(nullptr, LUX_Impl::Instance());
  LUX* a = CreateLuxInterface(0x180);
  LUX* b = CreateLuxInterface(0x180);
  ASSERT_NE(nullptr, a);
  EXPECT_EQ(a, b);
  a->ReleaseRef();
  EXPECT_NE(nullptr, LUX_Impl::Instance());
  b->ReleaseRef();
  EXPECT_EQ(nullptr, LUX_Impl::Instance());
}

// Unknown codes (bool 7, value 99) read back as false and 0, the same as unset states.
TEST_F(LuxFixture, Defaults) {
  struct {
    luxBoolState s;
    bool v;
  } flags[] = {{Windowed, false},
               {ZBuffer, false},
               {TextureFilter, true},
               {UseSound, true},
               {KeepRunning, false},
               {HideCursor, true},
               {DesktopScaled, false},
               {ClampTextures, false},
               {FramePacing, false},
               {StencilTest, false},
               {static_cast<luxBoolState>(7), false}};
  // Streaming the state code names the failing entry in the test output.
  for (auto& f : flags) EXPECT_EQ(f.v, lux->System_GetFlag(f.s)) << f.s;
  struct {
    luxValueState s;
    int v;
  } values[] = {{ScreenWidth, 800},  {ScreenHeight, 600},  {ScreenBpp, 32},
                {SampleRate, 44100}, {EffectsVolume, 100}, {MusicVolume, 100},
                {StreamVolume, 100}, {FramesPerSecond, 0}, {PowerStatus, -2},
                {DesktopWidth, 800}, {DesktopHeight, 600}, {ContentWidth, -1},
                {ContentHeight, -1}, {StencilMode, 0},     {static_cast<luxValueState>(99), 0}};
  for (auto& v : values) EXPECT_EQ(v.v, lux->System_GetValue(v.s)) << v.s;
  EXPECT_STREQ("LUX", lux->System_GetText(WindowTitle));
  EXPECT_EQ(nullptr, lux->System_GetText(IniFile));
  EXPECT_EQ(nullptr, lux->System_GetText(LogFile));
  EXPECT_EQ(nullptr, lux->System_GetWindowHandle(MainWindow));
  EXPECT_STREQ("", lux->System_GetErrorText());
}

namespace {
// Count how often each toggle callback ran. gBeforeAnswer decides whether the before-callback lets
// the toggle go ahead.
int gBefore = 0, gAfter = 0;
bool gBeforeAnswer = false;
bool BeforeToggle() {
  ++gBefore;
  return gBeforeAnswer;
}
bool AfterToggle() {
  ++gAfter;
  return true;
}
}  // namespace

// A refusal from OnBeforeToggle makes the toggle return false and leaves Windowed unchanged. It
// also resets mPendingToggleTime to -1 and skips OnAfterToggle. An approval stores the flag and
// runs OnAfterToggle once. The before-callback is asked both times, which gives a count of 2.
TEST_F(LuxFixture, ToggleWindowedAsksFirstAndClearsThePendingReturn) {
  LUX_Impl* impl = static_cast<LUX_Impl*>(lux);
  lux->System_SetCallback(OnBeforeToggle, &BeforeToggle);
  lux->System_SetCallback(OnAfterToggle, &AfterToggle);
  gBefore = gAfter = 0;
  // A non-negative pending time is planted so that its reset to -1 can be observed.
  impl->mPendingToggleTime = 5.0f;
  gBeforeAnswer = false;
  EXPECT_FALSE(lux->System_ToggleWindowed());
  EXPECT_FALSE(lux->System_GetFlag(Windowed));
  EXPECT_EQ(-1.0f, impl->mPendingToggleTime);
  EXPECT_EQ(0, gAfter);
  gBeforeAnswer = true;
  EXPECT_TRUE(lux->System_ToggleWindowed());
  EXPECT_TRUE(lux->System_GetFlag(Windowed));  // no device yet: only stored
  EXPECT_EQ(1, gAfter);
  EXPECT_EQ(2, gBefore);
}

// mPacingWait is written directly after pacing is turned on, so that turning pacing off visibly
// zeroes it.
TEST_F(LuxFixture, FlagsAreStoredAndPacingOffClearsTheWait) {
  LUX_Impl* impl = static_cast<LUX_Impl*>(lux);
  lux->System_SetFlag(FramePacing, true);
  impl->mPacingWait = 7;
  lux->System_SetFlag(FramePacing, false);
  EXPECT_EQ(0u, impl->mPacingWait);
  // These five flags have no side effects in this test: setting them true only stores them.
  for (luxBoolState s : {ZBuffer, KeepRunning, DesktopScaled, ClampTextures, StencilTest}) {
    lux->System_SetFlag(s, true);
    EXPECT_TRUE(lux->System_GetFlag(s)) << s;
  }
  lux->System_SetFlag(static_cast<luxBoolState>(7), true);  // unknown code: ignored
  EXPECT_FALSE(lux->System_GetFlag(static_cast<luxBoolState>(7)));
  // Without a window a parent window can be given; it forces windowed mode later.
  lux->System_SetWindowHandle(ParentWindow, reinterpret_cast<luxWindowHandle>(0x10));
  EXPECT_EQ(reinterpret_cast<luxWindowHandle>(0x10), lux->System_GetWindowHandle(ParentWindow));
  // A parent window makes Windowed unchangeable.
  lux->System_SetFlag(Windowed, true);
  EXPECT_FALSE(lux->System_GetFlag(Windowed));
}
