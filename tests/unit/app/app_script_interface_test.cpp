/*
 * Tests the engine's script-facing helpers: how script numbers become signed 32-bit integers and
 * the bitwise functions built on that, font settings applied through the resource manager, which
 * web addresses a file may name, and when a delayed cursor change takes effect.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <string>

#include "platform/resources/ResourceManager.h"
#include "platform/text/luxFont.h"
#include "script/ScriptHost.h"
#include "src/Base/GameApp.h"
#include "src/Base/GameAppBindings.h"
#include "support/FakeResourceBackend.h"
#include "support/ScriptValues.h"
#include "support/TempDir.h"

using testsupport::ScriptNumber;

// Doubles are truncated toward zero and taken modulo 2^32: 2147483648 wraps to INT32_MIN,
// 4294967301 to 5, -2147483649 to 2147483647, while 1e300, NaN and the infinities give 0.
TEST(AppScript, NumbersBecomeSigned32BitIntegersModulo2To32) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct {
    double in;
    int32_t out;
  } cases[] = {
      {0, 0},
      {255, 255},
      {-1, -1},
      {2147483647.0, 2147483647},
      {2147483648.0, INT32_MIN},
      {4294967295.0, -1},
      {4294967296.0, 0},
      {4294967296.0 + 5, 5},
      {-2147483649.0, 2147483647},
      {1.9, 1},
      {-1.9, -1},
      {1e300, 0},
      {nan, 0},
      {inf, 0},
      {-inf, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(c.out, ScriptNumberToInt32(c.in)) << c.in;
}

TEST(AppScript, BitwiseFunctionsWorkOnSigned32BitIntegers) {
  // Each argument wraps as above before the operation: 0x80000000 becomes -2147483648, so or-ing 1
  // gives -2147483647; 0xFFFFFFFF is -1, and -1 xor 15 is -16; 4294967296 + 0xF0 wraps to 0xF0,
  // which and 0x1FF leaves unchanged.
  ASSERT_TRUE(
      CScriptHost::Instance().DoString("bw1 = bitwise_not(0)\n"
                                       "bw2 = bitwise_and(-1, 255)\n"
                                       "bw3 = bitwise_or(0x80000000, 1)\n"      // 2^31 wraps to the sign bit
                                       "bw4 = bitwise_xor(0xFFFFFFFF, 0x0F)\n"  // 2^32 - 1 is -1
                                       "bw5 = bitwise_and(0x1FF, 4294967296 + 0xF0)\n"
                                       "bw6 = bitwise_not(-2147483648)\n"));
  EXPECT_EQ(-1, ScriptNumber("bw1"));
  EXPECT_EQ(255, ScriptNumber("bw2"));
  EXPECT_EQ(-2147483647, ScriptNumber("bw3"));
  EXPECT_EQ(-16, ScriptNumber("bw4"));
  EXPECT_EQ(0xF0, ScriptNumber("bw5"));
  EXPECT_EQ(2147483647, ScriptNumber("bw6"));
}

TEST(AppScript, RegisteredFontSettingsWithAndWithoutColour) {
  FakeResourceBackend fake;
  Orrery::CResourceManager manager;
  SetRegisteredFontSettings(manager, "SystemFont", 2.0f, -3.0f, 1.5f, "0x80FF0000");
  // The pointer is kept: later calls must change this same font object, as the check after the
  // third call shows.
  luxFont* font = manager.GetFont("SystemFont").Get();
  ASSERT_NE(nullptr, font);
  EXPECT_EQ(2.0f, font->scale);
  EXPECT_EQ(-3.0f, font->tracking);
  EXPECT_EQ(1.5f, font->lineSpacing);
  EXPECT_EQ(0x80FF0000u, font->GetColor());
  // Decimal colour text; the settings stay in the shared font.
  SetRegisteredFontSettings(manager, "SystemFont", 0.5f, 0.0f, 1.0f, "255");
  EXPECT_EQ(255u, manager.GetFont("SystemFont").Get()->GetColor());
  EXPECT_EQ(0.5f, manager.GetFont("SystemFont").Get()->scale);
  // The script form without a colour is opaque white.
  SetRegisteredFontSettings(manager, "SystemFont", 1.0f, 0.0f, 1.0f, "0xFFFFFFFF");
  EXPECT_EQ(0xFFFFFFFFu, font->GetColor());
  // A font that cannot be loaded changes nothing and does not crash.
  fake.failing.insert("missing.fnt");
  SetRegisteredFontSettings(manager, "missing.fnt", 3.0f, 0.0f, 1.0f, "0");
}

TEST(AppScript, OnlyHttpAndHttpsAddressesAreOpened) {
  testsupport::TempDir dir;
  struct {
    const char* content;
    const char* address;
  } cases[] = {
      {"http://example.org/a?b=c\nsecond line\n", "http://example.org/a?b=c"},
      {"HTTPS://Example.org/\r\n", "HTTPS://Example.org/"},
      {"  https://example.org/x  \n", "https://example.org/x"},
      {"file:///etc/passwd\n", ""},
      {"javascript:alert(1)\n", ""},
      {"/usr/bin/xterm\n", ""},
      {"--help\n", ""},
      {"http://\n", ""},
      {"https://example.org/a b\n", ""},
      {"https://example.org/$(reboot)\x01\n", ""},
      {"\nhttp://example.org/\n", ""},  // only the first line counts
      {"", ""},
  };
  // Each case gets its own numbered file, so one case's content never carries into the next.
  int i = 0;
  for (const auto& c : cases) {
    const std::string path = (dir / ("url" + std::to_string(i++) + ".txt")).string();
    std::ofstream(path, std::ios::binary) << c.content;
    EXPECT_EQ(c.address, GameApp::ReadWebAddress(path)) << c.content;
  }
  EXPECT_EQ("", GameApp::ReadWebAddress((dir / "missing.txt").string()));
}

// Step adds frame time and returns the name once the delay of the latest Set is reached: after Set
// with 0.5 and a 0.3 step, Set with 0.25 starts the count over, so 0.2 gives nothing and the next
// 0.05 reaches 0.25.
TEST(AppScript, PendingCursorIsAppliedByTheFrameWhoseStepEndsItsDelay) {
  SPendingCursor pending;
  EXPECT_EQ("", pending.Step(0.1f));  // none waiting
  pending.Set("CursorHand", 0.0f);    // nothing happens during the call...
  EXPECT_EQ("CursorHand", pending.name);
  EXPECT_EQ("CursorHand", pending.Step(0.016f));  // ...the next frame applies it
  EXPECT_EQ("", pending.Step(0.016f));
  pending.Set("CursorWait", 0.5f);
  EXPECT_EQ("", pending.Step(0.3f));
  pending.Set("CursorTalk", 0.25f);  // a later call replaces name and delay
  EXPECT_EQ("", pending.Step(0.2f));
  EXPECT_EQ("CursorTalk", pending.Step(0.05f));
  pending.Set("CursorOdd", std::numeric_limits<float>::quiet_NaN());  // not a delay: applied at once
  EXPECT_EQ("CursorOdd", pending.Step(0.016f));
}
