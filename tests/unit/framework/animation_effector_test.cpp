// Key-frame effectors: tracks, modes, key preparation, delayed start, life time.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Orrery/Engine/AnimationEffectorEx.h"
#include "framework/AnimationEffector.h"
#include "framework/Entity.h"
#include "framework/EntityManager.h"

using SOLVFramework::CAnimationEffector;
using SOLVFramework::CEntity;

namespace {

// Records every x written by the effector.
class Target : public CEntity {
 public:
  // Each position write appends one entry, so the tests can check exactly how many writes happened
  // and in what order, not just the final x.
  std::vector<float> xs;
  void OnPositionChanged() override {
    xs.push_back(GetX());
    // The base handler still runs after recording, so the entity's own response to the position
    // change is kept.
    CEntity::OnPositionChanged();
  }
};

// The fixture's list owns every entity the tests make; the recording target is created and added
// before each test.
class Effector : public ::testing::Test {
 protected:
  CEntityManager list;
  Target* target = nullptr;
  void SetUp() override {
    target = new Target();
    list.AddEntity(target);
  }
  // MakeEffector registers the effector with the list and attaches it to the target, which is the
  // parent it writes to. The Orrery effector type can be given as the template argument.
  template <class T = CAnimationEffector>
  T* MakeEffector() {
    T* e = new T();
    list.AddEntity(e);
    e->AttachTo(target);
    return e;
  }
  // Runs the effector's own update as the list would (active and unpaused only).
  template <class T>
  void Step(T* e, float dt) {
    // An inactive effector gets no update, just as in the list's own loop.
    if (e->IsActive()) e->Update(dt);
  }
};

TEST_F(Effector, SmoothTrackForwardsAtQuarterSteps) {
  auto* e = MakeEffector();
  e->SetKey(1, 0, 0);
  e->SetKey(1, 1, 100);
  // Play writes the value at time 0 at once, so xs holds one entry before any step.
  EXPECT_TRUE(e->IsPaused());  // created paused
  e->Play();
  EXPECT_EQ(std::vector<float>{0}, target->xs);
  for (int i = 0; i < 3; ++i) Step(e, 0.25f);
  EXPECT_EQ((std::vector<float>{0, 25, 50, 75}), target->xs);
  target->xs.clear();
  Step(e, 0.25f);  // time 1.0 is not past the end: the key step writes 100
  // At exactly 1.0 the effector is still running and writes 100 twice in that step; only a later
  // step past the end pauses it.
  EXPECT_EQ((std::vector<float>{100, 100}), target->xs);
  EXPECT_FALSE(e->IsPaused());
  target->xs.clear();
  Step(e, 0.25f);  // passes the end: writes the last value and stops
  EXPECT_EQ(std::vector<float>{100}, target->xs);
  EXPECT_TRUE(e->IsPaused());
}

TEST_F(Effector, SteppedTrackHoldsUntilTheNextKey) {
  auto* e = MakeEffector();
  e->SetKey(1, 0, 0);
  e->SetKey(1, 1, 100);
  // With smooth mode off, track 1 holds the earlier key's value until time reaches the next key.
  e->SetSmoothMode(1, false);
  e->Play();
  for (int i = 0; i < 3; ++i) Step(e, 0.25f);
  EXPECT_EQ((std::vector<float>{0, 0, 0, 0}), target->xs);
  Step(e, 0.25f);
  EXPECT_EQ(100.0f, target->xs.back());
}

TEST_F(Effector, LoopRestartsAndDropsTheOvershoot) {
  auto* e = MakeEffector();
  e->SetKey(1, 0, 0);
  e->SetKey(1, 1, 100);
  e->SetMode(CAnimationEffector::kModeLoop);
  e->Play();
  // Trace: the steps reach 0.3, 0.6 and 0.9, then 1.2 passes the end. The restart writes 0 and
  // drops the 0.2 overshoot, so the next step lands on 0.3 and writes 30.
  for (int i = 0; i < 4; ++i) Step(e, 0.3f);
  ASSERT_EQ(5u, target->xs.size());
  EXPECT_FLOAT_EQ(0, target->xs[0]);
  EXPECT_FLOAT_EQ(30, target->xs[1]);
  EXPECT_FLOAT_EQ(60, target->xs[2]);
  EXPECT_NEAR(90, target->xs[3], 1e-3);
  EXPECT_FLOAT_EQ(0, target->xs[4]);  // the restart at the start
  Step(e, 0.3f);
  EXPECT_NEAR(30, target->xs.back(), 1e-3);
  EXPECT_FALSE(e->IsPaused());
}

TEST_F(Effector, PingPongTurnsAndLosesTheLoopBit) {
  // After five quarter steps, time is past 1.0 and both start modes read back as 9. Mode 12
  // therefore loses its 4 bit. Once playback has run back to the start, the mode reads 8.
  for (int mode : {8, 12}) {
    auto* e = MakeEffector();
    e->SetKey(1, 0, 0);
    e->SetKey(1, 1, 100);
    e->SetMode(mode);
    e->Play();
    for (int i = 0; i < 5; ++i) Step(e, 0.25f);
    EXPECT_EQ(9, e->GetMode()) << mode;
    Step(e, 0.25f);
    EXPECT_FLOAT_EQ(75, target->GetX());  // running backwards from the last key
    for (int i = 0; i < 4; ++i) Step(e, 0.25f);
    EXPECT_EQ(8, e->GetMode());
    // Each pass removes its effector, so only the next pass's effector drives the shared target.
    e->Destroy();
    e->Detach();
  }
}

TEST_F(Effector, BackwardsPlayStartsAtTheFinish) {
  auto* e = MakeEffector();
  e->SetKey(1, 0, 0);
  e->SetKey(1, 1, 100);
  e->SetMode(CAnimationEffector::kModeBackwards);
  e->Play();
  // Backwards play writes the last key's value when it starts.
  EXPECT_EQ(100.0f, target->GetX());
  Step(e, 0.25f);
  EXPECT_FLOAT_EQ(75, target->GetX());
  for (int i = 0; i < 4; ++i) Step(e, 0.25f);
  EXPECT_EQ(0.0f, target->GetX());
  EXPECT_TRUE(e->IsPaused());
}

TEST_F(Effector, NegativeKeyTimesAreCutAtZero) {
  auto* e = MakeEffector();
  // The -0.5 key is moved to time 0, and its value becomes the line's value there: halfway from 0
  // to 100 gives 50.
  e->SetKey(1, -0.5f, 0);
  e->SetKey(1, 0.5f, 100);
  e->Play();
  const auto& keys = e->GetKeys(1);
  ASSERT_EQ(2u, keys.size());
  EXPECT_EQ(0.0f, keys[0].time);
  EXPECT_FLOAT_EQ(50.0f, keys[0].value);
  EXPECT_EQ(0.5f, keys[1].time);
  EXPECT_FLOAT_EQ(50.0f, target->GetX());
}

TEST_F(Effector, SetKeyReplacesAndNeverLowersAnimationTime) {
  auto* e = MakeEffector();
  // A second key at the same time replaces the first. The animation time follows the largest key
  // time and survives EraseAllKeys.
  e->SetKey(2, 2.0f, 5);
  e->SetKey(2, 2.0f, 7);
  ASSERT_EQ(1u, e->GetKeys(2).size());
  EXPECT_EQ(7.0f, e->GetKeys(2)[0].value);
  e->SetKey(2, 1.0f, 1);
  EXPECT_EQ(2.0f, e->GetAnimationTime());
  e->EraseAllKeys();
  EXPECT_EQ(2.0f, e->GetAnimationTime());
  EXPECT_TRUE(e->GetKeys(2).empty());
}

TEST_F(Effector, BadTrackOrTimeIsIgnored) {
  auto* e = MakeEffector();
  // Only tracks 1 to 7 with a finite time are accepted; every rejected call leaves all keys and
  // the animation time untouched.
  EXPECT_FALSE(e->SetKey(0, 1, 1));
  EXPECT_FALSE(e->SetKey(8, 1, 1));
  EXPECT_FALSE(e->SetKey(-100000, 1, 1));
  EXPECT_FALSE(e->SetKey(1, std::numeric_limits<float>::quiet_NaN(), 1));
  EXPECT_FALSE(e->SetKey(1, std::numeric_limits<float>::infinity(), 1));
  EXPECT_FALSE(e->IsSmoothMode(9));
  e->SetSmoothMode(9, false);
  EXPECT_EQ(0.0f, e->GetAnimationTime());
  for (int t = 1; t <= 7; ++t) EXPECT_TRUE(e->GetKeys(t).empty());
}

TEST_F(Effector, OpacityKeysAreClampedAndScaleWritesBothAxes) {
  auto* e = MakeEffector();
  // Opacity 1.5 is clamped to 1, and the scale track sets both x and y scale.
  e->SetKey(CAnimationEffector::kTrackOpacity, 0, 1.5f);
  e->SetKey(CAnimationEffector::kTrackScale, 0, 3.0f);
  e->Play();
  EXPECT_EQ(1.0f, target->GetOpacity());
  EXPECT_EQ(3.0f, target->GetScaleX());
  EXPECT_EQ(3.0f, target->GetScaleY());
}

TEST_F(Effector, ScreenKeysModePlacesTargetOnScreen) {
  CEntity* parent = new CEntity();
  list.AddEntity(parent);
  // Because the parent is moved, turned and scaled, screen-position keys only land on 50,60 if the
  // parent's transform is undone.
  parent->SetXY(200, 100);
  parent->SetAngle(0.7f);
  parent->SetScale(2);
  target->AttachTo(parent);
  auto* e = MakeEffector();
  e->SetKeysMode(CAnimationEffector::kKeysScreenPosition);
  e->SetKey(1, 0, 50);
  e->SetKey(2, 0, 60);
  e->Play();
  EXPECT_NEAR(50.0f, target->GetScrX(), 1e-3);
  EXPECT_NEAR(60.0f, target->GetScrY(), 1e-3);
}

TEST_F(Effector, DestroysOnEndAndNoParentDoesNothing) {
  auto* e = MakeEffector();
  e->SetKey(1, 0, 0);
  e->SetKey(1, 0.5f, 10);
  e->SetDestroysOnEnd(true);
  e->Play();
  // The last key is at 0.5, so the fourth quarter step passes the end and the effector destroys
  // itself.
  for (int i = 0; i < 4; ++i) Step(e, 0.25f);
  EXPECT_FALSE(e->IsAlive());

  // With no parent to write to, Play leaves the effector paused.
  auto* lone = new CAnimationEffector();
  list.AddEntity(lone);
  lone->SetKey(1, 0, 0);
  lone->Play();
  EXPECT_TRUE(lone->IsPaused());
}

TEST_F(Effector, PlayAtDelaysTheStartByWholeSteps) {
  auto* e = MakeEffector<Orrery::CAnimationEffectorEx>();
  e->SetKey(1, 0, 0);
  e->SetKey(1, 1, 100);
  // The steps at 0.2 and 0.4 are used up by the delay. The step that reaches 0.6 then advances the
  // animation by its whole 0.2, not by the 0.1 left over.
  e->PlayAt(0.5f);
  EXPECT_EQ(0.0f, target->GetX());
  Step(e, 0.2f);
  Step(e, 0.2f);
  EXPECT_EQ(0.0f, e->GetCurrentTime());
  Step(e, 0.2f);
  EXPECT_FLOAT_EQ(0.2f, e->GetCurrentTime());
  EXPECT_FLOAT_EQ(20.0f, target->GetX());
}

TEST_F(Effector, LifeTimeWindowShowsAndHidesTheTarget) {
  auto* e = MakeEffector<Orrery::CAnimationEffectorEx>();
  e->SetKey(1, 0, 0);
  e->SetKey(1, 1.5f, 10);
  // The life time's end, 2, is later than the last key at 1.5, so the animation time rises to 2.
  e->SetLifeTime(1, 2);
  EXPECT_EQ(2.0f, e->GetAnimationTime());
  e->Play();
  std::vector<bool> seen;
  for (int i = 0; i < 9; ++i) {
    Step(e, 0.25f);
    seen.push_back(target->IsVisible());
  }
  // times 0.25 .. 2.0 then past the end (stops at 2.0)
  EXPECT_EQ((std::vector<bool>{false, false, false, true, true, true, true, true, true}), seen);
  // With the window shrunk to 0..1, finishing at time 2 falls outside it and hides the target.
  e->SetLifeTime(0, 1);
  e->SetToFinish();
  EXPECT_FALSE(target->IsVisible());
}

TEST_F(Effector, LifeTimeOffNeverTouchesVisibility) {
  auto* e = MakeEffector<Orrery::CAnimationEffectorEx>();
  e->SetKey(1, 0, 0);
  e->SetKey(1, 1, 10);
  // This effector has no life time set, so the false visibility set here must survive playback and
  // finishing.
  target->SetVisible(false);
  e->Play();
  for (int i = 0; i < 3; ++i) Step(e, 0.25f);
  e->SetToFinish();
  EXPECT_FALSE(target->IsVisible());
}

TEST_F(Effector, AutoRegisterEffectorJoinsTheListAndAttachesByName) {
  target->SetName("target");
  // This update takes the target in, so the lookup by name below can find it.
  list.Update(0);
  auto* e = new Orrery::CAutoRegisterAnimationEffector();
  EXPECT_TRUE(list.IsPending(e));
  // An unknown name leaves the effector without a parent.
  e->AttachTo(std::string("nobody"));
  EXPECT_EQ(nullptr, e->GetParent());
  e->AttachTo(std::string("target"));
  EXPECT_EQ(target, e->GetParent());
  e->SetKey(1, 0, 0);
  e->SetKey(1, 1, 100);
  e->Play();
  list.Update(0.5f);  // taken in at the end of this update
  list.Update(0.5f);
  // The first update only takes the effector in; the second advances it 0.5 through the 0-to-100
  // track, giving 50.
  EXPECT_FLOAT_EQ(50.0f, target->GetX());
}

}  // namespace
