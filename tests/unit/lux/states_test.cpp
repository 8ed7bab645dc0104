// State codes of the platform object: defaults, stored values and refusals.
#include <gtest/gtest.h>

#include "platform/LUX_Impl.h"

namespace {

struct LuxFixture : ::testing::Test {
  LUX* lux = nullptr;
  void SetUp() override { lux = CreateLuxInterface(LUX_INTERFACE_VERSION); }
  void TearDown() override { lux->ReleaseRef(); }
};

bool ReturnTrue() { return true; }

}  // namespace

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

TEST_F(LuxFixture, Defaults) {
  struct { luxBoolState s; bool v; } flags[] = {
      {Windowed, false}, {ZBuffer, false}, {TextureFilter, true}, {UseSound, true}, {KeepRunning, false},
      {HideCursor, true}, {DesktopScaled, false}, {ClampTextures, false}, {FramePacing, false},
      {StencilTest, false}, {static_cast<luxBoolState>(7), false}};
  for (auto& f : flags) EXPECT_EQ(f.v, lux->System_GetFlag(f.s)) << f.s;
  struct { luxValueState s; int v; } values[] = {
      {ScreenWidth, 800}, {ScreenHeight, 600}, {ScreenBpp, 32}, {SampleRate, 44100}, {EffectsVolume, 100},
      {MusicVolume, 100}, {StreamVolume, 100}, {FramesPerSecond, 0}, {PowerStatus, -2}, {DesktopWidth, 800},
      {DesktopHeight, 600}, {ContentWidth, -1}, {ContentHeight, -1}, {StencilMode, 0},
      {static_cast<luxValueState>(99), 0}};
  for (auto& v : values) EXPECT_EQ(v.v, lux->System_GetValue(v.s)) << v.s;
  EXPECT_STREQ("LUX", lux->System_GetText(WindowTitle));
  EXPECT_EQ(nullptr, lux->System_GetText(IniFile));
  EXPECT_EQ(nullptr, lux->System_GetText(LogFile));
  EXPECT_EQ(nullptr, lux->System_GetWindowHandle(MainWindow));
  EXPECT_STREQ("", lux->System_GetErrorText());
}
