// Masks: geometry, defaults, the stencil switch and the mask entity's type.
#include <gtest/gtest.h>

#include "Orrery/Engine/Mask.h"
#include "VisualTestSupport.h"
#include "script/ScriptLuabind.h"

namespace {

class Masks : public visualtest::ScriptTest {
 protected:
  void TearDown() override {
    // The platform is shared across tests, and a type-1 mask's Render leaves its stencil test on,
    // so it is switched off first.
    visualtest::Platform()->System_SetFlag(StencilTest, false);
    Run("m, am = nil, nil");
    ScriptTest::TearDown();
  }
};

TEST_F(Masks, GeometryAndDefaults) {
  ASSERT_TRUE(Run("m = CreateMask(100, 50); m:SetHotSpot(50, 25)"));
  auto* m = luabind::object_cast<Orrery::CMask*>(luabind::globals(host.GetState())["m"]);
  EXPECT_EQ(0x9FFFFFFFu, m->quad.v[0].col);
  EXPECT_EQ(0x8018, m->quad.blend);
  EXPECT_EQ(0, Number("m:GetStencilState()"));
  // With hot spot (50, 25) on a 100 x 50 mask, drawing at (200, 300) puts corner 0 at (150, 275)
  // and the opposite corner 2 at (250, 325).
  m->Draw(200, 300);
  EXPECT_EQ(150, m->quad.v[0].x);
  EXPECT_EQ(275, m->quad.v[0].y);
  EXPECT_EQ(250, m->quad.v[2].x);
  EXPECT_EQ(325, m->quad.v[2].y);
  // A default-built mask differs from CreateMask's: it is 1024 wide and fully opaque white.
  luxMask screen;
  EXPECT_EQ(1024, screen.width);
  EXPECT_EQ(0xFFFFFFFFu, screen.quad.v[0].col);
}

TEST_F(Masks, TypesSwitchTheStencilTest) {
  LUX* lux = visualtest::Platform();
  ASSERT_TRUE(Run("am = CreateAnimationMask('m', CreateMask(10, 10), 0, 0, 0, 0, 1, 1); am:SetType(1)"));
  EXPECT_EQ(1, Number("am:GetMask():GetStencilState()"));
  auto* am = luabind::object_cast<Orrery::CAnimationMask*>(luabind::globals(host.GetState())["am"]);
  // Render applies the mask's type to the platform flag: type 1 turns the stencil test on, type 0
  // turns it off.
  am->Render();
  EXPECT_TRUE(lux->System_GetFlag(StencilTest));
  ASSERT_TRUE(Run("am:SetType(0)"));
  am->Render();
  EXPECT_FALSE(lux->System_GetFlag(StencilTest));
  // A new mask keeps its own stencil mode until the type is set again.
  ASSERT_TRUE(Run("am:SetType(1); am:SetMask(CreateMask(5, 5))"));
  EXPECT_EQ(0, Number("am:GetMask():GetStencilState()"));
  EXPECT_EQ(1, Number("am:GetType()"));
  EXPECT_EQ(0u, NewErrors());
}

}  // namespace
