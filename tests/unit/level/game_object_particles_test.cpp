// Particle systems carried by game objects: adding, indexes, deletion, following
// the picture, the object's end, and the script surface.
#include <algorithm>
#include <cmath>
#include <string>

#include "LevelTestSupport.h"
#include "Orrery/Engine/ParticleSystemEntity.h"
#include "platform/drawing/luxParticleSystem.h"
#include "platform/drawing/luxSprite.h"
#include "support/PictureFiles.h"
#include "support/TempDir.h"

using Orrery::CParticleSystemEntity;

namespace {

class ObjectParticles : public leveltest::LevelTest {
 protected:
  void SetUp() override {
    LevelTest::SetUp();
    if (IsSkipped()) return;
    file = leveltest::WriteParticleFile(dir.path());
    ASSERT_TRUE(std::filesystem::exists(file));
  }
  size_t LogCount(const std::string& text) const { return log.Count(text); }

  testsupport::TempDir dir{"object-particles"};
  leveltest::LogCapture log;
  std::string file;
  luxSprite sprite{nullptr, 0, 0, 4, 4};
};

TEST_F(ObjectParticles, BadIndexesWarnAndChangeNothing) {
  CGameObject* o = Object("o", 100, 100, 0);
  list.Update(0);
  EXPECT_FALSE(o->HasParticleSystem());
  EXPECT_EQ(nullptr, o->GetParticleSystem(0));
  EXPECT_EQ(1u, LogCount("Attempt to access non-existent ParticleSystem"));
  o->AddParticleSystem(file, &sprite, false);  // index 0 only
  const struct {
    int index;
    bool remove;
    const char* row;
  } cases[] = {{1, false, "Attempt to access non-existent ParticleSystem"},
               {-1, false, "Attempt to access non-existent ParticleSystem"},
               {1, true, "Attempt to delete non-existent ParticleSystem"},
               {-1, true, "Attempt to delete non-existent ParticleSystem"}};
  for (const auto& c : cases) {
    // Each case starts afresh: a row equal to the one before it is only counted.
    CGameLog::Instance().FlushRepeats();
    const size_t before = LogCount(c.row);
    if (c.remove) {
      o->DeleteParticleSystem(c.index);
    } else {
      EXPECT_EQ(nullptr, o->GetParticleSystem(c.index)) << c.index;
    }
    EXPECT_EQ(before + 1, LogCount(c.row)) << c.index << c.remove;
  }
  ASSERT_TRUE(o->HasParticleSystem());
  EXPECT_NE(nullptr, o->GetParticleSystem(0));
  // The row names where it comes from.
  EXPECT_EQ(5u, LogCount("GameObjectBase.cpp("));
}

TEST_F(ObjectParticles, AddedSystemsAreFiredChildrenAndDeletionMovesTheLaterDown) {
  CGameObject* o = Object("o", 100, 100, 0.5f);
  list.Update(0);
  CParticleSystemEntity* a = o->AddParticleSystem(file, &sprite, false);
  CParticleSystemEntity* b = o->AddParticleSystem(file, &sprite, false);
  CParticleSystemEntity* c = o->AddParticleSystem(file, &sprite, false);
  ASSERT_NE(nullptr, b->GetParticleSystem());
  EXPECT_EQ(o, b->GetParent());
  EXPECT_FLOAT_EQ(0.001f, b->GetZ());
  EXPECT_EQ(luxParticleSystem::kEndless, b->GetParticleSystem()->GetAge());  // fired at once
  list.Update(0.1f);
  list.Update(0.1f);
  ASSERT_GT(b->GetParticleSystem()->GetParticlesAlive(), 0);
  // The emitter is where the object is.
  EXPECT_EQ(100, b->GetParticleSystem()->GetEmitterPosition().x);

  o->DeleteParticleSystem(1);
  EXPECT_TRUE(b->IsDestroyed());
  EXPECT_EQ(0, b->GetParticleSystem()->GetParticlesAlive());
  EXPECT_EQ(luxParticleSystem::kStopped, b->GetParticleSystem()->GetAge());
  EXPECT_EQ(a, o->GetParticleSystem(0));
  EXPECT_EQ(c, o->GetParticleSystem(1));
  list.Update(0.1f);  // b is deleted here

  // An entity destroyed by other means leaves the list.
  c->Destroy();
  list.Update(0.1f);
  EXPECT_EQ(nullptr, o->GetParticleSystem(1));

  o->ResetParticleSystem();
  EXPECT_FALSE(o->HasParticleSystem());
  EXPECT_TRUE(a->IsDestroyed());
  EXPECT_EQ(0, a->GetParticleSystem()->GetParticlesAlive());
  list.Update(0.1f);
}

TEST_F(ObjectParticles, FiredSystemsStartTheirParticlesWhereTheEntityIs) {
  // Still particles: each stays where it was born. A system fired before it knew its
  // place spread its first step's particles along the line from the screen's corner
  // (where it was loaded) to the object.
  const std::string still = (dir.path() / "still.psi").string();
  ASSERT_TRUE(visualtest::WriteSteadyParticleFile(still, 0));
  CGameObject* o = Object("o", 300, 200, 0);
  list.Update(0);
  const struct {
    const char* how;
    CParticleSystemEntity* entity;
  } cases[] = {
      {"added to an object", o->AddParticleSystem(still, &sprite, false)},
      {"made, placed and fired by a script",
       [&] {
         auto* e = new CParticleSystemEntity();
         list.AddEntity(e);
         e->LoadParticleSystem(still, &sprite);
         e->SetXY(300, 200);
         e->SetGeneration(true);
         return e;
       }()},
  };
  list.Update(0.1f);
  list.Update(0.1f);
  for (const auto& c : cases) {
    const luxParticleSystem* system = c.entity->GetParticleSystem();
    ASSERT_NE(nullptr, system) << c.how;
    ASSERT_GT(system->GetParticlesAlive(), 0) << c.how;
    for (int i = 0; i < system->GetParticlesAlive(); ++i) {
      const luxVector& at = system->GetParticle(i).location;
      // A particle is born up to 2 pixels off its emitter.
      EXPECT_NEAR(300.0f, at.x, 2.5f) << c.how << ", particle " << i;
      EXPECT_NEAR(200.0f, at.y, 2.5f) << c.how << ", particle " << i;
    }
  }
}

TEST_F(ObjectParticles, AFollowingSystemWandersOverThePicture) {
  auto* o = new CGameObject("o", leveltest::Picture(100, 50), 300, 200, 0, 0, 1, 1);  // hot spot (50, 25)
  list.Update(0);
  CParticleSystemEntity* still = o->AddParticleSystem(file, &sprite, false);
  CParticleSystemEntity* wander = o->AddParticleSystem(file, &sprite, true);
  float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
  // The points are random: step until every edge of the picture has been reached
  // (a few hundred frames on average; the bound only stops a broken wander), and
  // never a point outside it.
  const auto reachedEdges = [&] { return minX == -50.0f && maxX == 50.0f && minY == -25.0f && maxY == 25.0f; };
  for (int i = 0; i < 100000 && !reachedEdges(); ++i) {
    list.Update(0.01f);
    minX = std::min(minX, wander->GetX());
    maxX = std::max(maxX, wander->GetX());
    minY = std::min(minY, wander->GetY());
    maxY = std::max(maxY, wander->GetY());
    ASSERT_EQ(wander->GetX(), std::trunc(wander->GetX()));
    ASSERT_EQ(wander->GetY(), std::trunc(wander->GetY()));
  }
  EXPECT_EQ(-50.0f, minX);
  EXPECT_EQ(50.0f, maxX);
  EXPECT_EQ(-25.0f, minY);
  EXPECT_EQ(25.0f, maxY);
  EXPECT_EQ(0.0f, still->GetX());
  EXPECT_EQ(0.0f, still->GetY());
  EXPECT_EQ(300.0f + wander->GetX(), wander->GetScrX());
}

TEST_F(ObjectParticles, SystemsGoWithTheirObject) {
  // Deleted with the object in one frame (whichever the entity list deletes first),
  // or by the object's end while they are still in the list.
  CGameObject* o = Object("o", 100, 100, 0);
  CGameObject* detached = Object("p", 100, 100, 0);
  list.Update(0);
  o->AddParticleSystem(file, &sprite, false);
  o->AddParticleSystem(file, &sprite, true);
  CParticleSystemEntity* kept = detached->AddParticleSystem(file, &sprite, false);
  list.Update(0.1f);
  o->Destroy();
  kept->Detach();
  detached->Destroy();
  list.Update(0.1f);
  list.Update(0.1f);
  EXPECT_EQ(0u, list.GetEntities().size());
}

TEST_F(ObjectParticles, Scripts) {
  CGameObject* o = Object("o", 100, 100, 0);
  list.Update(0);
  host.SetGlobal("o", static_cast<Orrery::CGameObjectBase*>(o));
  host.SetGlobal("file", file);
  // No resource script: the sprite is not found and the system draws nothing.
  ASSERT_TRUE(Run("ps = o:AddParticleSystem(file, 'spark', true)"));
  EXPECT_EQ("true", String("o:HasParticleSystem()"));
  EXPECT_EQ("true", String("o:GetParticleSystem(0) == ps"));
  // A child of the object just above it, as the sprite form makes it.
  EXPECT_EQ("o", String("ps:GetParent():GetName()"));
  EXPECT_EQ("true", String("math.abs(ps:GetZ() - 0.001) < 1e-6"));
  EXPECT_EQ("nil", String("o:GetParticleSystem(1)"));
  EXPECT_EQ("nil", String("ps:GetParticleSystem()"));
  ASSERT_TRUE(Run("o:AddParticleSystem(file, 'spark', false); o:DeleteParticleSystem(0)"));
  EXPECT_EQ("false", String("o:GetParticleSystem(0) == ps"));
  ASSERT_TRUE(Run("o:ResetParticleSystem()"));
  EXPECT_EQ("false", String("o:HasParticleSystem()"));
  EXPECT_EQ(0u, NewErrors());
  list.Update(0.1f);  // taken in
  list.Update(0.1f);  // deleted
  // The deleted entity is a stale reference now.
  EXPECT_FALSE(Run("ps:GetX()"));
  Run("o = nil; ps = nil");
}

}  // namespace
