#pragma once
// Every way into Lua's loader: Lua source text only.
//
// Lua 5.1 runs a precompiled (binary) chunk, one whose first byte is that of
// "\27Lua", as the virtual machine's instructions and data, checked only in
// part: a crafted one reads and writes outside the state's memory and ends the
// process, under pcall too (a local variable whose name was left out of the
// chunk is enough). Scripts, and the files the engine runs, are outside
// input, so every load goes through LoadChunk, which refuses such a chunk as a
// load error:
//   - the host's RunFile, DoString and CheckFile (LoadBuffer);
//   - the scripts' loadstring, load, loadfile, dofile and require's search of
//     package.path, which InstallChunkLoaders puts in place of the standard
//     library's (these forms behave as Lua's own otherwise).
// string.dump stays: making a binary chunk is harmless. package.loadlib and
// require's search of package.cpath load native code and are outside this.
//
// tools/check_chunk_loading.py fails the tests when code outside this file
// calls Lua's loader itself.

#include <cstddef>

#include <lua.hpp>

namespace script {

// lua_load, but a chunk whose first byte is the binary signature's is not
// read further: the result is LUA_ERRSYNTAX with the message
// "<chunk>: precompiled (binary) chunk refused: only Lua source text is loaded"
// on the stack, the chunk named as Lua names a binary chunk ("data/a.lua" for
// "@data/a.lua", "binary string" for a string chunk named by its own bytes).
int LoadChunk(lua_State* L, lua_Reader reader, void* data, const char* chunkName);
// luaL_loadbuffer through LoadChunk.
int LoadBuffer(lua_State* L, const char* text, std::size_t size, const char* chunkName);
// luaL_loadfile through LoadChunk (null: standard input). A first line that
// starts with '#' is skipped; a binary chunk after it is refused as well.
int LoadFile(lua_State* L, const char* fileName);

// Puts the engine's loadstring, load, loadfile and dofile into the globals and
// its search of package.path into package.loaders (second place), in place of
// the standard library's. Call once, after the standard libraries are open and
// before any script runs: the library's own functions are then out of reach.
void InstallChunkLoaders(lua_State* L);

}  // namespace script
