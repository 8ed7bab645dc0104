/*
 * Exercises luxScriptResources, which parses resource declarations and builds their objects on
 * first request. FakeGraphics replaces the graphics layer and records every call it receives. Each
 * test parses text with ParseText, requests objects through the Find and FindOrLoad calls, and
 * checks load counts, live handles, drawn quads and log rows. PurgeAll frees loaded objects but
 * keeps the declarations, so the next request loads them again; FreeAll also drops the entries.
 * Later tests cover purged objects becoming script errors, failed texture loads being remembered
 * until a purge, and the wording of warnings.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

#include "Orrery/Core/Log/LogBridges.h"
#include "ResourceTestSupport.h"
#include "platform/core/ScriptLocation.h"
#include "platform/drawing/luxAnimation.h"
#include "platform/drawing/luxGridMesh.h"
#include "platform/drawing/luxParticleSystem.h"
#include "platform/drawing/luxSprite.h"
#include "platform/os/LogRows.h"
#include "platform/resources/luxScriptResources.h"
#include "platform/text/luxStringTable.h"
#include "script/ScriptLuabind.h"

namespace {

// Textures are names; a texture "loads" when its name is in the set of files.
class FakeGraphics : public lux::res::Graphics {
 public:
  // Installs itself as the active graphics layer for the test's lifetime and keeps the one it
  // replaced.
  FakeGraphics() { previous = lux::res::SetGraphics(this); }
  // Restores the replaced layer, so a FakeGraphics must be destroyed in the reverse order of
  // construction.
  ~FakeGraphics() override { lux::res::SetGraphics(previous); }

  // Every request counts as an attempt, even a failing one. Only names listed in files succeed and
  // add to loads. The mipmap flag is ignored.
  luxTexture* LoadTexture(const std::string& name, bool mipmap) override {
    ++attempts[name];
    if (!files.count(name)) return nullptr;
    ++loads;
    return Make(name);
  }
  // Erasing from live is how tests see that nothing stays allocated after a purge or free.
  void FreeTexture(luxTexture* t) override {
    ++frees;
    live.erase(t);
  }
  // Every texture reports 256 by 256, which is the divisor behind the texture coordinates checked
  // in the distortion test.
  int TextureWidth(luxTexture*) override { return 256; }
  int TextureHeight(luxTexture*) override { return 256; }
  // Records the requested size and z-buffer flag so tests can check defaults and parsed sizes. The
  // handle also goes into live.
  luxRenderTarget* CreateTarget(int w, int h, bool z) override {
    targetW = w;
    targetH = h;
    targetZ = z;
    return reinterpret_cast<luxRenderTarget*>(Make("target"));
  }
  void FreeTarget(luxRenderTarget* t) override { live.erase(reinterpret_cast<luxTexture*>(t)); }
  void DrawQuad(const luxQuadRecord& q) override { quads.push_back(q); }

  // Handles are distinct, nonzero multiples of 16 made from a counter and never dereferenced. They
  // only serve as keys into live.
  luxTexture* Make(const std::string& name) {
    auto* t = reinterpret_cast<luxTexture*>(++next * 16);
    live[t] = name;
    return t;
  }

  std::set<std::string> files;
  std::map<std::string, int> attempts;
  std::map<luxTexture*, std::string> live;
  std::vector<luxQuadRecord> quads;
  int loads = 0, frees = 0;
  int targetW = 0, targetH = 0;
  // Starts true so that a test can see a target created without a z-buffer turn it false.
  bool targetZ = true;
  uintptr_t next = 0;
  lux::res::Graphics* previous = nullptr;
};

// Declaring textures loads nothing; the first FindOrLoadTexture loads, and a second call returns
// the same handle without reloading.
TEST(ResourceManager, TexturesLoadOnDemandPurgeAndReload) {
  FakeGraphics gfx;
  gfx.files = {"a.png"};
  luxScriptResources m;
  m.ParseText("m.res", "Texture t { filename = a.png }\nTexture bad { filename = nothere.png }");
  EXPECT_EQ(0, gfx.loads);
  luxTexture* t = m.FindOrLoadTexture("t");
  ASSERT_TRUE(t);
  EXPECT_EQ(t, m.FindOrLoadTexture("t"));
  EXPECT_EQ(1, gfx.loads);
  // A declared texture whose file is absent yields null.
  EXPECT_EQ(nullptr, m.FindOrLoadTexture("bad"));
  m.PurgeAll();
  EXPECT_TRUE(gfx.live.empty());
  // After PurgeAll the handle is freed but the entry remains, so the next request loads again and
  // loads becomes 2.
  EXPECT_TRUE(m.FindResource(RES_TEXTURE, "t"));
  EXPECT_TRUE(m.FindOrLoadTexture("t"));
  EXPECT_EQ(2, gfx.loads);
  m.FreeAll();
  EXPECT_TRUE(gfx.live.empty());
  // FreeAll removes the entries as well as the handles.
  EXPECT_FALSE(m.FindResource(RES_TEXTURE, "t"));
}

TEST(ResourceManager, UndeclaredTextureFileAddsAnEntryOnlyWhenItLoads) {
  FakeGraphics gfx;
  gfx.files = {"pic.png"};
  luxScriptResources m;
  // The Distortion names a file, not a declared Texture, so building the mesh creates a texture
  // entry keyed by that file name.
  m.ParseText("m.res", "Distortion d { texture = pic.png mesh = 2, 2 rect = 0, 0, 64, 32 resgroup = 3 }");
  luxGridMesh* mesh = m.FindDistortionMesh("d");
  ASSERT_TRUE(mesh);
  auto* added = static_cast<RTexture*>(m.FindResource(RES_TEXTURE, "pic.png"));
  ASSERT_TRUE(added);
  EXPECT_EQ("pic.png", added->filename);
  // The new entry takes resgroup 3 from the Distortion that caused it.
  EXPECT_EQ(3, added->group);
  EXPECT_EQ(mesh->GetTexture(), added->texture);
  // An undeclared file that fails to load leaves no entry behind.
  EXPECT_EQ(nullptr, m.FindOrLoadTexture("missing.png"));
  EXPECT_FALSE(m.FindResource(RES_TEXTURE, "missing.png"));
}

TEST(ResourceManager, DistortionMeshDrawsOneQuadPerCell) {
  FakeGraphics gfx;
  gfx.files = {"pic.png"};
  luxScriptResources m;
  m.ParseText("m.res",
              "Distortion d { texture = pic.png mesh = 2, 2 rect = 0, 0, 64, 32 color = 80FFFFFF zorder = 0.25 }\n"
              "Distortion d3 { mesh = 4, 3 rect = 0, 0, 30, 20 }\n"
              "Distortion bad { mesh = 1, 3 }");
  // A mesh of 2 by 2 points spans a single cell.
  luxGridMesh* mesh = m.FindDistortionMesh("d");
  ASSERT_TRUE(mesh);
  mesh->DrawAt(10, 20);
  ASSERT_EQ(1u, gfx.quads.size());
  const luxQuadRecord& q = gfx.quads[0];
  EXPECT_FLOAT_EQ(10, q.v[0].x);
  EXPECT_FLOAT_EQ(20, q.v[0].y);
  // The opposite corner is the position plus the rect size: 10+64 = 74 and 20+32 = 52.
  EXPECT_FLOAT_EQ(74, q.v[2].x);
  EXPECT_FLOAT_EQ(52, q.v[2].y);
  // Texture coordinates are the rect size over the texture size: 64/256 = 0.25 and 32/256 = 0.125.
  EXPECT_FLOAT_EQ(0.25f, q.v[2].tx);
  EXPECT_FLOAT_EQ(0.125f, q.v[2].ty);
  EXPECT_FLOAT_EQ(0.25f, q.v[1].tx);
  EXPECT_FLOAT_EQ(0.0f, q.v[1].ty);
  // The parsed color and zorder reach every vertex.
  EXPECT_EQ(0x80FFFFFFu, q.v[3].col);
  EXPECT_FLOAT_EQ(0.25f, q.v[3].z);
  EXPECT_EQ(2, q.blend);
  EXPECT_EQ(mesh->GetTexture(), q.tex);

  gfx.quads.clear();
  m.FindDistortionMesh("d3")->DrawAt(0, 0);
  // A mesh of 4 by 3 points has (4-1)*(3-1) = 6 cells, so six quads are drawn.
  EXPECT_EQ(6u, gfx.quads.size());

  LogCapture log;
  // One column of points gives no cell, so no mesh is made and one row is logged.
  EXPECT_EQ(nullptr, m.FindDistortionMesh("bad"));
  EXPECT_EQ(1u, log.lines.size()) << log.All();
}

// Kind by kind, newest first within a kind, up to the first entry that does not
// load: it is named, and the entries after it are left to load when first used.
TEST(ResourceManager, PrecacheStopsAtTheFirstEntryThatDoesNotLoad) {
  FakeGraphics gfx;
  gfx.files = {"a.png", "b.png"};
  luxScriptResources m;
  // Group 1 holds three textures, a sound and a target. "other" is in group 2 and must not be
  // touched.
  m.ParseText("m.res",
              "Texture a { filename = a.png resgroup = 1 }\n"
              "Sound s { filename = click.wav resgroup = 1 }\n"
              "Texture x { filename = broken.png resgroup = 1 }\n"
              "Texture b { filename = b.png resgroup = 1 }\n"
              "Texture other { filename = a.png resgroup = 2 }\n"
              "Target tg { resgroup = 1 }");
  LogCapture log;
  EXPECT_FALSE(m.PrecacheGroup(1));
  EXPECT_TRUE(m.FindResource(RES_TEXTURE, "b")->IsLoaded());       // the newest texture first
  EXPECT_FALSE(m.FindResource(RES_TEXTURE, "x")->IsLoaded());      // fails: the precaching ends
  EXPECT_FALSE(m.FindResource(RES_TEXTURE, "a")->IsLoaded());      // after it: not loaded
  EXPECT_FALSE(m.FindResource(RES_TARGET, "tg")->IsLoaded());      // a later kind: not loaded
  EXPECT_FALSE(m.FindResource(RES_TEXTURE, "other")->IsLoaded());  // another group
  ASSERT_EQ(1u, log.lines.size()) << log.All();
  // Only the failing entry is named, and entries skipped after it are not reported.
  EXPECT_NE(std::string::npos, log.lines[0].find("Resource 'x' of group 1 was not loaded")) << log.All();
  // They load when asked for.
  EXPECT_NE(nullptr, m.FindOrLoadTexture("a"));
  // The target was never precached and is created on demand with the default 256 by 256 size and
  // no z-buffer.
  EXPECT_NE(nullptr, m.FindTarget("tg"));
  EXPECT_EQ(256, gfx.targetW);
  EXPECT_EQ(256, gfx.targetH);
  EXPECT_FALSE(gfx.targetZ);

  luxScriptResources ok;
  ok.ParseText(
      "ok.res",
      "Texture a { filename = a.png resgroup = 1 }\nTarget big { size = 512, 128 zbuffer = true resgroup = 1 }");
  // With every entry loadable, precaching returns true, and the target carries its declared size
  // and z-buffer flag.
  EXPECT_TRUE(ok.PrecacheGroup(1));
  EXPECT_EQ(512, gfx.targetW);
  EXPECT_EQ(128, gfx.targetH);
  EXPECT_TRUE(gfx.targetZ);
}

TEST(ResourceManager, ParticleStringTableAndRawFileKinds) {
  FakeGraphics gfx;
  TempDir dir;
  luxParticleSystemInfo info;
  info.nEmission = 12;
  unsigned char bytes[128];
  // A default info record with only nEmission changed is serialised into the 128-byte particle
  // file format.
  info.WriteTo(bytes);
  std::string psi = dir.Write("fire.psi", std::string(reinterpret_cast<char*>(bytes), 128));
  std::string strings = dir.Write("s.txt", "[LUXSTRINGTABLE]\nhello = \"Hi\"\n");
  std::string raw = dir.Write("raw.bin", "raw bytes");
  luxScriptResources m;
  m.ParseText("m.res", "Particle p { filename = \"" + psi +
                           "\" sprite = nosuch }\n"
                           "StringTable st { filename = \"" +
                           strings +
                           "\" }\n"
                           "Resource r { filename = \"" +
                           raw + "\" }\n");
  // The sprite "nosuch" is not declared, so the system loads from its file with no sprite instead
  // of failing.
  luxParticleSystem* ps = m.FindParticleSystem("p");
  ASSERT_TRUE(ps);
  EXPECT_EQ(12, ps->info.nEmission);
  EXPECT_EQ(nullptr, ps->info.sprite);
  // The system is cached, and a second lookup returns the same object.
  EXPECT_EQ(ps, m.FindParticleSystem("p"));
  luxStringTable* st = m.FindOrLoadStringTable("st");
  ASSERT_TRUE(st);
  EXPECT_STREQ("Hi", st->GetString("hello"));
  const std::string* data = m.FindOrLoadFile("r");
  ASSERT_TRUE(data);
  EXPECT_EQ("raw bytes", *data);
  // A file lookup by a path that does not exist returns null and creates no entry.
  EXPECT_EQ(nullptr, m.FindOrLoadFile(dir.path.string() + "/none.bin"));
  EXPECT_FALSE(m.FindResource(RES_RESOURCE, dir.path.string() + "/none.bin"));
  // A path that exists but was never declared is loaded and gains an entry under that path.
  EXPECT_TRUE(m.FindOrLoadFile(raw));  // undeclared: loaded by file name
  EXPECT_TRUE(m.FindResource(RES_RESOURCE, raw));
  // A string table that does not load is still made, empty.
  luxStringTable* empty = m.FindOrLoadStringTable(dir.path.string() + "/none.txt");
  ASSERT_TRUE(empty);
  EXPECT_EQ(0u, empty->Size());
  EXPECT_EQ(nullptr, m.FindSprite("nosuch"));
  EXPECT_EQ(nullptr, m.FindAnimation("nosuch"));
  EXPECT_EQ(nullptr, m.FindTarget("nosuch"));
}

TEST(ResourceManager, SoundEntriesGiveNoHandleAndUndeclaredSoundFilesMakeNoEntry) {
  // The platform's sound part is off: a declared Sound, Music or Stream gives
  // 0, and an existing file of that name is not taken as one.
  TempDir dir;
  const std::string wav = dir.Write("bell.wav", "RIFF....WAVE");
  luxScriptResources m;
  m.ParseText("m.res", "Sound fx { filename = \"" + wav + "\" }\nMusic tune { filename = \"" + wav +
                           "\" }\nStream sea { filename = \"" + wav + "\" }\n");
  // Each case pairs a sound kind with its lookup, called at volume 2, and with the name declared
  // for it.
  struct {
    luxResourceKind kind;
    std::function<uint32_t(const std::string&)> get;
    const char* declared;
  } cases[] = {
      {RES_EFFECT, [&](const std::string& n) { return m.FindOrLoadEffect(n, 2); }, "fx"},
      {RES_MUSIC, [&](const std::string& n) { return m.FindOrLoadMusic(n, 2); }, "tune"},
      {RES_STREAM, [&](const std::string& n) { return m.FindOrLoadStream(n, 2); }, "sea"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(0u, c.get(c.declared)) << c.declared;
    EXPECT_EQ(0u, c.get(wav)) << c.declared;
    // Exactly one entry remains per kind, the declared one, so looking up the file path added
    // nothing.
    EXPECT_EQ(1u, m.Entries(c.kind).size()) << c.declared;
    EXPECT_FALSE(m.FindResource(c.kind, wav)) << c.declared;
  }
}

TEST(ResourceManager, SpritesAndAnimationsFromDeclarations) {
  FakeGraphics gfx;
  gfx.files = {"sheet.png"};
  luxScriptResources m;
  m.ParseText("m.res",
              "Sprite s { texture = sheet.png rect = 0, 0, 32, 16 hotspot = 16, 8 color = 80FF0000 resgroup = 2 }\n"
              "Sprite untextured { texture = missing.png rect = 0, 0, 8, 8 }\n"
              "Animation a { texture = sheet.png frames = 4 fps = 8 rect = 0, 0, 16, 16 }\n"
              "Particle p { sprite = s }");
  luxSprite* s = m.FindSprite("s");
  ASSERT_TRUE(s);
  // Sprites are cached, and the second lookup returns the same object.
  EXPECT_EQ(s, m.FindSprite("s"));
  EXPECT_EQ(0x80FF0000u, s->GetColor(0));
  EXPECT_FLOAT_EQ(16, s->GetHotX());
  // The sprite names a file, so an entry keyed by that file is created and takes the sprite's
  // group.
  auto* texEntry = static_cast<RTexture*>(m.FindResource(RES_TEXTURE, "sheet.png"));
  ASSERT_TRUE(texEntry);
  EXPECT_EQ(2, texEntry->group);
  EXPECT_EQ(texEntry->texture, s->GetTexture());

  luxSprite* u = m.FindSprite("untextured");
  ASSERT_TRUE(u);
  // A missing texture still yields a sprite, only one without a texture.
  EXPECT_EQ(nullptr, u->GetTexture());

  luxAnimation* a = m.FindAnimation("a");
  ASSERT_TRUE(a);
  EXPECT_EQ(texEntry->texture, a->GetTexture());  // shares the texture entry
  // The animation reuses the entry the sprite created, so the file was loaded just once.
  EXPECT_EQ(1, gfx.loads);

  luxParticleSystem* p = m.FindParticleSystem("p");
  ASSERT_TRUE(p);
  // The particle system's sprite parameter resolves to the sprite object already made.
  EXPECT_EQ(s, p->info.sprite);

  // Purged objects are made again on the next request.
  m.PurgeAll();
  EXPECT_TRUE(gfx.live.empty());
  ASSERT_TRUE(m.FindSprite("s"));
  // The purge freed the texture, so rebuilding the sprite loads it a second time.
  EXPECT_EQ(2, gfx.loads);
}

}  // namespace

// Sprites, animations and particle systems that the purge deletes are not
// reachable from scripts as live objects: a use is a script error.
TEST(ResourceManager, PurgedObjectsAreNotLiveToScripts) {
  FakeGraphics gfx;
  gfx.files = {"sheet.png"};
  luxScriptResources m;
  m.ParseText("m.res",
              "Sprite s { texture = sheet.png rect = 0, 0, 32, 16 }\n"
              "Animation a { texture = sheet.png frames = 4 fps = 8 rect = 0, 0, 16, 16 }\n"
              "Particle p { sprite = s }");
  CScriptHost& host = CScriptHost::Instance();
  host.SetGlobal("heldSprite", m.FindSprite("s"));
  host.SetGlobal("heldAnim", m.FindAnimation("a"));
  host.SetGlobal("heldSystem", m.FindParticleSystem("p"));
  const char* const uses[] = {"return heldSprite:GetWidth()", "heldAnim:SetFrame(1)", "heldSystem:Fire()"};
  // While the objects live, each script use succeeds.
  for (const char* use : uses) EXPECT_TRUE(host.DoString(use)) << use;
  const unsigned long errors = host.ErrorCount();
  m.PurgeAll();
  for (const char* use : uses) EXPECT_FALSE(host.DoString(use)) << use;
  // Each failed use adds exactly one to the host's error count.
  EXPECT_EQ(errors + 3, host.ErrorCount());
  // Made again on request, the new objects are live.
  host.SetGlobal("heldSprite", m.FindSprite("s"));
  EXPECT_TRUE(host.DoString(uses[0]));
  // Clears the globals so no stale handles remain for later tests.
  host.DoString("heldSprite = nil heldAnim = nil heldSystem = nil");
}

TEST(ResourceManager, AFailedTextureIsNotDecodedAgainUntilThePurge) {
  FakeGraphics gfx;
  gfx.files = {"good.png"};
  luxScriptResources m;
  std::string script = "Texture bad { filename = broken.png }\n";
  // Odd-numbered sprites use the declared "bad" texture (8 sprites), and even-numbered ones use
  // the undeclared file loose.png (9 sprites).
  for (int i = 0; i < 17; ++i)
    script += "Sprite s" + std::to_string(i) + " { texture = " + (i % 2 ? "bad" : "loose.png") + " }\n";
  m.ParseText("m.res", script);
  for (int i = 0; i < 17; ++i) ASSERT_TRUE(m.FindSprite("s" + std::to_string(i)));
  EXPECT_EQ(nullptr, m.FindOrLoadTexture("bad"));
  EXPECT_EQ(nullptr, m.FindOrLoadTexture("loose.png"));
  // One attempt each, declared or not; the sprites are made untextured.
  EXPECT_EQ(1, gfx.attempts["broken.png"]);
  EXPECT_EQ(1, gfx.attempts["loose.png"]);
  // The failure of an undeclared file is remembered without creating an entry for it.
  EXPECT_FALSE(m.FindResource(RES_TEXTURE, "loose.png"));
  // After a purge the files are tried again (they may have been mended).
  m.PurgeAll();
  gfx.files.insert("broken.png");
  EXPECT_TRUE(m.FindOrLoadTexture("bad"));
  // Once broken.png exists, the purge has cleared the remembered failure, so it is attempted a
  // second time and loads.
  EXPECT_EQ(2, gfx.attempts["broken.png"]);
}

namespace {
std::vector<std::string> gWarnings;
// Keeps only Warning-level rows; other levels are dropped.
void CaptureWarning(lux::os::ELogRowLevel level, const char* text) {
  if (level == lux::os::ELogRowLevel::Warning) gWarnings.push_back(text);
}
std::string gScriptAt;
// Reports whatever gScriptAt holds, so a test controls the script part of each warning row.
std::string FakeScriptLocation() { return gScriptAt; }
}  // namespace

TEST(ResourceManager, DeclarationsSayWhereTheyAreAndWhatTheyMiss) {
  FakeGraphics gfx;
  gfx.files = {"up.png"};
  gWarnings.clear();
  lux::os::SetLogRowSink(&CaptureWarning);
  // The previous provider is kept so it can be put back at the end of the test.
  const lux::ScriptLocationProvider previousProvider = lux::SetScriptLocationProvider(&FakeScriptLocation);
  luxScriptResources m;
  m.ParseText("data\\Resource\\main.res",
              "Texture texUp { filename = up.png }\n"
              "Texture texOver { filename = \"data\\Texture\\button_ovr.png\" }\n"
              "Sprite bOver { texture = \"texOver\" rect = 0, 0, 64, 32 }\n"
              "Sprite bLost { texture = \"texLost\" }\n"
              "\n"
              "Font mainFont { filename = \"nofont.fnt\" }\n"
              "Particle sparkles { filename = \"nothere.psi\" sprite = \"texUp\" }\n"
              "Sprite plain { rect = 0, 0, 8, 8 }\n"
              "Sprite bUp { texture = \"texUp\" }\n");
  // Describe gives kind, name, script and line; texOver is declared on the second line.
  EXPECT_EQ("Texture texOver (data\\Resource\\main.res, line 2)", m.FindResource(RES_TEXTURE, "texOver")->Describe());
  EXPECT_EQ("a Font declared in data\\Resource\\main.res, line 6", m.DescribeDeclarations("mainFont"));
  // Excluding RES_FONT leaves no declaration to describe, so the result is empty.
  EXPECT_EQ("", m.DescribeDeclarations("mainFont", {RES_FONT}));
  EXPECT_EQ("", m.DescribeDeclarations("nothing"));

  // Each problem is one row, when a script first asks; those asked for again
  // (or never) give none.
  struct {
    std::function<void()> ask;
    std::vector<std::string> rows;
  } cases[] = {
      {[&] { m.FindSprite("bOver"); },
       {"Texture texOver (data\\Resource\\main.res, line 2): its picture file \"data\\Texture\\button_ovr.png\" "
        "does not exist; what is drawn with it has no picture (script title.lua:12)"}},
      {[&] { m.FindSprite("bOver"); }, {}},
      {[&] { m.FindOrLoadTexture("texOver"); }, {}},
      {[&] { m.FindSprite("bLost"); },
       {"Sprite bLost (data\\Resource\\main.res, line 4): its texture \"texLost\" is no declared Texture and no "
        "picture file; it is drawn without a picture (script title.lua:12)"}},
      {[&] { m.FindFont("mainFont"); },
       {"Font mainFont (data\\Resource\\main.res, line 6): its font file \"nofont.fnt\" does not exist; texts in "
        "it are not drawn (script title.lua:12)"}},
      {[&] { m.FindParticleSystem("sparkles"); },
       {"Particle sparkles (data\\Resource\\main.res, line 7): its particle file \"nothere.psi\" does not exist; "
        "it emits nothing (script title.lua:12)",
        "Particle sparkles (data\\Resource\\main.res, line 7): its sprite \"texUp\" is no declared Sprite (it is a "
        "Texture declared in data\\Resource\\main.res, line 1); its particles are not drawn (script title.lua:12)"}},
      {[&] {
         m.FindSprite("plain");
         m.FindSprite("bUp");
       },
       {}},
  };
  gScriptAt = "title.lua:12";
  for (const auto& c : cases) {
    gWarnings.clear();
    c.ask();
    EXPECT_EQ(c.rows, gWarnings);
  }
  // Loaded at start-up (no script running): the row has no script part.
  gScriptAt.clear();
  gWarnings.clear();
  // PrecacheGroup runs with no script location set, which is the path whose row carries no script
  // part.
  luxScriptResources group;
  group.ParseText("g.res", "Texture lost { filename = lost.png resgroup = 1 }\n");
  EXPECT_FALSE(group.PrecacheGroup(1));
  EXPECT_EQ(std::vector<std::string>{"Texture lost (g.res, line 1): its picture file \"lost.png\" does not exist; "
                                     "what is drawn with it has no picture"},
            gWarnings);
  lux::SetScriptLocationProvider(previousProvider);
  // The log-row sink set above is not restored directly; the bridges are reinstalled instead.
  Orrery::InstallLogBridges();  // the rows go to the game log again, as in every test
}
