#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/files/FilePath.h"
#include "platform/resources/ResourceManager.h"
#include "src/Base/GameManager/GameManager.h"
#include "support/FakeResourceBackend.h"
#include "support/TempDir.h"

TEST(GameManagerTextures, PngFallsBackToDdsAndOtherNamesDoNot) {
  FakeResourceBackend fake;
  fake.failing.insert(NormalizeFilePath("levels/bg.png"));
  fake.failing.insert(NormalizeFilePath("levels/photo.jpg"));
  CGameManager& gm = CGameManager::Instance();
  auto dds = gm.LoadTexture("levels/bg.png");
  ASSERT_NE(dds.Get(), nullptr);
  EXPECT_EQ(fake.Loads(NormalizeFilePath("levels/bg.dds")), 1);
  EXPECT_EQ(gm.LoadTexture("levels/photo.jpg").Get(), nullptr);
}

TEST(GameManagerTextures, PreCacheKeepsPicturesOnlyAndWalksFolders) {
  FakeResourceBackend fake;
  EXPECT_FALSE(PreCacheTexture("notes/readme.txt"));
  EXPECT_EQ(fake.Loads("notes/readme.txt"), 0);
  EXPECT_TRUE(PreCacheTexture("pics/BIG.PNG"));
  EXPECT_GT(Orrery::CResourceManager::Instance()->GetTextureRefCount("pics/BIG.PNG"), 0);  // kept

  testsupport::TempDir dir("precache");
  std::filesystem::create_directories(dir / "a" / "b");
  std::ofstream(dir / "a" / "one.png") << "x";
  std::ofstream(dir / "a" / "b" / "two.jpg") << "x";
  std::ofstream(dir / "a" / "skip.txt") << "x";
  PreCacheDirectory((dir / "a").string());
  EXPECT_EQ(fake.Loads(NormalizeFilePath((dir / "a" / "one.png").string())), 1);
  EXPECT_EQ(fake.Loads(NormalizeFilePath((dir / "a" / "b" / "two.jpg").string())), 1);
  EXPECT_EQ(fake.Loads(NormalizeFilePath((dir / "a" / "skip.txt").string())), 0);
  EXPECT_THROW(PreCacheDirectory((dir / "missing").string()), std::runtime_error);
}

TEST(GameManagerTextures, OversizedAnimationIsMadeAllTheSame) {
  FakeResourceBackend fake;
  Orrery::CAnimation* a = CreateAnimation("wide.png", 0, 0, 4096, 64, 2, 10);
  ASSERT_NE(a, nullptr);
  DeleteAnimation(a);
  DeleteAnimation(nullptr);
}
