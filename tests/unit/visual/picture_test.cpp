// Pictures (CAnimation) and their script surface: creators, colour strings,
// masks, shared textures and the texture a picture draws.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Orrery/Engine/Animation.h"
#include "VisualTestSupport.h"
#include "script/ScriptLuabind.h"
#include "support/PictureFiles.h"
#include "support/TempDir.h"

using Orrery::CAnimation;
using Orrery::CResourceManager;

namespace {

class Pictures : public visualtest::ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    if (IsSkipped()) return;
    wide = dir.path().string() + "/wide.png";
    mask = dir.path().string() + "/mask.png";
    ASSERT_TRUE(testsupport::WriteFile(wide, testsupport::EncodePng(testsupport::TestPicture(256, 64, 0xFF00FF00u))));
    ASSERT_TRUE(testsupport::WriteFile(mask, testsupport::EncodePng(testsupport::TestPicture(32, 16, 0xFFFFFFFFu))));
    host.SetGlobal("WIDE", wide);
    host.SetGlobal("MASK", mask);
  }
  void TearDown() override {
    owned.clear();
    Run("p, q, r = nil, nil, nil");
    ScriptTest::TearDown();
  }
  int Refs(const std::string& name) { return CResourceManager::Instance()->GetTextureRefCount(name); }
  // Runs `global = expr` and takes the picture: scripts never delete pictures,
  // their owner does (here the test).
  CAnimation* Make(const std::string& global, const std::string& expr) {
    if (!Run(global + " = " + expr)) return nullptr;
    luabind::object o = luabind::globals(host.GetState())[global];
    CAnimation* p = luabind::object_cast<CAnimation*>(o);
    owned.emplace_back(p);
    return p;
  }
  std::vector<std::unique_ptr<CAnimation>> owned;

  testsupport::TempDir dir{"pictures"};
  std::string wide, mask;
};

// Every creator: one still frame over the whole picture, hot spot in the centre.
TEST_F(Pictures, CreatorsGiveOneStillFrameCentred) {
  struct Case {
    const char* make;
    float w, h;
  } cases[] = {
      {"CreateEmptyAnimation(64, 32)", 64, 32},
      {"CreateEmptyAnimation(4096, 16)", 4096, 16},  // oversized: warned about, still made
      {"CreateAnimationByTextureName(WIDE)", 256, 64},
      {"CloneAnimation(p)", 256, 64},  // of the previous one
      {"CreateAnimationByTextureName('no/such/picture.png')", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.make);
    ASSERT_NE(nullptr, Make("p", c.make));
    EXPECT_EQ(1, Number("p:GetFrames()"));
    EXPECT_EQ(0, Number("p:GetSpeed()"));
    EXPECT_EQ(c.w, Number("p:GetWidth()"));
    EXPECT_EQ(c.h, Number("p:GetHeight()"));
    EXPECT_EQ(c.w / 2, Number("p:GetHotX()"));
    EXPECT_EQ(c.h / 2, Number("p:GetHotY()"));
    EXPECT_EQ("false", String("p:IsPlaying()"));
  }
  EXPECT_EQ(0u, NewErrors());
}

TEST_F(Pictures, CloneSharesTheTextureAndNothingElse) {
  std::unique_ptr<CAnimation> source(CAnimation::CreateByTextureName(wide));
  const int before = Refs(wide);
  source->SetFrames(8);
  source->SetSpeed(12);
  source->SetTextureRect(0, 0, 32, 32);
  source->SetFrame(5);
  source->Play();
  source->SetVertexColor(0x80FF0000u, -1);
  std::unique_ptr<CAnimation> clone(CAnimation::Clone(*source));
  EXPECT_EQ(before + 1, Refs(wide));
  EXPECT_EQ(source->GetTexture(), clone->GetTexture());
  EXPECT_EQ(1, clone->GetFrames());
  EXPECT_EQ(0, clone->GetFrame());
  EXPECT_FALSE(clone->IsPlaying());
  EXPECT_EQ(256, clone->GetWidth());
  EXPECT_EQ(64, clone->GetHeight());
  EXPECT_EQ(128, clone->GetHotX());
  EXPECT_EQ(0xFFFFFFFFu, clone->GetColor(0));
  clone.reset();
  EXPECT_EQ(before, Refs(wide));
}

