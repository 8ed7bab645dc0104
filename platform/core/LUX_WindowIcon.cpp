// The window's icon: the picture the IconName text names, read like any other
// resource (the attached packs, then the disk) and decoded on the main thread.
#include "platform/core/LUX_Impl.h"

#include <string>

#include "platform/files/TextConvert.h"
#include "platform/os/Window.h"
#include "platform/pictures/PictureDecoder.h"

namespace {

std::string TooLargeForAnIcon(int width, int height) {
  if (width <= LUX_Impl::kMaxWindowIconSide && height <= LUX_Impl::kMaxWindowIconSide) return std::string();
  return "it is " + std::to_string(width) + " x " + std::to_string(height) + " pixels; an icon may have at most " +
         std::to_string(LUX_Impl::kMaxWindowIconSide) + " on a side";
}

// Why the picture cannot be the window's icon; empty when it can (then `out`
// holds its pixels). The size its header declares is checked before decoding.
std::string ReadIconPicture(const void* data, size_t size, DecodedPicture& out) {
  int width = 0, height = 0;
  if (ReadPictureSize(data, size, width, height) && !TooLargeForAnIcon(width, height).empty())
    return TooLargeForAnIcon(width, height);
  if (!DecodePicture(data, size, out)) return "it is no picture this game reads";
  return TooLargeForAnIcon(out.width, out.height);
}

}  // namespace

void LUX_Impl::_ApplyWindowIcon() {
  mIconProblem.clear();
  if (!mWindow || !mIconName || !*mIconName) return;
  std::string reason;
  size_t size = 0;
  std::string readError;
  void* data = _LoadResourceQuietly(mIconName, &size, readError);
  if (!data) {
    reason = "the file cannot be read";
  } else {
    DecodedPicture picture;
    reason = ReadIconPicture(data, size, picture);
    FreeResourceFile(data);
    if (reason.empty() && !mWindow->SetIcon(picture.pixels.data(), picture.width, picture.height))
      reason = "the window system refused it";
  }
  if (reason.empty()) return;
  mIconProblem = "The window icon " + LogSafeText(mIconName) + " is not set: " + reason + ".";
  System_Log("----WARNING: " + mIconProblem);
}
