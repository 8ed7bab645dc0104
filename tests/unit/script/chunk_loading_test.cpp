#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "script/ScriptHost.h"
#include "support/GameLogCapture.h"
#include "support/ScriptValues.h"

namespace fs = std::filesystem;

namespace {

// Sets the global CRAFTED: a binary chunk that ends the process when Lua
// 5.1 runs it (the file says how it is made).
const char kMakeCraftedChunk[] = LUMARIS_SOURCE_DIR "/tests/e2e/hostile_files/crafted_chunk.lua";

const char kRefused[] = ": precompiled (binary) chunk refused: only Lua source text is loaded";

class ChunkLoadingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CScriptHost& host = CScriptHost::Instance();
    ASSERT_TRUE(host.RunFile(kMakeCraftedChunk));
    lua_State* L = host.GetState();
    lua_getglobal(L, "CRAFTED");
    std::size_t size = 0;
    const char* bytes = lua_tolstring(L, -1, &size);
    ASSERT_NE(nullptr, bytes);
    crafted_.assign(bytes, size);
    lua_pop(L, 1);
    ASSERT_EQ('\x1b', crafted_[0]);
    host.SetGlobal("DIR", Dir());
    errorsBefore_ = log_.Count(">Error:<");
  }

  // Error rows written since the test began (the log also takes rows kept
  // while no test had it).
  std::size_t Errors() const { return log_.Count(">Error:<") - errorsBefore_; }
  std::string Dir() const { return log_.dir.path().string(); }
  // Writes a file into the test's folder; its path.
  std::string Write(const std::string& name, const std::string& bytes) const {
    const fs::path path = log_.dir / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }
  // What the script form gives back (its return value, as text).
  static std::string Run(const std::string& body) {
    CScriptHost::Instance().DoString("RESULT = nil; RESULT = (function() " + body + " end)()");
    return testsupport::ScriptText("RESULT");
  }

  testsupport::GameLogCapture log_;
  std::string crafted_;
  std::size_t errorsBefore_ = 0;
};

}  // namespace

// Every way a script loads code, given the crafted chunk and then running what
// it got: a script error saying the chunk is refused, no crash, no Error row
// (the script handled it).
TEST_F(ChunkLoadingTest, ScriptsGetAnErrorForABinaryChunkOnEveryLoadPath) {
  const std::string file = Write("crafted.lua", crafted_);
  const std::string hashFile = Write("hash.lua", "#!/usr/bin/env lua\n" + crafted_);
  const struct {
    const char* path;
    std::string script;
    std::string error;
  } cases[] = {
      {"loadstring", "local f, e = loadstring(CRAFTED) if f then f() end return e", "binary string"},
      {"load, a byte at a time",
       "local i = 0 local f, e = load(function() i = i + 1 return CRAFTED:sub(i, i) end) if f then f() end return e",
       "(load)"},
      {"loadfile", "local f, e = loadfile(DIR .. '/crafted.lua') if f then f() end return e", file},
      {"loadfile after a first line '#'", "local f, e = loadfile(DIR .. '/hash.lua') if f then f() end return e",
       hashFile},
      {"dofile", "local ok, e = pcall(dofile, DIR .. '/crafted.lua') return e", file},
      {"require",
       "local saved = package.path package.path = DIR .. '/?.lua' "
       "local ok, e = pcall(require, 'crafted') package.path = saved return e",
       "error loading module 'crafted' from file '" + file + "':\n\t" + file},
  };
  CScriptHost& host = CScriptHost::Instance();
  host.SetGlobal("CRAFTED", crafted_);
  for (const auto& c : cases) EXPECT_EQ(c.error + kRefused, Run(c.script)) << c.path;
  EXPECT_EQ(0u, Errors()) << log_.Text();
}

// The engine's own loads of a binary chunk (a script file it runs or checks,
// a chunk it runs): one Error row naming the file or chunk, and the host goes on.
TEST_F(ChunkLoadingTest, TheHostRefusesABinaryChunkWithOneRowNamingIt) {
  const std::string file = Write("crafted.lua", crafted_);
  const std::string marked = Write("marked.lua", "\xEF\xBB\xBF" + crafted_);  // behind a byte order mark
  const std::string checked = Write("checked.lua", crafted_);  // a row of its own (a repeated row is counted)
  CScriptHost& host = CScriptHost::Instance();
  const struct {
    const char* path;
    std::function<bool()> load;
    std::string row;
  } cases[] = {
      {"RunFile", [&] { return host.RunFile(file); }, file},
      {"RunFile, byte order mark", [&] { return host.RunFile(marked); }, marked},
      {"CheckFile", [&] { return host.CheckFile(checked); }, checked},
      {"DoString", [&] { return host.DoString(crafted_); }, "binary string"},
  };
  std::size_t rows = 0;
  for (const auto& c : cases) {
    EXPECT_FALSE(c.load()) << c.path;
    EXPECT_EQ(++rows, Errors()) << c.path;
    EXPECT_EQ(1u, log_.Count("<strong>Lua error:</strong> " + c.row + kRefused)) << c.path << "\n" << log_.Text();
  }
  EXPECT_TRUE(host.DoString("ALIVE = 1"));
  EXPECT_EQ("1", testsupport::ScriptText("ALIVE"));
}

// The load paths, now the engine's, load source text as Lua's own do.
TEST_F(ChunkLoadingTest, SourceTextLoadsAsBefore) {
  Write("hash_text.lua", "#!/usr/bin/env lua\nerror('line two', 1)\n");
  Write("values.lua", "return 1, 'two'");
  Write("text_module.lua", "return {name = 'module'}");
  const struct {
    const char* path;
    std::string script;
    std::string result;
  } cases[] = {
      {"loadstring", "return loadstring('return 1 + 1')()", "2"},
      {"loadstring, syntax error", "return select(2, loadstring('x = = 1'))",
       "[string \"x = = 1\"]:1: unexpected symbol near '='"},
      {"load in pieces", "local parts = {'return \"a', 'b\"'} local i = 0 "
                         "return load(function() i = i + 1 return parts[i] end)()",
       "ab"},
      {"load, an empty first piece", "local parts = {'', 'return 3'} local i = 0 "
                                     "return load(function() i = i + 1 return parts[i] end)()",
       "3"},
      {"load, a reader that fails", "return select(2, load(function() error('no more', 0) end))", "no more"},
      {"load, a reader that gives a table", "return select(2, load(function() return {} end)):match(': (.*)$')",
       "reader function must return a string"},
      {"loadfile keeps the line numbers after a first line '#'",
       "local ok, e = pcall(loadfile(DIR .. '/hash_text.lua')) return e:match('hash_text.lua:.*$')",
       "hash_text.lua:2: line two"},
      {"loadfile, no such file", "return select(2, loadfile(DIR .. '/missing.lua'))",
       "cannot open " + Dir() + "/missing.lua: No such file or directory"},
      {"dofile passes the results", "return table.concat({dofile(DIR .. '/values.lua')}, ',')", "1,two"},
      {"require loads once", "local saved = package.path package.path = DIR .. '/?.lua' "
                             "local m = require('text_module') local again = require('text_module') "
                             "package.path = saved return tostring(m == again) .. ' ' .. m.name",
       "true module"},
      {"require, no such module", "local saved = package.path package.path = DIR .. '/?.lua' "
                                  "local ok, e = pcall(require, 'nowhere') package.path = saved "
                                  "return e:match(\"no file '[^']*'\")",
       "no file '" + Dir() + "/nowhere.lua'"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.result, Run(c.script)) << c.path;
  EXPECT_EQ(0u, Errors()) << log_.Text();
}
