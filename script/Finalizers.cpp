#include "script/Finalizers.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <luabind/detail/class_registry.hpp>
#include <luabind/detail/class_rep.hpp>
#include <luabind/detail/object_rep.hpp>

#include "platform/os/OutOfMemory.h"
#include "platform/os/SystemInfo.h"
#include "script/CheckedPointer.h"
#include "script/DebugLibrary.h"
#include "script/LibraryWrappers.h"

namespace {

using luabind::detail::object_rep;

// Registry keys (their addresses):
// - the queue of noted finalizers (finalizer, value, finalizer, value, ...);
// - the values alive that may have a finalizer (weak keys: each with the
//   number of its making, for the close's order, or false once its finalizer
//   was taken by the close);
// - the stand-ins' shared metatable.
// kProxyKey is also the key, in a proxy's real metatable, of the script's
// `__gc` (the key itself as the value when there is none): scripts cannot
// make a light userdata, so they never reach that field.
const char kQueueKey = 0;
const char kLiveKey = 0;
const char kStandInMetaKey = 0;
const char kProxyKey = 0;
// The io library's own `__gc` of file handles (the function value).
const char kFileOwnGcKey = 0;

// The queue: the entries from gFirst (the oldest) to gEnd, pairs counted from 0
// at the Lua indices 2i+1 (finalizer) and 2i+2 (value). gHighWater is the most
// it held since it was made: a queue that grew large is made anew once empty.
int gFirst = 0;
int gEnd = 0;
int gHighWater = 0;
constexpr int kQueueKeptPairs = 1 << 14;

lua_Number gMade = 0;
bool gRunning = false;
bool gTakenAny = false;
bool gSkip = false;
int gSkipped = 0;
script::FinalizerDrain gDrain = nullptr;
script::EngineStepsScope gEngineSteps = nullptr;
// The io library's own `__gc` of file handles, which closes a file not closed yet.
lua_CFunction gFileOwnGc = nullptr;

// The host's own steps (past the scripts' memory bound) for the scope's length.
struct SEngineStepsHere {
  SEngineStepsHere() {
    if (gEngineSteps != nullptr) gEngineSteps(true);
  }
  ~SEngineStepsHere() {
    if (gEngineSteps != nullptr) gEngineSteps(false);
  }
};

void PushRegistryTable(lua_State* L, const char* key) {
  lua_pushlightuserdata(L, const_cast<char*>(key));
  lua_rawget(L, LUA_REGISTRYINDEX);
}

int Absolute(lua_State* L, int index) { return index < 0 ? lua_gettop(L) + index + 1 : index; }

bool IsFieldName(lua_State* L, int index, const char* name) {
  if (lua_type(L, index) != LUA_TSTRING) return false;
  size_t length = 0;
  const char* key = lua_tolstring(L, index, &length);
  return length == std::strlen(name) && std::memcmp(key, name, length) == 0;
}

// Appends (finalizer, value) to the queue. Called inside the collector too: it
// runs nothing.
void Note(lua_State* L, int finalizer, int value) {
  finalizer = Absolute(L, finalizer);
  value = Absolute(L, value);
  PushRegistryTable(L, &kQueueKey);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    return;
  }
  const int at = 2 * gEnd;
  if (gEngineSteps != nullptr) gEngineSteps(true);
  lua_pushvalue(L, finalizer);
  lua_rawseti(L, -2, at + 1);
  lua_pushvalue(L, value);
  lua_rawseti(L, -2, at + 2);
  if (gEngineSteps != nullptr) gEngineSteps(false);
  lua_pop(L, 1);
  ++gEnd;
  gHighWater = std::max(gHighWater, gEnd);
}

// The type of `value`'s entry in the values alive (LUA_TNIL for none; the
// number of its making, or false once the close took its finalizer), or
// LUA_TNONE when there is no such list. `value` is an absolute index.
int LiveEntry(lua_State* L, int value) {
  PushRegistryTable(L, &kLiveKey);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    return LUA_TNONE;
  }
  lua_pushvalue(L, value);
  lua_rawget(L, -2);
  const int type = lua_type(L, -1);
  lua_pop(L, 2);
  return type;
}

// Sets `value`'s entry in the values alive: the number of its making, newest
// highest (`made`), or false (the close takes its finalizer no more).
void SetLiveEntry(lua_State* L, int value, bool made) {
  PushRegistryTable(L, &kLiveKey);
  if (lua_istable(L, -1)) {
    lua_pushvalue(L, value);
    if (made)
      lua_pushnumber(L, ++gMade);
    else
      lua_pushboolean(L, 0);
    lua_rawset(L, -3);
  }
  lua_pop(L, 1);
}

