// Textures that scripts give as numbers are checked against the device's live
// textures: a made-up or freed number is a script error and changes nothing.
#include <gtest/gtest.h>

#include <string>

#include "VisualTestSupport.h"
#include "platform/core/LUX_Gfx.h"
#include "platform/drawing/luxAnimation.h"
#include "script/ScriptLuabind.h"

namespace {

std::string TextureNumber(HTEXTURE t) { return std::to_string(reinterpret_cast<uintptr_t>(t)); }

class ScriptTextures : public visualtest::ScriptTest {};

}  // namespace

TEST_F(ScriptTextures, AnimationSetTextureTakesOnlyLiveTextures) {
  LUX* lux = visualtest::Platform();
  HTEXTURE first = lux->Gfx_CreateTexture(16, 16);
  HTEXTURE second = lux->Gfx_CreateTexture(8, 8);
  ASSERT_TRUE(first && second);
  luxAnimation anim(first, 1, 1.0f, 0, 0, 16, 16);
  host.SetGlobal("anim", &anim);

  EXPECT_TRUE(Run("anim:SetTexture(" + TextureNumber(second) + ")"));
  EXPECT_EQ(second, anim.GetTexture());
  EXPECT_TRUE(Run("assert(anim:GetTexture() == " + TextureNumber(second) + ")"));

  const std::string bad[] = {"12345", "-8", "0.5", TextureNumber(second) + " + 1"};
  for (const std::string& n : bad) {
    EXPECT_FALSE(Run("anim:SetTexture(" + n + ")")) << n;
    EXPECT_EQ(second, anim.GetTexture()) << n;
  }
  lux->Gfx_FreeTexture(second);
  EXPECT_FALSE(luxGfxIsTexture(second));
  EXPECT_FALSE(Run("anim:SetTexture(" + TextureNumber(second) + ")"));  // freed since
  EXPECT_EQ(5u, NewErrors());

  EXPECT_TRUE(Run("anim:SetTexture(0)"));  // no texture
  EXPECT_EQ(nullptr, anim.GetTexture());
  Run("anim = nil");
  lux->Gfx_FreeTexture(first);
}
