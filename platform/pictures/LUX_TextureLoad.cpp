// LUX::Gfx_LoadTexture: a texture from a picture file's bytes, in memory or
// read as a resource (packs, then the disk).
#include "platform/core/LUX_Impl.h"
#include "platform/files/TextConvert.h"
#include "platform/pictures/PictureDecoder.h"
#include "platform/pictures/TextureLoad.h"

#include <string>
#include <utility>

HTEXTURE LUX_Impl::Gfx_LoadTexture(const char* nameOrData, uint32_t size, bool mipmaps) {
  if (!nameOrData) return nullptr;
  _GfxPresentPending();  // a loading screen drawn last is seen while the picture loads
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
  std::string failure = decoded ? std::string() : PictureFailureText(data, length, first, second);
  if (block) FreeResourceFile(block);
  if (!decoded) {
    if (size == 0) failure += "\nFileName: " + LogSafeText(nameOrData);
    _ReportError(failure);
    return nullptr;
  }
  HTEXTURE texture = CreateTextureFromPicture(picture, mipmaps);
  // Pixel hit tests read the alpha of pictures declared in the resource script too.
  if (texture) KeepTextureAlpha(texture, std::move(picture));
  return texture;
}