// Whether the close took this value's finalizer already (its entry is false:
// no entry is ever true).
bool TakenAlready(lua_State* L, int value) {
  return gTakenAny && LiveEntry(L, Absolute(L, value)) == LUA_TBOOLEAN;
}

// The collector noted this value's finalizer: the close's rounds take it no more
// (an existing key: no allocation).
void MarkTaken(lua_State* L, int value) {
  value = Absolute(L, value);
  if (LiveEntry(L, value) != LUA_TNUMBER) return;
  SetLiveEntry(L, value, false);
  gTakenAny = true;
}

// Known to the close's rounds, newest last.
void NoteAlive(lua_State* L, int value) { SetLiveEntry(L, Absolute(L, value), true); }

// As NoteAlive, for a value that may be known already (a file handle the io
// library hands out again): a known one keeps its entry, whose finalizer the
// close may have taken.
void NoteAliveOnce(lua_State* L, int value) {
  value = Absolute(L, value);
  if (LiveEntry(L, value) == LUA_TNIL) SetLiveEntry(L, value, true);
}

// The collector found the value at `value` (an absolute index) due, its
// finalizer at `finalizer`: notes it (true), or, while the state closes,
// counts it as skipped (false: the caller lets the value go without it).
bool NoteOrSkip(lua_State* L, int finalizer, int value) {
  if (gSkip) {
    ++gSkipped;
    return false;
  }
  Note(L, finalizer, value);  // the value stays whole until it ran
  MarkTaken(L, value);
  return true;
}

// --- proxies ------------------------------------------------------------------

// Pushes the `__gc` a script put in the real metatable at `real` (kept there
// under kProxyKey), nil when it put none: the key itself (a proxy's before
// one was set, and nil set), nil, or `own` (the io library's own, when given).
void PushScriptGc(lua_State* L, int real, lua_CFunction own) {
  real = Absolute(L, real);
  lua_pushlightuserdata(L, const_cast<char*>(&kProxyKey));
  lua_rawget(L, real);
  if (lua_type(L, -1) == LUA_TLIGHTUSERDATA || lua_isnil(L, -1) || (own != nullptr && lua_tocfunction(L, -1) == own)) {
    lua_pop(L, 1);
    lua_pushnil(L);
  }
}

// Pushes the script's finalizer of a proxy whose real metatable is at `real`
// (nil when it has none, or when that is no proxy's real metatable).
void PushProxyFinalizer(lua_State* L, int real) { PushScriptGc(L, real, nullptr); }

// The real metatable's __gc, argument 1 the proxy the collector finalizes.
int NoteProxyFinalizer(lua_State* L) {
  lua_settop(L, 1);
  if (!lua_getmetatable(L, 1)) return 0;
  PushProxyFinalizer(L, 2);
  if (lua_isnil(L, 3) || TakenAlready(L, 1)) return 0;  // none, or run by the close's rounds already
  NoteOrSkip(L, 3, 1);
  return 0;
}

// --- file handles ----------------------------------------------------------------
//
// The io library's one metatable of file handles ("FILE*" in the registry) is
// every handle's, and scripts reached it (`getmetatable(io.stdout)`): a `__gc`
// put there ran inside the collector, for every handle collected and for the
// standard files at the state's close. The metatable gets a stand-in as a
// proxy's does, and its own `__gc` is the engine's: it closes a file the
// collector finds as the io library's own `__gc` does, or, when a script put a
// finalizer in its place, notes that finalizer (run at a safe point with the
// file still open; the file is closed right after it). What the script set is
// kept under kProxyKey, as a proxy's: the io library's own `__gc` (the
// function) until a script sets another, kProxyKey itself for nil.

// The file handles' metatable (the io library keeps it in the registry for
// good): its address, for a look that reads nothing else.
const void* gFileMetatable = nullptr;

// Whether the table at `index` is the file handles' metatable.
bool IsFileMetatable(lua_State* L, int index) {
  return gFileMetatable != nullptr && lua_topointer(L, index) == gFileMetatable;
}

bool IsFileHandle(lua_State* L, int index) {
  if (gFileMetatable == nullptr || lua_type(L, index) != LUA_TUSERDATA || !lua_getmetatable(L, index)) return false;
  const bool file = lua_topointer(L, -1) == gFileMetatable;
  lua_pop(L, 1);
  return file;
}

