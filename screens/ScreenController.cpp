#include "screens/ScreenController.h"

#include <algorithm>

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
  if (mCurrentScreen) {
    if (CEntityManager* list = mCurrentScreen->GetEntityManager()) list->PopFocus(mCurrentScreen);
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
  if (!mScreenStack.empty()) {
    SetCurrentScreen(mScreenStack.back());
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
