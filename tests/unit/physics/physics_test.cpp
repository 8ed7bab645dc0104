// Physics objects on Box2D: bodies that follow their object until active, the
// shapes sized from the picture, hot spots, contacts, drag and joints, and what
// happens without a world or a partner.
#include <gtest/gtest.h>

#include <memory>

#include "framework/Entity.h"
#include "src/Physics/PhysicsObject.h"

using Orrery::CPhysicsObject;
using Orrery::CPhysicsWorld;
using SOLVFramework::CEntity;

namespace {

struct PhysicsFixture : ::testing::Test {
  std::shared_ptr<CPhysicsWorld> world;
  void SetUp() override {
    CPhysicsWorld::SetScale(1.0f);
    world = std::make_shared<CPhysicsWorld>();
    CPhysicsWorld::SetCurrent(world);
  }
  void TearDown() override {
    CPhysicsWorld::SetCurrent(nullptr);
    CPhysicsWorld::SetScale(1.0f);
  }
  // An object with a picture of w x h at (x, y).
  std::unique_ptr<CPhysicsObject> Make(CEntity& e, float x, float y, float w, float h) {
    e.SetXY(x, y);
    return std::make_unique<CPhysicsObject>(&e, [w, h](float& pw, float& ph) {
      pw = w;
      ph = h;
    });
  }
  void Step(CPhysicsObject& o, int n, float dt = 1.0f / 60.0f) {
    for (int i = 0; i < n; ++i) {
      world->Step(dt);
      o.Update(dt);
    }
  }
};

}  // namespace

TEST_F(PhysicsFixture, ANewBodyFollowsItsObjectAndFallsOnceActive) {
  CEntity e;
  auto o = Make(e, 100, 50, 32, 32);
  EXPECT_EQ(1, CPhysicsObject::LiveCount());
  EXPECT_FALSE(o->IsActive());
  Step(*o, 10);
  EXPECT_FLOAT_EQ(50.0f, e.GetY());
  e.SetXY(120, 60);  // an inactive body is moved to its object
  Step(*o, 1);
  EXPECT_FLOAT_EQ(120.0f, o->GetBody()->GetPosition().x);
  o->SetAsBox();
  o->SetActive(true);
  // Gravity 300 px/s^2: after n steps of dt, y = y0 + 300 dt^2 n (n + 1) / 2.
  const float dt = 1.0f / 60.0f;
  Step(*o, 5, dt);
  EXPECT_NEAR(60.0f + 300.0f * dt * dt * 15.0f, e.GetY(), 1e-3);
  EXPECT_FLOAT_EQ(120.0f, e.GetX());
}

TEST_F(PhysicsFixture, ShapesFromThePictureAndItsScale) {
  CEntity e;
  e.SetScaleX(0.5f);
  auto o = Make(e, 0, 0, 64, 40);
  o->SetAsCircle();
  EXPECT_FLOAT_EQ(16.0f, o->GetFixture()->GetShape()->m_radius);
  EXPECT_EQ(b2_dynamicBody, o->GetBody()->GetType());
  CPhysicsWorld::SetScale(2.0f);
  CEntity f;
  f.SetScaleX(0.5f);
  auto p = Make(f, 0, 0, 64, 40);
  p->SetAsCircle();
  EXPECT_FLOAT_EQ(8.0f, p->GetFixture()->GetShape()->m_radius);
  // Ground keeps its static type; the fixture values.
  CPhysicsWorld::SetScale(1.0f);
  CEntity g;
  auto q = Make(g, 0, 0, 40, 20);
  q->SetAsGround();
  EXPECT_EQ(b2_staticBody, q->GetBody()->GetType());
  EXPECT_FLOAT_EQ(0.2f, q->GetFixture()->GetFriction());
  EXPECT_FLOAT_EQ(1.0f, q->GetFixture()->GetDensity());
}

TEST_F(PhysicsFixture, HotSpotMovesTheBoxUnderTheBody) {
  CEntity e;
  auto o = Make(e, 0, 0, 40, 20);
  o->SetAsBox();
  o->SetHotSpot(10, 5);
  const auto* poly = static_cast<const b2PolygonShape*>(o->GetFixture()->GetShape());
  const b2Vec2 want[4] = {{-10, -5}, {30, -5}, {30, 15}, {-10, 15}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(want[i].x, poly->m_vertices[i].x) << i;
    EXPECT_FLOAT_EQ(want[i].y, poly->m_vertices[i].y) << i;
  }
  EXPECT_FLOAT_EQ(-10.0f, poly->m_centroid.x);
  EXPECT_FLOAT_EQ(-5.0f, poly->m_centroid.y);
}

TEST_F(PhysicsFixture, ContactsReportTheOtherObjectOrItself) {
  CEntity groundEntity, boxEntity;
  auto ground = Make(groundEntity, 100, 200, 200, 20);
  ground->SetAsGround();
  ground->SetActive(true);
  auto box = Make(boxEntity, 100, 150, 20, 20);
  EXPECT_FALSE(box->IsTouching());
  EXPECT_EQ(&boxEntity, box->GetContactObject());
  box->SetAsBox();
  box->SetActive(true);
  for (int i = 0; i < 120 && !box->IsTouching(); ++i) Step(*box, 1);
  ASSERT_TRUE(box->IsTouching());
  EXPECT_EQ(&groundEntity, box->GetContactObject());
  EXPECT_EQ(&boxEntity, ground->GetContactObject());
}