// Pushes the finalizer a script put in the place of the io library's own in
// the file handles' metatable at `real`, nil when it put none (or nil).
void PushFileFinalizer(lua_State* L, int real) { PushScriptGc(L, real, gFileOwnGc); }

// Closes the file at `index` as the io library's own `__gc` does (a file
// closed already, and a standard file, are left as they are), protected.
void CloseFile(lua_State* L, int index) {
  index = Absolute(L, index);
  lua_pushlightuserdata(L, const_cast<char*>(&kFileOwnGcKey));
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (!lua_isfunction(L, -1)) {
    lua_pop(L, 1);
    return;
  }
  lua_pushvalue(L, index);
  if (lua_pcall(L, 1, 0, 0) != 0) lua_pop(L, 1);
}

// The file handles' `__gc`, argument 1 the handle the collector finalizes.
// Runs no script code: a script's finalizer is noted, the io library's own is
// called here, in this frame (it reads the handle in slot 1, as when Lua calls it).
int NoteFileFinalizer(lua_State* L) {
  lua_settop(L, 1);
  if (!lua_getmetatable(L, 1)) return 0;
  PushFileFinalizer(L, 2);  // 3
  SEngineStepsHere steps;
  // Noted, the file stays open until its finalizer ran.
  if (!lua_isnil(L, 3) && !TakenAlready(L, 1) && NoteOrSkip(L, 3, 1)) return 0;
  lua_settop(L, 1);
  if (gFileOwnGc != nullptr) gFileOwnGc(L);
  return 0;
}

// The real metatable of the stand-in at `index` (pushed), or nothing.
bool PushStandInTarget(lua_State* L, int index) {
  index = Absolute(L, index);
  if (lua_type(L, index) != LUA_TUSERDATA || !lua_getmetatable(L, index)) return false;
  PushRegistryTable(L, &kStandInMetaKey);
  const bool standIn = lua_rawequal(L, -1, -2) != 0;
  lua_pop(L, 2);
  if (!standIn) return false;
  lua_getfenv(L, index);
  if (lua_istable(L, -1)) return true;
  lua_pop(L, 1);
  return false;
}

bool IsStandIn(lua_State* L, int index) {
  if (!PushStandInTarget(L, index)) return false;
  lua_pop(L, 1);
  return true;
}

// A field read through a stand-in: (stand-in, key).
int StandInGet(lua_State* L) {
  lua_settop(L, 2);
  if (!PushStandInTarget(L, 1)) return 0;  // 3: the real metatable
  if (IsFieldName(L, 2, "__gc")) {
    if (IsFileMetatable(L, 3)) {  // what the script set, or the io library's own
      lua_pushlightuserdata(L, const_cast<char*>(&kProxyKey));
      lua_rawget(L, 3);
      if (lua_type(L, -1) == LUA_TLIGHTUSERDATA) lua_pushnil(L);
    } else {
      PushProxyFinalizer(L, 3);
    }
    return 1;
  }
  lua_pushvalue(L, 2);
  lua_rawget(L, 3);
  if (IsFieldName(L, 2, "__metatable") && lua_rawequal(L, -1, 1)) lua_pushnil(L);  // none of the script's
  return 1;
}

// A field set through a stand-in: (stand-in, key, value).
int StandInSet(lua_State* L) {
  lua_settop(L, 3);
  if (!PushStandInTarget(L, 1)) return 0;  // 4: the real metatable
  // The real metatable has no metatable: settable is a raw set that refuses
  // a nil or NaN key as Lua does, and keeps the metatable's cache of absent
  // events right (rawset does not reset it in Lua 5.1).
  if (IsFieldName(L, 2, "__gc")) {
    // What the script set is kept under kProxyKey (the key itself for nil).
    lua_pushlightuserdata(L, const_cast<char*>(&kProxyKey));
    if (lua_isnil(L, 3))
      lua_pushlightuserdata(L, const_cast<char*>(&kProxyKey));
    else
      lua_pushvalue(L, 3);
    lua_rawset(L, 4);
    // The file handles' own __gc stays the engine's, which closes the file
    // or notes what the script set; a proxy's is the engine's note-taker
    // while the script's is set.
    if (IsFileMetatable(L, 4)) return 0;
    lua_pushvalue(L, 2);
    if (lua_isnil(L, 3))
      lua_pushnil(L);
    else
      lua_pushcfunction(L, &NoteProxyFinalizer);
    lua_settable(L, 4);
    return 0;
  }
  lua_pushvalue(L, 2);
  if (IsFieldName(L, 2, "__metatable") && lua_isnil(L, 3))
    lua_pushvalue(L, 1);  // getmetatable gives the stand-in again
  else
    lua_pushvalue(L, 3);
  lua_settable(L, 4);
  return 0;
}

