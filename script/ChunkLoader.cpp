#include "script/ChunkLoader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "script/StopRules.h"

// The functions below may raise Lua errors (a longjmp in Lua 5.1 built as C):
// none of them holds an object with a destructor.

namespace script {
namespace {

// The reader handed to lua_load: the caller's reader, whose first piece is
// looked at before Lua sees it. Lua chooses between its parser and its
// loader of binary chunks by that piece's first byte (an empty first piece
// is the end of the chunk: a text chunk), so no later piece can make a text
// chunk binary. A binary chunk is not handed on: Lua is told the chunk ended,
// and LoadChunk drops the empty function it makes of that. Nothing is raised
// inside lua_load, which would call the message handler of a protected call
// that is running (a row for an error the caller handles).
struct SGuardedReader {
  lua_Reader reader;
  void* data;
  bool first;
  bool refused;
};

// How Lua names a binary chunk in its messages.
const char* BinaryChunkName(const char* chunkName) {
  if (chunkName[0] == '@' || chunkName[0] == '=') return chunkName + 1;
  if (chunkName[0] == LUA_SIGNATURE[0]) return "binary string";
  return chunkName;
}

const char* ReadGuarded(lua_State* L, void* data, std::size_t* size) {
  SGuardedReader& guard = *static_cast<SGuardedReader*>(data);
  if (guard.refused) {
    *size = 0;
    return nullptr;
  }
  const char* piece = guard.reader(L, guard.data, size);
  if (guard.first) {
    guard.first = false;
    if (piece != nullptr && *size > 0 && piece[0] == LUA_SIGNATURE[0]) {
      guard.refused = true;
      *size = 0;
      return nullptr;
    }
  }
  return piece;
}

struct SBufferReader {
  const char* text;
  std::size_t size;
};

const char* ReadBuffer(lua_State*, void* data, std::size_t* size) {
  SBufferReader& buffer = *static_cast<SBufferReader*>(data);
  if (buffer.size == 0) return nullptr;
  *size = buffer.size;
  buffer.size = 0;
  return buffer.text;
}

struct SFileReader {
  std::FILE* file;
  bool extraLine;  // a first line "#..." was skipped: a line feed keeps the line numbers
  char buffer[LUAL_BUFFERSIZE];
};

const char* ReadFilePiece(lua_State*, void* data, std::size_t* size) {
  SFileReader& reader = *static_cast<SFileReader*>(data);
  if (reader.extraLine) {
    reader.extraLine = false;
    *size = 1;
    return "\n";
  }
  if (std::feof(reader.file)) return nullptr;
  *size = std::fread(reader.buffer, 1, sizeof reader.buffer, reader.file);
  return *size > 0 ? reader.buffer : nullptr;
}

// "cannot open x.lua: No such file or directory", in place of the file's name.
int FileError(lua_State* L, const char* what, int nameIndex) {
  const char* reason = std::strerror(errno);
  const char* fileName = lua_tostring(L, nameIndex) + 1;
  lua_pushfstring(L, "cannot %s %s: %s", what, fileName, reason);
  lua_remove(L, nameIndex);
  return LUA_ERRFILE;
}

// The results of the load functions: the chunk, or nil and the message.
int LoadResults(lua_State* L, int status) {
  if (status == 0) return 1;
  lua_pushnil(L);
  lua_insert(L, -2);
  return 2;
}

// loadstring(text [, chunkname])
int LoadStringFunction(lua_State* L) {
  std::size_t size = 0;
  const char* text = luaL_checklstring(L, 1, &size);
  const char* chunkName = luaL_optstring(L, 2, text);
  return LoadResults(L, LoadBuffer(L, text, size, chunkName));
}

// load's reader: the script's function gives the pieces; stack slot 3 keeps
// the one being read.
const char* ReadFromFunction(lua_State* L, void*, std::size_t* size) {
  luaL_checkstack(L, 2, "too many nested functions");
  lua_pushvalue(L, 1);
  lua_call(L, 0, 1);
  if (lua_isnil(L, -1)) {
    *size = 0;
    return nullptr;
  }
  if (!lua_isstring(L, -1)) luaL_error(L, "reader function must return a string");
  lua_replace(L, 3);
  return lua_tolstring(L, 3, size);
}

// load(function [, chunkname])
int LoadFunction(lua_State* L) {
  const char* chunkName = luaL_optstring(L, 2, "=(load)");
  luaL_checktype(L, 1, LUA_TFUNCTION);
  lua_settop(L, 3);  // the function, the name, the slot of the piece being read
  const int steps = script::EngineStepsNow();
  const int status = LoadChunk(L, &ReadFromFunction, nullptr, chunkName);
  // The reader is script code: a stop raised in it (os.exit) is not load's
  // error. Its error unwound what it called (script/StopRules.h).
  if (status != 0) {
    script::PutBackEngineSteps(steps);
    script::RaiseAgainWhileStopped(L);
  }
  return LoadResults(L, status);
}

// loadfile([filename])
int LoadFileFunction(lua_State* L) {
  const char* fileName = luaL_optstring(L, 1, nullptr);
  return LoadResults(L, LoadFile(L, fileName));
}

// dofile([filename])
int DoFileFunction(lua_State* L) {
  const char* fileName = luaL_optstring(L, 1, nullptr);
  const int top = lua_gettop(L);
  if (LoadFile(L, fileName) != 0) lua_error(L);
  lua_call(L, 0, LUA_MULTRET);
  return lua_gettop(L) - top;
}

bool Readable(const char* fileName) {
  std::FILE* file = std::fopen(fileName, "r");
  if (file == nullptr) return false;
  std::fclose(file);
  return true;
}

// Pushes the next template of a search path; null when there is none.
const char* PushNextTemplate(lua_State* L, const char* path) {
  while (*path == *LUA_PATHSEP) ++path;
  if (*path == '\0') return nullptr;
  const char* end = std::strchr(path, *LUA_PATHSEP);
  if (end == nullptr) end = path + std::strlen(path);
  lua_pushlstring(L, path, static_cast<std::size_t>(end - path));
  return end;
}

// The first readable file for the module on package.path (the function's
// environment is the package table); null, with the list of the files tried
// on the stack, when there is none.
const char* FindOnPath(lua_State* L, const char* module) {
  module = luaL_gsub(L, module, ".", LUA_DIRSEP);
  lua_getfield(L, LUA_ENVIRONINDEX, "path");
  const char* path = lua_tostring(L, -1);
  if (path == nullptr) luaL_error(L, LUA_QL("package.path") " must be a string");
  lua_pushliteral(L, "");
  while ((path = PushNextTemplate(L, path)) != nullptr) {
    const char* fileName = luaL_gsub(L, lua_tostring(L, -1), LUA_PATH_MARK, module);
    lua_remove(L, -2);
    if (Readable(fileName)) return fileName;
    lua_pushfstring(L, "\n\tno file " LUA_QS, fileName);
    lua_remove(L, -2);
    lua_concat(L, 2);
  }
  return nullptr;
}

// require's searcher of Lua files: the module's chunk, or the files it tried.
int SearchLuaPath(lua_State* L) {
  const char* module = luaL_checkstring(L, 1);
  const char* fileName = FindOnPath(L, module);
  if (fileName == nullptr) return 1;
  if (LoadFile(L, fileName) != 0)
    luaL_error(L, "error loading module " LUA_QS " from file " LUA_QS ":\n\t%s", lua_tostring(L, 1), fileName,
               lua_tostring(L, -1));
  return 1;
}

}  // namespace

int LoadChunk(lua_State* L, lua_Reader reader, void* data, const char* chunkName) {
  if (chunkName == nullptr) chunkName = "?";
  SGuardedReader guard{reader, data, true, false};
  const int status = lua_load(L, &ReadGuarded, &guard, chunkName);
  if (!guard.refused || status != 0) return status;
  lua_pop(L, 1);  // the empty chunk Lua made of nothing
  lua_pushfstring(L, "%s: precompiled (binary) chunk refused: only Lua source text is loaded",
                  BinaryChunkName(chunkName));
  return LUA_ERRSYNTAX;
}

int LoadBuffer(lua_State* L, const char* text, std::size_t size, const char* chunkName) {
  SBufferReader buffer{text, size};
  return LoadChunk(L, &ReadBuffer, &buffer, chunkName);
}

int LoadFile(lua_State* L, const char* fileName) {
  SFileReader reader;
  reader.extraLine = false;
  const int nameIndex = lua_gettop(L) + 1;
  if (fileName == nullptr) {
    lua_pushliteral(L, "=stdin");
    reader.file = stdin;
  } else {
    lua_pushfstring(L, "@%s", fileName);
    reader.file = std::fopen(fileName, "rb");
    if (reader.file == nullptr) return FileError(L, "open", nameIndex);
  }
  int c = std::getc(reader.file);
  if (c == '#') {  // a first line for the system's program loader
    reader.extraLine = true;
    while ((c = std::getc(reader.file)) != EOF && c != '\n') {
    }
    if (c == '\n') c = std::getc(reader.file);
  }
  // A binary chunk behind such a line comes first, so that it is refused as one.
  if (c == LUA_SIGNATURE[0]) reader.extraLine = false;
  std::ungetc(c, reader.file);
  const int status = LoadChunk(L, &ReadFilePiece, &reader, lua_tostring(L, -1));
  const bool readFailed = std::ferror(reader.file) != 0;
  if (fileName != nullptr) std::fclose(reader.file);
  if (readFailed) {
    lua_settop(L, nameIndex);
    return FileError(L, "read", nameIndex);
  }
  lua_remove(L, nameIndex);
  return status;
}

void InstallChunkLoaders(lua_State* L) {
  lua_register(L, "loadstring", &LoadStringFunction);
  lua_register(L, "load", &LoadFunction);
  lua_register(L, "loadfile", &LoadFileFunction);
  lua_register(L, "dofile", &DoFileFunction);
  lua_getglobal(L, "package");
  if (lua_istable(L, -1)) {
    lua_getfield(L, -1, "loaders");
    if (lua_istable(L, -1)) {
      lua_pushcfunction(L, &SearchLuaPath);
      lua_pushvalue(L, -3);
      lua_setfenv(L, -2);  // reads package.path, as the library's searcher does
      lua_rawseti(L, -2, 2);
    }
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
}

}  // namespace script
