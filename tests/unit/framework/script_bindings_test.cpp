// The entity engine's script classes, run through the real script host.
#include <gtest/gtest.h>

#include <string>

#include "Orrery/Engine/AnimationEffectorEx.h"
#include "framework/Entity.h"
#include "framework/EntityManager.h"
#include "script/ScriptHost.h"

using SOLVFramework::CEntity;

namespace {

class EntityScripts : public ::testing::Test {
 protected:
  CEntityManager list;
  CScriptHost& host = CScriptHost::Instance();
  unsigned long errorsBefore = 0;
  void SetUp() override { errorsBefore = host.ErrorCount(); }
  unsigned long NewErrors() const { return host.ErrorCount() - errorsBefore; }
  bool Run(const std::string& chunk) { return host.DoString(chunk); }
  double Number(const std::string& expr) {
    Run("__result = " + expr);
    lua_State* L = host.GetState();
    lua_getglobal(L, "__result");
    double v = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return v;
  }
  std::string String(const std::string& expr) {
    Run("__result = tostring(" + expr + ")");
    lua_State* L = host.GetState();
    lua_getglobal(L, "__result");
    std::string v = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
    lua_pop(L, 1);
    return v;
  }
  void TearDown() override { Run("parent, child, e, eff, holder = nil, nil, nil, nil, nil; collectgarbage()"); }
};

TEST_F(EntityScripts, BuildATreeAndReadScreenValues) {
  ASSERT_TRUE(Run(R"(
    parent = CreateAutoRegisterEntity()
    parent:SetName("root")
    parent:SetXY(100, 100)
    parent:SetScaleX(2); parent:SetScaleY(3)
    parent:SetAngle(math.pi / 2)
    child = CreateAutoRegisterEntity()
    child:SetName("kid")
    child:AttachTo(parent)
    child:SetXY(0, 10)
    child:SetOpacity(1.5)
  )"));
  EXPECT_NEAR(70.0, Number("child:GetScrX()"), 1e-3);
  EXPECT_NEAR(100.0, Number("child:GetScrY()"), 1e-3);
  EXPECT_EQ(1.0, Number("child:GetOpacity()"));
  EXPECT_EQ("root", String("child:GetParent():GetName()"));
  EXPECT_EQ("nil", String("parent:GetParent()"));
  list.Update(0);
  EXPECT_NE(nullptr, list.FindEntityByName("root.kid"));
  EXPECT_EQ(0u, NewErrors());
}

TEST_F(EntityScripts, UsingADeletedEntityIsAScriptErrorNotACrash) {
  ASSERT_TRUE(Run("e = CreateAutoRegisterEntity(); e:SetName('doomed')"));
  list.Update(0);
  ASSERT_TRUE(Run("e:Destroy()"));
  ASSERT_TRUE(Run("e:SetX(5)"));  // destroyed but not deleted yet: still usable
  list.Update(0);                 // deleted here
  EXPECT_FALSE(Run("e:SetX(6)"));
  EXPECT_FALSE(Run("local x = e:GetName()"));
  EXPECT_FALSE(Run("local p = CreateAutoRegisterEntity(); p:AttachTo(e)"));
  EXPECT_EQ(3u, NewErrors());
  ASSERT_TRUE(Run("ok, msg = pcall(function() e:Hide() end)"));
  EXPECT_EQ("false", String("ok"));
  EXPECT_NE(std::string::npos, String("msg").find("deleted engine object")) << String("msg");
}

TEST_F(EntityScripts, AttachToItselfOrADescendantIsRefused) {
  ASSERT_TRUE(Run(R"(
    parent = CreateAutoRegisterEntity(); parent:SetName("a")
    child = CreateAutoRegisterEntity(); child:SetName("b")
    child:AttachTo(parent)
  )"));
  EXPECT_FALSE(Run("parent:AttachTo(parent)"));
  EXPECT_FALSE(Run("parent:AttachTo(child)"));
  EXPECT_EQ(2u, NewErrors());
  EXPECT_EQ("nil", String("parent:GetParent()"));
  EXPECT_TRUE(Run("child:AttachTo(nil)"));  // nil changes nothing
  EXPECT_EQ("a", String("child:GetParent():GetName()"));
}

TEST_F(EntityScripts, FocusFunctionsIgnoreNil) {
  EXPECT_TRUE(Run("SetFocusTo(nil); ReleaseFocus(nil)"));
  ASSERT_TRUE(Run("e = CreateAutoRegisterEntity(); SetFocusTo(e); SetFocusTo(e)"));
  EXPECT_EQ(1u, list.GetFocusStack().size());
  EXPECT_EQ(0u, NewErrors());
}

TEST_F(EntityScripts, EffectorKeysFromScriptsAreChecked) {
  ASSERT_TRUE(Run(R"(
    parent = CreateAutoRegisterEntity()
    eff = CreateAnimationEffector()
    eff:AttachTo(parent)
    eff:SetKey(0, 1, 1)
    eff:SetKey(8, 1, 1)
    eff:SetKey(1e300, 1, 1)
    eff:SetKey(1, 0/0, 5)
    eff:SetKey(1, 0, 10)
    eff:SetKey(1, 1, 20)
    eff:SetSmoothMode(42, false)
  )"));
  EXPECT_EQ(1.0, Number("eff:GetAnimationTime()"));
  EXPECT_EQ("false", String("eff:IsSmoothMode(9)"));
  ASSERT_TRUE(Run("eff:Play()"));
  EXPECT_EQ(10.0, Number("parent:GetX()"));
  list.Update(0.5f);  // both taken in
  list.Update(0.5f);
  EXPECT_EQ(15.0, Number("parent:GetX()"));
  EXPECT_EQ(0u, NewErrors());
}

TEST_F(EntityScripts, ScriptBuiltAutoRegEffectorIsOwnedByTheListAlone) {
  ASSERT_TRUE(Run(R"(
    parent = CreateAutoRegisterEntity(); parent:SetName("target")
    eff = AutoRegAnimationEffector()
  )"));
  list.Update(0);
  ASSERT_TRUE(Run(R"(
    eff:AttachTo("target")
    eff:SetKey(2, 0, 0); eff:SetKey(2, 1, 100)
    eff:Play()
    eff = nil
    collectgarbage(); collectgarbage()
  )"));
  list.Update(0.25f);  // the effector lives on in the list after Lua let go of it
  EXPECT_EQ(25.0, Number("parent:GetY()"));
  ASSERT_TRUE(Run("parent:Destroy()"));
  list.Update(0);  // deletes the target and its effector, once
  EXPECT_EQ(0u, NewErrors());
}

TEST_F(EntityScripts, ScriptOwnedAnimationEffectorDetachesWhenCollected) {
  ASSERT_TRUE(Run(R"(
    parent = CreateAutoRegisterEntity()
    local fx = AnimationEffector()
    fx:AttachTo(parent)
    fx:SetKey(1, 0, 7)
    fx:Play()
  )"));
  EXPECT_EQ(7.0, Number("parent:GetX()"));
  ASSERT_TRUE(Run("collectgarbage(); collectgarbage()"));
  EXPECT_EQ("false", String("parent:HasChilds()"));
  list.Update(0.1f);
  EXPECT_EQ(0u, NewErrors());
}

TEST_F(EntityScripts, AttachToUnknownNameWarnsAndChangesNothing) {
  ASSERT_TRUE(Run("eff = CreateAnimationEffector(); eff:AttachTo('nobody')"));
  EXPECT_EQ("nil", String("eff:GetParent()"));
  EXPECT_EQ(0u, NewErrors());
}

}  // namespace