// Pushes a new stand-in of the real metatable at `real`: an empty userdata
// whose environment is the real metatable (the two keep each other, nothing
// else is made).
void PushStandIn(lua_State* L, int real) {
  real = Absolute(L, real);
  lua_newuserdata(L, 0);
  PushRegistryTable(L, &kStandInMetaKey);
  lua_setmetatable(L, -2);
  lua_pushvalue(L, real);
  lua_setfenv(L, -2);
}

// Pushes a new table with weak keys or values (`mode`).
void PushWeakTable(lua_State* L, const char* mode) {
  lua_newtable(L);
  lua_createtable(L, 0, 1);
  lua_pushstring(L, mode);
  lua_setfield(L, -2, "__mode");
  lua_setmetatable(L, -2);
}

// newproxy(arg), made here as the library's own makes it (upvalue 1: the
// library's table of the metatables newproxy made, weak keys), with no call of
// the library's function: a script's call hook sees the one call it made, as
// in Lua. Its argument is checked in the frame the script called, so that an
// error names the function and the script's line as Lua's own does.
int DeferringNewProxy(lua_State* L) {
  lua_settop(L, 1);
  const bool withMetatable = lua_toboolean(L, 1) != 0;
  const bool newMetatable = withMetatable && lua_isboolean(L, 1);
  if (withMetatable && !newMetatable) {
    // newproxy(p): p must be a proxy made with a metatable.
    bool valid = false;
    if (lua_getmetatable(L, 1)) {
      lua_rawget(L, lua_upvalueindex(1));
      valid = lua_toboolean(L, -1) != 0;
      lua_pop(L, 1);
    }
    luaL_argcheck(L, valid, 1, "boolean or proxy expected");
  }
  script::DrainIfMany(L);
  lua_newuserdata(L, 0);  // 2: the proxy
  if (!withMetatable) return 1;
  NoteAlive(L, 2);
  if (newMetatable) {
    // 3: a new metatable, a proxy's (no __gc yet), known as one.
    lua_newtable(L);
    lua_pushvalue(L, 3);
    lua_pushboolean(L, 1);
    lua_rawset(L, lua_upvalueindex(1));
    lua_pushlightuserdata(L, const_cast<char*>(&kProxyKey));
    lua_pushlightuserdata(L, const_cast<char*>(&kProxyKey));
    lua_rawset(L, 3);
    PushStandIn(L, 3);  // 4
    lua_setfield(L, 3, "__metatable");
  } else {
    lua_getmetatable(L, 1);  // 3: p's, shared
  }
  lua_setmetatable(L, 2);
  return 1;
}

// Puts DeferringNewProxy in place of the library's newproxy, with the
// library's table of proxy metatables (a new one when there is none).
void InstallNewProxy(lua_State* L) {
  const int top = lua_gettop(L);
  lua_getfield(L, LUA_GLOBALSINDEX, "newproxy");
  if (!lua_iscfunction(L, top + 1)) {
    lua_settop(L, top);
    return;
  }
  if (lua_getupvalue(L, top + 1, 1) == nullptr || !lua_istable(L, -1)) {
    lua_settop(L, top);
    PushWeakTable(L, "k");
  }
  lua_pushcclosure(L, &DeferringNewProxy, 1);
  lua_setfield(L, LUA_GLOBALSINDEX, "newproxy");
  lua_settop(L, top);
}

// rawset(t, k, v) and rawget(t, k) as Lua's (their checks here, in the frame
// the script called), but on a stand-in what a field set or read through it does.
int ScriptRawSet(lua_State* L) {
  const bool standIn = IsStandIn(L, 1);
  if (!standIn) luaL_checktype(L, 1, LUA_TTABLE);
  luaL_checkany(L, 2);
  luaL_checkany(L, 3);
  lua_settop(L, 3);
  if (standIn) {
    StandInSet(L);  // in this frame: a call hook sees rawset alone, as in Lua
  } else {
    lua_rawset(L, 1);
  }
  lua_settop(L, 1);
  return 1;
}

int ScriptRawGet(lua_State* L) {
  const bool standIn = IsStandIn(L, 1);
  if (!standIn) luaL_checktype(L, 1, LUA_TTABLE);
  luaL_checkany(L, 2);
  lua_settop(L, 2);
  if (standIn) return StandInGet(L);
  lua_rawget(L, 1);
  return 1;
}

