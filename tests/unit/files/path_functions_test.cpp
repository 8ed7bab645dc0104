/*
 * Tests the path and text helpers of FilePath.h. Table-driven cases cover splitting a path into
 * extension, name and folder, normalizing, exploding text on separator characters, splitting after
 * sentence separators and counting lines. A temporary tree on disk checks the existence tests and
 * ParseDirectory, including its error message.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/files/FilePath.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// One path and the extension, name and folder expected from it.
struct PathCase {
  const char* path;
  const char* extension;
  const char* name;
  const char* folder;
};

// Per the rows: the extension follows the last dot of the last part and is empty for a trailing
// dot, and a leading dot makes the whole part an extension with an empty name. Trailing separators
// give an empty name. Folders come back with forward slashes, and "c:" counts as a folder prefix.
const PathCase kPathCases[] = {
    {"data/Font/comics.fnt", "fnt", "comics", "data/Font"},
    {"data\\Resource\\main.res", "res", "main", "data/Resource"},
    {"noext", "", "noext", ""},
    {"ends.with.", "", "ends.with", ""},
    {"archive.tar.gz", "gz", "archive.tar", ""},
    {"folder/sub/", "", "", "folder/sub"},
    {"folder\\sub\\\\", "", "", "folder/sub"},
    {".hidden", "hidden", "", ""},
    {"dir/.hidden", "hidden", "", "dir"},
    {"/main.res", "res", "main", "/"},
    {"/", "", "/", ""},
    {"c:", "", "c:", ""},
    {"c:file.txt", "txt", "file", "c:"},
    {"c:\\file.txt", "txt", "file", "c:/"},
    {"c:/a/b.png", "png", "b", "c:/a"},
    {"", "", "", ""},
};

}  // namespace

// SCOPED_TRACE names the row in any failure message.
TEST(PathFunctions, ExtensionNameAndFolderTable) {
  for (const PathCase& c : kPathCases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(c.extension, ExtractFileExtention(c.path));
    EXPECT_EQ(c.name, ExtractFileName(c.path));
    EXPECT_EQ(c.folder, ExtractFilePath(c.path));
  }
}

// Letters are lowered and every '/' becomes '\\'.
TEST(PathFunctions, NormalizeFilePath) {
  EXPECT_EQ("data\\texture\\a.png", NormalizeFilePath("Data/Texture/A.PNG"));
  EXPECT_EQ("data\\texture\\a.png", NormalizeFilePath("data\\TEXTURE/a.png"));
  // Only ASCII letters change.
  EXPECT_EQ("\xC3\x84.png", NormalizeFilePath("\xC3\x84.PNG"));
}

// Every character of seps is a separator. Runs of them and leading ones produce no pieces, but a
// trailing one leaves an empty last piece ("a,b," gives three). Empty text gives one empty piece,
// and an empty separator set returns the text whole.
TEST(PathFunctions, ExplodeStringTable) {
  using V = std::vector<std::string>;
  struct Case {
    const char* seps;
    const char* text;
    V expected;
  } cases[] = {
      {",", "a,,b", V{"a", "b"}},
      {",", "a,b,", V{"a", "b", ""}},
      {",", "", V{""}},
      {",", ",,a", V{"a"}},
      {", ", "one two,three", V{"one", "two", "three"}},
      {"", "a,b", V{"a,b"}},
      {" ", "cmd  arg", V{"cmd", "arg"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.seps) + "|" + c.text);
    EXPECT_EQ(c.expected, ExplodeString(c.seps, c.text));
  }
}

// Each piece keeps its separator and the space that opened it, while whitespace around the whole
// text is dropped. With no separators given, or only spaces, the result is empty.
TEST(PathFunctions, SplitTextAfterSeparatorsTable) {
  using V = std::vector<std::string>;
  const V sentence{"!", "?", "..."};
  EXPECT_EQ((V{"Hello!", " Who?", " Wait..."}), SplitTextAfterSeparators("  Hello! Who? Wait...  ", sentence));
  EXPECT_EQ((V{"No end"}), SplitTextAfterSeparators("No end", sentence));
  EXPECT_EQ((V{"A!", " tail"}), SplitTextAfterSeparators("A! tail", sentence));
  EXPECT_EQ(V{}, SplitTextAfterSeparators("text", V{}));
  EXPECT_EQ(V{}, SplitTextAfterSeparators("   ", sentence));
  // The longer separator wins at the same index.
  EXPECT_EQ((V{"So...", " end."}), SplitTextAfterSeparators("So... end.", V{".", "..."}));
  // "..." does not match at the first dot here, so the single "." splits.
  EXPECT_EQ((V{"a.", "b"}), SplitTextAfterSeparators("a.b", V{".", "..."}));
}

// The count is newlines plus one, so a trailing newline adds an empty last line.
TEST(PathFunctions, CountTextLines) {
  EXPECT_EQ(1, CountTextLines(""));
  EXPECT_EQ(2, CountTextLines("one\ntwo"));
  EXPECT_EQ(3, CountTextLines("one\ntwo\n"));
}

// The root name adds gtest's random seed to the process id and fixture address.
class PathFunctionsOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() /
           ("lumaris_paths_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            std::to_string(::getpid()) + "_" + std::to_string(reinterpret_cast<uintptr_t>(this)));
    fs::create_directories(root / "Folder" / "Sub");
    std::ofstream(root / "Folder" / "File.TXT") << "x";
    std::ofstream(root / "Folder" / "second.png") << "y";
    std::ofstream(root / "Folder" / "Sub" / "deep.txt") << "z";
  }
  void TearDown() override { fs::remove_all(root); }
  fs::path root;
};

TEST_F(PathFunctionsOnDisk, ExistenceOfFilesAndFolders) {
  std::string base = root.string();
  EXPECT_TRUE(IsFileExists(base + "/Folder/File.TXT"));
  EXPECT_TRUE(IsFileExists(base + "\\folder\\file.txt"));  // backslashes and case tolerated
  EXPECT_TRUE(IsFileExists(base + "/Folder"));
  EXPECT_FALSE(IsFileExists(base + "/Folder/missing.txt"));
  EXPECT_FALSE(IsFileExists(""));
  EXPECT_TRUE(IsDirectory(base + "/folder/sub"));
  EXPECT_FALSE(IsDirectory(base + "/Folder/File.TXT"));
  EXPECT_FALSE(IsDirectory(base + "/Folder/missing"));
  // Below a file: not a folder, a missing entry rather than an error.
  EXPECT_FALSE(IsFileExists(base + "/Folder/File.TXT/x"));
}

// Only files are listed, so Sub is left out, and full paths come back with every '/' replaced by
// '\\'. A missing folder gives an empty list, while a file throws std::runtime_error.
TEST_F(PathFunctionsOnDisk, ParseDirectoryListsFilesOnlyWithBackslashes) {
  std::string base = root.string();
  std::vector<std::string> files = ParseDirectory(base + "/Folder");
  std::sort(files.begin(), files.end());
  std::string prefix = base;
  std::replace(prefix.begin(), prefix.end(), '/', '\\');
  ASSERT_EQ(2u, files.size());
  EXPECT_EQ(prefix + "\\Folder\\File.TXT", files[0]);
  EXPECT_EQ(prefix + "\\Folder\\second.png", files[1]);
  EXPECT_TRUE(ParseDirectory(base + "/nothing").empty());
  // A file is not a folder: an error that names the function, the path and why.
  try {
    ParseDirectory(base + "/Folder/File.TXT");
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "ParseDirectory: " + base + "/Folder/File.TXT: Not a directory");
  }
}
