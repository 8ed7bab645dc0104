// Textures that scripts give as numbers are checked against the device's live
// textures: a made-up or freed number is a script error and changes nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/core/LUX_Gfx.h"
#include "platform/core/LUX_Impl.h"
#include "platform/drawing/luxAnimation.h"
#include "script/ScriptLuabind.h"

namespace {

// Gives a handle as the decimal number a script would pass, so script and device name the same
// texture.
std::string Number(HTEXTURE t) { return std::to_string(reinterpret_cast<uintptr_t>(t)); }

}  // namespace

TEST(ScriptTextures, AnimationSetTextureTakesOnlyLiveTextures) {
  // Overwrite flag 0 keeps any driver already chosen in the environment; otherwise the device runs
  // without a window or sound card.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  LUX* lux = LUX_Impl::AcquireInstance();
  lux->System_SetValue(ScreenWidth, 160);
  lux->System_SetValue(ScreenHeight, 120);
  lux->System_SetFlag(Windowed, true);
  lux->System_SetFlag(UseSound, false);
  // Without a device the test skips, but releases its reference first.
  if (!lux->System_Initiate()) {
    lux->ReleaseRef();
    GTEST_SKIP() << "no OpenGL 3.3 device";
  }
  {
    HTEXTURE first = lux->Gfx_CreateTexture(16, 16);
    HTEXTURE second = lux->Gfx_CreateTexture(8, 8);
    ASSERT_TRUE(first && second);
    luxAnimation anim(first, 1, 1.0f, 0, 0, 16, 16);
    CScriptHost& host = CScriptHost::Instance();
    host.SetGlobal("anim", &anim);

    EXPECT_TRUE(host.DoString("anim:SetTexture(" + Number(second) + ")"));
    EXPECT_EQ(second, anim.GetTexture());
    EXPECT_TRUE(host.DoString("assert(anim:GetTexture() == " + Number(second) + ")"));

    const unsigned long errors = host.ErrorCount();
    // An unknown number, a negative, a fraction, and one past a live handle.
    const std::string bad[] = {"12345", "-8", "0.5", Number(second) + " + 1"};
    for (const std::string& n : bad) {
      EXPECT_FALSE(host.DoString("anim:SetTexture(" + n + ")")) << n;
      EXPECT_EQ(second, anim.GetTexture()) << n;
    }
    lux->Gfx_FreeTexture(second);
    EXPECT_FALSE(luxGfxIsTexture(second));
    EXPECT_FALSE(host.DoString("anim:SetTexture(" + Number(second) + ")"));  // freed since
    // Five failed calls: the four bad numbers plus the freed one, each counted once.
    EXPECT_EQ(errors + 5, host.ErrorCount());

    // Zero is accepted and clears the texture.
    EXPECT_TRUE(host.DoString("anim:SetTexture(0)"));  // no texture
    EXPECT_EQ(nullptr, anim.GetTexture());
    // Drops the script's reference to the stack object before the block ends.
    host.DoString("anim = nil");
    lux->Gfx_FreeTexture(first);
  }
  // The inner block ends first, so the animation is gone before the device shuts down.
  lux->System_Finish();
  lux->ReleaseRef();
}