// --- file handles' install ------------------------------------------------------

// The io library's functions that make a file handle, in the engine's form:
// the library's own (upvalue 1) is called in this frame, whose environment is
// the library function's (a new handle takes it: its way to close), and the
// handle made is known to the close's rounds (also the file of io.lines's
// iterator).
int NotingNewFiles(lua_State* L) {
  // A file a script opens while only the process's last descriptors are free
  // is refused as the system refuses one past its limit, so that the engine
  // keeps those for its own files (saves, the log, pictures). Upvalue 2: true
  // for the functions that always open one (open, popen, tmpfile); the others
  // (lines, input, output) open one when given a name.
  if ((lua_toboolean(L, lua_upvalueindex(2)) || lua_type(L, 1) == LUA_TSTRING) &&
      lux::os::FewFileDescriptorsLeft(script::kEngineFileDescriptors)) {
    const char* name = lua_type(L, 1) == LUA_TSTRING ? lua_tostring(L, 1) : "a file";
    if (!lua_toboolean(L, lua_upvalueindex(2)))
      return luaL_error(L, "%s: Too many open files (the last %d are kept for the engine)", name,
                        script::kEngineFileDescriptors);
    lua_pushnil(L);
    lua_pushfstring(L, "%s: Too many open files (the last %d are kept for the engine)", name,
                    script::kEngineFileDescriptors);
    lua_pushinteger(L, EMFILE);
    return 3;
  }
  const int results = script::CallLibraryOwn(L);
  const int top = lua_gettop(L);
  for (int i = top - results + 1; i <= top; ++i) {
    if (IsFileHandle(L, i)) {
      NoteAliveOnce(L, i);
    } else if (lua_iscfunction(L, i) && lua_getupvalue(L, i, 1) != nullptr) {
      if (IsFileHandle(L, -1)) NoteAliveOnce(L, -1);
      lua_pop(L, 1);
    }
  }
  return results;
}

// Puts NotingNewFiles in the place of io's `name`, with the library
// function's own environment; `opens`: the function always opens a file.
void WrapFileMaker(lua_State* L, int io, const char* name, bool opens) {
  lua_getfield(L, io, name);
  if (!lua_iscfunction(L, -1)) {
    lua_pop(L, 1);
    return;
  }
  lua_pushvalue(L, -1);
  lua_pushboolean(L, opens);
  lua_pushcclosure(L, &NotingNewFiles, 2);
  lua_getfenv(L, -2);
  lua_setfenv(L, -2);
  lua_setfield(L, io, name);
  lua_pop(L, 1);
}

void InstallFileHandleFinalizers(lua_State* L) {
  const int top = lua_gettop(L);
  lua_getfield(L, LUA_REGISTRYINDEX, LUA_FILEHANDLE);
  const int real = lua_gettop(L);
  lua_getfield(L, real, "__gc");
  if (!lua_istable(L, real) || !lua_iscfunction(L, -1)) {
    lua_settop(L, top);
    return;
  }
  gFileOwnGc = lua_tocfunction(L, -1);
  gFileMetatable = lua_topointer(L, real);
  lua_pushlightuserdata(L, const_cast<char*>(&kFileOwnGcKey));
  lua_pushvalue(L, -2);
  lua_rawset(L, LUA_REGISTRYINDEX);
  // What scripts read as __gc: the library's own until they set another.
  lua_pushlightuserdata(L, const_cast<char*>(&kProxyKey));
  lua_insert(L, -2);
  lua_rawset(L, real);
  lua_pushcfunction(L, &NoteFileFinalizer);
  lua_setfield(L, real, "__gc");
  // The stand-in scripts see: getmetatable(file), and the metatable's
  // __index (the library's methods are read through it, so no handle's
  // field gives the real metatable).
  PushStandIn(L, real);
  lua_pushvalue(L, -1);
  lua_setfield(L, real, "__metatable");
  lua_setfield(L, real, "__index");
  // The files alive that the close's rounds know: the standard files now,
  // the others as the io library makes them.
  lua_getfield(L, LUA_GLOBALSINDEX, "io");
  if (lua_istable(L, -1)) {
    const int io = lua_gettop(L);
    for (const char* name : {"stdin", "stdout", "stderr"}) {
      lua_getfield(L, io, name);
      if (IsFileHandle(L, -1)) NoteAliveOnce(L, -1);
      lua_pop(L, 1);
    }
    for (const char* name : {"open", "popen", "tmpfile"}) WrapFileMaker(L, io, name, true);
    for (const char* name : {"lines", "input", "output"}) WrapFileMaker(L, io, name, false);
  }
  lua_settop(L, top);
}

