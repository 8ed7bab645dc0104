// Every setter of the script classes the test can make, called from a script
// with the extreme numbers (NaN, the infinities, 2^31, -2^31 - 1, 2^64, 65536)
// in each numeric argument and in all of them at once (65536 x 65536 and the
// like), then the entities updated and drawn: each call either works or is the
// script's error, and nothing reaches integer arithmetic out of range (the
// sanitizer build, -DLUMARIS_SANITIZE=ON, reports any overflow, division by
// zero or conversion out of range and fails the test).
//
// Without a running game (no engine) movies and videos convert no frames and
// build no soft-edge masks: the scene tests/e2e/extreme_numbers calls their
// soft sizes, and the clipping setters again, in the running game.
//
// The setters are found in what the engine registers (the script reference's
// reader lists each overload's C++ types): every method named "Set..." and the
// other methods that take sizes, positions or rectangles (kAlsoCalled), so a
// setter added later is in the table by itself.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "VisualTestSupport.h"
#include "framework/Entity.h"
#include "platform/video/VideoKit.h"
#include "script/ScriptLuabind.h"
#include "support/PictureFiles.h"
#include "support/TempDir.h"
#include "tools/scriptapi/ScriptApiReader.h"

namespace extremenumbers {

// Lua expressions that make objects of each class, in the engine where they
// are entities (so the frames below update and draw them). The helpers
// (xn...) are defined by the test. A base class is made as each of the
// derived classes that draw through it.
const std::map<std::string, std::vector<std::string>> kMake = {
    {"CEntity", {"CreateAutoRegisterEntity()", "xnSprite()"}},
    {"CAutoRegisterEntity", {"CreateAutoRegisterEntity()"}},
    {"AnimEntity", {"xnAnim()"}},
    {"Animation", {"xnKeep(CreateAnimationByTextureName(xnPicture))"}},
    {"spr", {"xnKeep(CreateAnimationByTextureName(xnPicture))"}},
    {"CAnimation", {"xnKeep(CreateAnimationByTextureName(xnPicture))", "xnKeep(CreateEmptyAnimation(16, 16))"}},
    {"Sprite", {"xnSprite()"}},
    {"CompositionElement", {"xnSequence():GetElementByName('xnElement')"}},
    {"CompositionSequence", {"xnSequence()"}},
    {"CRenderClipper",
     {"xnSequence()", "xnText()", "CreateAnimationMask('xnMask', CreateMask(16, 16), 0, 0, 0, 0, 1, 1)",
      "CreateAnimationMesh('xnMesh', CreateMesh(0, 0, 100, 50, 3, 2), 0, 0, 0, 0, 1, 1)"}},
    {"CAnimationMask", {"CreateAnimationMask('xnMask', CreateMask(16, 16), 0, 0, 0, 0, 1, 1)"}},
    {"CAnimationMesh", {"CreateAnimationMesh('xnMesh', CreateMesh(0, 0, 100, 50, 3, 2), 0, 0, 0, 0, 1, 1)"}},
    {"MeshAnimation", {"CreateMesh(0, 0, 100, 50, 3, 2)"}},
    {"CMesh", {"CreateMesh(0, 0, 100, 50, 3, 2)"}},
    {"FramesEffector", {"CreateFramesEffector()"}},
    {"AnimationEffector", {"xnEffector()", "xnElementEffector()"}},
    {"SOLVAnimationEffector", {"xnEffector()"}},
    {"GUIControl", {"xnText()", "xnSlider()", "CreateCheckBox()", "CreateTextField()"}},
    {"CTextEntity", {"xnText()"}},
    {"CButtonEntity", {"CreateButton('', '', '', 'xnButton', nil)"}},
    {"Slider", {"xnSlider()"}},
    {"CheckBox", {"CreateCheckBox()"}},
    {"Text", {"CreateTextField()"}},
    {"ListboxEntityEx", {"xnList()"}},
    {"CreditsText", {"CreateCreditsText()"}},
    {"MovieEntity", {"xnMovie()"}},
    {"CVideoEntity", {"xnVideo()"}},
    {"CParticleSystemEntity", {"CParticleSystemEntity()"}},
    {"ScreenEntity", {"CreateScreen()"}},
};

// Methods that take sizes, positions or rectangles without being named "Set...".
const std::set<std::string> kAlsoCalled = {"EnableClipping", "ExplodeText", "Resize", "AddItem", "TestPoint"};
// Setters left out: they end the object (a later call would find it gone).
bool LeftOut(const std::string& name) { return name.find("Destroy") != std::string::npos; }

bool IsNumber(std::string type) {
  // luabind names the types it converts with a converter of its own "custom [float]".
  if (type.rfind("custom [", 0) == 0 && type.back() == ']') type = type.substr(8, type.size() - 9);
  static const std::set<std::string> kNumbers = {"float",       "double",        "int",       "unsigned int",
                                                 "long",        "unsigned long", "short",     "unsigned short",
                                                 "signed char", "unsigned char", "long long", "unsigned long long",
                                                 "char"};
  return kNumbers.count(type) != 0;
}

// A harmless value of a non-numeric argument type, as Lua code.
std::string ValueOf(const std::string& type) {
  if (type == "bool") return "true";
  if (type.find("std::string") != std::string::npos) return "'x'";
  if (type.find("Vector") != std::string::npos) return "Vector(0, 0)";
  if (type.find("Rect") != std::string::npos) return "Rect(0, 0, 8, 8)";
  return "nil";
}

const char* const kExtremes[] = {"0/0", "1/0", "-1/0", "2^31", "-2^31 - 1", "2^64", "65536", "2^31 - 1", "-2^31"};

class ExtremeNumbers : public visualtest::ScriptTest {
 protected:
  void SetUp() override {
    visualtest::ScriptTest::SetUp();
    if (IsSkipped()) return;
    picture = (dir / "xn.png").string();
    ASSERT_TRUE(testsupport::WriteFile(picture, testsupport::EncodePng(testsupport::TestPicture(16, 16, 0xFF808080u))));
    movie = (dir / "xn.ogv").string();
    const std::string command =
        std::string(LUMARIS_BINARY_DIR) + "/bin/lumaris-make-movie '" + movie + "' --frames 4 --size 64x48";
    ASSERT_EQ(0, std::system(command.c_str())) << command;
    ASSERT_TRUE(Run("xnPicture, xnMovieFile = '" + picture + "', '" + movie + R"('
      -- Pictures the script makes are its own to delete (ClearList does).
      xnPictures = {}
      function xnKeep(picture)
        xnPictures[#xnPictures + 1] = picture
        return picture
      end
      function xnAnim() return CreateAnimationEntity() end
      function xnSprite()
        local s = CreateSpriteEntity()
        s:SetSprite(xnPicture)
        return s
      end
      function xnSequence()
        local s = CreateCompositionSequence()
        local e = CreateCompositionElement(xnPicture)
        e:SetName('xnElement')
        s:AddElement(e)
        s:AttachTo(CreateAutoRegisterEntity())
        s:Play()
        return s
      end
      function xnText()
        local t = CreateTextEntityWOLocalization('xnFont', 'a text')
        t:SetBorderSize(200, 100)
        return t
      end
      function xnSlider()
        local s = CreateSlider()
        s:SetRect(0, 0, 200, 20)
        s:SetFillTexture(xnPicture)
        s:SetBackgroundTexture(xnPicture)
        s:SetKnobTexture(xnPicture)
        s:SetValue(0.5)
        return s
      end
      function xnList()
        local l = CreateListBoxEntityEx('xnList', nil)
        l:SetRectSize(200, 100)
        l:AddItem('one', 1)
        l:AddItem('two', 2)
        return l
      end
      function xnEffector()
        local e = CreateAnimationEffector()
        e:AttachTo(xnAnim())
        e:SetKey(1, 0, 0)
        e:SetKey(1, 1, 100)
        e:Play()
        return e
      end
      function xnElementEffector()
        local e = xnSequence():GetElementByName('xnElement')
        e:SetFrameSynchronizationActive(true)
        return e:GetEffector()
      end
      function xnMovie()
        local m = CreateMovieEntity()
        m:PlayMovie(xnMovieFile, '')
        return m
      end
      function xnVideo()
        local v = CreateVideoEntity(xnMovieFile, '', false)
        v:PlayVideo()
        return v
      end
    )"));
  }
  void TearDown() override {
    ClearList();
    lux::video::CVideoManager::Destroy();
  }

  // Every entity made so far destroyed and deleted, the script's references
  // to them let go.
  void ClearList() {
    // A picture maker's result kept (the factories' test) or handed out by
    // xnKeep is deleted; anything else is no picture and refused.
    Run("for _, kept in ipairs(xnKept or {}) do if kept[1] then pcall(DeleteAnimation, kept[2]) end end "
        "for _, picture in ipairs(xnPictures or {}) do DeleteAnimation(picture) end "
        "xnKept, xnPictures = nil, {}");
    Run("collectgarbage()");
    list.Update(0);  // the pending ones taken in
    for (SOLVFramework::CEntity* e : std::vector<SOLVFramework::CEntity*>(list.GetEntities()))
      if (e && !e->IsDestroyed()) e->Destroy();
    list.Update(0);
  }

  // Two frames of the entity list: updated and drawn.
  void Frames() {
    LUX* lux = visualtest::Platform();
    for (int i = 0; i < 2; ++i) {
      list.Update(0.05f);
      ASSERT_TRUE(lux->Gfx_BeginScene(nullptr));
      list.Render();
      lux->Gfx_PresentScene();
    }
  }

  testsupport::TempDir dir{"extremenumbers"};
  std::string picture, movie;
};

}  // namespace extremenumbers

using extremenumbers::ExtremeNumbers;

TEST_F(ExtremeNumbers, EverySetterTakesThemOrRefusesThemAndTheFramesGoOn) {
  const scriptapi::SInterface api = scriptapi::ReadInterface(host.GetState());
  // The setters of each class with a numeric argument: their Lua calls with
  // `%` for the extreme number.
  struct SSetter {
    std::string signature;
    std::vector<std::string> calls;  // one per numeric argument, then all of them
  };
  std::map<std::string, std::vector<SSetter>> setters;
  int numeric = 0;
  for (const scriptapi::SClass& c : api.classes) {
    if (!extremenumbers::kMake.count(c.name)) continue;
    for (const scriptapi::SFunction& f : c.methods) {
      const bool named = f.name.rfind("Set", 0) == 0 || extremenumbers::kAlsoCalled.count(f.name);
      if (!named || extremenumbers::LeftOut(f.name)) continue;
      for (const scriptapi::SOverload& o : f.overloads) {
        std::vector<std::size_t> numbers;
        for (std::size_t i = 1; i < o.args.size(); ++i)
          if (extremenumbers::IsNumber(o.args[i])) numbers.push_back(i);
        if (numbers.empty()) continue;
        SSetter s{scriptapi::RawSignature(f.name, o) + " of " + c.name, {}};
        auto call = [&](const std::set<std::size_t>& extreme) {
          std::string args;
          for (std::size_t k = 1; k < o.args.size(); ++k) {
            if (!args.empty()) args += ", ";
            args += extreme.count(k)                      ? std::string("%")
                    : extremenumbers::IsNumber(o.args[k]) ? std::string("10")
                                                          : extremenumbers::ValueOf(o.args[k]);
          }
          s.calls.push_back("o:" + f.name + "(" + args + ")");
        };
        for (std::size_t i : numbers) call({i});
        if (numbers.size() > 1) call(std::set<std::size_t>(numbers.begin(), numbers.end()));
        numeric += static_cast<int>(numbers.size());
        setters[c.name].push_back(s);
      }
    }
  }
  // The ones the known faults were found in are among them.
  for (const char* c : {"CRenderClipper", "CTextEntity", "CreditsText", "MovieEntity", "CVideoEntity"})
    EXPECT_FALSE(setters[c].empty()) << c;
  EXPECT_GE(numeric, 100);

  // For each class, object maker and extreme number: each call in its own
  // protected call on a fresh object, then the frames.
  int calls = 0, refused = 0;
  for (const auto& [name, classSetters] : setters) {
    for (const std::string& make : extremenumbers::kMake.at(name)) {
      for (const char* extreme : extremenumbers::kExtremes) {
        std::string chunk = "xnCalls, xnRefused = 0, 0\n";
        for (const auto& s : classSetters) {
          for (std::string call : s.calls) {
            for (std::size_t at; (at = call.find('%')) != std::string::npos;)
              call.replace(at, 1, std::string("(") + extreme + ")");
            // Each call on an object of its own: an earlier refusal or value
            // does not hide a later one.
            chunk += "do local o = " + make + "; local ok, e = pcall(function() " + call +
                     " end); xnCalls = xnCalls + 1; if not ok then xnRefused = xnRefused + 1 end end\n";
          }
        }
        ASSERT_TRUE(Run(chunk)) << name << " made as " << make << " with " << extreme;
        calls += static_cast<int>(Number("xnCalls"));
        refused += static_cast<int>(Number("xnRefused"));
        Frames();
        // Gone before the next number: the entities made here are destroyed.
        ClearList();
      }
    }
  }
  EXPECT_GE(calls, 1000);
  EXPECT_GT(refused, 0);
}

// The setters whose numbers reached the platform's clip rectangle and soft
// edges: a number beyond the int range is the script's error naming the
// setter, and in-range extremes (65536 x 65536, the int range's ends) are
// taken.
TEST_F(ExtremeNumbers, ClipRectanglesAndSoftSizesRefuseNumbersBeyondTheIntRange) {
  struct SCase {
    const char* call;  // on `o`, made by `make`
    const char* make;
    const char* error;  // "" when it is taken
  };
  const SCase cases[] = {
      {"o:SetClippingRect(0, 2^64, 100, 100)", "xnSequence()",
       "CRenderClipper:SetClippingRect: argument 2 is 1.8446744073709552e+19, out of range; a number from "
       "-2147483648 to 2147483647 is expected"},
      {"o:SetClippingRect(0, 0/0, 100, 100)", "xnSequence()", "CRenderClipper:SetClippingRect: argument 2 is NaN"},
      {"o:SetClippingRect(-2^31, -2^31, 2^31 - 1, 2^31 - 1)", "xnSequence()", ""},
      {"o:SetVisibleRect(1/0, 10)", "xnSequence()", "CRenderClipper:SetVisibleRect: argument 1 is infinite"},
      {"o:SetVisibleRect(2^31 - 1, 2^31 - 1)", "xnSequence()", ""},
      {"o:EnableClipping(0, 3e9, 100, 100)", "xnText()",
       "CTextEntity:EnableClipping: argument 2 is 3000000000, out of range"},
      {"o:EnableClipping(2^31 - 1, 2^31 - 1, 2^31 - 1, 2^31 - 1)", "xnText()", ""},
      {"o:SetRect(0, 3e9, 100, 100)", "CreateCreditsText()",
       "CreditsText:SetRect: argument 2 is 3000000000, out of range"},
      {"o:SetRect(0, -2^31, 100, 2^31 - 1)", "CreateCreditsText()", ""},
      {"o:SetSoftEdges(true); o:SetSoftSizeXY(65536, 65536)", "xnVideo()", ""},
      {"o:SetSoftSizeXY(2^31 - 1, 2^31 - 1)", "xnVideo()", ""},
      {"o:SetSoftSizeXY(3e9, 1)", "xnVideo()", "CVideoEntity:SetSoftSizeXY: argument 1 is 3000000000, out of range"},
      {"o:SetSoftEdges(true); o:SetSoftSizeXY(65536, 65536)", "xnMovie()", ""},
      {"o:SetSoftEdges(true); o:SetSoftSizeXY(2^31 - 1, 2^31 - 1)", "xnMovie()", ""},
      {"o:SetSoftSizeXY(1, -1/0)", "xnMovie()", "MovieEntity:SetSoftSizeXY: argument 2 is minus infinite"},
  };
  for (const SCase& c : cases) {
    ASSERT_TRUE(Run(std::string("xnOk, xnError = pcall(function() local o = ") + c.make + "; " + c.call + " end)"))
        << c.call;
    const std::string error = String("tostring(xnError)");
    if (*c.error) {
      EXPECT_EQ("false", String("tostring(xnOk)")) << c.call;
      EXPECT_NE(std::string::npos, error.find(c.error)) << c.call << "\n  gave: " << error;
    } else {
      EXPECT_EQ("true", String("tostring(xnOk)")) << c.call << "\n  gave: " << error;
    }
    Frames();
    ClearList();
  }
}

// The global functions that make objects of a size, a position or a count
// ("Create..." with a number): each extreme number in each numeric argument,
// the object kept while the frames run.
TEST_F(ExtremeNumbers, EveryFactoryTakesThemOrRefusesThem) {
  const scriptapi::SInterface api = scriptapi::ReadInterface(host.GetState());
  int calls = 0;
  for (const scriptapi::SFunction& f : api.functions) {
    if (f.name.rfind("Create", 0) != 0) continue;
    for (const scriptapi::SOverload& o : f.overloads) {
      std::vector<std::size_t> numbers;
      for (std::size_t i = 0; i < o.args.size(); ++i)
        if (extremenumbers::IsNumber(o.args[i])) numbers.push_back(i);
      if (numbers.empty()) continue;
      for (const char* extreme : extremenumbers::kExtremes) {
        std::string chunk;
        for (std::size_t i : numbers) {
          std::string args;
          for (std::size_t k = 0; k < o.args.size(); ++k) {
            if (!args.empty()) args += ", ";
            args += k == i                                               ? std::string("(") + extreme + ")"
                    : extremenumbers::IsNumber(o.args[k])                ? std::string("10")
                    : o.args[k].find("std::string") != std::string::npos ? std::string("xnPicture")
                                                                         : extremenumbers::ValueOf(o.args[k]);
          }
          chunk += "xnKept[#xnKept + 1] = {pcall(" + f.name + ", " + args + ")}\n";
          ++calls;
        }
        ASSERT_TRUE(Run("xnKept = {}\n" + chunk)) << f.name << " with " << extreme;
        Frames();
        ClearList();
      }
    }
  }
  EXPECT_GE(calls, 50);
}
