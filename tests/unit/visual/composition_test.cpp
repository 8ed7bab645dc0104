// Composition elements and sequences: frame synchronisation, transform chains
// keyed by the frame stamp, the sequence clock, its end, refusals.
#include <gtest/gtest.h>

#include <memory>

#include "Orrery/Engine/CompositionSequence.h"
#include "Orrery/Engine/RenderContext.h"
#include "VisualTestSupport.h"
#include "script/ScriptLuabind.h"

using Orrery::CAnimation;
using Orrery::CCompositionElement;
using Orrery::CCompositionSequence;
using Orrery::CRenderContext;

namespace {

class Compositions : public visualtest::ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    if (IsSkipped()) return;
    previous = CRenderContext::GetDefaultContext();
    CRenderContext::SetDefaultContext(&context);
  }
  void TearDown() override {
    CRenderContext::SetDefaultContext(previous);
    Run("seq, el, inner, ended = nil, nil, nil, nil");
    ScriptTest::TearDown();
  }
  // An element over a blank 8 x 8 picture with `frames` frames and that mode.
  static CCompositionElement* Element(int frames, int mode) {
    CAnimation* picture = CAnimation::CreateEmpty(8, 8);
    picture->SetFrames(frames);
    picture->SetMode(mode);
    return new CCompositionElement(picture);
  }

  CRenderContext context;
  CRenderContext* previous = nullptr;
};

TEST_F(Compositions, FrameSynchronisationFollowsTheLifeWindow) {
  struct Case {
    int mode;
    float time;
    int frame;
  } cases[] = {
      {0, 0.5f, 0}, {0, 2.0f, 4}, {0, 2.99f, 7}, {0, 3.0f, 7}, {0, 5.0f, 7},
      {1, 0.5f, 7}, {1, 2.0f, 4}, {1, 2.99f, 0}, {1, 3.0f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " time " << c.time);
    std::unique_ptr<CCompositionElement> e(Element(8, c.mode));
    e->GetEffector()->SetLifeTime(1, 3);
    e->SetFrameSynchronization(true);
    e->Rewind(c.time);
    EXPECT_EQ(c.frame, e->GetPicture()->GetFrame());
  }
  // With the loop bit the picture runs at its own speed (without it, the
  // synchronisation would show the last frame once the time is positive).
  std::unique_ptr<CCompositionElement> looping(Element(8, 4));
  looping->GetPicture()->SetSpeed(10);
  looping->GetPicture()->Play();
  looping->SetFrameSynchronization(true);
  looping->Update(0.0f);
  looping->Update(0.25f);
  EXPECT_EQ(2, looping->GetPicture()->GetFrame());
  // Keys but no life time: the first frame at 0, the last once the time is positive.
  std::unique_ptr<CCompositionElement> keyed(Element(6, 0));
  keyed->GetEffector()->SetKey(1, 0, 0);
  keyed->GetEffector()->SetKey(1, 2, 100);
  keyed->SetFrameSynchronization(true);
  keyed->Update(0.0f);
  EXPECT_EQ(0, keyed->GetPicture()->GetFrame());
  keyed->Update(0.1f);
  EXPECT_EQ(5, keyed->GetPicture()->GetFrame());
}

TEST_F(Compositions, MovedParentMovesItsChildInTheSameFrame) {
  std::unique_ptr<CCompositionElement> parent(Element(1, 0)), child(Element(1, 0));
  parent->SetXY(100, 100);
  child->SetXY(10, 0);
  ASSERT_TRUE(child->SetParentElement(parent.get()));
  context.AdvanceFrame();
  child->Render();
  EXPECT_EQ(110, child->GetQuad().v[0].x);
  EXPECT_EQ(118, child->GetQuad().v[1].x);
  EXPECT_EQ(100, child->GetQuad().v[0].y);
  // Nothing changed: not rebuilt (the stamp stays one behind).
  context.AdvanceFrame();
  child->Render();
  EXPECT_EQ(context.GetFrameStamp() - 1, child->GetTransformStamp());
  // The parent moves; the child's own values did not change.
  parent->SetXY(200, 100);
  context.AdvanceFrame();
  child->Render();
  EXPECT_EQ(context.GetFrameStamp(), child->GetTransformStamp());
  EXPECT_EQ(210, child->GetQuad().v[0].x);
  // A cycle is refused; the chain stays as it was.
  EXPECT_FALSE(parent->SetParentElement(child.get()));
  EXPECT_FALSE(parent->SetParentElement(parent.get()));
  EXPECT_EQ(nullptr, parent->GetParentElement());
  // A deleted parent leaves no dangling link.
  parent.reset();
  EXPECT_EQ(nullptr, child->GetParentElement());
}

