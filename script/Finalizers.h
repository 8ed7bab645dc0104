#pragma once
// Finalizers of script values, run when the engine says, not inside Lua's
// collector: the `__gc` of the values scripts make with `newproxy(true)`, and
// the `__finalize` of luabind's objects (an object of a class a script
// declared with `class 'Name'`, whatever its base, or any bound object given
// a `__finalize`).
//
// Lua 5.1 runs a userdata's `__gc` inside whatever allocation started a step of
// its collector, unprotected: anywhere the engine pushes a value (a callback's
// arguments, a list it hands a script, an entity's checked reference), so a
// script's finalizer ran while the engine was in the middle of a walk over its
// own lists, and an error in it, outside every protected call, ended the
// process. luabind's `__gc` of its objects called `__finalize` the same way.
// Here the collector only takes note of a due finalizer (the note keeps its
// value alive: an object's C++ part stays whole until its `__finalize` ran,
// and is destroyed right after). The noted ones run in the order noted, each
// in a protected call whose error is reported like any script error, where
// script code may run anyway:
// - at the engine's safe points (the start of a frame: nothing of the engine
//   is under way), a bounded number each time (kFinalizersPerSafePoint): a
//   finalizer that makes more values with finalizers cannot hold the frame;
//   the rest wait for the next one;
// - at the entry of a binding that touches no engine state (newproxy,
//   collectgarbage, a Lua class's constructor) when many are due
//   (kDrainThreshold), a bounded number again, never inside another
//   finalizer: a script that makes millions of proxies in one call keeps its
//   memory flat, as in Lua's own collector;
// - when the game ends, those still due and those of every value still alive,
//   in rounds before the state closes (CScriptHost::Close), bounded too.
//
// How, for proxies: the engine's `newproxy` gives a new metatable a stand-in
// that scripts see instead (`getmetatable(p)` returns it): an empty userdata
// whose environment is the real metatable, so the two keep each other alive
// and nothing else is made. Every field a script sets or reads through it
// reaches the real metatable, but `__gc`, which reaches it as the engine's
// note-taker while the stand-in reads back the script's value (kept in the
// real metatable under a key scripts cannot make). `rawset` and `rawget` on
// the stand-in work the same way.
// For luabind's objects: the `__gc` of luabind's one metatable of objects is
// the engine's, which looks `__finalize` up as luabind does (raw, in the
// object's own fields, then its class's) and notes it, or destroys the object
// at once when it has none.
// For file handles: the io library's one metatable of handles gets a stand-in
// too (its `__index` is the stand-in, so no handle's field gives the real
// metatable), and its `__gc` is the engine's: it closes a file the collector
// finds as the library's own does, or notes the finalizer a script put in the
// library's place; the file is closed right after that finalizer ran.

#include <lua.hpp>

namespace script {

// What the Error row of a proxy's failed finalizer begins with.
inline constexpr char kProxyFinalizerContext[] = "the finalizer (__gc) of a newproxy value: ";
// What the Error row of a file handle's failed finalizer begins with.
inline constexpr char kFileFinalizerContext[] = "the finalizer (__gc) of a file handle: ";

// The work of one safe point, and of one binding's entry when at least
// kDrainThreshold are due.
constexpr int kFinalizersPerSafePoint = 4096;
// The process's last file descriptors, below its limit, that scripts' io.open,
// io.popen, io.tmpfile and io.lines, io.input, io.output of a name leave to the
// engine: a script that opened files without end (dropped with a __gc of its
// own that keeps them, or held) took every one, and the engine could no longer
// write the players' saves ("Too many open files"), its log or read pictures.
constexpr int kEngineFileDescriptors = 128;
constexpr int kDrainThreshold = 1024;

// Runs the function below the `nargs` values on top of the stack with them,
// protected; its error is reported as "<context><error>". Pops the function
// and the values. False when no more should run now (its memory ran out).
using FinalizerCall = bool (*)(lua_State* L, int nargs, const char* context);
// Runs due finalizers at a binding's entry (the host's: its memory bookkeeping
// around RunDueFinalizers).
using FinalizerDrain = void (*)(lua_State* L);

// Enters (true) and leaves (false) the host's own steps, where the scripts'
// memory bound does not apply: the collector's notes are taken there (a
// refusal inside the collector would be an error of whatever allocated, and an
// object not noted would never be destroyed).
using EngineStepsScope = void (*)(bool enter);

// Puts the engine's newproxy, rawset and rawget in place, and the file
// handles' stand-in and `__gc` (once, when the state is made, before any
// script runs).
void InstallDeferredFinalizers(lua_State* L, FinalizerDrain drain, EngineStepsScope steps);
// After luabind::open: the finalizers of luabind's objects are noted as the
// proxies' are, and a Lua class's constructor is a binding's entry.
void InstallObjectFinalizers(lua_State* L);

// Whether Lua's collector is calling one of the engine's `__gc` functions on
// this thread (the function and its userdata on top of the stack): the
// allocations of that call (Lua's growth of the thread's stack or list of
// calls before the function runs) go past the scripts' memory bound. Lua 5.1
// takes a userdata off its list of those due before it calls its `__gc`, and
// never calls it again: a refusal there left a luabind object's C++ part
// never destroyed, a file never closed, a proxy's finalizer never noted.
// Reads the stack only (no allocation, no change): the allocator asks it.
bool CallingEngineGc(lua_State* L);

// Finalizers noted and not run yet.
int DueFinalizerCount();

// At a binding's entry: runs a bounded number of the noted finalizers (the
// host's FinalizerDrain) when at least kDrainThreshold are noted, unless
// finalizers run already or the state closes.
void DrainIfMany(lua_State* L);

// Runs at most `limit` of the noted finalizers, oldest first, each through
// `call`; an object is destroyed after its finalizer (whatever it did). Stops
// early when `call` says so. Nothing while finalizers run already (a
// finalizer's own newproxy or collectgarbage). Returns how many ran.
int RunDueFinalizers(lua_State* L, int limit, FinalizerCall call);

// Notes the finalizers of the values alive whose finalizer was not taken yet,
// newest first, at most `limit` (the close's rounds: run them with
// RunDueFinalizers). Returns how many.
int NoteLiveFinalizers(lua_State* L, int limit);

// From now on (the state closes) a finalizer found due is not run, and an
// object is destroyed without its `__finalize`; the ones noted and not run
// are dropped (objects destroyed). SkippedFinalizerCount says how many.
void SkipFinalizersFromNowOn(lua_State* L);
int SkippedFinalizerCount();

}  // namespace script
