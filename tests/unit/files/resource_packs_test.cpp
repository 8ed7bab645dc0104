/*
 * Tests resolving resource names through ResourcePackList: attached zip packs are searched newest
 * first, then the base folder on disk. The fixture builds a temporary base folder holding two
 * loose files and points the list at it. Each test writes packs with the zip helpers, attaches
 * them, and reads names through Load, which turns a failed load into "<null>" and keeps the error
 * text in lastError. Several tests check that a pack's failure stops the search instead of falling
 * through to the disk.
 */
#include <gtest/gtest.h>

#include "platform/files/ResourcePacks.h"
#include "support/PictureFiles.h"
#include "support/TempDir.h"
#include "support/ZipWriter.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

namespace fs = std::filesystem;
using testsupport::WriteZip;

namespace {

class ResourcePacksTest : public ::testing::Test {
 protected:
  // The loose Constants.lua holds "disk" so a test can tell a pack's copy from the disk's;
  // only_disk.txt exists on disk alone and checks the fall-through.
  void SetUp() override {
    temp = std::make_unique<testsupport::TempDir>("packs");
    dir = temp->path();
    fs::create_directories(dir / "data" / "Scripts");
    std::ofstream(dir / "data" / "Scripts" / "Constants.lua") << "disk";
    std::ofstream(dir / "data" / "only_disk.txt") << "loose";
    packs.SetBaseFolder(dir.string());
  }
  // Packs are detached before the folder holding their zip files is removed.
  void TearDown() override {
    packs.DetachAll();
    temp.reset();
  }
  // Loads a resource as text; "<null>" when it fails.
  std::string Load(const std::string& name) {
    size_t size = 0;
    std::string error;
    // The returned block belongs to the caller and must be released with ResourcePackList::Free;
    // on failure the error text is kept in lastError for the tests to compare.
    void* block = packs.Load(name, &size, error);
    if (!block) {
      lastError = error;
      return "<null>";
    }
    std::string text(static_cast<char*>(block), size);
    ResourcePackList::Free(block);
    return text;
  }
  std::string Pack(const std::string& file) { return (dir / file).string(); }

  std::unique_ptr<testsupport::TempDir> temp;
  fs::path dir;
  ResourcePackList packs;
  std::string lastError;
};

}  // namespace

TEST_F(ResourcePacksTest, WithoutPacksReadsFromTheBaseFolder) {
  EXPECT_EQ("disk", Load("data/Scripts/Constants.lua"));
  // Lookup ignores letter case and takes backslashes as separators, so this reaches the same loose
  // file.
  EXPECT_EQ("disk", Load("DATA\\scripts\\constants.LUA"));
  EXPECT_EQ("<null>", Load("data/missing.txt"));
  EXPECT_EQ("Can't load resource: data/missing.txt", lastError);
}

TEST_F(ResourcePacksTest, NewestPackFirstThenTheDisk) {
  ASSERT_TRUE(WriteZip(Pack("old.zip"), {{"data/Scripts/Constants.lua", "old"}, {"data/a.txt", "old a"}}));
  ASSERT_TRUE(WriteZip(Pack("New.zip"), {{"data\\Scripts\\Constants.lua", "new"}}));
  ASSERT_TRUE(packs.Attach("old.zip", nullptr));
  ASSERT_TRUE(packs.Attach("New.zip", nullptr));  // the pack's own letter case is kept
  EXPECT_EQ("new", Load("data/scripts/constants.lua"));
  EXPECT_EQ("old a", Load("DATA\\A.TXT"));
  EXPECT_EQ("loose", Load("data/only_disk.txt"));
  // Detach matches the pack name regardless of case, so "NEW.ZIP" removes New.zip and old.zip's
  // copy becomes the newest again.
  packs.Detach("NEW.ZIP");
  EXPECT_EQ("old", Load("data/Scripts/Constants.lua"));
  packs.DetachAll();
  EXPECT_EQ("disk", Load("data/Scripts/Constants.lua"));
}

