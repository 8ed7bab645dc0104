#pragma once
// What native code keeps of the script state: a screen's or level's script
// object, a control's action object, a sequence's end-action object, the
// object of a music's or a video's end call. Each keeper is on one list, and
// the host lets go of every value on it while its state is still whole, just
// before the state closes (CScriptHost::Close): from then on no keeper holds a
// value, so whatever it does later (its owner's last callback, its own
// destruction) reads and writes nothing of the freed state, however and
// whenever its owner was made. Before, a screen made by a finalizer while the
// state closed was deleted after the close, and its last callback read its
// script object from the freed state.
//
// Keepers are made and destroyed on any thread; the host drops their values on
// its own.

#include <lua.hpp>

class CScriptValueKeeper {
 public:
  CScriptValueKeeper(const CScriptValueKeeper&) = delete;
  CScriptValueKeeper& operator=(const CScriptValueKeeper&) = delete;

  // Every keeper's DropScriptValue(L): the host's, just before L closes.
  // Returns the number of keepers asked.
  static int DropAll(lua_State* L);

 protected:
  CScriptValueKeeper();
  virtual ~CScriptValueKeeper();
  // Lets go of the value kept, when it is a value of the state L (whose main
  // thread L is), through the state as usual; a value of another state (a
  // test's own) is kept.
  virtual void DropScriptValue(lua_State* L) = 0;

 private:
  CScriptValueKeeper* mPrevious = nullptr;
  CScriptValueKeeper* mNext = nullptr;
};
