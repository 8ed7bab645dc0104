// Physics step: 500 boxes falling onto a ground, stepped by the engine's world
// with every physics object keeping its entity in step, next to a bare Box2D
// loop of the same world (the floor).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "framework/Entity.h"
#include "src/Physics/PhysicsObject.h"

namespace {

// The 500 boxes stand in rows of 50: column i % 50 sets x from 20 to 1000 in steps of 20, and row
// i / 50 sets y from 20 to 218 in steps of 22, the same in both benchmarks.
constexpr int kBoxes = 500;
constexpr float kDt = 1.0f / 60.0f;

void BM_BareBox2D(benchmark::State& state) {
  // Gravity is +300 on y, so y grows downward and the ground at y 740 lies below the boxes. Its
  // half-extents of 512 x 10 span x 0 to 1024.
  b2World world(b2Vec2(0.0f, 300.0f));
  b2BodyDef groundDef;
  groundDef.position.Set(512.0f, 740.0f);
  b2Body* ground = world.CreateBody(&groundDef);
  b2PolygonShape groundBox;
  groundBox.SetAsBox(512.0f, 10.0f);
  ground->CreateFixture(&groundBox, 0.0f);
  for (int i = 0; i < kBoxes; ++i) {
    b2BodyDef def;
    def.type = b2_dynamicBody;
    def.position.Set(20.0f + (i % 50) * 20.0f, 20.0f + (i / 50) * 22.0f);
    b2Body* body = world.CreateBody(&def);
    b2PolygonShape box;
    // SetAsBox takes half-extents, so 8 gives the 16 x 16 box that the engine's benchmark passes
    // as full sizes.
    box.SetAsBox(8.0f, 8.0f);
    b2FixtureDef f;
    f.shape = &box;
    f.density = 1.0f;
    f.friction = 0.2f;
    body->CreateFixture(&f);
  }
  // Only the steps are timed. The world keeps falling and settling across iterations, with 6
  // velocity and 20 position iterations a step.
  for (auto _ : state) world.Step(kDt, 6, 20);
}

void BM_EnginePhysics(benchmark::State& state) {
  auto world = std::make_shared<Orrery::CPhysicsWorld>();
  Orrery::CPhysicsWorld::SetCurrent(world);
  std::vector<std::unique_ptr<SOLVFramework::CEntity>> entities;
  std::vector<std::unique_ptr<Orrery::CPhysicsObject>> objects;
  // Each entity is made first, so the physics object gets a live pointer to it. The callback
  // reports the full width and height.
  auto add = [&](float x, float y, float w, float h, bool ground) {
    entities.push_back(std::make_unique<SOLVFramework::CEntity>());
    entities.back()->SetXY(x, y);
    objects.push_back(std::make_unique<Orrery::CPhysicsObject>(entities.back().get(), [w, h](float& pw, float& ph) {
      pw = w;
      ph = h;
    }));
    if (ground)
      objects.back()->SetAsGround();
    else
      objects.back()->SetAsBox();
    objects.back()->SetActive(true);
  };
  add(512.0f, 740.0f, 1024.0f, 20.0f, true);
  for (int i = 0; i < kBoxes; ++i) add(20.0f + (i % 50) * 20.0f, 20.0f + (i / 50) * 22.0f, 16.0f, 16.0f, false);
  for (auto _ : state) {
    world->Step(kDt);
    for (auto& o : objects) o->Update(kDt);
  }
  // The objects are destroyed while their world is still current, and only then is it unset.
  objects.clear();
  Orrery::CPhysicsWorld::SetCurrent(nullptr);
}

BENCHMARK(BM_BareBox2D)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EnginePhysics)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
