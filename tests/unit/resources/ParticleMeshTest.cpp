/*
 * Tests the particle system's emission, lifetimes, stopping, emitter movement, colour, size and
 * gravity, and its reading of a 128-byte info record. It then tests the grid mesh's node layout,
 * texture coordinates, displacement references, bounds, copies and refusal of bad counts.
 * MidRandom fixes the random source for the length of one test, so every particle value follows
 * from the formulas. BasicInfo sets up an endless system (lifetime -1) that emits 30 particles a
 * second, each with a ten-second life and speed 100, with size and colour that never change. Fire
 * or FireAt starts emission, and each Step then emits, moves and ages the particles.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ResourceTestSupport.h"
#include "platform/drawing/luxGridMesh.h"
#include "platform/drawing/luxParticleSystem.h"

namespace {

// Random numbers at the middle of their range: runs are reproducible and
// positions land exactly where the formulas put them.
class MidRandom {
 public:
  // The source returns lo + (hi - lo) / 2: equal bounds give that bound, and a range symmetric
  // about zero gives 0.
  MidRandom() {
    lux::res::SetRandomSource([](float lo, float hi) { return lo + (hi - lo) * 0.5f; });
  }
  // Cleared on destruction, so the fixed source doesn't carry into later tests.
  ~MidRandom() { lux::res::SetRandomSource(nullptr); }
};

luxParticleSystemInfo BasicInfo() {
  luxParticleSystemInfo i;
  i.nEmission = 30;
  i.fLifetime = -1;
  i.fParticleLifeMin = i.fParticleLifeMax = 10;
  i.fSpeedMin = i.fSpeedMax = 100;
  i.fSizeStart = i.fSizeEnd = 1;
  i.colColorStart = {1, 1, 1, 1};
  i.colColorEnd = {1, 1, 1, 1};
  return i;
}

// At 30 a second, 0.05 s asks for 1.5 particles: 1 is emitted and 0.5 carried. The next 0.05 s
// brings the total to 2.0, so 2 more are emitted, making 3 alive with nothing left over.
TEST(ParticleSystem, EmissionRateIsCarriedAcrossSteps) {
  MidRandom rnd;
  luxParticleSystem ps(BasicInfo());
  ps.Fire();
  ps.Step(0.05f);
  EXPECT_EQ(1, ps.GetParticlesAlive());
  EXPECT_NEAR(0.5f, ps.GetEmissionResidue(), 1e-4);
  ps.Step(0.05f);
  EXPECT_EQ(3, ps.GetParticlesAlive());
  EXPECT_NEAR(0.0f, ps.GetEmissionResidue(), 1e-4);
}

// 100000 a second over 0.1 s asks for 10000, but only 500 live at once. The residue stays under
// one, so the surplus is not saved up for later steps.
TEST(ParticleSystem, NeverMoreThan500Particles) {
  MidRandom rnd;
  auto info = BasicInfo();
  info.nEmission = 100000;
  luxParticleSystem ps(info);
  ps.Fire();
  ps.Step(0.1f);
  EXPECT_EQ(500, ps.GetParticlesAlive());
  EXPECT_LT(ps.GetEmissionResidue(), 1.0f);
  ps.Step(0.1f);
  EXPECT_EQ(500, ps.GetParticlesAlive());
}

// An endless system's age stays -1. With lifetime 2, the age reads 1 after one second and -2 once
// the lifetime is reached, the same value an unfired system read from file has.
TEST(ParticleSystem, EndlessAndFiniteLifetimes) {
  MidRandom rnd;
  auto info = BasicInfo();
  luxParticleSystem endless(info);
  endless.Fire();
  EXPECT_EQ(-1.0f, endless.GetAge());
  for (int i = 0; i < 10; ++i) endless.Step(0.5f);
  EXPECT_EQ(-1.0f, endless.GetAge());

  info.fLifetime = 2;
  luxParticleSystem finite(info);
  finite.Fire();
  finite.Step(1.0f);
  EXPECT_FLOAT_EQ(1.0f, finite.GetAge());
  finite.Step(1.0f);
  EXPECT_EQ(-2.0f, finite.GetAge());
  int alive = finite.GetParticlesAlive();
  EXPECT_EQ(30, alive);  // the step that reached the lifetime emitted nothing
  // Past its lifetime the system emits no more, and ten-second particles outlive a third second.
  finite.Step(1.0f);
  EXPECT_EQ(alive, finite.GetParticlesAlive());
}

// With one-second particles, 0.5 s at 30 a second emits 15. After Stop(false) and 0.25 s they live
// on, and 0.8 s more takes them past one second.
TEST(ParticleSystem, StopWithAndWithoutKilling) {
  MidRandom rnd;
  auto info = BasicInfo();
  info.fParticleLifeMin = info.fParticleLifeMax = 1;
  luxParticleSystem ps(info);
  ps.Fire();
  ps.Step(0.5f);
  ASSERT_EQ(15, ps.GetParticlesAlive());
  ps.Stop(false);
  ps.Step(0.25f);
  EXPECT_EQ(15, ps.GetParticlesAlive());  // no new ones, the old fly on
  ps.Step(0.8f);
  EXPECT_EQ(0, ps.GetParticlesAlive());  // and die by their own lifetimes
  ps.Fire();
  ps.Step(0.5f);
  ASSERT_GT(ps.GetParticlesAlive(), 0);
  // Stop(true) removes the living particles at once, with no Step needed.
  ps.Stop(true);
  EXPECT_EQ(0, ps.GetParticlesAlive());
}

TEST(ParticleSystem, ZeroLifetimeParticlesDieAtOnce) {
  MidRandom rnd;
  auto info = BasicInfo();
  info.fParticleLifeMin = info.fParticleLifeMax = 0;
  luxParticleSystem ps(info);
  ps.Fire();
  // Zero-life particles are gone within the step that emits them, so 30 emitted over one second
  // leave none.
  ps.Step(1.0f);
  EXPECT_EQ(0, ps.GetParticlesAlive());
}

TEST(ParticleSystem, FireAtAndTheEmitterSegment) {
  MidRandom rnd;
  luxParticleSystem ps(BasicInfo());
  ps.FireAt(100, 50);
  ps.Step(0.05f);
  ASSERT_EQ(1, ps.GetParticlesAlive());
  // Spread only by the jitter (zero at mid-range); new particles move from
  // the next step on.
  EXPECT_NEAR(100.0f, ps.GetParticle(0).location.x, 1e-3);
  EXPECT_NEAR(50.0f, ps.GetParticle(0).location.y, 1e-3);
  EXPECT_NEAR(-100.0f, ps.GetParticle(0).velocity.y, 1e-3);  // direction 0 is up
  // The velocity is 100 toward negative y, so 0.05 s moves the particle 5 up, from 50 to 45.
  ps.Step(0.05f);
  EXPECT_NEAR(45.0f, ps.GetParticle(0).location.y, 1e-3);
}

TEST(ParticleSystem, NewParticlesLieAlongTheEmitterSegment) {
  MidRandom rnd;
  auto info = BasicInfo();
  info.fSpeedMin = info.fSpeedMax = 0;
  luxParticleSystem ps(info);
  ps.FireAt(0, 0);
  ps.SetEmitterPosition(200, 100);
  ps.Step(0.05f);
  ASSERT_EQ(1, ps.GetParticlesAlive());
  // The one particle emitted while the emitter moves from (0, 0) to (200, 100) lies at the middle,
  // (100, 50).
  EXPECT_NEAR(100.0f, ps.GetParticle(0).location.x, 1e-3);
  EXPECT_NEAR(50.0f, ps.GetParticle(0).location.y, 1e-3);
}

// With bRelative set, the direction is taken against the emitter's movement: a move of +10 in x
// gives a velocity of -100 in x and none in y.
TEST(ParticleSystem, RelativeDirectionOpposesTheMovement) {
  MidRandom rnd;
  auto info = BasicInfo();
  info.bRelative = true;
  luxParticleSystem ps(info);
  ps.FireAt(0, 0);
  ps.SetEmitterPosition(10, 0);
  ps.Step(0.05f);
  ASSERT_EQ(1, ps.GetParticlesAlive());
  EXPECT_NEAR(-100.0f, ps.GetParticle(0).velocity.x, 1e-3);
  EXPECT_NEAR(0.0f, ps.GetParticle(0).velocity.y, 1e-3);
}

TEST(ParticleSystem, ColourAndAlphaInterpolate) {
  MidRandom rnd;
  auto info = BasicInfo();
  info.fParticleLifeMin = info.fParticleLifeMax = 1;
  info.colColorStart = {1, 0, 0, 1};
  info.colColorEnd = {0, 0, 1, 0};
  info.fSizeStart = 1;
  info.fSizeEnd = 3;
  luxParticleSystem ps(info);
  ps.Fire();
  // 1/30 s at 30 a second emits one particle. As new particles age from the next step on, the
  // later 0.5 s puts it halfway through its one-second life: each colour component and alpha is
  // halfway at 0.5, and the size is halfway from 1 to 3, at 2.
  ps.Step(1.0f / 30.0f);
  ASSERT_EQ(1, ps.GetParticlesAlive());
  ps.Stop(false);
  ps.Step(0.5f);
  const luxParticle& p = ps.GetParticle(0);
  EXPECT_NEAR(0.5f, p.color.r, 1e-4);
  EXPECT_NEAR(0.5f, p.color.b, 1e-4);
  EXPECT_NEAR(0.5f, p.color.a, 1e-4);
  EXPECT_NEAR(2.0f, p.size, 1e-4);
}

TEST(ParticleSystem, GravityAndRadialAcceleration) {
  MidRandom rnd;
  auto info = BasicInfo();
  info.fSpeedMin = info.fSpeedMax = 0;
  info.fGravityMin = info.fGravityMax = 10;
  luxParticleSystem ps(info);
  ps.Fire();
  ps.Step(1.0f / 30.0f);
  ps.Stop(false);
  // A single one-second step with gravity 10 gives velocity 10 and then location 10, not the 5 of
  // exact motion, since velocity is updated before position.
  ps.Step(1.0f);
  EXPECT_NEAR(10.0f, ps.GetParticle(0).velocity.y, 1e-4);
  EXPECT_NEAR(10.0f, ps.GetParticle(0).location.y, 1e-4);
}

TEST(ParticleSystem, FileRecordIsReadFieldByField) {
  luxParticleSystemInfo info = BasicInfo();
  info.nEmission = 77;
  info.fDirection = 1.25f;
  info.bRelative = true;
  info.fAlphaVar = 0.5f;
  info.colColorEnd = {0.1f, 0.2f, 0.3f, 0.4f};
  unsigned char bytes[128];
  info.WriteTo(bytes);
  // Little-endian emission at offset 4, a pointer slot of junk at 0.
  EXPECT_EQ(77, bytes[4]);
  // Reading must ignore the 0xAB bytes in this slot, leaving sprite null, and must also ignore the
  // bytes after the 128-byte record.
  bytes[0] = bytes[1] = bytes[2] = bytes[3] = 0xAB;
  TempDir dir;
  std::string path = dir.Write("fire.psi", std::string(reinterpret_cast<char*>(bytes), 128) + "trailing");
  luxParticleSystem ps(path, nullptr);
  EXPECT_EQ(77, ps.info.nEmission);
  EXPECT_FLOAT_EQ(1.25f, ps.info.fDirection);
  EXPECT_TRUE(ps.info.bRelative);
  EXPECT_FLOAT_EQ(0.5f, ps.info.fAlphaVar);
  EXPECT_FLOAT_EQ(0.3f, ps.info.colColorEnd.b);
  EXPECT_EQ(nullptr, ps.info.sprite);
  EXPECT_EQ(-2.0f, ps.GetAge());

  LogCapture log;
  // A 100-byte file is too short: the info stays zeroed, with its log output captured, so firing
  // and stepping produce nothing.
  luxParticleSystem shortFile(dir.Write("short.psi", std::string(100, '\x01')), nullptr);
  EXPECT_EQ(0, shortFile.info.nEmission);
  shortFile.Fire();
  shortFile.Step(1.0f);
  EXPECT_EQ(0, shortFile.GetParticlesAlive());
}

TEST(ParticleSystem, BadStepsChangeNothing) {
  MidRandom rnd;
  luxParticleSystem ps(BasicInfo());
  ps.Fire();
  // NaN, negative and infinite steps are all ignored: nothing is emitted and the age stays -1.
  ps.Step(NAN);
  ps.Step(-1.0f);
  ps.Step(INFINITY);
  EXPECT_EQ(0, ps.GetParticlesAlive());
  EXPECT_EQ(-1.0f, ps.GetAge());
}

// ---------------------------------------------------------------------------

TEST(GridMesh, NodeLayoutAndTextureCoordinates) {
  // 2 x 2 nodes make a single cell the size of the source rect, 64 x 32. On a 256-pixel texture,
  // node (1, 1) sits at 64 / 256 = 0.25 and 32 / 256 = 0.125.
  luxGridMesh m(2, 2);
  m.SetTextureSize(256, 256);
  m.SetSourceRect(0, 0, 64, 32);
  EXPECT_FLOAT_EQ(64, m.GetCellWidth());
  EXPECT_FLOAT_EQ(32, m.GetCellHeight());
  EXPECT_FLOAT_EQ(0.25f, m.Node(1, 1).tx);
  EXPECT_FLOAT_EQ(0.125f, m.Node(1, 1).ty);
  EXPECT_FLOAT_EQ(64, m.Node(1, 0).x);
  EXPECT_FLOAT_EQ(32, m.Node(0, 1).y);
  EXPECT_EQ(6, m.GetBlendMode());

  // Without a texture size, tx comes out as the pixel x divided by 100 here: 10 gives 0.1, and the
  // third node at 10 + 2 * 50 = 110 gives 1.1.
  luxGridMesh untextured(3, 2);
  untextured.SetSourceRect(10, 0, 100, 50);
  EXPECT_FLOAT_EQ(0.1f, untextured.Node(0, 0).tx);
  EXPECT_FLOAT_EQ(1.1f, untextured.Node(2, 0).tx);
}

TEST(GridMesh, DisplacementReferences) {
  luxGridMesh m(3, 3);
  m.SetSourceRect(0, 0, 100, 100);
  struct Case {
    int reference;
    float x, y;
  } cases[] = {{0, 50, 50}, {2, 50, 50}, {1, 0, 0}, {7, 0, 0}};
  for (const auto& c : cases) {
    m.SetNodeDisplacement(1, 1, 0, 0, c.reference);
    EXPECT_FLOAT_EQ(c.x, m.Node(1, 1).x) << c.reference;
    EXPECT_FLOAT_EQ(c.y, m.Node(1, 1).y) << c.reference;
  }
  m.SetNodeDisplacement(2, 0, 5, -5, 0);
  float dx = 99, dy = 99;
  // Node (2, 0) rests at x 100. Read back after +5, reference 0 gives the offset 5, reference 1
  // the position 105, reference 2 the position from the centre, 105 - 50 = 55, and reference 3
  // writes nothing.
  m.GetNodeDisplacement(2, 0, &dx, &dy, 0);
  EXPECT_FLOAT_EQ(5, dx);
  EXPECT_FLOAT_EQ(-5, dy);
  m.GetNodeDisplacement(2, 0, &dx, &dy, 1);
  EXPECT_FLOAT_EQ(105, dx);
  m.GetNodeDisplacement(2, 0, &dx, &dy, 2);
  EXPECT_FLOAT_EQ(55, dx);
  dx = 99;
  m.GetNodeDisplacement(2, 0, &dx, &dy, 3);
  EXPECT_FLOAT_EQ(99, dx);
}

TEST(GridMesh, OutsideTheGridAndResets) {
  luxGridMesh m(3, 3);
  m.SetSourceRect(0, 0, 100, 100);
  // Nodes start at z 0.5. Outside the 3 x 3 grid, z and colour read as 0 and writes are ignored.
  EXPECT_FLOAT_EQ(0.5f, m.GetNodeZ(2, 2));
  EXPECT_FLOAT_EQ(0.0f, m.GetNodeZ(3, 0));
  EXPECT_EQ(0u, m.GetNodeColor(0, 3));
  m.SetNodeZ(3, 0, 0.9f);  // ignored
  m.SetNodeColor(1, 1, 0xFF00FF00u);
  EXPECT_EQ(0xFF00FF00u, m.GetNodeColor(1, 1));

  m.SetNodeDisplacement(1, 1, 7, 7, 0);
  float tx = m.Node(2, 2).tx;
  // ResetNodes puts every node back at rest and sets every colour and z, but keeps the texture
  // coordinates. SetSourceRect also puts displaced nodes back.
  m.ResetNodes(0x80FFFFFFu, 0.25f);
  EXPECT_FLOAT_EQ(50, m.Node(1, 1).x);
  EXPECT_EQ(0x80FFFFFFu, m.GetNodeColor(1, 1));
  EXPECT_FLOAT_EQ(0.25f, m.GetNodeZ(0, 0));
  EXPECT_FLOAT_EQ(tx, m.Node(2, 2).tx);

  m.SetNodeDisplacement(1, 1, 7, 7, 0);
  m.SetSourceRect(0, 0, 100, 100);
  EXPECT_FLOAT_EQ(50, m.Node(1, 1).x);
}

TEST(GridMesh, CopyAndSelfAssignment) {
  luxGridMesh m(3, 3);
  m.SetSourceRect(0, 0, 100, 100);
  m.SetNodeDisplacement(1, 1, 3, 4, 0);
  luxGridMesh copy(m);
  m.SetNodeDisplacement(1, 1, 0, 0, 0);
  // The copy keeps 50 + 3 = 53 after the source is reset, so the two meshes share no nodes.
  EXPECT_FLOAT_EQ(53, copy.Node(1, 1).x);
  luxGridMesh other(2, 2);
  // Assignment takes the 3-column layout over the 2 x 2, and self-assignment keeps y at 54.
  other = copy;
  EXPECT_EQ(3, other.GetColumns());
  EXPECT_FLOAT_EQ(54, other.Node(1, 1).y);
  luxGridMesh& alias = other;
  other = alias;
  EXPECT_FLOAT_EQ(54, other.Node(1, 1).y);
}

TEST(GridMesh, TooFewOrNegativeCountsAreRefused) {
  // Fewer than 2 nodes either way, negative counts and 100000 x 100000 are each refused with one
  // log line. Every later call on the invalid mesh returns without effect, and z reads 0.
  for (auto counts : {std::make_pair(1, 5), std::make_pair(5, 1), std::make_pair(-3, 4), std::make_pair(0, 0),
                      std::make_pair(100000, 100000)}) {
    LogCapture log;
    luxGridMesh m(counts.first, counts.second);
    EXPECT_FALSE(m.IsValid());
    EXPECT_EQ(1u, log.lines.size());
    m.SetSourceRect(0, 0, 10, 10);
    m.SetNodeZ(0, 0, 1);
    m.ResetNodes(0, 0);
    EXPECT_FLOAT_EQ(0.0f, m.GetNodeZ(0, 0));
    m.DrawAt(0, 0);
  }
}

}  // namespace

namespace {

// Colours pack as 0xAARRGGBB, each component scaled by 255 and truncated: 0.5 gives 0x7F. Opacity
// multiplies alpha, so alpha 1 at opacity 0.5 also gives 0x7F. A negative start red takes RGB
// 0x123456 from the sprite colour and only alpha from the particle: 0.25 gives 0x3F. 1.5 clamps to
// 0xFF, and -0.2 clamps to 0.
TEST(ParticleSystem, DrawColours) {
  luxParticleSystemInfo info;
  info.colColorStart = {1, 0.5f, 0, 1};
  luxParticleSystem ps(info);
  luxParticle p{};
  p.color = luxFloatColor(1.0f, 0.5f, 0.0f, 0.5f);
  struct Case {
    float startRed;
    float opacity;
    luxFloatColor colour;
    uint32_t expected;
  } cases[] = {
      {1, 1.0f, {1.0f, 0.5f, 0.0f, 0.5f}, 0x7FFF7F00u},
      {1, 0.5f, {1.0f, 0.5f, 0.0f, 1.0f}, 0x7FFF7F00u},
      // Negative start red: the sprite's colour with the particle's alpha.
      {-1, 1.0f, {0.0f, 0.0f, 0.0f, 0.25f}, 0x3F123456u},
      {-1, 0.5f, {0.0f, 0.0f, 0.0f, 1.0f}, 0x7F123456u},
      // Components that drifted outside 0..1 are clamped.
      {1, 1.0f, {1.5f, -0.2f, 0.0f, 2.0f}, 0xFFFF0000u},
  };
  for (const auto& c : cases) {
    ps.info.colColorStart.r = c.startRed;
    p.color = c.colour;
    EXPECT_EQ(c.expected, ps.ParticleColor(p, 0xAA123456u, c.opacity)) << c.startRed << " " << c.opacity;
  }
}

}  // namespace
