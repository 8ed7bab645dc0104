// The frames effector: stepping a picture along frame keys, the end modes,
// restarting, Play once playing, and the timetables that used to loop without end.
#include <gtest/gtest.h>

#include "Orrery/Engine/FramesEffector.h"
#include "VisualTestSupport.h"
#include "framework/AnimEntity.h"
#include "platform/drawing/luxAnimation.h"

using Orrery::CFramesEffector;
using SOLVFramework::CAnimEntity;

namespace {

class FramesEffector : public visualtest::ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    if (IsSkipped()) return;
    object = new CAnimEntity();
    list.AddEntity(object);
    luxAnimation picture(nullptr, 11, 10.0f, 0, 0, 8, 8);
    picture.Play();  // its own animation runs until the effector takes it over
    object->SetAnimationCopy(picture);
    fx = Orrery::CreateFramesEffector();
    list.Update(0);
  }
  int Frame() const { return object->GetAnimation()->GetFrame(); }
  void Run(int updates, float dt) {
    for (int i = 0; i < updates; ++i) list.Update(dt);
  }

  CAnimEntity* object = nullptr;
  CFramesEffector* fx = nullptr;
};

TEST_F(FramesEffector, ReachesTheLastKeyAfterAboutOneSecondAndPauses) {
  fx->SetKey(0, 0);
  fx->SetKey(1, 10);
  EXPECT_FALSE(fx->Play());  // not attached
  ASSERT_TRUE(fx->AttachToGameObject(object));
  EXPECT_FALSE(object->GetAnimation()->IsPlaying());  // taken over
  ASSERT_TRUE(fx->Play());
  EXPECT_EQ(0, Frame());
  EXPECT_EQ(0.0f, fx->GetStepPeriod());
  Run(1, 0.05f);  // the first update only starts the clock, and moves on to the next stretch
  EXPECT_NEAR(0.1f, fx->GetStepPeriod(), 1e-6);
  Run(10, 0.05f);
  EXPECT_EQ(5, Frame());
  Run(10, 0.05f);
  EXPECT_EQ(10, Frame());
  EXPECT_TRUE(fx->GetOwnPaused());
  Run(10, 0.05f);
  EXPECT_EQ(10, Frame());
  // Play after it paused at its end reports that it plays and changes nothing.
  EXPECT_TRUE(fx->Play());
  EXPECT_EQ(10, Frame());
  EXPECT_TRUE(fx->GetOwnPaused());
  Run(10, 0.05f);
  EXPECT_EQ(10, Frame());
}

TEST_F(FramesEffector, SingleKeyAndModes) {
  ASSERT_TRUE(fx->AttachToGameObject(object));
  fx->SetKey(0.5f, 4);
  ASSERT_TRUE(fx->Play());
  EXPECT_EQ(0.125f, fx->GetStepPeriod());
  EXPECT_TRUE(fx->Play());  // playing: nothing restarts
  Run(1, 0.125f);
  Run(3, 0.125f);
  EXPECT_EQ(3, Frame());
  Run(1, 0.125f);
  EXPECT_EQ(4, Frame());
  EXPECT_TRUE(fx->GetOwnPaused());
}

TEST_F(FramesEffector, LoopingRestartsFromTheFirstKey) {
  ASSERT_TRUE(fx->AttachToGameObject(object));
  fx->SetMode(4);
  fx->SetKey(0, 0);
  fx->SetKey(0.5f, 5);
  ASSERT_TRUE(fx->Play());
  Run(1, 0.1f);
  Run(5, 0.1f);
  EXPECT_EQ(5, Frame());
  EXPECT_TRUE(fx->Play());  // a restart is pending: Play leaves it to the next update
  EXPECT_EQ(5, Frame());
  Run(1, 0.1f);  // the restart
  EXPECT_EQ(0, Frame());
  Run(2, 0.1f);  // one frame every 0.1 s from there
  EXPECT_EQ(2, Frame());
  EXPECT_FALSE(fx->GetOwnPaused());
}

TEST_F(FramesEffector, BouncingHoldsAndTurns) {
  ASSERT_TRUE(fx->AttachToGameObject(object));
  fx->SetMode(12);
  fx->SetKey(0, 0);
  fx->SetKey(1, 5);
  fx->SetKey(2, 5);
  ASSERT_TRUE(fx->Play());
  Run(1, 0.1f);
  Run(10, 0.1f);
  EXPECT_EQ(5, Frame());
  Run(10, 0.1f);  // holds frame 5 for a second
  EXPECT_EQ(5, Frame());
  Run(12, 0.1f);  // turned: holds again, then runs back
  Run(6, 0.1f);
  EXPECT_LT(Frame(), 5);
  EXPECT_FALSE(fx->GetOwnPaused());
}

TEST_F(FramesEffector, TimetablesThatCannotAdvanceStillEndTheirUpdate) {
  ASSERT_TRUE(fx->AttachToGameObject(object));
  fx->SetMode(12);
  fx->SetKey(0, 3);  // one time only: every stretch takes no time
  ASSERT_TRUE(fx->Play());
  Run(3, 0.1f);  // returns
  EXPECT_EQ(3, Frame());
}

// A key's frame outside the picture's frames is never reached: the picture
// steps towards it without end, wrapping around its frames, and no update takes
// longer for a short step period.
TEST_F(FramesEffector, AKeyOutsideTheFramesIsNeverReached) {
  ASSERT_TRUE(fx->AttachToGameObject(object));
  fx->SetKey(0, 0);
  fx->SetKey(1, 13);  // 13 steps in a second on an 11-frame picture
  ASSERT_TRUE(fx->Play());
  Run(1, 0.5f);
  EXPECT_NEAR(1.0f / 13, fx->GetStepPeriod(), 1e-6);
  Run(13, 1.0f / 13);  // 13 steps: round once and two frames on
  EXPECT_EQ(2, Frame());
  Run(13, 1.0f / 13);
  EXPECT_EQ(4, Frame());
  EXPECT_FALSE(fx->GetOwnPaused());
  EXPECT_TRUE(fx->IsPlaying());

  // Backwards past frame 0, with a step period of a millionth of a second: one
  // update of a second is a million steps, taken at once.
  CFramesEffector* other = Orrery::CreateFramesEffector();
  list.Update(0);
  fx->Destroy();
  list.Update(0);
  ASSERT_TRUE(other->AttachToGameObject(object));
  other->SetKey(0, 0);
  other->SetKey(1e-6f, -1);
  ASSERT_TRUE(other->Play());
  Run(1, 0.0f);
  Run(1, 0.5f);
  EXPECT_EQ(5, Frame());  // 500,000 steps back: 45,454 rounds and 6 frames more
  EXPECT_FALSE(other->GetOwnPaused());
}

TEST_F(FramesEffector, NoPictureNoPlay) {
  auto* bare = new SOLVFramework::CEntity();
  list.AddEntity(bare);
  EXPECT_FALSE(fx->AttachToGameObject(bare));
  fx->SetKey(0, 1);
  EXPECT_FALSE(fx->Play());
  // A parent that loses its picture: updates do nothing.
  ASSERT_TRUE(fx->AttachToGameObject(object));
  ASSERT_TRUE(fx->Play());
  object->SetAnimation(nullptr);
  Run(3, 0.1f);  // nothing to step, nothing touched
  EXPECT_EQ(nullptr, object->GetAnimation());
}

}  // namespace
