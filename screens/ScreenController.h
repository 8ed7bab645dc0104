#pragma once
// The stack of screens and the current screen. Making a screen current moves the
// engine's input focus to it and makes the controller its delegate; a screen's
// finish notice goes on to the script function "ScreenDidFinish"; a deleted
// screen leaves the stack and the screen below becomes current. Going back to
// the previous screen means destroying the current one.

#include <vector>

#include "screens/ScreenEx.h"

namespace Orrery {

class CScreenController : public CScreenExDelegate {
 public:
  CScreenController() = default;
  // Screens still on the stack forget this controller as their delegate.
  ~CScreenController() override;
  CScreenController(const CScreenController&) = delete;
  CScreenController& operator=(const CScreenController&) = delete;

  void ScreenDidFinish(CScreenEx* screen) override;
  void ScreenWillBeDestroyed(CScreenEx* screen) override;
  // Sets the delegate of every screen on the stack, in stack order.
  virtual void SetDelegateOfAll(CScreenExDelegate* delegate);
  // Lets go of every screen: the stack is emptied and none keeps this controller
  // as its delegate (the application's tear-down, before the entity list deletes
  // the screens without telling anyone).
  void ForgetScreens();

  void SetCurrentScreen(CScreenEx* screen);
  CScreenEx* GetCurrentScreen() const { return mCurrentScreen; }
  const std::vector<CScreenEx*>& GetScreenStack() const { return mScreenStack; }

 private:
  std::vector<CScreenEx*> mScreenStack;
  CScreenEx* mCurrentScreen = nullptr;
};

}  // namespace Orrery
