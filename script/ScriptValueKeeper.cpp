#include "script/ScriptValueKeeper.h"

#include <mutex>

namespace {

std::mutex gKeepersLock;
CScriptValueKeeper* gFirstKeeper = nullptr;

}  // namespace

CScriptValueKeeper::CScriptValueKeeper() {
  std::lock_guard<std::mutex> lock(gKeepersLock);
  mNext = gFirstKeeper;
  if (mNext != nullptr) mNext->mPrevious = this;
  gFirstKeeper = this;
}

CScriptValueKeeper::~CScriptValueKeeper() {
  std::lock_guard<std::mutex> lock(gKeepersLock);
  if (mPrevious != nullptr) {
    mPrevious->mNext = mNext;
  } else {
    gFirstKeeper = mNext;
  }
  if (mNext != nullptr) mNext->mPrevious = mPrevious;
}

int CScriptValueKeeper::DropAll(lua_State* L) {
  // Dropping a value releases a registry reference and runs no script code,
  // so no keeper is made or destroyed meanwhile.
  std::lock_guard<std::mutex> lock(gKeepersLock);
  int asked = 0;
  for (CScriptValueKeeper* keeper = gFirstKeeper; keeper != nullptr; keeper = keeper->mNext) {
    keeper->DropScriptValue(L);
    ++asked;
  }
  return asked;
}
