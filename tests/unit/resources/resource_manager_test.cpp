#include "platform/resources/ResourceManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/pictures/TextureLoad.h"
#include "platform/text/luxFont.h"
#include "support/FakeResourceBackend.h"
#include "support/TempDir.h"

using Orrery::CResourceManager;

namespace {

class ResourceManagerTest : public ::testing::Test {
 protected:
  FakeResourceBackend fake;  // installed first, removed last
  std::unique_ptr<CResourceManager> rm = std::make_unique<CResourceManager>();
  void TearDown() override { rm.reset(); }
};

}  // namespace

TEST_F(ResourceManagerTest, NamesShareOneTextureAcrossCaseAndSlashes) {
  auto a = rm->GetTexture("Data/Pics/Tree.png");
  auto b = rm->GetTexture("data\\pics\\TREE.PNG");
  EXPECT_EQ(a.Get(), b.Get());
  EXPECT_NE(a.Get(), nullptr);
  EXPECT_EQ(fake.Loads("data\\pics\\tree.png"), 1);  // the loader gets the key
  EXPECT_EQ(rm->GetTextureRefCount("DATA/pics/tree.png"), 2);
}

TEST_F(ResourceManagerTest, AFileIsOneTextureWithOrWithoutItsExtension) {
  // The resource script names files whole, scripts often without the extension.
  fake.fileOf["data\\pics\\tree"] = "Data/Pics/Tree.png";
  fake.fileOf["data\\pics\\bush"] = "data/pics/bush.png";
  fake.fileOf["data\\pics\\lamp"] = "";  // a split picture: its own texture
  const size_t base = fake.LiveTextures();
  struct Case {
    const char* first;
    const char* second;
    bool shared;
  } cases[] = {
      {"data/pics/tree", "DATA\\PICS\\TREE.PNG", true},  // short name first
      {"data/pics/bush.png", "data/pics/Bush", true},    // file name first
      {"data/pics/lamp", "data/pics/lamp.rgb.jpg", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    {
      auto a = rm->GetTexture(c.first);
      auto b = rm->GetTexture(c.second);
      ASSERT_NE(a.Get(), nullptr);
      EXPECT_EQ(a.Get() == b.Get(), c.shared);
      EXPECT_EQ(fake.LiveTextures(), base + (c.shared ? 1 : 2));
      EXPECT_EQ(rm->GetTextureRefCount(c.first), c.shared ? 2 : 1);
      if (c.shared) {
        EXPECT_EQ(rm->FindTexture(c.second).Get(), a.Get());
        EXPECT_EQ(rm->GetTotalTextureSize(), fake.TextureByteSize(a.Get()));  // counted once
      }
    }
    // The last handle frees it once, under both names.
    EXPECT_EQ(fake.LiveTextures(), base);
    EXPECT_EQ(rm->GetTextureRefCount(c.first), -1);
    EXPECT_EQ(rm->GetTextureRefCount(c.second), -1);
  }
  // Kept under both names, released all at once, reloaded once.
  auto held = rm->GetTexture("data/pics/tree", true);
  rm->GetTexture("data/pics/tree.png", true);
  held.Release();
  rm->ReloadAllTextures();
  // Loaded in the case and here, then reloaded once under one of its names.
  EXPECT_EQ(fake.Loads("data\\pics\\tree") + fake.Loads("data\\pics\\tree.png"), 3);
  rm->ReleaseAll();
  EXPECT_EQ(fake.LiveTextures(), 0u);  // the built-in font's sheet too
  EXPECT_EQ(fake.badFrees, 0);
}

TEST_F(ResourceManagerTest, LastHandleFreesAndNextRequestReloads) {
  const size_t base = fake.LiveTextures();
  {
    auto a = rm->GetTexture("t.png");
    { auto b = rm->GetTexture("t.png"); }
    EXPECT_EQ(fake.LiveTextures(), base + 1);
  }
  EXPECT_EQ(fake.LiveTextures(), base);
  EXPECT_EQ(rm->GetTextureRefCount("t.png"), -1);
  auto again = rm->GetTexture("t.png");
  EXPECT_EQ(fake.Loads("t.png"), 2);
}

TEST_F(ResourceManagerTest, KeptReferences) {
  const size_t base = fake.LiveTextures();
  { auto h = rm->GetTexture("k.png", true); }
  EXPECT_EQ(rm->GetTextureRefCount("k.png"), 1);
  EXPECT_EQ(rm->ReleaseTexture("K.PNG"), 0);
  EXPECT_EQ(fake.LiveTextures(), base);

  auto held = rm->GetTexture("k2.png");
  { auto h = rm->GetTexture("k2.png", true); }
  EXPECT_EQ(rm->GetTextureRefCount("k2.png"), 2);
  held.Release();
  EXPECT_EQ(rm->GetTextureRefCount("k2.png"), 1);
  EXPECT_EQ(rm->ReleaseTexture("k2.png"), 0);
  EXPECT_EQ(fake.LiveTextures(), base);

  EXPECT_EQ(rm->ReleaseTexture("never.png"), 0);
  EXPECT_EQ(rm->GetTextureRefCount("never.png"), -1);
}

TEST_F(ResourceManagerTest, HandleCopyAssignAndRelease) {
  auto a = rm->GetTexture("a.png");
  auto b = rm->GetTexture("b.png");
  CResourceManager::TextureHandle c(a);
  EXPECT_EQ(rm->GetTextureRefCount("a.png"), 2);
  c = b;
  EXPECT_EQ(rm->GetTextureRefCount("a.png"), 1);
  EXPECT_EQ(rm->GetTextureRefCount("b.png"), 2);

  // Assigning a handle to itself (through a reference, as a container's code
  // would), or a handle of the same holder, keeps it.
  const size_t live = fake.LiveTextures();
  auto& alias = a;
  a = alias;
  EXPECT_EQ(rm->GetTextureRefCount("a.png"), 1);
  EXPECT_EQ(fake.LiveTextures(), live);
  EXPECT_NE(a.Get(), nullptr);

  // Release then destruction drops exactly one reference.
  {
    CResourceManager::TextureHandle d(b);
    d.Release();
    EXPECT_TRUE(d.IsEmpty());
    EXPECT_EQ(d.Get(), nullptr);
  }
  EXPECT_EQ(rm->GetTextureRefCount("b.png"), 2);

  CResourceManager::TextureHandle empty;
  c = empty;
  EXPECT_EQ(rm->GetTextureRefCount("b.png"), 1);
}

TEST_F(ResourceManagerTest, MissingFileIsRememberedWhileHeld) {
  fake.failing.insert("gone.png");
  auto a = rm->GetTexture("gone.png");
  EXPECT_EQ(a.Get(), nullptr);
  auto b = rm->GetTexture("GONE.png");
  EXPECT_EQ(fake.Loads("gone.png"), 1);
  a.Release();
  b.Release();
  auto c = rm->GetTexture("gone.png");
  EXPECT_EQ(fake.Loads("gone.png"), 2);
}

TEST_F(ResourceManagerTest, BlankTexturesAndReload) {
  const size_t base = fake.LiveTextures();
  {
    auto blank = rm->CreateTexture(32, 16);
    ASSERT_NE(blank.Get(), nullptr);
    EXPECT_EQ(fake.TextureWidth(blank.Get()), 32);
    auto copy = blank;
    rm->ReloadAllTextures();
    EXPECT_EQ(fake.Loads("<blank>"), 0);
  }
  EXPECT_EQ(fake.LiveTextures(), base);

  fake.sizes["r.png"] = {4, 4};
  fake.sizes["s.png"] = {4, 4};
  auto r = rm->GetTexture("r.png");
  auto s = rm->GetTexture("s.png");
  fake.Find(r.Get())->pixels.assign(16, 1);
  fake.Find(s.Get())->pixels.assign(16, 1);
  fake.sizes["s.png"] = {8, 8};  // the picture changed its size on disk
  fake.log.clear();
  rm->ReloadAllTextures();
  EXPECT_EQ(fake.Find(r.Get())->pixels[5], 0u);  // reloaded in place
  EXPECT_EQ(fake.Find(s.Get())->pixels[5], 1u);  // skipped
  ASSERT_EQ(fake.log.size(), 1u);
  EXPECT_NE(fake.log[0].find("s.png"), std::string::npos);
  EXPECT_EQ(fake.LiveTextures(), base + 2);  // fresh copies freed
}

TEST_F(ResourceManagerTest, FontsAndSystemFont) {
  auto sys = rm->GetFont("SystemFont");
  ASSERT_NE(sys.Get(), nullptr);
  EXPECT_EQ(sys.Get()->GlyphCount(), 224u);
  luxFont* first = sys.Get();
  sys.Release();
  EXPECT_EQ(rm->GetFont("SystemFont").Get(), first);

  const testsupport::TempDir dir("rm");
  const std::string path = (dir / "late.fnt").string();
  std::filesystem::remove(path);
  EXPECT_TRUE(rm->GetFont(path).IsEmpty());
  std::ofstream(path) << "common lineHeight=20 pages=0\nchar id=65 width=3 xadvance=4\n";
  auto f = rm->GetFont(path);
  ASSERT_NE(f.Get(), nullptr);
  luxFont* font = f.Get();
  f.Release();
  EXPECT_EQ(rm->GetFont(path).Get(), font);  // stays loaded
}

TEST_F(ResourceManagerTest, ConcurrentLookupsAndReleases) {
  // The main thread and a worker request and drop the same textures while
  // handles are copied across: every texture ends freed exactly once.
  const size_t base = fake.LiveTextures();
  auto work = [&](int seed) {
    for (int i = 0; i < 2000; ++i) {
      const std::string name = "tex" + std::to_string((i + seed) % 5) + ".png";
      auto h = rm->GetTexture(i % 2 ? name : std::string("TEX") + name.substr(3), (i % 7) == 0);
      CResourceManager::TextureHandle copy;
      copy = h;
      if ((i % 7) == 0) rm->ReleaseTexture(name);
      h = copy;
    }
  };
  std::thread worker(work, 1);
  work(3);
  worker.join();
  EXPECT_EQ(fake.LiveTextures(), base);
  EXPECT_EQ(fake.badFrees, 0);
}

TEST_F(ResourceManagerTest, TotalTextureSizeCountsNamedTextures) {
  fake.sizes["a.png"] = {4, 4};
  fake.sizes["b.png"] = {2, 8};
  auto a = rm->GetTexture("a.png");
  auto b = rm->GetTexture("b.png");
  auto blank = rm->CreateTexture(100, 100);  // in no map: not counted
  EXPECT_EQ(rm->GetTotalTextureSize(), 4 * 4 * 4 + 2 * 8 * 4);
}

// A release without a matching keep must never free what a handle holds: the
// handle's own release would then write freed memory (ASan shows it).
TEST_F(ResourceManagerTest, ReleaseTextureNeverFreesWhatAHandleHolds) {
  const size_t base = fake.LiveTextures();
  {
    auto held = rm->GetTexture("hole.png");
    EXPECT_EQ(rm->ReleaseTexture("hole.png"), 1);  // nobody kept it: nothing dropped
    EXPECT_EQ(rm->ReleaseTexture("HOLE.PNG"), 1);
    EXPECT_NE(held.Get(), nullptr);
    EXPECT_EQ(rm->GetTextureRefCount("hole.png"), 1);

    // One keep, two releases: only the kept reference goes.
    { auto k = rm->GetTexture("hole.png", true); }
    EXPECT_EQ(rm->GetTextureRefCount("hole.png"), 2);
    EXPECT_EQ(rm->ReleaseTexture("hole.png"), 1);
    EXPECT_EQ(rm->ReleaseTexture("hole.png"), 1);
    EXPECT_EQ(fake.LiveTextures(), base + 1);
  }  // the handle's release frees it
  EXPECT_EQ(fake.LiveTextures(), base);
  EXPECT_EQ(fake.badFrees, 0);
}

TEST_F(ResourceManagerTest, PreparedTextureIsKeptAndSharedByName) {
  PreparedTexture prepared;
  prepared.loadPath = "pre.png";
  rm->KeepPreparedTexture("Pre.PNG", prepared, true);
  EXPECT_EQ(rm->GetTextureRefCount("pre.png"), 1);
  {
    auto h = rm->GetTexture("pre.png");  // shared, not loaded again
    EXPECT_EQ(fake.Loads("pre.png"), 1);
    // A second keep of a loaded texture does not use the picture.
    rm->KeepPreparedTexture("pre.png", prepared, true);
    EXPECT_EQ(fake.Loads("pre.png"), 1);
    EXPECT_EQ(rm->GetTextureRefCount("pre.png"), 3);
  }
  EXPECT_EQ(rm->ReleaseTexture("pre.png"), 1);
  EXPECT_EQ(rm->ReleaseTexture("pre.png"), 0);
  EXPECT_EQ(rm->GetTextureRefCount("pre.png"), -1);

  // A failed decode is kept as a failed texture until released.
  rm->KeepPreparedTexture("bad.png", prepared, false);
  EXPECT_EQ(rm->GetTexture("bad.png").Get(), nullptr);
  EXPECT_EQ(fake.Loads("bad.png"), 0);
  EXPECT_EQ(rm->ReleaseTexture("bad.png"), 0);
}
