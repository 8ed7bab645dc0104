// Game objects, game screens' object registry, the factory and the hit test.
#include <cmath>
#include <functional>
#include <set>

#include "LevelTestSupport.h"
#include "Orrery/Core/Log/GameLog.h"
#include "Orrery/Engine/ObjectHitTest.h"
#include "screens/GameScreen.h"
#include "script/ScriptLuabind.h"
#include "src/Base/GameManager/GameManager.h"
#include "src/Physics/PhysicsObject.h"

using Orrery::CGameObjectBase;
using Orrery::CGameScreen;
using Orrery::FindObjectByPos;

namespace {

using HitTest = leveltest::LevelTest;

TEST_F(HitTest, DepthOrderOpacityVisibilityNamesAndRange) {
  // a and b overlap around (100, 100); c lies alone at (300, 100).
  CGameObject* a = Object("a", 100, 100, 0.5f);
  CGameObject* b = Object("b", 105, 100, 0.7f);
  CGameObject* c = Object("c", 300, 100, 0.1f);
  list.Update(0);
  std::vector<CGameObject*> objects{a, b, c};
  const std::set<std::string> none;
  EXPECT_EQ(b, FindObjectByPos(103.0f, 100.0f, objects, none));
  EXPECT_EQ(a, FindObjectByPos(93.0f, 100.0f, objects, none));
  b->SetZ(0.5f);  // equal depths: the earlier in the list
  EXPECT_EQ(a, FindObjectByPos(103.0f, 100.0f, objects, none));
  std::vector<CGameObject*> reversed{b, a};
  EXPECT_EQ(b, FindObjectByPos(103.0f, 100.0f, reversed, none));
  b->SetZ(0.7f);

  EXPECT_EQ(a, FindObjectByPos(103.0f, 100.0f, objects, {"b"}));  // ignored name
  b->SetOpacity(0);
  EXPECT_EQ(a, FindObjectByPos(103.0f, 100.0f, objects, none));
  b->SetOpacity(1);
  b->Hide();
  EXPECT_EQ(a, FindObjectByPos(103.0f, 100.0f, objects, none));
  b->Show();
  // Opacity 0 through a parent.
  auto* parent = new Orrery::CAutoRegisterEntity();
  list.Update(0);
  b->AttachTo(parent);
  parent->SetOpacity(0);
  EXPECT_EQ(a, FindObjectByPos(103.0f, 100.0f, objects, none));
  parent->SetOpacity(1);
  EXPECT_EQ(b, FindObjectByPos(103.0f, 100.0f, objects, none));

  // Scale 0 in one direction never hits.
  c->SetScaleY(0);
  EXPECT_EQ(nullptr, FindObjectByPos(300.0f, 100.0f, objects, none));
  EXPECT_EQ(nullptr, FindObjectByPos(-1.0f, 100.0f, objects, none));
}

TEST_F(HitTest, OnlyXHasARangeAndClearTexelsShowWhatIsBehind) {
  CGameObject* edge = Object("edge", 1020, 900, 0.0f);  // below the screen
  // The front object is clear at its own texel (10, 10): the screen point (500, 300).
  auto* front = new CGameObject("front", leveltest::Picture(20, 20, {{10, 10}}), 500, 300, 0.9f, 0, 1, 1);
  CGameObject* back = Object("back", 500, 300, 0.1f);
  list.Update(0);
  std::vector<CGameObject*> objects{edge, front, back};
  EXPECT_EQ(edge, FindObjectByPos(1023.0f, 900.0f, objects, {}));
  EXPECT_EQ(nullptr, FindObjectByPos(1023.5f, 900.0f, objects, {}));
  EXPECT_EQ(back, FindObjectByPos(500.0f, 300.0f, objects, {}));
  EXPECT_EQ(front, FindObjectByPos(502.0f, 300.0f, objects, {}));
}

using GameObjects = leveltest::LevelTest;

TEST_F(GameObjects, CreateObjectRegistersAttachesAndConvertsTheAngle) {
  auto* screen = new CGameScreen("level");
  list.Update(0);
  CGameObjectBase* o = screen->CreateObject("key", leveltest::Picture(8, 8), 100, 200, 0.5f, 90, 1, 1);
  ASSERT_NE(nullptr, o);
  EXPECT_NE(nullptr, dynamic_cast<CGameObject*>(o));
  EXPECT_NEAR(M_PI / 2, o->GetAngle(), 1e-6);
  EXPECT_EQ(screen, o->GetParent());
  EXPECT_EQ(screen, o->GetOwnerScreen());
  EXPECT_EQ(o, screen->GetObject("key"));

  // Same names: the first registered until it is removed.
  CGameObjectBase* second = screen->CreateObject("key", leveltest::Picture(8, 8), 0, 0, 0, 0, 1, 1);
  EXPECT_EQ(o, screen->GetObject("key"));
  screen->RemoveObject("key");
  EXPECT_EQ(second, screen->GetObject("key"));
  EXPECT_EQ(nullptr, o->GetParent());
  EXPECT_EQ(nullptr, o->GetOwnerScreen());
  EXPECT_FALSE(o->IsDestroyed());
  screen->DeleteObject("key");
  EXPECT_FALSE(screen->HasObject("key"));
  EXPECT_TRUE(second->IsDestroyed());

  // Never registered: untouched.
  CGameObject* loose = Object("loose", 0, 0, 0);
  auto* other = new CGameScreen("other");
  loose->SetOwnerScreen(other);
  screen->UnregisterGameObject(loose);
  EXPECT_EQ(other, loose->GetOwnerScreen());
  loose->SetOwnerScreen(nullptr);

  // Destroying the screen clears the owner of what is still registered.
  // (Detached here so that it outlives the screen and can be looked at.)
  CGameObjectBase* kept = screen->CreateObject("kept", leveltest::Picture(8, 8), 0, 0, 0, 0, 1, 1);
  kept->Detach();
  screen->Destroy();
  list.Update(0);
  EXPECT_FALSE(kept->IsDestroyed());
  EXPECT_EQ(nullptr, kept->GetOwnerScreen());
}

TEST_F(GameObjects, ScriptsSeeNoPhysicsAndNoFactoryGivesAnError) {
  auto* screen = new CGameScreen("level");
  list.Update(0);
  host.SetGlobal("screen", screen);
  ASSERT_TRUE(Run("o = screen:CreateObject('a', CreateEmptyAnimation(4, 4), 10, 10, 0, 0, 1, 1)"));
  EXPECT_EQ("true", String("o.SetAsBox ~= nil"));  // seen as a CGameObject
  EXPECT_EQ("nil", String("o:GetPhysicsObject()"));
  EXPECT_TRUE(Run("o:RegisterPhysicsObject(); o:SetAsBox(); o:SetAsCircle(); o:SetAsGround(); SetGravity(0, 9.8)"));
  EXPECT_EQ("nil", String("o:GetPhysicsObject()"));
  EXPECT_EQ("a", String("o:GetName()"));
  EXPECT_EQ(0u, NewErrors());

  Orrery::CApplication::SetFactory(nullptr);
  EXPECT_EQ("nil", String("screen:CreateObject('b', CreateEmptyAnimation(4, 4), 0, 0, 0, 0, 1, 1)"));
  EXPECT_FALSE(screen->HasObject("b"));
  Run("o = nil; screen = nil");
}

// A frames effector takes over the picture of an object a screen made: keys
// (0, 0), (1, 10) on an 11-frame picture reach frame 10 after about a second.
TEST_F(GameObjects, AFramesEffectorStepsThePictureOfAnObjectFromCreateObject) {
  auto* screen = new CGameScreen("level");
  list.Update(0);
  host.SetGlobal("screen", screen);
  ASSERT_TRUE(
      Run("local strip = CreateEmptyAnimation(16, 16); strip:SetFrames(11); strip:SetSpeed(10)\n"
          "o = screen:CreateObject('door', strip, 100, 100, 0.5, 0, 1, 1)\n"
          "fx = CreateFramesEffector(); fx:SetKey(0, 0); fx:SetKey(1, 10)\n"
          "notAttached = fx:Play()\n"
          "fx:AttachToGameObject(o)\n"
          "stopped = not o:GetAnimation():IsPlaying()\n"
          "playing = fx:Play()"));
  EXPECT_EQ("false", String("notAttached"));
  EXPECT_EQ("true", String("stopped"));  // the picture's own animation no longer runs
  EXPECT_EQ("true", String("playing"));
  auto frame = [&] { return static_cast<int>(Number("o:GetAnimation():GetFrame()")); };
  EXPECT_EQ(0, frame());
  list.Update(0.05f);  // the object and the effector join the list
  list.Update(0.05f);  // the effector's clock starts
  for (int i = 0; i < 10; ++i) list.Update(0.05f);
  EXPECT_EQ(5, frame());
  for (int i = 0; i < 10; ++i) list.Update(0.05f);
  EXPECT_EQ(10, frame());
  for (int i = 0; i < 10; ++i) list.Update(0.05f);  // paused at its end
  EXPECT_EQ(10, frame());
  EXPECT_EQ(0u, NewErrors());
  Run("o, fx = nil, nil; screen = nil");
}

TEST_F(GameObjects, APictureHasOneOwnerAndOtherObjectsRefuseIt) {
  leveltest::LogCapture log;
  const std::string refused = "the picture already belongs to another object";
  Orrery::CAnimation* p = leveltest::Picture(8, 8);
  CGameObject* a = new CGameObject("a", p, 0, 0, 0, 0, 1, 1);
  EXPECT_EQ(p, a->GetAnimation());
  // Every way of handing a's picture to another object is refused with one row;
  // the handing-over paths that make no object must not delete it either.
  auto* screen = new CGameScreen("level");
  CGameObject* b = Object("b", 0, 0, 0);
  Orrery::CAnimation* bOwn = b->GetAnimation();
  const struct {
    const char* what;
    std::function<void()> hand;
    size_t rows;
  } cases[] = {
      {"constructor", [&] { EXPECT_EQ(nullptr, (new CGameObject("c", p, 0, 0, 0, 0, 1, 1))->GetAnimation()); }, 1},
      {"CreateObject", [&] { EXPECT_EQ(nullptr, screen->CreateObject("d", p, 0, 0, 0, 0, 1, 1)->GetAnimation()); }, 1},
      {"ReplaceAnimation",
       [&] {
         b->ReplaceAnimation(p);
         EXPECT_EQ(bOwn, b->GetAnimation());
       },
       1},
      {"no factory",
       [&] {
         Orrery::CApplication::SetFactory(nullptr);
         EXPECT_EQ(nullptr, screen->CreateObject("e", p, 0, 0, 0, 0, 1, 1));
         Orrery::CApplication::SetFactory(std::make_shared<Orrery::CFactory>());
       },
       0},
  };
  for (const auto& c : cases) {
    const size_t before = log.Count(refused);
    c.hand();
    EXPECT_EQ(before + c.rows, log.Count(refused)) << c.what;
    EXPECT_EQ(p, a->GetAnimation()) << c.what;
  }
  // A script's DeleteAnimation of it is refused too (the owner drew freed memory).
  DeleteAnimation(p);
  EXPECT_EQ(1u, log.Count("DeleteAnimation: the picture belongs to the CGameObject &quot;a&quot;"));
  EXPECT_EQ(p, a->GetAnimation());
  // A null picture: a row, and an object that draws nothing.
  EXPECT_EQ(nullptr, (new CGameObject("f", nullptr, 0, 0, 0, 0, 1, 1))->GetAnimation());
  EXPECT_EQ(1u, log.Count("no picture was given"));

  a->SetAnimation(a->GetAnimation());  // its own picture: nothing
  EXPECT_EQ(p, a->GetAnimation());
  b->SetAnimation(p);  // a copy: allowed
  EXPECT_NE(p, b->GetAnimation());
  ASSERT_NE(nullptr, b->GetAnimation());
  a->ReplaceAnimation(leveltest::Picture(4, 4));
  EXPECT_NE(p, a->GetAnimation());
  // p was deleted with the replacement: its address is free for a new owner.
  list.Update(0);
}

TEST_F(GameObjects, SetAnimationCopiesHoldTheMaskTexture) {
  Orrery::CAnimation* p = leveltest::Picture(8, 8);
  p->CreateMaskTexture(0, 0, 8, 8);
  auto* holder = p->GetMaskHandle().GetHolder();
  ASSERT_NE(nullptr, holder);
  ASSERT_EQ(1, holder->GetRefCount());
  CGameObject* o = Object("o", 0, 0, 0);
  o->SetAnimation(p);
  EXPECT_EQ(2, holder->GetRefCount());
  delete p;  // the caller's picture goes; the copy keeps the mask
  EXPECT_EQ(1, holder->GetRefCount());
  EXPECT_EQ(holder, o->GetAnimation()->GetMaskHandle().GetHolder());
  list.Update(0);
}

TEST_F(GameObjects, ARegistryNeverKeepsAnObjectThatIsGone) {
  // Registered twice, or moved to another screen: when the object goes, no
  // registry still names it.
  auto* first = new CGameScreen("first");
  auto* second = new CGameScreen("second");
  list.Update(0);
  CGameObject* twice = Object("twice", 0, 0, 0);
  first->RegisterGameObject(twice);
  first->RegisterGameObject(twice);
  CGameObject* moved = Object("moved", 0, 0, 0);
  first->RegisterGameObject(moved);
  second->RegisterGameObject(moved);
  EXPECT_FALSE(first->HasObject("moved"));
  EXPECT_EQ(second, moved->GetOwnerScreen());
  EXPECT_EQ(second, moved->GetParent());
  first->UnregisterGameObject(twice);  // one of two entries: still its owner
  EXPECT_EQ(first, twice->GetOwnerScreen());
  twice->Destroy();
  moved->Destroy();
  list.Update(0);  // taken in
  list.Update(0);  // deleted
  EXPECT_TRUE(first->GetObjects().empty());
  EXPECT_TRUE(second->GetObjects().empty());
  EXPECT_FALSE(first->HasObject("twice"));
}

TEST_F(GameObjects, DeleteObjectDefersAndTheScreensEndClearsOwners) {
  auto* screen = new CGameScreen("level");
  list.Update(0);
  CGameObjectBase* doomed = screen->CreateObject("doomed", leveltest::Picture(8, 8), 0, 0, 0, 0, 1, 1);
  CGameObjectBase* attached = screen->CreateObject("attached", leveltest::Picture(8, 8), 0, 0, 0, 0, 1, 1);
  list.Update(0);
  auto life = doomed->GetLifeToken();
  screen->DeleteObject("doomed");
  EXPECT_FALSE(screen->HasObject("doomed"));
  EXPECT_TRUE(life->alive);  // deleted by the entity list, not here
  list.Update(0);
  EXPECT_FALSE(life->alive);

  // The screen and its attached objects go in one frame, in the list's order: the
  // object is no longer registered (nor owned) by the time either is deleted.
  auto attachedLife = attached->GetLifeToken();
  screen->Destroy();
  list.Update(0);
  EXPECT_FALSE(attachedLife->alive);
}

TEST_F(GameObjects, TransparentVertexColourStartsAtOpacityZero) {
  Orrery::CAnimation* p = leveltest::Picture(8, 8);
  p->SetVertexColor(0x00FFFFFFu, -1);
  CGameObject* o = new CGameObject("ghost", p, 0, 0, 0, 0, 1, 1);
  EXPECT_EQ(0.0f, o->GetOpacity());
  CGameObject* shown = Object("shown", 0, 0, 0);
  EXPECT_EQ(1.0f, shown->GetOpacity());
  list.Update(0);
}

}  // namespace

