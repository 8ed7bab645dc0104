// The entity engine's script classes, run through the real script host.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Orrery/Engine/AnimationEffectorEx.h"
#include "framework/Entity.h"
#include "framework/EntityManager.h"
#include "script/ScriptHost.h"
#include "script/ScriptLuabind.h"
#include "support/ScriptValues.h"

using SOLVFramework::CEntity;

namespace {

// Entities whose CEntity part does not start the object: a bound class and one
// that scripts see as CEntity only.
struct CPadding {
  virtual ~CPadding() = default;
  double pad[3] = {};
};
class COffsetEntity : public CPadding, public CEntity {};
class CUnboundOffsetEntity : public CPadding, public CEntity {};

void RegisterOffsetEntity(lua_State* L) {
  luabind::module(L)[luabind::class_<COffsetEntity, CEntity>("COffsetEntity")];
}

// A class registered after the engine's bindings have run (a later batch).
class CLateEntity : public CPadding, public CEntity {};
void RegisterLateEntity(lua_State* L) { luabind::module(L)[luabind::class_<CLateEntity, CEntity>("CLateEntity")]; }

class EntityScripts : public ::testing::Test {
 protected:
  CEntityManager list;
  CScriptHost& host = CScriptHost::Instance();
  unsigned long errorsBefore = 0;
  void SetUp() override {
    CScriptHost::AddBindings(&RegisterOffsetEntity);
    errorsBefore = host.ErrorCount();
  }
  unsigned long NewErrors() const { return host.ErrorCount() - errorsBefore; }
  bool Run(const std::string& chunk) { return host.DoString(chunk); }
  double Number(const std::string& expr) { return testsupport::ScriptNumber(expr); }
  std::string String(const std::string& expr) { return testsupport::ScriptText(expr); }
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

TEST_F(EntityScripts, AStaleReferenceStaysStaleWhenItsLifeSlotGoesToANewObject) {
  // A deleted object's life slot is given to the next object handed to a script;
  // references to the old one must still fail, those to the new one work, and so
  // on through several rounds (each round a new generation of the same slots).
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(Run("old = {CreateAutoRegisterEntity(), CreateSpriteEntity()}"));
    list.Update(0);
    ASSERT_TRUE(Run("old[1]:Destroy(); old[2]:Destroy()"));
    list.Update(0);  // deleted: their slots are free again
    ASSERT_TRUE(Run("new = {CreateSpriteEntity(), CreateAutoRegisterEntity()}; new[1]:SetXY(5, 6)"));
    for (const char* call : {"old[1]:SetXY(1, 2)", "old[2]:GetX()", "old[2]:SetSprite('')"}) {
      SCOPED_TRACE(call);
      ASSERT_TRUE(Run(std::string("ok, msg = pcall(function() return ") + call + " end)"));
      EXPECT_EQ("false", String("ok"));
      EXPECT_NE(std::string::npos, String("msg").find("deleted engine object")) << String("msg");
    }
    EXPECT_EQ(5.0, Number("new[1]:GetX()"));
    EXPECT_EQ(0.0, Number("new[2]:GetY()"));
    ASSERT_TRUE(Run("new[1]:Destroy(); new[2]:Destroy(); new, old = nil, nil"));
    list.Update(0);
  }
}

TEST_F(EntityScripts, FastMethodsKeepTheBindingsChecks) {
  // The hot methods (position, depth, angle, opacity, scale) are plain C functions
  // now: the same results, a clear error for a wrong call, the same error for a
  // stale reference, and the inherited ones also on derived classes.
  ASSERT_TRUE(Run(R"(
    e = CreateAutoRegisterEntity()
    e:SetXY(3, 4); e:SetZ(2); e:SetAngle(0.5); e:SetOpacity(2); e:SetScale(1.5); e:SetScaleY(2.5)
  )"));
  EXPECT_EQ(3.0, Number("e:GetX()"));
  EXPECT_EQ(4.0, Number("e:GetScrY()"));
  EXPECT_EQ(2.0, Number("e:GetZ()"));
  EXPECT_FLOAT_EQ(0.5f, static_cast<float>(Number("e:GetScrAngle()")));
  EXPECT_EQ(1.0, Number("e:GetOpacity()"));  // clamped by the method itself
  EXPECT_EQ(2.5, Number("e:GetScale()"));
  EXPECT_EQ("true", String("e:IsVisible()"));
  EXPECT_EQ(0u, NewErrors());
  struct Case {
    const char* call;
    const char* message;
  } cases[] = {
      {"e:SetXY(1)", "SetXY: takes 2 arguments, got 1"},
      {"e:SetXY(1, 2, 3)", "SetXY: takes 2 arguments, got 3"},
      {"e:SetXY(1, 'two')", "SetXY: argument 2 must be a number, got string"},
      {"e:SetOpacity(nil)", "SetOpacity: argument 1 must be a number, got nil"},
      {"e:GetX(5)", "GetX: takes 0 arguments, got 1"},
      {"e.SetX(5)", "SetX: no object to call it on (call it with a colon: object:SetX(...)), got number"},
      {"CreateAutoRegisterEntity().SetX({}, 5)", "SetX: no object to call it on"},
      {"CreateAnimationEntity():SetFrame('2')", "SetFrame: argument 1 must be a number, got string"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    ASSERT_TRUE(Run(std::string("ok, msg = pcall(function() ") + c.call + " end)"));
    EXPECT_EQ("false", String("ok"));
    EXPECT_NE(std::string::npos, String("msg").find(c.message)) << String("msg");
  }
  EXPECT_EQ(3.0, Number("e:GetX()"));  // no failed call changed anything
  // A class bound on CEntity inherits the fast forms; "AnimationEffector" too.
  ASSERT_TRUE(Run("eff = AnimationEffector(); eff:SetXY(7, 8); eff:SetOpacity(0.25)"));
  EXPECT_EQ(7.0, Number("eff:GetX()"));
  EXPECT_EQ(0.25, Number("eff:GetOpacity()"));
  // A stale reference: the same script error as every other binding.
  list.Update(0);
  ASSERT_TRUE(Run("e:Destroy()"));
  list.Update(0);
  for (const char* call : {"e:SetXY(1, 2)", "e:GetX()", "e:SetOpacity(0.5)", "e:GetScale()"}) {
    SCOPED_TRACE(call);
    ASSERT_TRUE(Run(std::string("ok, msg = pcall(function() return ") + call + " end)"));
    EXPECT_EQ("false", String("ok"));
    EXPECT_NE(std::string::npos, String("msg").find("deleted engine object")) << String("msg");
  }
  const unsigned long before = NewErrors();
  EXPECT_FALSE(Run("e:SetX(1)"));  // reported through the host like any script error
  EXPECT_EQ(before + 1, NewErrors());
}

TEST_F(EntityScripts, FastMethodsFindTheObjectOfEveryClassHoweverItWasHanded) {
  // The fast forms remember where a class's part lies in each script class's
  // objects; objects of several classes in turn, and the same object handed back
  // as its base (GetParent), must each reach their own object.
  ASSERT_TRUE(Run(R"(
    objects = {CreateAutoRegisterEntity(), CreateSpriteEntity(), CreateAnimationEntity(), AnimationEffector(),
               CreateSpriteEntity()}
    holder = CreateSpriteEntity()
    objects[1]:AttachTo(holder)
    objects[#objects + 1] = objects[1]:GetParent()
    for round = 1, 3 do
      for i, o in ipairs(objects) do o:SetXY(i * 10 + round, i) end
    end
  )"));
  for (int i = 1; i <= 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(i * 10 + 3, Number("objects[" + std::to_string(i) + "]:GetX()"));
    EXPECT_EQ(i, Number("objects[" + std::to_string(i) + "]:GetY()"));
  }
  EXPECT_EQ(63.0, Number("holder:GetX()"));  // the same entity as objects[6]
  EXPECT_EQ(0u, NewErrors());
  // A method of a derived class given an object of another class stays an error,
  // before and after that method was called on its own class.
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(Run("ok, msg = pcall(function() local f = objects[3].SetFrame; f(objects[2], 1) end)"));
    EXPECT_EQ("false", String("ok"));
    EXPECT_NE(std::string::npos, String("msg").find("not of the class")) << String("msg");
    ASSERT_TRUE(Run("objects[3]:SetFrame(0)"));
  }
}

TEST_F(EntityScripts, FastMethodsReachEveryKindOfObjectWithTheSameChecks) {
  // A checked reference of the class whose table the method came from is read
  // straight from its script object; every other object (another class's, one
  // with a field of its own, a Lua class's, an entity whose CEntity part lies
  // further in) goes through luabind. Each kind, called several times (the first
  // call learns where the method's class lies), must move its own entity, refuse
  // bad arguments and turn stale.
  auto* offset = new COffsetEntity;
  auto* unbound = new CUnboundOffsetEntity;
  host.SetGlobal("offset", offset);
  host.SetGlobal("offsetAsBase", static_cast<CEntity*>(offset));
  host.SetGlobal("unbound", static_cast<CEntity*>(unbound));
  ASSERT_TRUE(Run(R"(
    sprite, auto = CreateSpriteEntity(), CreateAutoRegisterEntity()
    withField = CreateSpriteEntity(); withField.tag = 1
    class 'FastMover' (AnimationEffector)
    function FastMover:__init() AnimationEffector.__init(self) end
    luaObject = FastMover()
    borrowed = sprite.SetXY  -- the sprite class's own fast form
  )"));
  struct Case {
    const char* object;
    const char* move;  // moves `o` to (x, y)
  } cases[] = {
      {"sprite", "o:SetXY(x, y)"},       {"auto", "o:SetXY(x, y)"},          {"auto", "borrowed(o, x, y)"},
      {"sprite", "borrowed(o, x, y)"},   {"withField", "o:SetXY(x, y)"},     {"withField", "borrowed(o, x, y)"},
      {"luaObject", "o:SetXY(x, y)"},    {"luaObject", "borrowed(o, x, y)"}, {"offset", "o:SetXY(x, y)"},
      {"offsetAsBase", "o:SetXY(x, y)"}, {"unbound", "o:SetXY(x, y)"},       {"offset", "borrowed(o, x, y)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.object) + ": " + c.move);
    const std::string bind = std::string("o = ") + c.object + "; ";
    for (int round = 1; round <= 3; ++round) {
      ASSERT_TRUE(Run(bind + "x, y = " + std::to_string(round * 10) + ", -" + std::to_string(round) + "; " + c.move));
      EXPECT_EQ(round * 10, Number(std::string(c.object) + ":GetX()"));
      EXPECT_EQ(-round, Number(std::string(c.object) + ":GetY()"));
    }
    for (const char* bad : {"x, y = 1, 'two'", "x, y = nil, 2"}) {
      ASSERT_TRUE(Run(bind + bad + "; ok, msg = pcall(function() " + c.move + " end)"));
      EXPECT_EQ("false", String("ok"));
      EXPECT_NE(std::string::npos, String("msg").find("SetXY: argument")) << String("msg");
    }
  }
  EXPECT_EQ(30.0f, offset->GetX());  // the entity itself, not the bytes where CEntity would start
  EXPECT_EQ(-3.0f, unbound->GetY());
  EXPECT_EQ(0u, NewErrors());
  // Stale, every kind, also through a method whose place in the class was never
  // learned (SetOpacity).
  list.Update(0);
  ASSERT_TRUE(Run("sprite:Destroy(); auto:Destroy(); withField:Destroy()"));
  list.Update(0);
  delete offset;
  delete unbound;
  for (const char* object : {"sprite", "auto", "withField", "offset", "offsetAsBase", "unbound"}) {
    for (const char* move : {"o:SetXY(1, 2)", "borrowed(o, 1, 2)", "o:GetX()", "o:SetOpacity(0.5)"}) {
      SCOPED_TRACE(std::string(object) + ": " + move);
      ASSERT_TRUE(Run(std::string("o = ") + object + "; ok, msg = pcall(function() return " + move + " end)"));
      EXPECT_EQ("false", String("ok"));
      EXPECT_NE(std::string::npos, String("msg").find("deleted engine object")) << String("msg");
    }
  }
  ASSERT_TRUE(Run("sprite, auto, withField, luaObject, offset, offsetAsBase, unbound, borrowed, o = nil"));
}

// Values dressed in the metatable of a class's checked references (as the
// debug library's setmetatable let scripts do): a fast method took any value
// carrying it for such a reference and read a holder from its bytes. Each is
// now a script error; a real reference keeps the fast path.
TEST_F(EntityScripts, FastMethodsRefuseValuesDressedAsCheckedReferences) {
  lua_State* L = host.GetState();
  ASSERT_TRUE(Run(R"(
    sprite = CreateSpriteEntity()
    dressed = {Vector(1, 2), {}, newproxy(false), io.stdout, CreateScreen():GetTimer(), CreateAutoRegisterEntity()}
  )"));
  const int count = static_cast<int>(Number("#dressed"));
  const int top = lua_gettop(L);
  lua_getglobal(L, "dressed");
  lua_getglobal(L, "sprite");
  ASSERT_TRUE(lua_getmetatable(L, -1));
  std::vector<int> own;  // their own metatables, put back before they are collected
  for (int i = 1; i <= count; ++i) {
    lua_rawgeti(L, top + 1, i);
    if (!lua_getmetatable(L, -1)) lua_pushnil(L);
    own.push_back(luaL_ref(L, LUA_REGISTRYINDEX));
    lua_pushvalue(L, top + 3);
    lua_setmetatable(L, -2);
    lua_pop(L, 1);
  }
  lua_settop(L, top);
  for (int i = 1; i <= count; ++i) {
    SCOPED_TRACE(i);
    const struct {
      const char* call;
      const char* error;  // the start of what it says
    } calls[] = {{"o:GetX()", "GetX: "}, {"o:SetXY(1, 2)", "SetXY: "}, {"sprite.GetX(o)", "GetX: "}};
    for (const auto& c : calls) {
      SCOPED_TRACE(c.call);
      ASSERT_TRUE(Run("o = dressed[" + std::to_string(i) + "]; ok, msg = pcall(function() return " + c.call + " end)"));
      EXPECT_EQ("false", String("tostring(ok)"));
      // Not of the method's class (a table: no object at all), after the line
      // that called it.
      EXPECT_NE(std::string::npos, String("tostring(msg)").find(std::string("]:1: ") + c.error))
          << String("tostring(msg)");
      EXPECT_EQ(std::string::npos, String("tostring(msg)").find("deleted")) << String("tostring(msg)");
    }
  }
  ASSERT_TRUE(Run("sprite:SetXY(3, 4)"));
  EXPECT_EQ(3, Number("sprite:GetX()"));
  EXPECT_EQ(0u, NewErrors());
  lua_getglobal(L, "dressed");
  for (int i = 1; i <= count; ++i) {
    lua_rawgeti(L, -1, i);
    lua_rawgeti(L, LUA_REGISTRYINDEX, own[static_cast<size_t>(i - 1)]);
    lua_setmetatable(L, -2);
    lua_pop(L, 1);
    luaL_unref(L, LUA_REGISTRYINDEX, own[static_cast<size_t>(i - 1)]);
  }
  lua_settop(L, top);
  ASSERT_TRUE(Run("sprite, dressed, o = nil, nil, nil"));
}

TEST_F(EntityScripts, AClassRegisteredInALaterBatchGetsTheFastMethodsOfItsBase) {
  host.GetState();  // the engine's bindings are in, their fast methods in place
  CScriptHost::AddBindings(&RegisterLateEntity);
  auto* late = new CLateEntity;
  host.SetGlobal("late", late);
  for (int round = 1; round <= 3; ++round) {
    ASSERT_TRUE(Run("late:SetXY(" + std::to_string(round * 10) + ", -1)"));
    EXPECT_EQ(round * 10.0f, late->GetX());
  }
  // A fast method of its own, which knows the class's objects (the base's would
  // take luabind's way for them), checking its arguments as every fast form does.
  auto* plain = new CUnboundOffsetEntity;  // seen by scripts as a CEntity
  host.SetGlobal("plain", static_cast<CEntity*>(plain));
  EXPECT_EQ("true", String("late.SetXY ~= plain.SetXY and late.GetX ~= plain.GetX"));
  ASSERT_TRUE(Run("ok, msg = pcall(function() late:SetXY(1, 'two') end)"));
  EXPECT_EQ("false", String("ok"));
  EXPECT_NE(std::string::npos, String("msg").find("SetXY: argument 2 must be a number")) << String("msg");
  // Its base's fast methods still serve the base's objects.
  ASSERT_TRUE(Run("e = CreateAutoRegisterEntity(); e:SetXY(4, 5)"));
  EXPECT_EQ(4.0, Number("e:GetX()"));
  EXPECT_EQ(0u, NewErrors());
  delete late;
  delete plain;
  ASSERT_TRUE(Run("ok, msg = pcall(function() late:SetXY(1, 2) end)"));
  EXPECT_NE(std::string::npos, String("msg").find("deleted engine object")) << String("msg");
  ASSERT_TRUE(Run("late, plain, e = nil"));
}

TEST_F(EntityScripts, FieldsOnEntitiesAndLuaClassesDerivedFromEntityClasses) {
  // Entities find their methods in their class table directly until a script
  // sets a field on one; fields, the fast methods and Lua classes all keep working.
  ASSERT_TRUE(Run(R"(
    e = CreateSpriteEntity()
    e.speed = 3
    e:SetXY(e.speed, 4)
    class 'Mover' (AnimationEffector)
    function Mover:__init() AnimationEffector.__init(self); self.step = 2 end
    function Mover:Step() self:SetXY(self:GetX() + self.step, 1) end
    eff = Mover(); eff:Step(); eff:Step()
  )"));
  EXPECT_EQ(3.0, Number("e.speed"));
  EXPECT_EQ(3.0, Number("e:GetX()"));
  EXPECT_EQ(4.0, Number("eff:GetX()"));
  EXPECT_EQ(1.0, Number("eff:GetY()"));
  EXPECT_EQ(0u, NewErrors());
  list.Update(0);
  ASSERT_TRUE(Run("e:Destroy()"));
  list.Update(0);
  ASSERT_TRUE(Run("ok, msg = pcall(function() e:SetXY(1, 2) end)"));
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

TEST_F(EntityScripts, VectorAndRectFromScripts) {
  ASSERT_TRUE(Run(R"(
    local z = Vector()
    zx, zy = z.x, z.y
    v = Vector(3, 4)
    len = v:Length()
    local s = v + Vector(1, 1)
    sx, sy = s.x, s.y
    local d = v - Vector(1, 1)
    dx, dy = d.x, d.y
    local n = -v
    nx, ny = n.x, n.y
    local m = v * 2
    mx, my = m.x, m.y
    local q = v / 2
    qx, qy = q.x, q.y
    eq, ne = (v == Vector(3, 4)), (v == Vector(3, 5))
    up = Vector(1, 0):Angle(Vector(0, 1))
    down = Vector(1, 0):Angle(Vector(0, -1))
    own = Vector(0, 1):Angle()
    ownNil = Vector(0, -1):Angle(nil)
    r = Vector(1, 0)
    local rr = r:Rotate(math.pi / 2)
    rx, ry, rrx = r.x, r.y, rr.x
    same = rawequal(rr, r)  -- Rotate turns the vector itself and returns it
    local t = Vector(1, 0)
    t:Rotate(math.pi / 2):Rotate(math.pi / 2)
    tx = t.x
    v.x = 6
    vx = v.x
    local c = Rect(1, 2, 3, 4)
    cx1, cy1, cx2, cy2 = c.x1, c.y1, c.x2, c.y2
    c.x2 = 10
    cx2b = c.x2
    local e = Rect()
    e.x1 = 5
    ex1 = e.x1
  )"));
  const struct {
    const char* expr;
    double value;
  } cases[] = {
      {"zx", 0},
      {"zy", 0},
      {"len", 5},
      {"sx", 4},
      {"sy", 5},
      {"dx", 2},
      {"dy", 3},
      {"nx", -3},
      {"ny", -4},
      {"mx", 6},
      {"my", 8},
      {"qx", 1.5},
      {"qy", 2},
      {"up", M_PI / 2},
      {"down", -M_PI / 2},
      {"own", M_PI / 2},
      {"ownNil", -M_PI / 2},
      {"rx", 0},
      {"ry", 1},
      {"rrx", 0},
      {"tx", -1},
      {"vx", 6},
      {"cx1", 1},
      {"cy1", 2},
      {"cx2", 3},
      {"cy2", 4},
      {"cx2b", 10},
      {"ex1", 5},
  };
  for (const auto& c : cases) EXPECT_NEAR(c.value, Number(c.expr), 1e-5) << c.expr;
  EXPECT_EQ("true", String("eq"));
  EXPECT_EQ("false", String("ne"));
  EXPECT_EQ("true", String("same"));
  // A wrong operand is a script error, not a crash.
  EXPECT_FALSE(Run("local bad = Vector(1, 2) + 3"));
  EXPECT_FALSE(Run("local bad = Vector(1, 2) * Vector(1, 2)"));
  EXPECT_FALSE(Run("local bad = Vector(1, 2):Angle(3)"));
  EXPECT_EQ(3u, NewErrors());
  Run("v, r = nil, nil");
}

TEST_F(EntityScripts, GetPositionReturnsAVector) {
  ASSERT_TRUE(Run(R"(
    e = CreateAutoRegisterEntity()
    e:SetXY(12.5, -7)
    local p = e:GetPosition()
    px, py = p.x, p.y
    p.x = 99            -- a copy: the entity keeps its place
    ex = e:GetX()
    plen = e:GetPosition():Length()
  )"));
  EXPECT_EQ(12.5, Number("px"));
  EXPECT_EQ(-7.0, Number("py"));
  EXPECT_EQ(12.5, Number("ex"));
  EXPECT_NEAR(std::sqrt(12.5 * 12.5 + 49.0), Number("plen"), 1e-4);
  EXPECT_EQ(0u, NewErrors());
}