TEST_F(ResourcePacksTest, AbsoluteNamesAreNeverLookedUpInPacks) {
  std::string abs = (dir / "data" / "Scripts" / "Constants.lua").string();
  // The pack holds the file under both the absolute path and that path without its leading slash;
  // the load must still return the disk's "disk".
  ASSERT_TRUE(WriteZip(Pack("p.zip"), {{abs.substr(1), "packed"}, {abs, "packed"}}));
  ASSERT_TRUE(packs.Attach("p.zip", nullptr));
  EXPECT_EQ("disk", Load(abs));
}

TEST_F(ResourcePacksTest, AttachRules) {
  ASSERT_TRUE(WriteZip(Pack("p.zip"), {{"x", "1"}}));
  std::ofstream(dir / "notzip.zip") << "this is not a zip";
  EXPECT_TRUE(packs.Attach("p.zip", nullptr));
  EXPECT_FALSE(packs.Attach("P.ZIP", nullptr));  // same pack, other letter case
  // The full path to an attached pack names the same pack, so this is refused too and the count
  // stays at one.
  EXPECT_FALSE(packs.Attach(Pack("p.zip"), nullptr));
  EXPECT_FALSE(packs.Attach("notzip.zip", nullptr));
  EXPECT_FALSE(packs.Attach("missing.zip", nullptr));
  EXPECT_EQ(1u, packs.Count());
}

TEST_F(ResourcePacksTest, PasswordProtectedPacks) {
  ASSERT_TRUE(WriteZip(Pack("secret.zip"), {{"data/Scripts/Constants.lua", "secret"}, {"empty.txt", ""}}, "tide"));
  ASSERT_TRUE(packs.Attach("secret.zip", "tide"));
  EXPECT_EQ("secret", Load("data/Scripts/Constants.lua"));
  EXPECT_EQ("", Load("empty.txt"));

  packs.DetachAll();
  // A wrong password is not checked when attaching; the failure shows only when an entry is
  // loaded.
  ASSERT_TRUE(packs.Attach("secret.zip", "wrong"));
  // A wrong password fails and the loose file on the disk is not tried.
  EXPECT_EQ("<null>", Load("data/Scripts/Constants.lua"));
  EXPECT_EQ("Can't load resource: data/Scripts/Constants.lua", lastError);

  packs.DetachAll();
  // Without any password the locked entry fails the same way.
  ASSERT_TRUE(packs.Attach("secret.zip", nullptr));
  EXPECT_EQ("<null>", Load("data/Scripts/Constants.lua"));
}

TEST_F(ResourcePacksTest, SizeIsOptionalAndMakeFullPath) {
  std::string error;
  void* block = packs.Load("data/only_disk.txt", nullptr, error);
  ASSERT_NE(nullptr, block);
  ResourcePackList::Free(block);
  // Free takes a null pointer without complaint.
  ResourcePackList::Free(nullptr);
  // A relative name is joined to the base folder with forward slashes; an absolute one is kept,
  // its backslashes turned into slashes.
  EXPECT_EQ(dir.string() + "/data/x.png", packs.MakeFullPath("data\\x.png"));
  EXPECT_EQ("/abs/x.png", packs.MakeFullPath("/abs/x.png"));
  EXPECT_EQ("/abs/x.png", packs.MakeFullPath("\\abs\\x.png"));
}

TEST_F(ResourcePacksTest, AFolderIsNotAResource) {
  // A folder opens like a file and would report a length of LONG_MAX.
  EXPECT_EQ(Load("data/Scripts"), "<null>");
  EXPECT_EQ(Load("data"), "<null>");
}

