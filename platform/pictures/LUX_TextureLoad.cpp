// LUX::Gfx_LoadTexture: a texture from a picture file's bytes, in memory or
// read as a resource (packs, then the disk).
#include "platform/core/LUX_Impl.h"
#include "platform/pictures/PictureDecoder.h"
#include "platform/pictures/TextureLoad.h"

#include <string>

HTEXTURE LUX_Impl::Gfx_LoadTexture(const char* nameOrData, uint32_t size, bool mipmaps) {
  (void)mipmaps;  // textures are made with one level; the device filters linearly
  if (!nameOrData) return nullptr;
  const void* data = nameOrData;
  uint32_t length = size;
  void* block = nullptr;
  if (size == 0) {
    block = LoadResourceFile(nameOrData, &length);
    if (!block) return nullptr;  // the read reported it
    data = block;
  }
  DecodedPicture picture;
  int first = 0, second = 0;
  bool decoded = DecodePicture(data, length, picture, &first, &second);
  if (block) FreeResourceFile(block);
  if (!decoded) {
    std::string text = "Can't create texture, HRESULT1 = " + std::to_string(first) +
                       ", HRESULT2 = " + std::to_string(second);
    if (size == 0) text += std::string("\nFileName: ") + nameOrData;
    _ReportError(text);
    return nullptr;
  }
  return CreateTextureFromPicture(picture);
}
