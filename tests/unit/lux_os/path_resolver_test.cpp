/*
 * Tests ResolvePath, which maps a path written with either separator and any letter case onto the
 * names that exist on disk, keeping the rest as written from the first component that has no
 * match. Each test runs in a fresh temporary tree holding data/Scripts/GameInit.lua and
 * data/Scripts/Screens/Panel.lua. The working folder is moved into that tree, so relative paths
 * resolve against it.
 */
#include "platform/os/PathResolver.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using lux::os::ResolvePath;

namespace {

class PathResolverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep overlapping runs apart, and any tree left from an earlier
    // run is removed first.
    root_ = fs::temp_directory_path() / ("lumaris-resolver-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "data" / "Scripts" / "Screens");
    std::ofstream(root_ / "data" / "Scripts" / "GameInit.lua") << "x";
    std::ofstream(root_ / "data" / "Scripts" / "Screens" / "Panel.lua") << "x";
    // TearDown restores this folder before removing the tree.
    old_ = fs::current_path();
    fs::current_path(root_);
  }
  void TearDown() override {
    fs::current_path(old_);
    fs::remove_all(root_);
  }
  fs::path root_, old_;
};

TEST_F(PathResolverTest, ResolvesSeparatorsAndCase) {
  struct Case {
    const char* written;
    const char* expected;
  } cases[] = {
      {"data/Scripts/GameInit.lua", "data/Scripts/GameInit.lua"},
      {"data\\Scripts\\GameInit.lua", "data/Scripts/GameInit.lua"},
      {"DATA\\scripts\\gameinit.LUA", "data/Scripts/GameInit.lua"},
      {"data/scripts/screens/PANEL.lua", "data/Scripts/Screens/Panel.lua"},
      {"./data\\SCRIPTS/Screens/", "./data/Scripts/Screens/"},
      // Missing components are kept as written from the first miss on.
      {"data\\scripts\\Missing\\File.lua", "data/Scripts/Missing/File.lua"},
      {"data/nothere.txt", "data/nothere.txt"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, ResolvePath(c.written)) << c.written;
  }
}

TEST_F(PathResolverTest, AbsolutePathsKeepTheirRoot) {
  const std::string abs = (root_ / "DATA" / "scripts" / "gameinit.lua").string();
  EXPECT_EQ((root_ / "data" / "Scripts" / "GameInit.lua").string(), ResolvePath(abs));
}

TEST_F(PathResolverTest, FindsFilesCreatedAfterTheFolderWasCached) {
  // The first call finds no late.lua and keeps the name as written. The second must see Late.lua
  // created after that, so a listing of Scripts kept from the first call may not hide it.
  EXPECT_EQ("data/Scripts/late.lua", ResolvePath("data/scripts/late.lua"));
  std::ofstream(root_ / "data" / "Scripts" / "Late.lua") << "x";
  EXPECT_EQ("data/Scripts/Late.lua", ResolvePath("data/scripts/late.lua"));
}

}  // namespace
