// Pictures: every format the texture loader reads (PNG, JPEG, BMP, TGA through
// the picture library, DDS through our own reader).
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/pictures/PictureDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Half of the inputs get a DDS signature so that our own reader sees most of them.
  std::string bytes;
  if (size > 0 && (data[0] & 1)) bytes = "DDS ";
  bytes.append(reinterpret_cast<const char*>(data), size);
  DecodedPicture out;
  if (DecodePicture(bytes.data(), bytes.size(), out)) {
    if (out.width <= 0 || out.height <= 0 ||
        out.pixels.size() != static_cast<size_t>(out.width) * static_cast<size_t>(out.height))
      __builtin_trap();
  }
  DecodedPicture dds;
  if (DecodeDDS(bytes.data(), bytes.size(), dds) &&
      dds.pixels.size() != static_cast<size_t>(dds.width) * static_cast<size_t>(dds.height))
    __builtin_trap();
  return 0;
}
