// What a script holds, whoever made it and whoever deletes it: composition
// sequences put into the engine in every way and ended in every way, the
// objects of every script constructor handed to the engine and deleted by it,
// and pictures and entities that another object owns. Each use of a deleted
// object is the script error "attempt to use a deleted engine object", each
// misuse a Warning row; nothing is deleted twice or read after it was freed
// (the sanitizer build runs these).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "VisualTestSupport.h"
#include "framework/Entity.h"
#include "script/ScriptLuabind.h"
#include "support/GameLogCapture.h"
#include "support/PictureFiles.h"
#include "support/TempDir.h"
#include "tools/scriptapi/ScriptApiReader.h"

namespace {

class HeldObjects : public visualtest::ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    if (IsSkipped()) return;
    white = (folder / "white.png").string();
    ASSERT_TRUE(testsupport::WriteFile(white, testsupport::EncodePng(testsupport::TestPicture(8, 8, 0xFFFFFFFFu))));
    ASSERT_TRUE(Run("white = '" + white + "'"));
  }
  void TearDown() override {
    Run("held, other, screen, seq, outer, element, slider, mesh, made, cases = nil");
    ScriptTest::TearDown();
  }
  // A frame of the entity list, as the engine runs it.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) list.Update(1.0f / 60.0f);
  }
  // What calling `call` (a function body) gave: "ok", "deleted" or the error's text.
  std::string Outcome(const std::string& call) {
    EXPECT_TRUE(Run("heldOk, heldError = pcall(function() " + call + " end)")) << call;
    if (String("tostring(heldOk)") == "true") return "ok";
    const std::string error = String("tostring(heldError)");
    return error.find("attempt to use a deleted engine object") != std::string::npos ? "deleted" : error;
  }
  // How many times the entity list holds the entity (in its list or queued).
  size_t Holds(const SOLVFramework::CEntity* e) const {
    size_t n = 0;
    for (const auto* x : list.GetEntities()) n += x == e;
    for (const auto* x : list.GetPending()) n += x == e;
    return n;
  }
  template <class T>
  T* Global(const char* name) {
    return luabind::object_cast<T*>(luabind::globals(host.GetState())[name]);
  }
  // How many rows hold the text (the log writes quotes as &quot;).
  size_t Rows(std::string text) const {
    for (size_t at = text.find('"'); at != std::string::npos; at = text.find('"', at + 6))
      text.replace(at, 1, "&quot;");
    return log.Count(text);
  }

  testsupport::TempDir folder{"held-objects"};
  testsupport::GameLogCapture log;
  std::string white;  // an 8 x 8 white picture file
};

