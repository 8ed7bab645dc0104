/*
 * Tests the file side of LUX_Impl. It covers loading resources from the application folder or
 * attached zip packs, and refusing packs when the zip library cannot be used. It also covers
 * MakeFullPath, the FindFile/FindFolder wildcard iterators, ini access once an ini name is set,
 * and the random helpers. The fixture holds a reference to the shared instance and points its
 * application folder at a temporary tree. TearDown detaches packs, clears the ini name and
 * restores the folder, so nothing carries into the next test.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/core/LUX_Impl.h"
#include "platform/files/ZipLibrary.h"
#include "support/ZipWriter.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// AcquireInstance here is paired with ReleaseRef in TearDown. The tree holds one script, two shots
// differing only in case, a text file and two subfolders.
class LuxFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    lux = static_cast<LUX_Impl*>(LUX_Impl::AcquireInstance());
    dir = fs::temp_directory_path() /
          ("lumaris_luxfiles_" + std::to_string(::getpid()) + "_" + std::to_string(reinterpret_cast<uintptr_t>(this)));
    fs::create_directories(dir / "data" / "Scripts");
    fs::create_directories(dir / "Shots" / "SubFolder");
    fs::create_directories(dir / "Shots" / "Other");
    std::ofstream(dir / "data" / "Scripts" / "Constants.lua") << "IS_COLLECTORS_EDITION = 1";
    std::ofstream(dir / "Shots" / "shot000.bmp") << "a";
    std::ofstream(dir / "Shots" / "SHOT001.BMP") << "b";
    std::ofstream(dir / "Shots" / "notes.txt") << "c";
    oldFolder = lux->_AppFolder();
    lux->_SetAppFolder(dir.string());
  }
  // Packs and the ini name are cleared while the temporary folder still exists and before the old
  // application folder is restored.
  void TearDown() override {
    lux->DetachAllResourcePacks();
    lux->System_SetText(IniFile, nullptr);
    lux->_SetAppFolder(oldFolder);
    lux->ReleaseRef();
    fs::remove_all(dir);
  }
  // Copies the loaded block into a string and gives it back through FreeResourceFile. "<null>"
  // marks a failed load, so tests can compare text either way.
  std::string Load(const char* name) {
    uint32_t size = 0;
    void* block = lux->LoadResourceFile(name, &size);
    if (!block) return "<null>";
    std::string s(static_cast<char*>(block), size);
    lux->FreeResourceFile(block);
    return s;
  }
  // Drives a find iterator: the first call with the mask starts the search, and calls with nullptr
  // continue until null. A set makes the result independent of directory order.
  std::set<std::string> All(const char* (LUX_Impl::*find)(const char*), const char* mask) {
    std::set<std::string> names;
    for (const char* n = (lux->*find)(mask); n; n = (lux->*find)(nullptr)) names.insert(n);
    return names;
  }

  LUX_Impl* lux = nullptr;
  fs::path dir;
  std::string oldFolder;
};

}  // namespace

// Names match the disk regardless of case and slash direction. A second attach of the same pack
// under different case is refused. A pack entry with backslashes and other case shadows the disk
// file. After reattaching with the wrong password, the load fails without falling back to the
// disk.
TEST_F(LuxFilesTest, ResourcesFromTheApplicationFolderAndPacks) {
  EXPECT_EQ("IS_COLLECTORS_EDITION = 1", Load("data/Scripts/Constants.lua"));
  EXPECT_EQ("IS_COLLECTORS_EDITION = 1", Load("data\\scripts\\CONSTANTS.lua"));
  EXPECT_EQ("<null>", Load("data/missing.lua"));
  EXPECT_STREQ("Can't load resource: data/missing.lua", lux->System_GetErrorText());

  ASSERT_TRUE(testsupport::WriteZip((dir / "Pack.zip").string(), {{"DATA\\Scripts\\Constants.lua", "packed"}}, "pw"));
  EXPECT_TRUE(lux->AttachResourcePack("Pack.zip", "pw"));
  EXPECT_FALSE(lux->AttachResourcePack("PACK.ZIP", "pw"));
  EXPECT_EQ("packed", Load("data/Scripts/Constants.lua"));
  lux->DetachResourcePack("pack.zip");
  EXPECT_TRUE(lux->AttachResourcePack("Pack.zip", "nope"));
  EXPECT_EQ("<null>", Load("data/Scripts/Constants.lua"));  // the disk is not tried
  EXPECT_STREQ("Can't load resource: data/Scripts/Constants.lua", lux->System_GetErrorText());
}

// The zip library is opened by the first pack; one that is missing, or lacks a
// function, refuses every pack with a report that says so, and plain files
// still load.
TEST_F(LuxFilesTest, ZipLibraryThatCannotBeLoadedRefusesPacksWithItsReason) {
  // The real library must load, or the final attach cannot show that packs work again.
  ASSERT_TRUE(ZipLibrary().Ready()) << ZipLibrary().Error();
  ASSERT_TRUE(testsupport::WriteZip((dir / "Pack.zip").string(), {{"DATA\\Scripts\\Constants.lua", "packed"}}, ""));
  // soname is the library to load instead; reason is text the error report must contain.
  struct SCase {
    const char* soname;
    const char* reason;  // in the report
  } cases[] = {
      {"libno-such-zip-library.so.4", "libno-such-zip-library.so.4"},
      {"libogg.so.0", "libogg.so.0 has no function zip_open"},  // loads, but is no zip library
  };
  // Each case installs a library that is not ready. The report must begin with the fixed prefix
  // (find returns 0) and include the reason, while plain files still load. The override is cleared
  // before the local library goes out of scope at the end of the iteration.
  for (const SCase& c : cases) {
    const CZipLibrary library(c.soname);
    EXPECT_FALSE(library.Ready()) << c.soname;
    SetZipLibraryForTests(&library);
    EXPECT_FALSE(lux->AttachResourcePack("Pack.zip", nullptr)) << c.soname;
    const std::string report = lux->System_GetErrorText();
    EXPECT_EQ(0u, report.find("Can't attach the resource pack Pack.zip: the zip library is missing (")) << report;
    EXPECT_NE(std::string::npos, report.find(c.reason)) << report;
    EXPECT_EQ("IS_COLLECTORS_EDITION = 1", Load("data/Scripts/Constants.lua"));
    SetZipLibraryForTests(nullptr);
  }
  EXPECT_TRUE(lux->AttachResourcePack("Pack.zip", nullptr));
  EXPECT_EQ("packed", Load("data/Scripts/Constants.lua"));
}

// nullptr gives the application folder with a trailing slash. Relative paths are joined to it with
// backslashes turned into slashes, and absolute paths pass through.
TEST_F(LuxFilesTest, MakeFullPath) {
  EXPECT_EQ(dir.string() + "/", lux->MakeFullPath(nullptr));
  EXPECT_EQ(dir.string() + "/data/a.png", lux->MakeFullPath("data\\a.png"));
  EXPECT_EQ("/tmp/x", lux->MakeFullPath("/tmp/x"));
}

TEST_F(LuxFilesTest, WildcardSearches) {
  EXPECT_EQ((std::set<std::string>{"SHOT001.BMP", "shot000.bmp"}), All(&LUX_Impl::FindFile, "Shots/shot???.bmp"));
  EXPECT_EQ((std::set<std::string>{"SHOT001.BMP", "notes.txt", "shot000.bmp"}), All(&LUX_Impl::FindFile, "Shots/*.*"));
  EXPECT_EQ((std::set<std::string>{"Other", "SubFolder"}), All(&LUX_Impl::FindFolder, "shots\\*"));
  EXPECT_EQ(nullptr, lux->FindFolder("Shots/SubFolder/*"));  // only "." and ".." there
  EXPECT_EQ(nullptr, lux->FindFile("Shots/*.png"));
  EXPECT_EQ(nullptr, lux->FindFile(nullptr));  // no search running
  // A new search with a mask replaces the running one.
  ASSERT_NE(nullptr, lux->FindFile("Shots/*"));
  EXPECT_STREQ("notes.txt", lux->FindFile("Shots/notes.*"));
  EXPECT_EQ(nullptr, lux->FindFile(nullptr));
}

// Until an ini name is set, reads give defaults and writes are dropped. Setting the name creates
// no file; the first write creates it in the application folder, and reads ignore case.
TEST_F(LuxFilesTest, IniNeedsAnIniFile) {
  EXPECT_EQ(4, lux->IniReadInt("SYSTEM", "Windowed", 4));
  EXPECT_STREQ("dflt", lux->IniReadString("SYSTEM", "Name", "dflt"));
  lux->IniWriteInt("SYSTEM", "Windowed", 1);  // does nothing
  lux->System_SetText(IniFile, "app.ini");
  EXPECT_FALSE(fs::exists(dir / "app.ini"));
  lux->IniWriteInt("SYSTEM", "Windowed", 1);
  lux->IniWriteFloat("SYSTEM", "MusicVolume", 0.8f);
  lux->IniWriteString("SYSTEM", "Name", "Ann");
  EXPECT_EQ(1, lux->IniReadInt("system", "windowed", 0));
  EXPECT_FLOAT_EQ(0.8f, lux->IniReadFloat("SYSTEM", "MusicVolume", 1.0f));
  EXPECT_STREQ("Ann", lux->IniReadString("SYSTEM", "NAME", ""));
  std::ifstream in(dir / "app.ini");
  std::stringstream ss;
  ss << in.rdbuf();
  EXPECT_EQ("[SYSTEM]\nWindowed=1\nMusicVolume=0.800000\nName=Ann\n", ss.str());
}

// Seeding with 1 makes the sequence repeatable, and this seed yields 9 on [0, 9]. A reversed range
// (5, 4) returns 5. The float lies within the inclusive bounds.
TEST_F(LuxFilesTest, RandomThroughThePlatform) {
  lux->SeedRandom(1);
  EXPECT_EQ(9, lux->GetRandomInt(0, 9));
  EXPECT_EQ(5, lux->GetRandomInt(5, 4));
  float f = lux->GetRandomFloat(2.0f, 3.0f);
  EXPECT_GE(f, 2.0f);
  EXPECT_LE(f, 3.0f);
}