TEST_F(Compositions, ColourOpacityAndBlendColour) {
  std::unique_ptr<CCompositionElement> e(Element(1, 0));
  e->GetPicture()->SetVertexColor(0xFF00FF00u, -1);
  e->SetOpacity(0.5f);
  e->SetParentOpacity(0.02f);
  context.AdvanceFrame();
  e->Render();
  EXPECT_EQ(0x0200FF00u, e->GetQuad().v[3].col);
  e->SetBlendColor(0x80FF0000u);
  e->SetOpacity(1.0f);
  e->SetParentOpacity(1.0f);
  e->Render();
  EXPECT_EQ(0x80FF0000u, e->GetQuad().v[0].col);
  // Below 1 % nothing is drawn (the quad keeps its last colour).
  e->SetOpacity(0.5f);
  e->SetParentOpacity(0.019f);
  e->Render();
  EXPECT_EQ(0x80FF0000u, e->GetQuad().v[0].col);
}

TEST_F(Compositions, RewindShowsFirstOrLastFrame) {
  std::unique_ptr<CCompositionElement> e(Element(6, 0));
  e->Rewind(true);
  EXPECT_EQ(5, e->GetPicture()->GetFrame());
  e->Rewind(false);
  EXPECT_EQ(0, e->GetPicture()->GetFrame());
  std::unique_ptr<CCompositionElement> r(Element(6, 1));
  r->Rewind(true);
  EXPECT_EQ(0, r->GetPicture()->GetFrame());
  r->Rewind(false);
  EXPECT_EQ(5, r->GetPicture()->GetFrame());
}

