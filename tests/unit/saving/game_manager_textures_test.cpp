/*
 * Checks how the game manager turns picture names into textures and animations, against a
 * FakeResourceBackend that counts loads per normalized path and fails the paths listed in its
 * failing set. A failed .png load is retried as .dds; other extensions get no retry. Pre-caching
 * keeps only picture files, searches subfolders and throws on a missing folder. Oversized
 * animations are still made, with Warning rows read back from the game log.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "Orrery/Core/Log/GameLog.h"
#include "Orrery/Engine/Animation.h"
#include "platform/files/FilePath.h"
#include "platform/resources/ResourceManager.h"
#include "src/Base/GameManager/GameManager.h"
#include "support/FakeResourceBackend.h"
#include "support/FileText.h"
#include "support/TempDir.h"

TEST(GameManagerTextures, PngFallsBackToDdsAndOtherNamesDoNot) {
  FakeResourceBackend fake;
  // The fake matches failures by the key the loader receives, so each name is normalized the same
  // way before it goes into the failing set.
  fake.failing.insert(NormalizeFilePath("levels/bg.png"));
  fake.failing.insert(NormalizeFilePath("levels/photo.jpg"));
  CGameManager& gm = CGameManager::Instance();
  auto dds = gm.LoadTexture("levels/bg.png");
  ASSERT_NE(dds.Get(), nullptr);
  EXPECT_EQ(fake.Loads(NormalizeFilePath("levels/bg.dds")), 1);
  // A failed .jpg load is not retried under another extension, so the handle stays empty.
  EXPECT_EQ(gm.LoadTexture("levels/photo.jpg").Get(), nullptr);
}

TEST(GameManagerTextures, PreCacheKeepsPicturesOnlyAndWalksFolders) {
  FakeResourceBackend fake;
  EXPECT_FALSE(PreCacheTexture("notes/readme.txt"));
  EXPECT_EQ(fake.Loads("notes/readme.txt"), 0);
  EXPECT_TRUE(PreCacheTexture("pics/BIG.PNG"));
  // A positive count through the singleton shows the pre-cached texture is still kept after the
  // call returns.
  EXPECT_GT(Orrery::CResourceManager::Instance()->GetTextureRefCount("pics/BIG.PNG"), 0);  // kept

  testsupport::TempDir dir("precache");
  std::filesystem::create_directories(dir / "a" / "b");
  std::ofstream(dir / "a" / "one.png") << "x";
  std::ofstream(dir / "a" / "b" / "two.jpg") << "x";
  std::ofstream(dir / "a" / "skip.txt") << "x";
  // Both files are loaded, so the walk descends into b; skip.txt is passed over by its extension.
  PreCacheDirectory((dir / "a").string());
  EXPECT_EQ(fake.Loads(NormalizeFilePath((dir / "a" / "one.png").string())), 1);
  EXPECT_EQ(fake.Loads(NormalizeFilePath((dir / "a" / "b" / "two.jpg").string())), 1);
  EXPECT_EQ(fake.Loads(NormalizeFilePath((dir / "a" / "skip.txt").string())), 0);
  EXPECT_THROW(PreCacheDirectory((dir / "missing").string()), std::runtime_error);
}

namespace {
// The texts of the Warning rows of a Log.html, in order.
std::vector<std::string> WarningRows(const std::string& html) {
  // [^\t]* stops the capture at the first tab, so group 1 holds only the row's text.
  static const std::regex kRow("Warning:</FONT>\n\t\t</STRONG></FONT>([^\t]*)\t</FONT></TD>");
  std::vector<std::string> rows;
  for (std::sregex_iterator it(html.begin(), html.end(), kRow), end; it != end; ++it) rows.push_back((*it)[1].str());
  return rows;
}
}  // namespace

// A picture larger than 2048 on a side is made all the same, after two Warning
// rows: the file's name, then what is wrong with it. One within the limit on
// both sides (2048 itself) writes none.
TEST(GameManagerTextures, OversizedAnimationIsMadeAllTheSame) {
  FakeResourceBackend fake;
  testsupport::TempDir dir("oversized");
  CGameLog::Instance().SetPath((dir / "Log.html").string());
  CGameLog::Instance().WriteSystemInfo();
  Orrery::CAnimation* wide = CreateAnimation("wide.png", 0, 0, 4096, 64, 2, 10);
  Orrery::CAnimation* tall = CreateAnimation("tall.png", 0, 0, 64, 2049, 1, 10);
  Orrery::CAnimation* limit = CreateAnimation("limit.png", 0, 0, 2048, 2048, 1, 10);
  // Clearing the path before the file is read keeps later tests from writing rows into this
  // folder.
  CGameLog::Instance().SetPath("");
  ASSERT_NE(wide, nullptr);
  ASSERT_NE(tall, nullptr);
  ASSERT_NE(limit, nullptr);
  // The width stays 4096 even though it exceeds the limit.
  EXPECT_EQ(4096.0f, wide->GetWidth());
  EXPECT_EQ(2049.0f, tall->GetHeight());
  const std::vector<std::string> expected = {"wide.png", "Animation created by more than the permissible size.",
                                             "tall.png", "Animation created by more than the permissible size."};
  EXPECT_EQ(expected, WarningRows(testsupport::ReadFile(dir / "Log.html")));
  DeleteAnimation(wide);
  DeleteAnimation(tall);
  DeleteAnimation(limit);
  DeleteAnimation(nullptr);
}
