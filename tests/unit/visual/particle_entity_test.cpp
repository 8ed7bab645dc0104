// The particle-system entity: first update fires, "SetGeneration" before it,
// the emitter following the entity, hidden entities freezing, the angle option.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Orrery/Engine/ParticleSystemEntity.h"
#include "VisualTestSupport.h"
#include "platform/drawing/luxParticleSystem.h"
#include "platform/drawing/luxSprite.h"
#include "support/PictureFiles.h"
#include "support/TempDir.h"

using Orrery::CParticleSystemEntity;

namespace {

// Each test starts with a fresh entity whose particle system is loaded from a temporary file and
// drawn with the fixture's sprite. The entity is added to the list before any Update.
class ParticleEntity : public visualtest::ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    // When the base fixture skips, the rest of setup is skipped too, so no file or entity is made
    // and e stays null.
    if (IsSkipped()) return;
    file = dir.path().string() + "/p.psi";
    ASSERT_TRUE(visualtest::WriteSteadyParticleFile(file, 50));
    e = new CParticleSystemEntity();
    list.AddEntity(e);
    e->LoadParticleSystem(file, &sprite);
    ASSERT_NE(nullptr, e->GetParticleSystem());
  }

  testsupport::TempDir dir{"particles"};
  std::string file;
  luxSprite sprite{nullptr, 0, 0, 4, 4};
  CParticleSystemEntity* e = nullptr;
};

TEST_F(ParticleEntity, FirstUpdateFiresWithoutStepping) {
  e->SetXY(30, 40);
  // The first Update only takes the pending entity into the list. The second is the entity's first
  // own update: it starts the system without stepping it, so the age reads kEndless and no
  // particle is alive yet.
  list.Update(0.1f);  // taken in
  list.Update(0.1f);  // fires
  EXPECT_TRUE(e->IsStarted());
  EXPECT_EQ(luxParticleSystem::kEndless, e->GetParticleSystem()->GetAge());
  EXPECT_EQ(0, e->GetParticleSystem()->GetParticlesAlive());
  // The entity moves between updates. The third Update puts the emitter at (100, 50) before
  // stepping, so the new particles report that position.
  e->SetXY(100, 50);  // the emitter follows before the step
  list.Update(0.1f);
  ASSERT_GT(e->GetParticleSystem()->GetParticlesAlive(), 0);
  EXPECT_EQ(100, e->GetParticleSystem()->GetEmitterPosition().x);
  EXPECT_EQ(50, e->GetParticleSystem()->GetEmitterPosition().y);
}

TEST_F(ParticleEntity, SilencedBeforeTheFirstUpdateNeverFires) {
  // Called before the first update, so across all four updates the system stays kStopped and emits
  // nothing.
  e->SetGeneration(false);
  for (int i = 0; i < 4; ++i) list.Update(0.1f);
  EXPECT_EQ(luxParticleSystem::kStopped, e->GetParticleSystem()->GetAge());
  EXPECT_EQ(0, e->GetParticleSystem()->GetParticlesAlive());
}

TEST_F(ParticleEntity, HiddenEntitiesFreezeTheirParticles) {
  // Three updates mean the entity is taken in, then started, then stepped once, which gives live
  // particles.
  for (int i = 0; i < 3; ++i) list.Update(0.1f);
  ASSERT_GT(e->GetParticleSystem()->GetParticlesAlive(), 0);
  const int alive = e->GetParticleSystem()->GetParticlesAlive();
  const float age = e->GetParticleSystem()->GetParticle(0).age;
  // While hidden, an Update leaves both the particle count and particle 0's age unchanged.
  e->Hide();
  list.Update(0.1f);
  EXPECT_EQ(alive, e->GetParticleSystem()->GetParticlesAlive());
  EXPECT_EQ(age, e->GetParticleSystem()->GetParticle(0).age);
}

TEST_F(ParticleEntity, AngleOptionTurnsTheEmissionOnly) {
  e->SetAffectedByEntityAngle(true);
  e->SetAngle(static_cast<float>(M_PI / 2));
  list.Update(0.1f);
  list.Update(0.1f);
  list.Update(0.1f);
  ASSERT_GT(e->GetParticleSystem()->GetParticlesAlive(), 0);
  const luxVector v = e->GetParticleSystem()->GetParticle(0).velocity;
  // Direction 0 is up; turned a quarter clockwise it is to the right.
  EXPECT_GT(v.x, 40.0f);
  EXPECT_NEAR(0.0f, v.y, 1.0f);
  EXPECT_EQ(0.0f, e->GetParticleSystem()->info.fDirection);
}

// A missing file and a null sprite each leave no system. The later updates and Render then do
// nothing, and the entity never counts as started.
TEST_F(ParticleEntity, UnreadableFileOrNoSpriteGivesNoSystem) {
  e->LoadParticleSystem(dir.path().string() + "/none.psi", &sprite);
  EXPECT_EQ(nullptr, e->GetParticleSystem());
  e->LoadParticleSystem(file, nullptr);
  EXPECT_EQ(nullptr, e->GetParticleSystem());
  list.Update(0.1f);
  list.Update(0.1f);
  e->Render();  // nothing to draw
  EXPECT_FALSE(e->IsStarted());
}

}  // namespace