// The sequence clock through the script surface: the end action runs once.
TEST_F(Compositions, SequenceEndsOnceAndRunsItsEndAction) {
  ASSERT_TRUE(Run(R"(
    ended = 0
    function OnSequenceEnd() ended = ended + 1 end
    group = CreateAutoRegisterEntity()
    seq = CreateCompositionSequence()
    seq:AttachTo(group)
    seq:SetDuration(2)
    seq:SetSpeed(2)
    seq:SetEndAction("OnSequenceEnd")
    seq:Play()
  )"));
  list.Update(0);                                  // taken in
  for (int i = 0; i < 4; ++i) list.Update(0.25f);  // 2.0 scaled: not past the end yet
  EXPECT_EQ(0, Number("ended"));
  list.Update(0.25f);
  EXPECT_EQ(1, Number("ended"));
  list.Update(0.25f);  // destroyed: deleted here, no second end
  EXPECT_EQ(1, Number("ended"));
  EXPECT_FALSE(Run("seq:GetDuration()"));  // the script's reference is dead, not dangling
  EXPECT_EQ(0u + 1, NewErrors());
}

TEST_F(Compositions, EndActionAsAMethodIsProtected) {
  ASSERT_TRUE(Run(R"(
    handler = { count = 0 }
    function handler:Done() self.count = self.count + 1; error("boom") end
    group = CreateAutoRegisterEntity()
    seq = CreateCompositionSequence()
    seq:AttachTo(group)
    seq:SetDuration(0.5)
    seq:SetDestroysOnEnd(false)
    seq:SetEndAction("Done", handler)
    seq:Play()
  )"));
  list.Update(0);
  list.Update(0.6f);
  EXPECT_EQ(1, Number("handler.count"));
  EXPECT_EQ(1u, NewErrors());      // reported, the game goes on
  EXPECT_TRUE(Run("seq:Play()"));  // paused as an entity; Play starts it again
  list.Update(0.6f);
  EXPECT_EQ(2, Number("handler.count"));
}

TEST_F(Compositions, CyclicPlayFromAndDelay) {
  auto* seq = new CCompositionSequence();
  list.AddEntity(seq);
  seq->SetDuration(3);
  CCompositionElement* e = Element(1, 0);
  e->GetEffector()->SetKey(1, 0, 0);
  e->GetEffector()->SetKey(1, 3, 300);
  ASSERT_TRUE(seq->AddElement(e));
  list.Update(0);
  // PlayFrom(0.5, 1.5): the element shows 0.5, the sequence pauses at 1.5.
  seq->PlayFrom(0.5f, 1.5f);
  EXPECT_NEAR(50, e->GetX(), 1e-3);
  for (int i = 0; i < 3; ++i) list.Update(0.25f);
  EXPECT_FALSE(seq->IsSequencePaused());
  list.Update(0.25f);
  EXPECT_TRUE(seq->IsSequencePaused());
  EXPECT_NEAR(1.5f, seq->GetCurrentTime(), 1e-5);
  seq->Resume();
  list.Update(0.25f);
  EXPECT_NEAR(1.75f, seq->GetCurrentTime(), 1e-5);
  // Beyond the duration: clamped, it ends once, with its end action once
  // (paused as an entity here).
  ASSERT_TRUE(Run("ends = 0 function OnPlayedOut() ends = ends + 1 end"));
  seq->SetEndAction("OnPlayedOut");
  seq->SetDestroysOnEnd(false);
  seq->PlayFrom(10.0f);
  EXPECT_EQ(3.0f, seq->GetCurrentTime());
  EXPECT_FALSE(seq->GetOwnPaused());
  EXPECT_EQ(0, Number("ends"));
  list.Update(0.25f);
  EXPECT_TRUE(seq->GetOwnPaused());
  list.Update(0.25f);
  EXPECT_EQ(1, Number("ends"));
  seq->SetEndAction("");
  // Cyclic: the elements rewind at the end.
  seq->SetCyclic(true);
  seq->Play();
  for (int i = 0; i < 13; ++i) list.Update(0.25f);
  EXPECT_EQ(0.0f, seq->GetCurrentTime());
  EXPECT_NEAR(0, e->GetX(), 1e-3);
  // PlayWithDelay(2) with 0.5 s steps: three updates wait, the fourth advances 0.5.
  seq->SetCyclic(false);
  seq->PlayWithDelay(2.0f);
  for (int i = 0; i < 3; ++i) list.Update(0.5f);
  EXPECT_EQ(0.0f, seq->GetCurrentTime());
  list.Update(0.5f);
  EXPECT_EQ(0.5f, seq->GetCurrentTime());
}

// A clock step a script asks for runs no script code: the end actions it
// reaches wait for its end, then run once each, in the order the ends came.
TEST_F(Compositions, ScriptClockStepHoldsItsEndActions) {
  ASSERT_TRUE(Run("order = ''"));
  auto* outer = new CCompositionSequence();
  outer->SetDuration(100);
  CCompositionSequence* inner[2] = {new CCompositionSequence(), new CCompositionSequence()};
  for (int i = 0; i < 2; ++i) {
    const std::string name = "OnInnerEnd" + std::to_string(i);
    ASSERT_TRUE(Run("function " + name + "() order = order .. '" + std::to_string(i) + "' end"));
    ASSERT_TRUE(outer->AddElement(inner[i]));
    inner[i]->SetEndAction(name);
    inner[i]->SetDuration(1);
    inner[i]->PlayFrom(0.9f);
    inner[i]->SetDuration(0.2f);  // past its end: the next step that reaches it ends it
  }
  CCompositionSequence::RunForScript([&] {
    outer->Rewind(0.5f);
    EXPECT_EQ("", String("order"));  // nothing ran inside the step
    EXPECT_TRUE(inner[0]->IsDestroyed());
    EXPECT_TRUE(inner[1]->IsDestroyed());
  });
  EXPECT_EQ("01", String("order"));
  // Ended: a later step, of the outer sequence or of an ended one, ends nothing again.
  CCompositionSequence::RunForScript([&] {
    outer->Rewind(0.5f);
    inner[0]->Rewind(0.5f);
  });
  EXPECT_EQ("01", String("order"));
  EXPECT_EQ(0u, NewErrors());
  delete outer;
}

TEST_F(Compositions, AddAndRemoveAreGuarded) {
  ASSERT_TRUE(Run(R"(
    seq = CreateCompositionSequence()
    other = CreateCompositionSequence()
    el = CreateCompositionElement("")
    el:SetName("piece")
    seq:AddElement(el)
    seq:AddElement(el)
    other:AddElement(el)
    seq:AddElement(nil)
    seq:AddElement(seq)
  )"));
  auto* seq = luabind::object_cast<CCompositionSequence*>(luabind::globals(host.GetState())["seq"]);
  auto* other = luabind::object_cast<CCompositionSequence*>(luabind::globals(host.GetState())["other"]);
  EXPECT_EQ(1u, seq->GetElements().size());
  EXPECT_TRUE(other->GetElements().empty());
  EXPECT_EQ("piece", String("seq:GetElementByName('piece'):GetName()"));
  EXPECT_EQ("nil", String("seq:GetElementByName('none')"));
  // An element removed while the sequence walks its elements goes after the walk.
  ASSERT_TRUE(Run(R"(
    inner = CreateCompositionSequence()
    inner:SetDuration(0.1)
    seq:AddElement(inner)
    function RemovePiece() seq:RemoveElement(seq:GetElementByName("piece")) end
    inner:SetEndAction("RemovePiece")
    inner:Play()
    seq:Play()
  )"));
  seq->Update(0.2f);
  EXPECT_EQ(1u, seq->GetElements().size());  // the ended inner sequence stays until deleted
  EXPECT_EQ("nil", String("seq:GetElementByName('piece')"));
  EXPECT_FALSE(Run("el:GetName()"));  // deleted
  Run("seq, other, el, inner = nil, nil, nil, nil");
  delete seq;
  delete other;
}

}  // namespace
