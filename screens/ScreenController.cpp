#include "screens/ScreenController.h"

#include <algorithm>

#include "Orrery/Core/Log/GameLog.h"
#include "framework/EntityManager.h"

namespace Orrery {

// Calls the script's "ScreenDidFinish"(screen) when the script defines it
// (screens/bindings/ScreenBindings.cpp, where the screen classes are bound).
void CallScriptScreenDidFinish(CScreenEx* screen);

CScreenController::~CScreenController() {
  for (CScreenEx* screen : mScreenStack)
    if (screen->GetDelegate() == this) screen->SetDelegate(nullptr);
}

void CScreenController::SetCurrentScreen(CScreenEx* screen) {
  if (screen == mCurrentScreen) return;
  // A screen whose deletion began has left the stack, or leaves it at its
  // deletion notice: made current again it would stay current after it is gone.
  if (screen && screen->IsBeingDeleted()) {
    CGameLog::Instance().Warning("SetCurrentScreen: the " + SOLVFramework::DescribeEntity(screen) +
                                 " is being deleted; it is not made current");
    return;
  }
  CScreenEx* old = mCurrentScreen;
  const SLifeRef life = screen ? screen->GetLifeRef() : SLifeRef{};
  // The old screen's focus notices run scripts, which may make another screen
  // current or delete this one: it is looked at again after them.
  if (old)
    if (CEntityManager* list = old->GetEntityManager()) list->PopFocus(old);
  if (screen && (!life.IsAlive() || screen->IsBeingDeleted())) {
    if (mCurrentScreen == old) mCurrentScreen = nullptr;
    return;
  }
  mCurrentScreen = screen;
  if (!screen) return;
  if (mScreenStack.empty() || mScreenStack.back() != screen) mScreenStack.push_back(screen);
  screen->SetDelegate(this);
  if (CEntityManager* list = screen->GetEntityManager()) list->PushFocus(screen);
}

void CScreenController::ScreenDidFinish(CScreenEx* screen) { CallScriptScreenDidFinish(screen); }

void CScreenController::ScreenWillBeDestroyed(CScreenEx* screen) {
  mScreenStack.erase(std::remove(mScreenStack.begin(), mScreenStack.end(), screen), mScreenStack.end());
  if (screen != mCurrentScreen) return;
  // The highest screen below that is not being deleted itself becomes current.
  CScreenEx* next = nullptr;
  for (auto it = mScreenStack.rbegin(); it != mScreenStack.rend() && !next; ++it)
    if (!(*it)->IsBeingDeleted()) next = *it;
  if (next) {
    SetCurrentScreen(next);
  } else {
    mCurrentScreen = nullptr;
  }
}

void CScreenController::ForgetScreens() {
  for (CScreenEx* screen : mScreenStack)
    if (screen->GetDelegate() == this) screen->SetDelegate(nullptr);
  mScreenStack.clear();
  mCurrentScreen = nullptr;
}

void CScreenController::SetDelegateOfAll(CScreenExDelegate* delegate) {
  for (CScreenEx* screen : mScreenStack) screen->SetDelegate(delegate);
}

}  // namespace Orrery
