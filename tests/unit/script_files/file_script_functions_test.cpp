/*
 * Drives the engine's path, string-list and file helpers from Lua through the shared script host.
 * Each test loads a chunk with DoString that defines script functions or asserts directly, then
 * calls those functions back with CallFunction and compares the string or number they return. The
 * file test builds a small temporary tree of one file and one subdirectory, and removes it at the
 * end.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "script/ScriptHost.h"

namespace fs = std::filesystem;

// The C++ literal "\\\\" reaches Lua as "\\", so the script strings hold single backslashes; the
// expected path comes back with a forward slash, the name without its extension, and the extension
// without its dot.
TEST(FileScriptFunctions, PathFunctionsFromScripts) {
  CScriptHost& host = CScriptHost::Instance();
  ASSERT_TRUE(
      host.DoString("assert(ExtractFileExtention('data/Font/comics.fnt') == 'fnt')\n"
                    "assert(ExtractFileName('data\\\\Resource\\\\main.res') == 'main')\n"
                    "assert(ExtractFilePath('data\\\\Resource\\\\main.res') == 'data/Resource')\n"));
}

TEST(FileScriptFunctions, StringListsFromScripts) {
  CScriptHost& host = CScriptHost::Instance();
  // JoinPieces walks the list from 0 to size() - 1, so these lists index from zero; it returns the
  // pieces joined by '|' followed by '#' and the count.
  ASSERT_TRUE(
      host.DoString("function JoinPieces(seps, text)\n"
                    "  local v = ExplodeString(seps, text)\n"
                    "  local out = {}\n"
                    "  for i = 0, v:size() - 1 do out[#out + 1] = v:get(i) end\n"
                    "  return table.concat(out, '|') .. '#' .. v:size()\n"
                    "end\n"
                    "function ListOps()\n"
                    "  local v = vector_string()\n"
                    "  v:push_back('x') v:push_back('y') v:push_back('z')\n"
                    "  v:erase(1)\n"
                    "  return v:get(0) .. v:get(1) .. v:size()\n"
                    "end\n"
                    "function BadIndex() local v = vector_string() return v:get(0) end\n"));
  // The expected text is "a|b|" with a count of 3: two words and one empty piece.
  EXPECT_EQ("a|b|#3", host.CallFunction<std::string>("JoinPieces", ",", "a,,b,"));
  // An empty text still yields one empty piece: "" .. "#1".
  EXPECT_EQ("#1", host.CallFunction<std::string>("JoinPieces", ",", ""));
  // After pushing x, y and z, erase(1) removes y at index 1, leaving "xz" with size 2.
  EXPECT_EQ("xz2", host.CallFunction<std::string>("ListOps"));
  // An index outside the list is a script error, not a crash; the call returns empty.
  EXPECT_EQ("", host.CallFunction<std::string>("BadIndex"));
}

TEST(FileScriptFunctions, FilesFromScripts) {
  // The process id in the directory name keeps concurrent runs from sharing the tree.
  fs::path dir = fs::temp_directory_path() / ("lumaris_script_files_" + std::to_string(::getpid()));
  fs::create_directories(dir / "Sub");
  std::ofstream(dir / "One.txt") << "1";
  CScriptHost& host = CScriptHost::Instance();
  ASSERT_TRUE(
      host.DoString("function CountFiles(d) return ParseDirectory(d):size() end\n"
                    "function Exists(p) return tostring(IsFileExists(p)) .. tostring(IsDirectory(p)) end\n"));
  // The tree holds One.txt and Sub, and the expected count of 1 leaves the subdirectory out.
  EXPECT_EQ(1, host.CallFunction<int>("CountFiles", dir.string()));
  // A missing directory gives an empty list, not a script error.
  EXPECT_EQ(0, host.CallFunction<int>("CountFiles", (dir / "missing").string()));
  // The files were made as One.txt and Sub, so these lookups must ignore letter case; the first
  // flag is existence, the second is directory.
  EXPECT_EQ("truefalse", host.CallFunction<std::string>("Exists", (dir / "one.TXT").string()));
  EXPECT_EQ("truetrue", host.CallFunction<std::string>("Exists", (dir / "sub").string()));
  EXPECT_EQ("falsefalse", host.CallFunction<std::string>("Exists", (dir / "none").string()));
  fs::remove_all(dir);
}