namespace {

// Game objects with bodies in a world of the test's own.
struct GameObjectPhysics : leveltest::LevelTest {
  std::shared_ptr<Orrery::CPhysicsWorld> world;
  void SetUp() override {
    leveltest::LevelTest::SetUp();
    world = std::make_shared<Orrery::CPhysicsWorld>();
    CGameObject::SetPhysicsWorld(world);
  }
  void TearDown() override {
    CGameObject::SetPhysicsWorld(nullptr);
    leveltest::LevelTest::TearDown();
  }
};

}  // namespace

TEST_F(GameObjectPhysics, RegisteredObjectsFallAndScriptsSeeTheirBody) {
  CGameObject* o = Object("crate", 100, 50, 0, 64, 32);
  list.Update(0);
  o->SetAsBox();  // no body yet: nothing happens
  o->RegisterPhysicsObject();
  ASSERT_NE(nullptr, o->GetPhysicsObject());
  EXPECT_EQ(world.get(), CGameObject::GetPhysicsWorld());
  o->SetAsBox();
  const auto* box = static_cast<const b2PolygonShape*>(o->GetPhysicsObject()->GetFixture()->GetShape());
  EXPECT_FLOAT_EQ(32.0f, box->m_vertices[1].x);  // half of the 64-pixel picture
  EXPECT_FLOAT_EQ(16.0f, box->m_vertices[2].y);
  o->GetPhysicsObject()->SetActive(true);
  SetGravity(0.0f, 600.0f);
  const float dt = 1.0f / 60.0f;
  for (int i = 0; i < 3; ++i) {
    world->Step(dt);
    list.Update(dt);
  }
  EXPECT_NEAR(50.0f + 600.0f * dt * dt * 6.0f, o->GetY(), 1e-3);
  // Unregistering removes the body from the world.
  const int bodies = world->World().GetBodyCount();
  o->UnRegisterPhysicsObject();
  EXPECT_EQ(nullptr, o->GetPhysicsObject());
  EXPECT_EQ(bodies - 1, world->World().GetBodyCount());
  o->Destroy();
  list.Update(0);
}