namespace {

// A pack whose directory lies about its one entry's uncompressed size (local
// header and central directory alike), as a hostile pack would.
std::string PackDeclaring(const std::string& data, uint32_t declared) {
  // The two patches write the declared size, little-endian, at offset 22 of the local header and
  // offset 24 of the central directory record, where zip keeps the uncompressed size; 1000000
  // becomes the bytes 40 42 0F 00.
  std::string zip = testsupport::MakeZip({{"data/big.txt", data}});
  auto patch = [&](const char* signature, size_t offset) {
    size_t at = zip.find(signature, 0, 4);
    ASSERT_NE(std::string::npos, at);
    for (int i = 0; i < 4; ++i) zip[at + offset + i] = static_cast<char>((declared >> (8 * i)) & 0xFF);
  };
  patch("PK\x03\x04", 22);
  patch("PK\x01\x02", 24);
  return zip;
}

}  // namespace

// 5 matches the five bytes of "hello" and reads; 6 is one byte more than the stored data can give.
// 0x7FFFFFFF exceeds both the limit and the compressed size, and the limit is the reason reported.
TEST_F(ResourcePacksTest, DeclaredSizesAreCheckedBeforeAnythingIsAllocated) {
  struct Case {
    uint32_t declared;
    const char* why;  // empty: the entry reads
  } cases[] = {
      {5, ""},
      {0xF0000000u, "it declares 4026531840 bytes, more than the limit of 536870912"},
      {0x7FFFFFFFu, "it declares 2147483647 bytes, more than the limit of 536870912"},
      {1000000, "it declares 1000000 bytes, more than its 5 compressed bytes can hold"},
      {6, "it declares 6 bytes, more than its 5 compressed bytes can hold"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.declared);
    packs.DetachAll();
    const std::string zip = PackDeclaring("hello", c.declared);
    ASSERT_TRUE(testsupport::WriteFile(Pack("lying.zip"), zip));
    ASSERT_TRUE(packs.Attach(Pack("lying.zip"), nullptr));
    const std::string got = Load("data/big.txt");
    if (!*c.why) {
      EXPECT_EQ("hello", got);
      continue;
    }
    EXPECT_EQ("<null>", got);
    // One row naming the entry, the pack and the reason; the disk is not tried.
    EXPECT_EQ("Can't load resource: data/big.txt (in the pack " + Pack("lying.zip") + ": " + c.why + ")", lastError);
  }
}

TEST_F(ResourcePacksTest, ErrorRowsShowOutsideNamesSafely) {
  // The name carries a control byte, an escape sequence and 5000 letters; the error row must show
  // those bytes as upper-case \x escapes and cut the text to at most 300 characters ending in
  // "...".
  const std::string name = "data/\x01\x1b[2J" + std::string(5000, 'x') + ".txt";
  EXPECT_EQ("<null>", Load(name));
  EXPECT_EQ(0u, lastError.find("Can't load resource: data/\\x01\\x1B[2Jxxx"));
  EXPECT_LE(lastError.size(), 300u);
  EXPECT_EQ("...", lastError.substr(lastError.size() - 3));
}

TEST_F(ResourcePacksTest, TheFuzzSeedPacksReadAsMeant) {
  const std::string seeds = std::string(LUMARIS_SOURCE_DIR) + "/fuzz/corpus/resource_pack/";
  struct Case {
    const char* pack;
    const char* password;
    const char* entry;
    bool reads;
  } cases[] = {
      {"stored.zip", nullptr, "data/a.txt", true},
      {"deflated.zip", nullptr, "data/Resource/main.res", true},
      {"locked.zip", "tide", "data/a.txt", true},
      {"locked.zip", nullptr, "data/a.txt", false},
      {"lying_size.zip", nullptr, "data/Texture/big.png", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pack);
    packs.DetachAll();
    ASSERT_TRUE(packs.Attach(seeds + c.pack, c.password));
    EXPECT_EQ(c.reads, Load(c.entry) != "<null>") << lastError;
  }
  // lastError still holds the last case's failure, so the lying-size pack must be refused for its
  // declared size.
  EXPECT_NE(std::string::npos, lastError.find("it declares 4026531840 bytes")) << lastError;
}