// --- luabind's objects -----------------------------------------------------------

// The name "__finalize", kept in the registry (under this key's address) from
// InstallObjectFinalizers on: pushing it is then Lua's look-up of a string it
// holds, no allocation, so an object's `__gc` allocates nothing.
const char kFinalizeNameKey = 0;

void PushFinalizeName(lua_State* L) { PushRegistryTable(L, &kFinalizeNameKey); }

// Pushes the object's `__finalize` as luabind looks it up (its own fields,
// then its class's: raw, no script code runs), nil when it has none.
void PushObjectFinalizer(lua_State* L, int object) {
  object = Absolute(L, object);
  lua_getfenv(L, object);
  const int fields = lua_gettop(L);
  if (!lua_istable(L, fields)) {
    lua_pop(L, 1);
    lua_pushnil(L);
    return;
  }
  PushFinalizeName(L);
  lua_rawget(L, fields);
  if (lua_isnil(L, -1) && lua_getmetatable(L, fields)) {
    PushFinalizeName(L);
    lua_rawget(L, -2);
  }
  lua_replace(L, fields);
  lua_settop(L, fields);
}

// Destroys the object's C++ part as luabind's own finalizer does (after its
// `__finalize`); the value stays a userdata without a metatable.
void DestroyObject(lua_State* L, int index) {
  index = Absolute(L, index);
  object_rep* object = luabind::detail::get_instance(L, index);
  if (object == nullptr) return;
  object->release_dependency_refs(L);
  object->~object_rep();
  lua_pushnil(L);
  lua_setmetatable(L, index);
}

// The `__gc` of luabind's objects: notes a `__finalize`, or destroys the
// object at once when it has none (or while the state closes). Lua 5.1 calls
// an object's `__gc` once, having taken it off its list of those due: an
// error raised in here (an allocation refused at the scripts' memory bound)
// left the object's C++ part never destroyed. It runs as the host's own steps
// and allocates nothing but the queue's note (the name it looks up is held).
int NoteObjectFinalizer(lua_State* L) {
  SEngineStepsHere steps;
  lua_settop(L, 1);
  if (luabind::detail::get_instance(L, 1) == nullptr) return 0;
  PushObjectFinalizer(L, 1);  // 2
  // Noted, the object stays whole until its finalizer ran.
  if (!lua_isnil(L, 2) && NoteOrSkip(L, 2, 1)) return 0;
  DestroyObject(L, 1);
  return 0;
}

// Calls an object's finalizer (1) with the object (2), as luabind did: a
// property named `__finalize` gives the function to call.
int RunObjectFinalizer(lua_State* L) {
  lua_settop(L, 2);
  if (lua_tocfunction(L, 1) == &luabind::detail::property_tag) {
    lua_getupvalue(L, 1, 1);
    lua_pushvalue(L, 2);
    lua_call(L, 1, 1);
    lua_replace(L, 1);
  }
  lua_call(L, 1, 0);
  return 0;
}

std::string ObjectContext(lua_State* L, int index) {
  const object_rep* object = luabind::detail::get_instance(L, index);
  const char* name = object != nullptr && object->crep() != nullptr ? object->crep()->name() : nullptr;
  return std::string("the finalizer (__finalize) of a ") + (name != nullptr ? name : "(unnamed)") + " object: ";
}

// The constructor of every class a script declares (the `__call` of luabind's
// metatable of Lua classes): a binding's entry, and the object is known to the
// close's rounds. Upvalue 1: luabind's own.
int ConstructLuaObject(lua_State* L) {
  script::DrainIfMany(L);
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  lua_call(L, lua_gettop(L) - 1, 1);
  if (lua_type(L, 1) == LUA_TUSERDATA) NoteAlive(L, 1);
  return 1;
}

// A table with weak keys or values, in the registry under `key`.
void MakeWeakTable(lua_State* L, const char* key, const char* mode) {
  lua_pushlightuserdata(L, const_cast<char*>(key));
  PushWeakTable(L, mode);
  lua_rawset(L, LUA_REGISTRYINDEX);
}

