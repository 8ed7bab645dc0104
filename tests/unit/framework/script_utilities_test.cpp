// Splines, the sprite point test, tool lists and the scripts' global functions
// of the engine.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Orrery/Engine/ScriptUtilities.h"
#include "framework/AnimationEffector.h"
#include "framework/Entity.h"
#include "framework/EntityManager.h"
#include "framework/bindings/AudioScriptFunctions.h"
#include "platform/drawing/luxSprite.h"
#include "platform/pictures/TextureLoad.h"
#include "script/ScriptHost.h"
#include "support/ScriptValues.h"
#include "support/TempDir.h"

using SOLVFramework::CAnimationEffector;
using SOLVFramework::CEntity;

namespace {

struct Fixture : ::testing::Test {
  CEntityManager list;
  CScriptHost& host = CScriptHost::Instance();
  unsigned long errorsBefore = host.ErrorCount();
  unsigned long NewErrors() const { return host.ErrorCount() - errorsBefore; }
  double Number(const std::string& expr) { return testsupport::ScriptNumber(expr); }
  std::string Text(const std::string& expr) { return testsupport::ScriptText(expr); }
};

using Spline = Fixture;

TEST_F(Spline, StepsPlusOneKeysPerTrackFromStartToEnd) {
  auto* effector = new CAnimationEffector();
  list.AddEntity(effector);
  effector->SetKey(CAnimationEffector::kTrackAngle, 0.0f, 1.0f);
  const luxVector p0(10, 20), c0(10, 220), p1(300, 20), c1(300, 220);
  ASSERT_TRUE(Orrery::MakePositionKeysBySpline(*effector, p0, c0, p1, c1, 4, 2.0f, 1.0f));
  const auto& xs = effector->GetKeys(CAnimationEffector::kTrackX);
  const auto& ys = effector->GetKeys(CAnimationEffector::kTrackY);
  ASSERT_EQ(5u, xs.size());
  ASSERT_EQ(5u, ys.size());
  for (int i = 0; i < 5; ++i) {
    EXPECT_NEAR(1.0f + 0.5f * i, xs[i].time, 1e-5) << i;
    EXPECT_EQ(xs[i].time, ys[i].time);
  }
  EXPECT_NEAR(10, xs[0].value, 1e-4);
  EXPECT_NEAR(20, ys[0].value, 1e-4);
  EXPECT_NEAR(300, xs[4].value, 1e-3);
  EXPECT_NEAR(20, ys[4].value, 1e-3);
  // Half way: (p0 + 3 c0 + 3 c1 + p1) / 8.
  EXPECT_NEAR((10 + 30 + 900 + 300) / 8.0, xs[2].value, 1e-3);
  EXPECT_NEAR((20 + 660 + 660 + 20) / 8.0, ys[2].value, 1e-3);
  EXPECT_EQ(1u, effector->GetKeys(CAnimationEffector::kTrackAngle).size());  // other tracks untouched

  // No steps: one key at the start time, at the start point.
  auto* single = new CAnimationEffector();
  list.AddEntity(single);
  ASSERT_TRUE(Orrery::MakePositionKeysBySpline(*single, p0, c0, p1, c1, 0, 2.0f, 3.0f));
  ASSERT_EQ(1u, single->GetKeys(CAnimationEffector::kTrackX).size());
  EXPECT_EQ(3.0f, single->GetKeys(CAnimationEffector::kTrackX)[0].time);
  EXPECT_NEAR(20, single->GetKeys(CAnimationEffector::kTrackY)[0].value, 1e-5);

  // A negative count is refused at once.
  EXPECT_FALSE(Orrery::MakePositionKeysBySpline(*single, p0, c0, p1, c1, -1, 2.0f, 0.0f));
  EXPECT_EQ(1u, single->GetKeys(CAnimationEffector::kTrackX).size());
}

TEST_F(Spline, FromScriptsAndNegativeCountIsAScriptError) {
  ASSERT_TRUE(host.DoString(
      "spline = CreateAnimationEffector()\n"
      "MakePositionKeysBySpline(spline, Vector(0, 0), Vector(0, 100), Vector(100, 0), Vector(100, 100), 8, 1, 0)"));
  EXPECT_EQ(0u, NewErrors());
  EXPECT_FALSE(host.DoString(
      "MakePositionKeysBySpline(spline, Vector(0, 0), Vector(0, 1), Vector(1, 0), Vector(1, 1), -1, 1, 0)"));
  EXPECT_EQ(1u, NewErrors());
  // A count the loop cannot take (2^31 - 1 overflowed its counter, millions
  // of keys took minutes) is refused the same way; 10000 steps still work.
  for (const char* steps : {"2^31 - 1", "10001", "1e9"}) {
    ASSERT_TRUE(
        host.DoString(std::string("splineOk, splineError = pcall(MakePositionKeysBySpline, spline, Vector(0, 0), "
                                  "Vector(0, 1), Vector(1, 0), Vector(1, 1), ") +
                      steps + ", 1, 0)"));
    EXPECT_EQ("false", testsupport::ScriptText("tostring(splineOk)")) << steps;
    EXPECT_NE(std::string::npos, testsupport::ScriptText("splineError").find(" is above 10000")) << steps;
  }
  EXPECT_TRUE(host.DoString(
      "MakePositionKeysBySpline(spline, Vector(0, 0), Vector(0, 1), Vector(1, 0), Vector(1, 1), 10000, 1, 0)"));
  host.DoString("spline:Destroy(); spline = nil");
}

// A 4 x 3 picture whose alpha is opaque only at the listed texels.
HTEXTURE PictureWithOpaque(uintptr_t handle, std::vector<std::pair<int, int>> opaque) {
  std::vector<uint8_t> alpha(12, 0);
  for (auto [x, y] : opaque) alpha[static_cast<size_t>(y * 4 + x)] = 0xFF;
  HTEXTURE tex = reinterpret_cast<HTEXTURE>(handle);
  SetTextureAlpha(tex, 4, 3, alpha);
  return tex;
}

using SpritePoint = Fixture;

TEST_F(SpritePoint, OwnCoordinatesFromTheHotSpotWithFlips) {
  // Source rectangle: columns 1..2, rows 0..1; texel (1,0) is opaque: the
  // sprite's own top-left pixel.
  HTEXTURE tex = PictureWithOpaque(0x7001, {{1, 0}});
  luxSprite sprite(tex, 1, 0, 2, 2);
  sprite.SetHotSpot(1, 1);
  struct {
    bool flipX, flipY;
    float x, y;
    bool hit;
  } cases[] = {
      {false, false, -1, -1, true},      {false, false, 0, -1, false}, {false, false, -0.5f, -0.5f, true},
      {false, false, -1.01f, -1, false},                                // one pixel left of the source rectangle
      {false, false, 1, -1, false},                                     // right of the sprite
      {true, false, 0, -1, true},        {true, false, -1, -1, false},  // mirrored: top-right
      {false, true, -1, 0, true},        {true, true, 0, 0, true},     {true, true, -1, -1, false},
  };
  for (const auto& c : cases) {
    sprite.SetFlip(c.flipX, c.flipY);
    EXPECT_EQ(c.hit, Orrery::TestSpritePoint(sprite, c.x, c.y))
        << "flip " << c.flipX << c.flipY << " at " << c.x << "," << c.y;
  }
  // A texture without an alpha copy tests false.
  luxSprite other(reinterpret_cast<HTEXTURE>(0x7002), 0, 0, 2, 2);
  EXPECT_FALSE(Orrery::TestSpritePoint(other, 0, 0));

  // Scripts give the point as two numbers or as a Vector.
  sprite.SetFlip(false, false);
  host.SetGlobal("sp", &sprite);
  EXPECT_EQ("true true",
            Text("tostring(TestSpritePoint(sp, -1, -1)) .. ' ' .. tostring(TestSpritePoint(sp, Vector(-1, -1)))"));
  EXPECT_EQ("false false",
            Text("tostring(TestSpritePoint(sp, 0, -1)) .. ' ' .. tostring(TestSpritePoint(sp, Vector(0, -1)))"));
  EXPECT_EQ(0u, NewErrors());
  EXPECT_FALSE(host.DoString("TestSpritePoint(sp, 1)"));  // no such form
  EXPECT_EQ(1u, NewErrors());
  host.DoString("sp = nil");
  ForgetTextureAlpha(tex);
}

TEST_F(SpritePoint, ScreenPointsThroughScaledRotatedAndFlippedEntities) {
  // A 4 x 3 sprite over the whole picture, hot spot at its top-left corner;
  // opaque: texel (2,0) and texel (0,2).
  HTEXTURE tex = PictureWithOpaque(0x7003, {{2, 0}, {0, 2}});
  luxSprite sprite(tex, 0, 0, 4, 3);
  auto* e = new CEntity();
  list.AddEntity(e);
  e->SetXY(100, 50);

  // Scale 2: ten pixels right is local x = hot spot x + 5.
  e->SetScale(2.0f);
  luxVector local = Orrery::ScreenToSpriteLocal(*e, sprite, luxVector(110, 50));
  EXPECT_NEAR(5.0f, local.x, 1e-5);
  EXPECT_NEAR(0.0f, local.y, 1e-5);
  EXPECT_TRUE(Orrery::TestSpritePointImpl(*e, sprite, luxVector(105, 51)));   // texel (2,0)
  EXPECT_FALSE(Orrery::TestSpritePointImpl(*e, sprite, luxVector(103, 51)));  // texel (1,0)
  EXPECT_TRUE(Orrery::TestSpritePointImpl(*e, sprite, luxVector(101, 55)));   // texel (0,2)
  EXPECT_FALSE(Orrery::TestSpritePointImpl(*e, sprite, luxVector(99, 51)));   // left of the sprite

  // Flipped in x: texel (2,0) shows at column 1, texel (0,2) at column 3.
  sprite.SetFlip(true, false);
  EXPECT_TRUE(Orrery::TestSpritePointImpl(*e, sprite, luxVector(103, 51)));
  EXPECT_FALSE(Orrery::TestSpritePointImpl(*e, sprite, luxVector(105, 51)));
  EXPECT_TRUE(Orrery::TestSpritePointImpl(*e, sprite, luxVector(107, 55)));
  sprite.SetFlip(false, false);

  // Rotated a quarter turn (clockwise on screen): local +x points down.
  e->SetScale(1.0f);
  e->SetAngle(static_cast<float>(M_PI / 2));
  EXPECT_TRUE(Orrery::TestSpritePointImpl(*e, sprite, luxVector(99.5f, 52.5f)));   // texel (2,0)
  EXPECT_FALSE(Orrery::TestSpritePointImpl(*e, sprite, luxVector(99.5f, 51.5f)));  // texel (1,0)

  // Scale 0 is never hit.
  e->SetAngle(0);
  e->SetScaleX(0.0f);
  EXPECT_FALSE(Orrery::TestSpritePointImpl(*e, sprite, luxVector(100, 50)));
  ForgetTextureAlpha(tex);
}

TEST_F(SpritePoint, AtSourceIgnoresFlipsAndWrapsASourceBeyondThePicture) {
  // Texel (2,0) of the 4 x 3 picture is opaque; the sprite is 2 x 2, hot spot
  // at its top-left corner, drawn at (100, 50).
  HTEXTURE tex = PictureWithOpaque(0x7004, {{2, 0}});
  auto* e = new CEntity();
  list.AddEntity(e);
  e->SetXY(100, 50);
  struct {
    float srcX;
    bool flipX;
    float x;
    bool atSource, asDrawn;
  } cases[] = {
      {1, false, 101.5f, true, true},    // local x 1.5: texel (2,0) both ways
      {1, false, 100.5f, false, false},  // texel (1,0)
      {1, true, 101.5f, true, false},    // flipped: drawn shows texel (1,0) there, the source still (2,0)
      {1, true, 100.5f, false, true},    // and the other way round
      {1, false, 99.5f, false, false},   // left of the sprite
      {1, false, 102.5f, false, false},  // right of the sprite
      {5, false, 101.5f, true, false},   // source x 5 lies beyond the picture: texel 6 wraps to 2
  };
  for (const auto& c : cases) {
    luxSprite sprite(tex, c.srcX, 0, 2, 2);
    sprite.SetFlip(c.flipX, false);
    const luxVector point(c.x, 50.5f);
    EXPECT_EQ(c.atSource, Orrery::TestSpritePointAtSource(*e, sprite, point))
        << "source x " << c.srcX << " flip " << c.flipX << " at " << c.x;
    EXPECT_EQ(c.asDrawn, Orrery::TestSpritePointImpl(*e, sprite, point))
        << "source x " << c.srcX << " flip " << c.flipX << " at " << c.x;
  }
  luxSprite sprite(tex, 1, 0, 2, 2);
  e->SetScaleY(0.0f);
  EXPECT_FALSE(Orrery::TestSpritePointAtSource(*e, sprite, luxVector(101.5f, 50.0f)));
  ForgetTextureAlpha(tex);
}

TEST(SpriteTexelRect, FirstCornerFollowsTheFlips) {
  // A texture without a measured surface counts 1 x 1: texture coordinates
  // are texels.
  luxSprite sprite(reinterpret_cast<HTEXTURE>(0x7005), 1, 0, 2, 3);
  struct {
    bool flipX, flipY;
    float x, y;
  } cases[] = {{false, false, 1, 0}, {true, false, 3, 0}, {false, true, 1, 3}, {true, true, 3, 3}};
  for (const auto& c : cases) {
    sprite.SetFlip(c.flipX, c.flipY);
    float x = -1, y = -1, w = -1, h = -1;
    Orrery::GetSpriteTexelRect(sprite, x, y, w, h);
    EXPECT_EQ(c.x, x) << "flip " << c.flipX << c.flipY;
    EXPECT_EQ(c.y, y) << "flip " << c.flipX << c.flipY;
    EXPECT_EQ(2.0f, w);
    EXPECT_EQ(3.0f, h);
  }
}

TEST(ToolList, RecordsFallbacksAndCache) {
  testsupport::TempDir dir;
  namespace fs = std::filesystem;
  auto touch = [&](const std::string& rel) {
    fs::create_directories((dir / rel).parent_path());
    std::ofstream(dir / rel) << "x";
  };
  touch("Tools/Hammer.tool/invicon.PNG");
  touch("Tools/Hammer.tool/WNDICON.jpg");
  touch("Tools/Saw/InvIcon.png");  // no window icon: no record
  touch("Tools/Rope/InvIcon.png");
  touch("Tools/Rope/WndIcon.png");
  touch("Tools/Rope/InvGrayIcon.png");
  touch("Tools/Rope/EmptyIcon.png");
  touch("Tools/Rope/Other.png");
  touch("Tools/readme.txt");
  const std::string folder = (dir / "Tools").string();

  Orrery::ToolInfoList& tools = Orrery::ParseToolsDirectory(folder);
  ASSERT_EQ(2u, tools.size());
  const Orrery::SToolInfo* hammer = nullptr;
  const Orrery::SToolInfo* rope = nullptr;
  for (const auto& t : tools) (t.toolName == "Hammer" ? hammer : rope) = &t;
  ASSERT_TRUE(hammer && rope);
  EXPECT_EQ(folder + "\\Hammer.tool\\invicon.PNG", hammer->toolInvPath);
  EXPECT_EQ(folder + "\\Hammer.tool\\WNDICON.jpg", hammer->toolWindowPath);
  EXPECT_EQ(hammer->toolInvPath, hammer->grayIconPath);
  EXPECT_EQ(hammer->toolInvPath, hammer->shadowIconPath);
  EXPECT_EQ("", hammer->emptyIconPath);
  EXPECT_EQ("Rope", rope->toolName);
  EXPECT_EQ(folder + "\\Rope\\InvGrayIcon.png", rope->grayIconPath);
  EXPECT_EQ(rope->grayIconPath, rope->shadowIconPath);
  EXPECT_EQ(folder + "\\Rope\\EmptyIcon.png", rope->emptyIconPath);
  EXPECT_EQ("", rope->fifthIconPath);

  // The same text gives the same list without reading the disk again.
  touch("Tools/Net/InvIcon.png");
  touch("Tools/Net/WndIcon.png");
  EXPECT_EQ(&tools, &Orrery::ParseToolsDirectory(folder));
  EXPECT_EQ(2u, Orrery::ParseToolsDirectory(folder, "Other", "Other").size());
  // Written differently, the folder is read again under its own key.
  Orrery::ToolInfoList& again = Orrery::ParseToolsDirectory(folder + "/");
  EXPECT_NE(&tools, &again);
  EXPECT_EQ(3u, again.size());

  // A name that ends with a key is that icon: "HammerInvIcon" is an inventory icon.
  touch("Suffixed/Hammer/HammerInvIcon.png");
  touch("Suffixed/Hammer/HammerWndIcon.png");
  touch("Suffixed/Hammer/hammer_invgrayicon.png");
  touch("Suffixed/Hammer/HammerInvShadowIcon.png");
  touch("Suffixed/Hammer/HammerEmptyIcon.png");
  touch("Suffixed/Hammer/IconOfHammer.png");  // the key inside the name only: no icon
  touch("Suffixed/Saw/SawInvIcon.png");
  touch("Suffixed/Saw/SawWndIcon.png.bak");  // ".bak" is its extension: no window icon
  const std::string suffixed = (dir / "Suffixed").string();
  Orrery::ToolInfoList& named = Orrery::ParseToolsDirectory(suffixed);
  ASSERT_EQ(1u, named.size());
  EXPECT_EQ("Hammer", named[0].toolName);
  EXPECT_EQ(suffixed + "\\Hammer\\HammerInvIcon.png", named[0].toolInvPath);
  EXPECT_EQ(suffixed + "\\Hammer\\HammerWndIcon.png", named[0].toolWindowPath);
  EXPECT_EQ(suffixed + "\\Hammer\\hammer_invgrayicon.png", named[0].grayIconPath);
  EXPECT_EQ(suffixed + "\\Hammer\\HammerInvShadowIcon.png", named[0].shadowIconPath);
  EXPECT_EQ(suffixed + "\\Hammer\\HammerEmptyIcon.png", named[0].emptyIconPath);

  // Other icon names.
  touch("Named/Key/Small.png");
  touch("Named/Key/Big.png");
  EXPECT_EQ(1u, Orrery::ParseToolsDirectory((dir / "Named").string(), "small", "BIG").size());

  // A missing folder throws and is not cached.
  const std::string missing = (dir / "Later").string();
  try {
    Orrery::ParseToolsDirectory(missing);
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "ParseToolsDirectory: " + missing + ": No such file or directory");
  }
  touch("Later/Box/InvIcon.png");
  touch("Later/Box/WndIcon.png");
  EXPECT_EQ(1u, Orrery::ParseToolsDirectory(missing).size());
}

