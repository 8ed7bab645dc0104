// Window modes: switching between windowed and full screen, mode availability.
#include "platform/core/LUX_Impl.h"
#include "platform/os/Window.h"

// Any pending toggle time and the switch flag are cleared before mOnBeforeToggle is asked, so a
// refused toggle still clears them.
bool LUX_Impl::System_ToggleWindowed() {
  mPendingToggleTime = -1;
  mToggledBySwitch = false;
  if (mOnBeforeToggle && !mOnBeforeToggle()) return false;
  System_SetFlag(Windowed, !mWindowed);
  if (mOnAfterToggle) mOnAfterToggle();
  return true;
}

// Windowed reads mModeAvailable[0] alone; full screen first needs video initialized, then its flag
// (2 desktop size, 1 screen size) and a matching display mode.
bool LUX_Impl::System_IsModeAvailable(bool windowed, bool desktopScaled) {
  if (windowed) return mModeAvailable[0];
  std::string err;
  if (!lux::os::InitVideo(err)) return false;
  if (desktopScaled) return mModeAvailable[2] && lux::os::DisplayModeExists(mDesktopWidth, mDesktopHeight);
  return mModeAvailable[1] && lux::os::DisplayModeExists(mScreenWidth, mScreenHeight);
}