// Starts an empty queue when the one there is empty and grew large.
void RenewQueueIfLarge(lua_State* L) {
  if (gHighWater <= kQueueKeptPairs) return;
  lua_newtable(L);  // its allocation may step the collector, which notes more
  if (gEnd == 0) {  // still empty
    lua_pushlightuserdata(L, const_cast<char*>(&kQueueKey));
    lua_insert(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);  // the key is there: no allocation
    gHighWater = 0;
  } else {
    lua_pop(L, 1);
  }
}

// Takes the oldest entry off the queue: pushes its finalizer and value.
bool PopOldest(lua_State* L) {
  if (gFirst >= gEnd) return false;
  PushRegistryTable(L, &kQueueKey);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    return false;
  }
  const int queue = lua_gettop(L);
  const int at = 2 * gFirst;
  lua_rawgeti(L, queue, at + 1);
  lua_rawgeti(L, queue, at + 2);
  lua_pushnil(L);
  lua_rawseti(L, queue, at + 1);
  lua_pushnil(L);
  lua_rawseti(L, queue, at + 2);
  lua_remove(L, queue);
  if (++gFirst == gEnd) {
    gFirst = gEnd = 0;
    RenewQueueIfLarge(L);
  }
  return true;
}

}  // namespace

namespace script {

void InstallDeferredFinalizers(lua_State* L, FinalizerDrain drain, EngineStepsScope steps) {
  gDrain = drain;
  gEngineSteps = steps;
  lua_pushlightuserdata(L, const_cast<char*>(&kQueueKey));
  lua_newtable(L);
  lua_rawset(L, LUA_REGISTRYINDEX);
  MakeWeakTable(L, &kLiveKey, "k");
  // The stand-ins' metatable: every field read or set reaches the real
  // metatable; the stand-in's own metatable is not to be had or changed.
  lua_pushlightuserdata(L, const_cast<char*>(&kStandInMetaKey));
  lua_createtable(L, 0, 3);
  // A field read or set through a stand-in is a table's field in Lua: no call
  // a script's hook would see.
  script::HideFromCallHooks(&StandInGet);
  script::HideFromCallHooks(&StandInSet);
  lua_pushcfunction(L, &StandInGet);
  lua_setfield(L, -2, "__index");
  lua_pushcfunction(L, &StandInSet);
  lua_setfield(L, -2, "__newindex");
  lua_pushboolean(L, 0);
  lua_setfield(L, -2, "__metatable");
  lua_rawset(L, LUA_REGISTRYINDEX);
  InstallNewProxy(L);
  script::WrapLibraryFunction(L, "rawset", &ScriptRawSet);
  script::WrapLibraryFunction(L, "rawget", &ScriptRawGet);
  InstallFileHandleFinalizers(L);
}

void InstallObjectFinalizers(lua_State* L) {
  luabind::detail::class_registry* registry = luabind::detail::class_registry::get_registry(L);
  if (registry == nullptr) return;
  lua_pushlightuserdata(L, const_cast<char*>(&kFinalizeNameKey));
  lua_pushliteral(L, "__finalize");
  lua_rawset(L, LUA_REGISTRYINDEX);
  // One metatable serves every object luabind makes.
  lua_rawgeti(L, LUA_REGISTRYINDEX, registry->cpp_instance());
  if (lua_istable(L, -1)) {
    lua_pushliteral(L, "__gc");
    lua_pushcfunction(L, &NoteObjectFinalizer);
    lua_rawset(L, -3);
  }
  lua_pop(L, 1);
  lua_rawgeti(L, LUA_REGISTRYINDEX, registry->lua_class());
  if (lua_istable(L, -1)) {
    lua_pushliteral(L, "__call");
    lua_rawget(L, -2);
    if (lua_iscfunction(L, -1)) {
      lua_pushcclosure(L, &ConstructLuaObject, 1);
      lua_pushliteral(L, "__call");
      lua_insert(L, -2);
      lua_rawset(L, -3);
    } else {
      lua_pop(L, 1);
    }
  }
  lua_pop(L, 1);
}

bool CallingEngineGc(lua_State* L) {
  // What Lua's GCTM leaves on the thread before its call: the `__gc`, then
  // the userdata (a script never holds these functions: the metatables that
  // have them are hidden behind stand-ins or protected).
  if (L == nullptr || lua_gettop(L) < 2 || lua_type(L, -1) != LUA_TUSERDATA) return false;
  const lua_CFunction gc = lua_tocfunction(L, -2);
  return gc != nullptr && (gc == &NoteObjectFinalizer || gc == &NoteProxyFinalizer || gc == &NoteFileFinalizer);
}

int DueFinalizerCount() { return gEnd - gFirst; }

void DrainIfMany(lua_State* L) {
  if (gDrain != nullptr && !gRunning && !gSkip && DueFinalizerCount() >= kDrainThreshold && !lux::os::MemoryRanOut())
    gDrain(L);
}

int RunDueFinalizers(lua_State* L, int limit, FinalizerCall call) {
  if (gRunning || call == nullptr) return 0;
  // Not re-entered: a finalizer's own newproxy or collectgarbage runs none.
  struct SRunning {
    SRunning() { gRunning = true; }
    ~SRunning() { gRunning = false; }
  } running;
  const int top = lua_gettop(L);
  int ran = 0;
  while (ran < limit && lua_checkstack(L, 8) && PopOldest(L)) {  // top + 1: finalizer, top + 2: value
    ++ran;
    // An object's finalizer is called through RunObjectFinalizer (a property
    // gives the function); a file is closed and an object destroyed after its
    // finalizer, whatever it did.
    const bool object = luabind::detail::get_instance(L, top + 2) != nullptr;
    const bool file = !object && IsFileHandle(L, top + 2);
    const std::string objectContext = object ? ObjectContext(L, top + 2) : std::string();
    const char* context =
        object ? objectContext.c_str() : file ? script::kFileFinalizerContext : script::kProxyFinalizerContext;
    if (object) lua_pushcfunction(L, &RunObjectFinalizer);
    lua_pushvalue(L, top + 1);
    lua_pushvalue(L, top + 2);
    const bool more = call(L, object ? 2 : 1, context);
    if (object) DestroyObject(L, top + 2);
    if (file) CloseFile(L, top + 2);
    if (!more) break;
    lua_settop(L, top);
  }
  lua_settop(L, top);
  return ran;
}

int NoteLiveFinalizers(lua_State* L, int limit) {
  const int top = lua_gettop(L);
  PushRegistryTable(L, &kLiveKey);  // top + 1
  if (!lua_istable(L, -1) || limit <= 0) {
    lua_settop(L, top);
    return 0;
  }
  // (number of its making, finalizer, value) of each value alive whose
  // finalizer was not taken yet.
  struct SFound {
    lua_Number made;
    int at;
  };
  std::vector<SFound> found;
  lua_newtable(L);  // top + 2: finalizer, value pairs as found
  int pairs = 0;
  lua_pushnil(L);
  while (lua_next(L, top + 1) != 0) {  // key: the value (top + 3), its number (top + 4)
    if (lua_type(L, top + 4) == LUA_TNUMBER) {
      const lua_Number made = lua_tonumber(L, top + 4);
      if (luabind::detail::get_instance(L, top + 3) != nullptr) {
        PushObjectFinalizer(L, top + 3);
      } else if (lua_getmetatable(L, top + 3)) {
        if (IsFileMetatable(L, -1))
          PushFileFinalizer(L, -1);
        else
          PushProxyFinalizer(L, -1);
        lua_remove(L, -2);
      } else {
        lua_pushnil(L);
      }
      if (!lua_isnil(L, -1)) {  // top + 5
        ++pairs;
        lua_rawseti(L, top + 2, 2 * pairs - 1);
        lua_pushvalue(L, top + 3);
        lua_rawseti(L, top + 2, 2 * pairs);
        found.push_back({made, pairs});
      }
    }
    lua_settop(L, top + 3);  // the key stays for lua_next
  }
  // Newest first, as Lua's own close takes them.
  std::sort(found.begin(), found.end(), [](const SFound& a, const SFound& b) { return a.made > b.made; });
  if (static_cast<int>(found.size()) > limit) found.resize(limit);
  for (const SFound& f : found) {
    lua_rawgeti(L, top + 2, 2 * f.at - 1);  // top + 3
    lua_rawgeti(L, top + 2, 2 * f.at);      // top + 4
    lua_pushvalue(L, top + 4);
    lua_pushboolean(L, 0);
    lua_rawset(L, top + 1);  // taken
    Note(L, top + 3, top + 4);
    lua_settop(L, top + 2);
  }
  if (!found.empty()) gTakenAny = true;
  lua_settop(L, top);
  return static_cast<int>(found.size());
}

void SkipFinalizersFromNowOn(lua_State* L) {
  gSkip = true;
  const int top = lua_gettop(L);
  while (lua_checkstack(L, 4) && PopOldest(L)) {
    ++gSkipped;
    DestroyObject(L, top + 2);
    lua_settop(L, top);
  }
}

int SkippedFinalizerCount() { return gSkipped; }

}  // namespace script
