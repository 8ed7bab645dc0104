#pragma once
// Include in a .cpp (never in a header) that passes pointers to luabind-bound
// classes through CScriptHost::CallFunction, CallMethod or SetGlobal. The pointer
// is pushed as luabind pushes it (no ownership passes); null becomes nil. Pointers
// to engine objects that may be deleted go through the checked references of
// script/CheckedPointer.h.

#include <new>

#include <luabind/luabind.hpp>
#include <luabind/object.hpp>

#include "script/CheckedPointer.h"
#include "script/ScriptHost.h"
#include "script/ScriptIntegers.h"
#include "script/ScriptValueKeeper.h"

template <class T>
void ScriptArg<T*, std::enable_if_t<!std::is_same_v<std::remove_cv_t<T>, char>>>::Push(lua_State* L, T* v) {
  if (v == nullptr) {
    lua_pushnil(L);
    return;
  }
  luabind::object(L, v).push(L);
}

// Lets go of a script value that native code keeps. A value kept past the end
// of its state (CScriptHost::Close: made while the last finalizers ran) is
// dropped without a word to the state, which is gone: luabind's own release
// would write into the freed state.
inline void ReleaseScriptValue(luabind::object& value) {
  if (value.is_valid() && CScriptHost::StateClosed()) {
    new (&value) luabind::object();  // the old reference is left as it is
    return;
  }
  value = luabind::object();
}

// A script object native code keeps (a scripted screen's or level's, a
// sequence's end-action object): let go with its owner, or by the host before
// the state closes (script/ScriptValueKeeper.h), after which `value` is empty.
class CKeptScriptObject : public CScriptValueKeeper {
 public:
  CKeptScriptObject() = default;
  ~CKeptScriptObject() override { ReleaseScriptValue(value); }

  luabind::object value;

 private:
  void DropScriptValue(lua_State* L) override {
    if (value.is_valid() && value.interpreter() == L) value = luabind::object();
  }
};