using ScriptFunctions = Fixture;

TEST_F(ScriptFunctions, ToolListsAndBuildQueriesFromScripts) {
  testsupport::TempDir dir;
  std::filesystem::create_directories(dir / "T" / "Lamp");
  std::ofstream(dir / "T" / "Lamp" / "InvIcon.png") << "x";
  std::ofstream(dir / "T" / "Lamp" / "WndIcon.png") << "x";
  host.SetGlobal("TOOLS_FOLDER", (dir / "T").string());
  EXPECT_EQ(1, Number("ParseToolsDirectory(TOOLS_FOLDER):size()"));
  EXPECT_EQ("Lamp", Text("ParseToolsDirectory(TOOLS_FOLDER):get(0).toolName"));
  // A record is the script's own copy: writing it changes no list; a script may make one.
  ASSERT_TRUE(
      host.DoString("local t = ParseToolsDirectory(TOOLS_FOLDER):get(0) t.toolName = 'Mine' "
                    "written = t.toolName .. ' ' .. ParseToolsDirectory(TOOLS_FOLDER):get(0).toolName "
                    "local m = ToolInfo() m.toolInvPath = 'a.png' made = m.toolInvPath"));
  EXPECT_EQ("Mine Lamp", Text("written"));
  EXPECT_EQ("a.png", Text("made"));
  EXPECT_EQ(0u, NewErrors());
  EXPECT_FALSE(host.DoString("ParseToolsDirectory(TOOLS_FOLDER):get(1)"));
  EXPECT_FALSE(host.DoString("ParseToolsDirectory(TOOLS_FOLDER .. '/missing')"));
  EXPECT_EQ(2u, NewErrors());

  EXPECT_EQ("false", Text("IsDebugMode()"));
  EXPECT_EQ("true", Text("IsBuildForCustomerMode()"));
  EXPECT_EQ("nil", Text("GetAnimation('NoSuchAnimation')"));
  ASSERT_TRUE(host.DoString(
      "rnd_ok = true\n"
      "for i = 1, 200 do local r = GetRandomFloat(-2.5, 4) if r < -2.5 or r > 4 then rnd_ok = false end end"));
  EXPECT_EQ("true", Text("rnd_ok"));
}

TEST(MusicPosition, SecondsAtTheStreamsOwnRate) {
  EXPECT_EQ(10.0, MusicFramesToSeconds(10 * 44100, 44100));
  EXPECT_EQ(10.0, MusicFramesToSeconds(10 * 22050, 22050));
  EXPECT_EQ(0.5, MusicFramesToSeconds(24000, 48000));
  EXPECT_EQ(0.0, MusicFramesToSeconds(1000, 0));
  struct {
    double seconds;
    int rate;
    int64_t frame;
  } cases[] = {
      {1.5, 44100, 66150},      {0.99999, 44100, 44099},  {1.5, 48000, 72000}, {1.5, 22050, 33075},
      {-1.0, 44100, 0},         {std::nan(""), 44100, 0}, {2.0, 0, 0},         {2.0, -5, 0},
      {1e30, 44100, INT64_MAX},
  };
  for (const auto& c : cases) EXPECT_EQ(c.frame, MusicSecondsToFrame(c.seconds, c.rate)) << c.seconds;
}

}  // namespace