// The reference's own way: an empty sequence attached to a screen with
// AttachElement, then SetDuration and Play. It joined the entity list twice
// (AttachElement queued it, and its first attachment queued it again), so the
// list deleted it twice: when it ended, or when the list was deleted.
TEST_F(HeldObjects, ASequenceJoinsTheEngineOnceHoweverItIsPutThere) {
  ASSERT_TRUE(Run(R"(
    cases = {}
    local ways = {
      function(screen, seq) screen:AttachElement(seq) end,
      function(screen, seq) seq:AttachTo(screen) end,
      function(screen, seq) local e = CreateSpriteEntity() e:AttachTo(screen) seq:AttachTo(e) end,
      function(screen, seq) screen:AttachElement(seq) seq:AttachTo(screen) end,  -- attached once more
    }
    -- Ends: 1 its duration, 2 its duration without being destroyed, 3 its
    -- Destroy, 4 its screen's Destroy, 5 none before the list goes.
    for way = 1, #ways do
      for ending = 1, 5 do
        local case = {way = way, ending = ending, screen = CreateScreen(), seq = CreateCompositionSequence()}
        ways[way](case.screen, case.seq)
        if ending % 2 == 0 then case.seq:AddElement(CreateCompositionElement(white)) end
        case.seq:SetDuration(ending <= 2 and 0.1 or 100)
        case.seq:SetDestroysOnEnd(ending ~= 2)
        case.seq:Play()
        cases[#cases + 1] = case
      end
    end
  )"));
  const int count = static_cast<int>(Number("#cases"));
  for (int i = 1; i <= count; ++i) {
    const std::string c = "cases[" + std::to_string(i) + "]";
    auto* seq = luabind::object_cast<SOLVFramework::CEntity*>(luabind::globals(host.GetState())["cases"][i]["seq"]);
    EXPECT_EQ(1u, Holds(seq)) << c;
  }
  Frames(2);
  ASSERT_TRUE(Run("for _, c in ipairs(cases) do if c.ending == 3 then c.seq:Destroy() end end"));
  ASSERT_TRUE(Run("for _, c in ipairs(cases) do if c.ending == 4 then c.screen:Destroy() end end"));
  Frames(10);  // the 0.1 s ones end (6 frames) and are deleted
  const char* kExpected[] = {"", "deleted", "ok", "deleted", "deleted", "ok"};
  for (int i = 1; i <= count; ++i) {
    const std::string c = "cases[" + std::to_string(i) + "]";
    SCOPED_TRACE(c + ": way " + String("tostring(" + c + ".way)") + ", end " + String("tostring(" + c + ".ending)"));
    EXPECT_EQ(kExpected[static_cast<int>(Number(c + ".ending"))], Outcome("return " + c + ".seq:GetName()"));
  }
  EXPECT_EQ(0u, NewErrors());
  // The rest goes with the list at the end of the test.
}

enum class EHeldBy {
  ByScript,  // the script owns it until a screen's AttachElement hands it over
  InEngine,  // in the entity list from its making on
  Script,    // the script's own; nothing else deletes it
  Value,     // a value (copied, never an engine object)
};

struct SScriptConstructor {
  const char* cls;
  const char* make;  // one form of its constructor, as Lua
  EHeldBy made;
};

// Every constructor a script can call. The test below fails for a class bound
// with a constructor that is not listed here (or in kConstructedElsewhere).
const SScriptConstructor kScriptConstructors[] = {
    {"Sprite", "Sprite()", EHeldBy::ByScript},
    {"AnimEntity", "AnimEntity()", EHeldBy::ByScript},
    {"CTextEntity", "CTextEntity('text')", EHeldBy::ByScript},
    {"CParticleSystemEntity", "CParticleSystemEntity()", EHeldBy::ByScript},
    {"AnimationEffector", "AnimationEffector()", EHeldBy::ByScript},
    {"AutoRegAnimationEffector", "AutoRegAnimationEffector()", EHeldBy::InEngine},
    {"CButtonEntity", "CButtonEntity('', '', '', 'button', nil)", EHeldBy::InEngine},
    {"CButtonEntity", "CButtonEntity(nil, nil, nil, 'button', nil)", EHeldBy::InEngine},
    {"CTask", "CTask('task')", EHeldBy::Script},
    {"CGameStateRecord", "CGameStateRecord()", EHeldBy::Script},
    {"CGameState", "CGameState('state.xml')", EHeldBy::Script},
    {"vector_players", "vector_players()", EHeldBy::Value},
    {"vector_string", "vector_string()", EHeldBy::Value},
    {"ToolInfo", "ToolInfo()", EHeldBy::Value},
    {"Vector", "Vector()", EHeldBy::Value},
    {"Vector", "Vector(1, 2)", EHeldBy::Value},
    {"Rect", "Rect()", EHeldBy::Value},
    {"Rect", "Rect(1, 2, 3, 4)", EHeldBy::Value},
    {"b2Vec2", "b2Vec2(1, 2)", EHeldBy::Value},
};

// Classes whose constructors need a running game; the runner scene
// tests/e2e/held_objects makes them and uses them after the engine deleted them.
const std::map<std::string, std::string> kConstructedElsewhere = {
    {"CLevelScreen", "a level's scripts"},
    {"CPlayField", "a level"},
};

TEST_F(HeldObjects, EveryScriptConstructorIsListed) {
  std::map<std::string, size_t> listed;
  for (const SScriptConstructor& c : kScriptConstructors) ++listed[c.cls];
  for (const scriptapi::SClass& cls : scriptapi::ReadInterface(host.GetState()).classes) {
    if (cls.constructors.empty() || kConstructedElsewhere.count(cls.name)) continue;
    EXPECT_EQ(cls.constructors.size(), listed[cls.name]) << cls.name << ": a form of its constructor is not listed";
  }
}

// Made by each constructor, handed to the engine, deleted by it in each way,
// then used: a method (Show), a second AttachElement, tostring. Before, an
// entity handed over kept luabind's own holder, which followed its bare
// pointer after the engine deleted the entity.
TEST_F(HeldObjects, EveryConstructedObjectIsCheckedWhoeverDeletesIt) {
  ASSERT_TRUE(Run("other = CreateScreen()"));
  const char* kDeletions[] = {"held:Destroy()", "screen:Destroy()"};
  for (const SScriptConstructor& c : kScriptConstructors) {
    SCOPED_TRACE(c.make);
    if (c.made == EHeldBy::Value || c.made == EHeldBy::Script) {
      ASSERT_TRUE(Run(std::string("held = ") + c.make));
      continue;
    }
    for (const char* deletion : kDeletions) {
      SCOPED_TRACE(deletion);
      ASSERT_TRUE(Run(std::string("screen = CreateScreen(); held = ") + c.make));
      ASSERT_TRUE(Run(c.made == EHeldBy::ByScript ? "screen:AttachElement(held)" : "held:AttachTo(screen)"));
      Frames(1);
      EXPECT_EQ("ok", Outcome("held:Show()"));
      ASSERT_TRUE(Run(deletion));
      Frames(2);
      EXPECT_EQ("deleted", Outcome("held:Show()"));
      EXPECT_EQ("deleted", Outcome("other:AttachElement(held)"));
      EXPECT_EQ(std::string(c.cls) + " object: deleted", String("tostring(held)"));
    }
  }
  EXPECT_EQ(0u, NewErrors());
}

// The script's collector deletes what the script made and kept; what it
// handed to the engine stays with the engine when the script lets it go.
TEST_F(HeldObjects, TheScriptOwnsWhatItMadeUntilItHandsItOver) {
  ASSERT_TRUE(Run("screen = CreateScreen()"));
  Frames(1);
  for (const SScriptConstructor& c : kScriptConstructors) {
    if (c.made != EHeldBy::ByScript) continue;
    SCOPED_TRACE(c.make);
    const int before = SOLVFramework::CCountBase::GetLiveCount();
    ASSERT_TRUE(Run(std::string("made = ") + c.make + "; made = nil; collectgarbage(); collectgarbage()"));
    EXPECT_EQ(before, SOLVFramework::CCountBase::GetLiveCount());
    ASSERT_TRUE(Run(std::string("made = ") + c.make + "; screen:AttachElement(made)"));
    auto* made = Global<SOLVFramework::CEntity>("made");
    ASSERT_TRUE(Run("made = nil; collectgarbage(); collectgarbage()"));
    Frames(1);
    EXPECT_EQ(1u, Holds(made));
    EXPECT_EQ(before + 1, SOLVFramework::CCountBase::GetLiveCount());
  }
  // A second hand-over of what the engine holds is refused with a row.
  ASSERT_TRUE(Run("held = Sprite(); screen:AttachElement(held); screen:AttachElement(held)"));
  EXPECT_EQ(1u, Holds(Global<SOLVFramework::CEntity>("held")));
  EXPECT_EQ(0u, NewErrors());
}

// Pictures and entities that another object owns: a script cannot delete
// them or hand them to the engine (their owner deleted them as well, or drew
// them after DeleteAnimation freed them).
TEST_F(HeldObjects, WhatAnotherObjectOwnsIsRefusedWithARowNamingTheOwner) {
  ASSERT_TRUE(Run("screen = CreateScreen(); slider = CreateSlider(); slider:SetName('volume')"));
  ASSERT_TRUE(Run("slider:SetNumbersTexture(white, 8, 8)"));
  ASSERT_TRUE(Run("seq = CreateCompositionSequence(); seq:SetName('seq'); screen:AttachElement(seq)"));
  ASSERT_TRUE(Run("element = CreateCompositionElement(white); element:SetName('leaf'); seq:AddElement(element)"));
  ASSERT_TRUE(Run("mesh = CreateAnimationMesh('mesh', CreateMesh(0, 0, 100, 50, 3, 2), 0, 0, 0, 0, 1, 1)"));
  ASSERT_TRUE(Run("anim = screen:CreateAnimation(white); anim:SetName('anim')"));
  Frames(1);
  const struct {
    const char* call;
    const char* row;
  } cases[] = {
      {"DeleteAnimation(slider:GetNumbersAnimation())",
       "DeleteAnimation: the picture belongs to the Slider \"volume\""},
      {"DeleteAnimation(element:GetTexture())",
       "DeleteAnimation: the picture belongs to the CompositionElement \"leaf\""},
      {"DeleteAnimation(anim:GetAnimation())", "DeleteAnimation: the picture belongs to the AnimEntity \"anim\""},
      {"screen:AttachElement(element)", "AttachElement: \"leaf\" belongs to the CompositionSequence \"seq\""},
      {"screen:AttachElement(element:GetEffector())", "AttachElement: \"\" belongs to the CompositionElement \"leaf\""},
      {"screen:AttachElement(mesh:GetVertex(0))", "AttachElement: \"\" belongs to the CAnimationMesh \"mesh\""},
      {"screen:AttachElement(seq)", "AttachElement: \"seq\" is already in the engine"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    const size_t before = Rows(c.row);
    EXPECT_EQ("ok", Outcome(c.call));
    EXPECT_EQ(before + 1, Rows(c.row));
  }
  Frames(2);
  // The owners still hold (and draw) their parts.
  EXPECT_EQ(8, Number("slider:GetNumbersAnimation():GetWidth()"));
  EXPECT_EQ(8, Number("element:GetTexture():GetWidth()"));
  EXPECT_EQ(8, Number("anim:GetAnimation():GetWidth()"));
  EXPECT_EQ("ok", Outcome("mesh:GetVertex(0):GetX()"));
  EXPECT_EQ("ok", Outcome("element:GetEffector():GetX()"));
  EXPECT_EQ(1u, Holds(Global<SOLVFramework::CEntity>("seq")));
  // A picture nobody owns is the script's to delete.
  EXPECT_EQ("deleted", Outcome("local p = CreateEmptyAnimation(4, 4); DeleteAnimation(p); return p:GetWidth()"));
  EXPECT_EQ(0u, NewErrors());
}

}  // namespace