TEST_F(GameObjectPhysics, ScriptsGetTheBodyAsAnOpaqueValueThatDiesWithIt) {
  CGameObject* o = Object("crate", 100, 50, 0);
  list.Update(0);
  host.SetGlobal("crate", o);
  ASSERT_TRUE(Run("crate:RegisterPhysicsObject(); body = crate:GetPhysicsObject():GetBody()"));
  EXPECT_EQ("userdata", String("type(body)"));
  EXPECT_EQ(o->GetPhysicsObject()->GetBody(), o->GetPhysicsObject()->GetBodyRef()->Get());
  // Gone with its physics object: the value a script kept is dead, never dangling.
  Orrery::CLiveHandle<Orrery::CBodyRef> life(o->GetPhysicsObject()->GetBodyRef());
  ASSERT_TRUE(Run("crate:UnRegisterPhysicsObject()"));
  EXPECT_EQ(nullptr, life.Get());
  EXPECT_EQ(0u, NewErrors());
  ASSERT_TRUE(Run("body, crate = nil, nil"));
  o->Destroy();
  list.Update(0);
}

// NaN and the infinities are refused where scripts hand numbers to the physics,
// with a script error naming the operation and the argument; the world and its
// bodies keep finite values.
TEST_F(GameObjectPhysics, NonFiniteNumbersFromScriptsAreScriptErrors) {
  leveltest::LogCapture log;
  CGameObject* a = Object("a", 100, 50, 0, 16, 16);
  CGameObject* b = Object("b", 200, 50, 0, 16, 16);
  list.Update(0);
  host.SetGlobal("a", a);
  host.SetGlobal("b", b);
  ASSERT_TRUE(
      Run("a:RegisterPhysicsObject(); b:RegisterPhysicsObject(); a:SetAsBox(); b:SetAsBox()\n"
          "p = a:GetPhysicsObject(); p:SetActive(true); joint = p:PrismaticJoin(b)\n"
          "nan, inf = 0/0, 1/0"));
  struct {
    const char* call;
    const char* error;
  } cases[] = {
      {"p:SetX(inf)", "CPhysicsObject:SetX: argument 1 is infinite"},
      {"p:SetY(-inf)", "CPhysicsObject:SetY: argument 1 is minus infinite"},
      {"p:SetXY(10, nan)", "CPhysicsObject:SetXY: argument 2 is NaN"},
      {"p:SetTransform(1, 2, nan)", "CPhysicsObject:SetTransform: argument 3 is NaN"},
      {"p:SetAngle(nan)", "CPhysicsObject:SetAngle: argument 1 is NaN"},
      {"p:SetVelocity(nan, 0)", "CPhysicsObject:SetVelocity: argument 1 is NaN"},
      {"p:SetAngularVelocity(inf)", "CPhysicsObject:SetAngularVelocity: argument 1 is infinite"},
      // Beyond a float: worded as every number check words it, the number as given.
      {"p:ApplyForce(0, 0, 0, 1e39)",
       "CPhysicsObject:ApplyForce: argument 4 is 9.9999999999999994e+38, out of range; a number from "
       "-3.4028234663852886e+38 to 3.4028234663852886e+38 is expected"},
      {"p:SetX(1e300)", "CPhysicsObject:SetX: argument 1 is 1.0000000000000001e+300, out of range"},
      {"CreateEdge(0, 0, 0, -1e300)", "CreateEdge: argument 4 is -1.0000000000000001e+300, out of range"},
      {"p:ApplyLinearImpulse(nan, 0, 0, 0)", "CPhysicsObject:ApplyLinearImpulse: argument 1 is NaN"},
      {"p:SetFriction(nan)", "CPhysicsObject:SetFriction: argument 1 is NaN"},
      {"p:SetRestitution(inf)", "CPhysicsObject:SetRestitution: argument 1 is infinite"},
      {"p:SetDensity(nan)", "CPhysicsObject:SetDensity: argument 1 is NaN"},
      {"p:SetHotSpot(nan, 0)", "CPhysicsObject:SetHotSpot: argument 1 is NaN"},
      {"p:SetDragForce(inf)", "CPhysicsObject:SetDragForce: argument 1 is infinite"},
      {"joint:SetLimits(0, nan)", "b2PrismaticJoint:SetLimits: argument 2 is NaN"},
      {"joint:SetLimits(2, 1)",
       "b2PrismaticJoint:SetLimits: the lower limit 2.000000 is above the upper limit 1.000000"},
      {"joint:SetMaxMotorForce(inf)", "b2PrismaticJoint:SetMaxMotorForce: argument 1 is infinite"},
      {"SetGravity(0, nan)", "SetGravity: argument 2 is NaN"},
      {"CreateEdge(0, 0, inf, 0)", "CreateEdge: argument 3 is infinite"},
      {"SetWorldScale(nan)", "SetWorldScale: argument 1 is NaN"},
      {"SetWorldScale(0)", "SetWorldScale: 0.000000 is no scale; it must be above 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    const std::string message = String(std::string("select(2, pcall(function() ") + c.call + " end))");
    EXPECT_NE(std::string::npos, message.find(c.error)) << message;
  }
  // Finite numbers go through; nothing non-finite reached the world. An object
  // moved to a position that is no number leaves its (inactive) body where it
  // was; a density that would make the mass infinite is refused, and a body whose
  // holding force overflows (a tiny world scale) is not held by a mouse joint.
  ASSERT_TRUE(Run("p:SetXY(120, 60); p:SetVelocity(1, 2); SetGravity(0, 300); b:SetXY(nan, inf)"));
  list.Update(0);
  const b2Vec2 kept = b->GetPhysicsObject()->GetBody()->GetPosition();
  EXPECT_FLOAT_EQ(200.0f, kept.x);
  EXPECT_FLOAT_EQ(50.0f, kept.y);
  ASSERT_TRUE(
      Run("b:GetPhysicsObject():BindWithCentre(); b:GetPhysicsObject():SetDensity(1e38)\n"
          "SetWorldScale(1e-35); b:GetPhysicsObject():BindWithCentre(); SetWorldScale(1)"));
  EXPECT_EQ(1u, log.Count(CGameLog::Escape("SetDensity: the body of \"b\" would get a mass the physics cannot work "
                                           "with (infinite, or a shape without area or too far from the object's "
                                           "point); nothing changes")));
  EXPECT_EQ(
      1u, log.Count(CGameLog::Escape("DragBody: the body's position or mass is not a finite number; it is not held")));
  for (int i = 0; i < 3; ++i) {
    world->Step(1.0f / 60.0f);
    list.Update(1.0f / 60.0f);
  }
  const b2Body* body = a->GetPhysicsObject()->GetBody();
  EXPECT_TRUE(std::isfinite(body->GetPosition().x) && std::isfinite(body->GetPosition().y));
  EXPECT_TRUE(std::isfinite(body->GetAngle()) && std::isfinite(body->GetLinearVelocity().y));
  EXPECT_TRUE(std::isfinite(a->GetX()) && std::isfinite(a->GetY()));
  EXPECT_FLOAT_EQ(300.0f, world->World().GetGravity().y);
  EXPECT_FLOAT_EQ(1.0f, Orrery::CPhysicsWorld::Scale());
  ASSERT_TRUE(Run("p, joint, a, b = nil, nil, nil, nil"));
  a->Destroy();
  b->Destroy();
  list.Update(0);
}

TEST_F(GameObjectPhysics, ScriptsKeepAndRestoreTheCurrentWorld) {
  ASSERT_TRUE(Run("saved = CGameObject.GetPhysicsWorld()"));
  EXPECT_EQ("userdata", String("type(saved)"));
  ASSERT_TRUE(Run("CGameObject.SetPhysicsWorld(nil)"));
  EXPECT_EQ(nullptr, CGameObject::GetPhysicsWorld());
  EXPECT_EQ("nil", String("CGameObject.GetPhysicsWorld()"));
  // The world a script keeps outlives the engine's reference to it.
  const Orrery::CPhysicsWorld* kept = world.get();
  world.reset();
  ASSERT_TRUE(Run("CGameObject.SetPhysicsWorld(saved)"));
  EXPECT_EQ(kept, CGameObject::GetPhysicsWorld());
  // Only a world or nil is taken.
  EXPECT_FALSE(Run("CGameObject.SetPhysicsWorld(5)"));
  EXPECT_EQ(kept, CGameObject::GetPhysicsWorld());
  ASSERT_TRUE(Run("saved = nil; CGameObject.SetPhysicsWorld(nil); collectgarbage()"));
}