// A filter set while two objects touch takes effect at the next step: the
// contact goes and the box falls through the ground.
TEST_F(PhysicsFixture, NewFiltersApplyToContactsThatExistAlready) {
  struct SCase {
    const char* name;
    void (*apply)(CPhysicsObject& ground, CPhysicsObject& box);
  } cases[] = {
      {"the same negative group",
       [](CPhysicsObject& g, CPhysicsObject& b) {
         g.SetFilterGroup(-3);
         b.SetFilterGroup(-3);
       }},
      {"a mask without the ground's category",
       [](CPhysicsObject&, CPhysicsObject& b) { b.SetFilterParam(0x0002, 0x0000); }},
  };
  for (const SCase& c : cases) {
    CEntity groundEntity, boxEntity;
    auto ground = Make(groundEntity, 100, 200, 200, 20);
    ground->SetAsGround();
    ground->SetActive(true);
    auto box = Make(boxEntity, 100, 150, 20, 20);
    box->SetAsBox();
    box->SetActive(true);
    for (int i = 0; i < 120 && !box->IsTouching(); ++i) Step(*box, 1);
    ASSERT_TRUE(box->IsTouching()) << c.name;
    const float resting = boxEntity.GetY();
    c.apply(*ground, *box);
    Step(*box, 1);
    EXPECT_FALSE(box->IsTouching()) << c.name;
    Step(*box, 30);
    EXPECT_GT(boxEntity.GetY(), resting + 20.0f) << c.name;
  }
}

TEST_F(PhysicsFixture, DragJointsAreReplacedAndDropped) {
  CEntity e;
  auto o = Make(e, 50, 50, 20, 20);
  o->SetAsBox();
  o->SetActive(true);
  o->DropBody();  // nothing to drop: nothing happens
  o->DragBody();
  o->DragBody();  // the earlier drag joint goes first
  EXPECT_EQ(1, world->World().GetJointCount());
  EXPECT_TRUE(o->IsDragging());
  o->DropBody();
  EXPECT_EQ(0, world->World().GetJointCount());
  o->BindWithCentre();  // kept by the world, not by the object
  EXPECT_EQ(1, world->World().GetJointCount());
}

TEST_F(PhysicsFixture, UnregisteringDestroysTheBodyAndItsJointsHandles) {
  CEntity a, b, c;
  auto pa = Make(a, 0, 0, 10, 10);
  auto pb = Make(b, 50, 0, 10, 10);
  pa->SetAsBox();
  pb->SetAsBox();
  Orrery::CRevoluteJointRef* joint = pa->RevoluteJoin(&b);
  ASSERT_NE(nullptr, joint);
  auto life = joint->GetLifeToken();
  Orrery::CDistanceJointRef* rod = pa->DistanceJoin(&b);
  ASSERT_NE(nullptr, rod);
  EXPECT_FLOAT_EQ(50.0f, rod->Joint()->GetLength());
  const int bodies = world->World().GetBodyCount();
  pb.reset();
  EXPECT_FALSE(life->alive);  // the script handle is dead, not dangling
  EXPECT_EQ(bodies - 1, world->World().GetBodyCount());
  EXPECT_EQ(0, world->World().GetJointCount());
  EXPECT_EQ(1, CPhysicsObject::LiveCount());
  // Partners without a body and joints without a direction are refused.
  EXPECT_EQ(nullptr, pa->WeldJoin(&c));
  c.SetXY(0, 0);
  auto pc = Make(c, 0, 0, 10, 10);
  EXPECT_EQ(nullptr, pa->PrismaticJoin(&c));
}

TEST_F(PhysicsFixture, ReplacedWorldLivesWhileItsObjectsDo) {
  CEntity e;
  auto o = Make(e, 0, 0, 10, 10);
  std::weak_ptr<CPhysicsWorld> old = world;
  world.reset();
  CPhysicsWorld::SetCurrent(std::make_shared<CPhysicsWorld>());
  EXPECT_FALSE(old.expired());
  o.reset();
  EXPECT_TRUE(old.expired());
}

TEST(PhysicsWithoutWorld, EveryOperationIsSafe) {
  CPhysicsWorld::SetCurrent(nullptr);
  CEntity e, f;
  CPhysicsObject o(&e, nullptr);
  EXPECT_EQ(nullptr, o.GetBody());
  EXPECT_EQ(nullptr, o.GetBodyRef());  // scripts get nil
  o.SetAsBox();
  o.SetAsCircle();
  o.SetActive(true);
  o.SetSensor(true);
  EXPECT_FALSE(o.IsSensor());
  o.SetHotSpot(1, 1);
  o.DragBody();
  o.DropBody();
  o.BindWithCentre();
  o.Update(0.1f);
  EXPECT_EQ(nullptr, o.RevoluteJoin(&f));
  EXPECT_EQ(&e, o.GetContactObject());
}