TEST_F(Pictures, ColourStrings) {
  struct Case {
    const char* given;
    const char* read;
  } cases[] = {
      {"0xFFFFFFFF", "0xFFFFFFFF"}, {"0x80FFFFFF", "0x80FFFFFF"}, {"0xabcdef12", "0xABCDEF12"},
      {"4278190080", "0xFF000000"}, {"  255", "0x000000FF"},      {"0X80FFFFFF", "0x00000000"},
      {"0", "0x00000000"},
  };
  ASSERT_NE(nullptr, Make("p", "CreateEmptyAnimation(8, 8)"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    host.SetGlobal("C", std::string(c.given));
    ASSERT_TRUE(Run("p:SetVertexColor(C, -1)"));
    for (int v = 0; v < 4; ++v) EXPECT_EQ(c.read, String("GetSpriteColorStr(p)")) << v;
    EXPECT_EQ(c.read, String("p:GetColorStr()"));
    ASSERT_TRUE(Run("SetSpriteColor(p, C)"));
    EXPECT_EQ(c.read, String("p:GetColorStr()"));
  }
  // One vertex only; an index outside -1..3 changes nothing (and is warned about).
  ASSERT_TRUE(Run("p:SetColor('0xFFFFFFFF'); p:SetVertexColor('0x11223344', 2); p:SetVertexColor('0', 4)"));
  EXPECT_EQ(double(0xFFFFFFFFu), Number("p:GetColor(0)"));
  EXPECT_EQ(double(0x11223344u), Number("p:GetColor(2)"));
  EXPECT_EQ(double(0xFFFFFFFFu), Number("p:GetColor(3)"));
  EXPECT_EQ(0, Number("p:GetColor(7)"));
  EXPECT_EQ(0u, NewErrors());
}

TEST_F(Pictures, ScrollingWrapsAroundTheTexture) {
  CAnimation* p = Make("p", "CreateAnimationByTextureName(WIDE)");
  ASSERT_NE(nullptr, p);
  ASSERT_TRUE(Run("p:SetTextureRect(0, 0, 32, 32); p:ChangeTextureRect(-10, 70)"));
  float x, y, w, h;
  p->GetSourceRect(&x, &y, &w, &h);
  EXPECT_EQ(246, x);
  EXPECT_EQ(6, y);
  EXPECT_EQ(32, w);
  EXPECT_EQ(32, h);
}

TEST_F(Pictures, MaskHandlesAreReleased) {
  std::unique_ptr<CAnimation> p(CAnimation::CreateEmpty(16, 16));
  p->SetMask(mask);
  EXPECT_EQ(1, Refs(mask));
  EXPECT_NE(nullptr, p->GetMaskTexture());
  p->SetMask(mask, 0, 0, 8, 8);  // the same texture again: still one reference
  EXPECT_EQ(1, Refs(mask));
  p->DeleteMask();
  EXPECT_EQ(-1, Refs(mask));  // no reference left: unloaded
  EXPECT_EQ(nullptr, p->GetMaskTexture());
  p->SetMask(mask);
  p.reset();  // destruction releases the mask too
  EXPECT_EQ(-1, Refs(mask));
}

TEST_F(Pictures, SetTextureHoldsTheTextureItDraws) {
  ASSERT_NE(nullptr, Make("p", "CreateAnimationByTextureName(WIDE)"));
  ASSERT_NE(nullptr, Make("q", "CreateAnimationByTextureName(MASK)"));
  ASSERT_TRUE(Run("p:SetTexture(q:GetTexture())"));
  EXPECT_EQ(Number("q:GetTexture()"), Number("p:GetTexture()"));
  EXPECT_EQ(2, Refs(mask));  // q's and p's
  EXPECT_EQ(1, Refs(wide));  // p still holds what it was created over
  // A number that is no texture of the resource manager is refused.
  ASSERT_TRUE(Run("p:SetTexture(12345)"));
  EXPECT_EQ(Number("q:GetTexture()"), Number("p:GetTexture()"));
}

// A mesh takes a texture number too, and holds the texture it draws.
TEST_F(Pictures, MeshSetTextureNumberHoldsTheTexture) {
  ASSERT_NE(nullptr, Make("p", "CreateAnimationByTextureName(WIDE)"));
  ASSERT_TRUE(Run("m = CreateMesh(0, 0, 10, 10, 2, 2)"));
  ASSERT_TRUE(Run("m:SetTexture(p:GetTexture())"));
  EXPECT_EQ(Number("p:GetTexture()"), Number("m:GetTexture()"));
  EXPECT_EQ(2, Refs(wide));
  ASSERT_TRUE(Run("m:SetTexture(12345)"));  // not a texture the manager holds: kept
  EXPECT_EQ(Number("p:GetTexture()"), Number("m:GetTexture()"));
  ASSERT_TRUE(Run("m:SetTexture(0)"));  // none: drawn untextured
  EXPECT_EQ(0, Number("m:GetTexture()"));
  EXPECT_EQ(1, Refs(wide));
  ASSERT_TRUE(Run("m:SetTexture(WIDE)"));  // the name form stays
  EXPECT_EQ(Number("p:GetTexture()"), Number("m:GetTexture()"));
  Run("m = nil; collectgarbage()");
  EXPECT_EQ(1, Refs(wide));
  EXPECT_EQ(0u, NewErrors());
}

// Numbers that cannot name a texture are script errors for every receiver, and
// change nothing.
TEST_F(Pictures, TextureNumbersOutOfRangeAreScriptErrors) {
  ASSERT_NE(nullptr, Make("p", "CreateAnimationByTextureName(WIDE)"));
  ASSERT_TRUE(Run("m = CreateMesh(0, 0, 10, 10, 2, 2); m:SetTexture(WIDE); before = p:GetTexture()"));
  const char* receivers[] = {"p", "m"};
  const char* numbers[] = {"0/0", "-1", "0.5", "math.huge", "-math.huge", "1e300", "2^53", "2^64"};
  unsigned long expected = 0;
  for (const char* r : receivers) {
    for (const char* n : numbers) {
      EXPECT_FALSE(Run(std::string(r) + ":SetTexture(" + n + ")")) << r << " " << n;
      EXPECT_EQ(Number("before"), Number(std::string(r) + ":GetTexture()")) << r << " " << n;
      ++expected;
    }
  }
  EXPECT_EQ(expected, NewErrors());
  Run("m = nil; collectgarbage()");
}

}  // namespace
