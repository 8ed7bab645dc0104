// Game objects, game screens' object registry, the factory and the hit test.
#include <cmath>
#include <functional>
#include <set>

#include "LevelTestSupport.h"
#include "Orrery/Core/Log/GameLog.h"
#include "Orrery/Engine/ObjectHitTest.h"
#include "src/Physics/PhysicsObject.h"
#include "screens/GameScreen.h"
#include "script/ScriptLuabind.h"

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
      {"ReplaceAnimation", [&] { b->ReplaceAnimation(p); EXPECT_EQ(bOwn, b->GetAnimation()); }, 1},
      {"no factory", [&] {
         Orrery::CApplication::SetFactory(nullptr);
         EXPECT_EQ(nullptr, screen->CreateObject("e", p, 0, 0, 0, 0, 1, 1));
         Orrery::CApplication::SetFactory(std::make_shared<Orrery::CFactory>());
       }, 0},
  };
  for (const auto& c : cases) {
    const size_t before = log.Count(refused);
    c.hand();
    EXPECT_EQ(before + c.rows, log.Count(refused)) << c.what;
    EXPECT_EQ(p, a->GetAnimation()) << c.what;
  }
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
