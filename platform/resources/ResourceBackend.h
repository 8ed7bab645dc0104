// The platform operations that fonts and the resource manager use: textures,
// whole-file reads, the plain log and quad drawing. The running program routes
// them to the platform interface (LUX); tests install a fake with no GPU.
#pragma once

#include <cstdint>
#include <string>

#include "platform/gpu/GfxTypes.h"

struct PreparedTexture;

class luxResourceBackend {
 public:
  virtual ~luxResourceBackend() = default;

  // A texture from a resource name (size 0) or from a block of size bytes.
  virtual luxTexture* LoadTexture(const char* nameOrData, uint32_t size, bool mipmaps) = 0;
  // The resource manager's loader: a texture name as the game writes it
  // (extension optional, separate alpha picture); null when it cannot load.
  virtual luxTexture* LoadTextureFile(const std::string& name) = 0;
  // The file that a texture name loads (platform/pictures/TextureLoad.h:
  // TextureFileOf), so that one file is one texture whatever name it is
  // asked by; empty when it cannot be told. By default the name itself.
  virtual std::string TextureFileOf(const std::string& name);
  // LoadTextureFile(name) when TextureFileOf(name) gave `file` (not empty):
  // the platform loads that file without searching for it again. `asWritten`
  // is the name as the caller wrote it (`name` may be normalised): the
  // platform, whose file names do not depend on case, loads and reports a
  // missing picture by it. By default the name is loaded.
  virtual luxTexture* LoadTextureFileOf(const std::string& name, const std::string& file, const std::string& asWritten);
  // The same load in two steps, for the background preloader: the picture is
  // read and decoded on any thread (false when it cannot be), and the
  // texture is made from it on the main thread. By default the first step
  // only notes the name and the second loads it whole.
  virtual bool PrepareTextureFile(const std::string& name, PreparedTexture& out);
  virtual luxTexture* UploadPreparedTexture(const PreparedTexture& prepared);
  // The second step spread over several frames, a band of rows at a time
  // (BeginTextureUpload and its kin in platform/pictures/TextureLoad.h): the
  // texture must not be handed out before FinishPreparedUpload. By default
  // BeginPreparedUpload gives null, and the caller makes the texture whole
  // with UploadPreparedTexture.
  virtual luxTexture* BeginPreparedUpload(const PreparedTexture& prepared);
  virtual bool UploadPreparedRows(luxTexture* texture, PreparedTexture& prepared, int firstRow, int rows);
  virtual void FinishPreparedUpload(luxTexture* texture, PreparedTexture& prepared);
  virtual luxTexture* CreateTexture(int width, int height) = 0;
  virtual void FreeTexture(luxTexture* texture) = 0;
  // Surface size in pixels (1 for no texture).
  virtual int TextureWidth(luxTexture* texture) = 0;
  virtual int TextureHeight(luxTexture* texture) = 0;
  // Byte size of the top-level surface.
  virtual int TextureByteSize(luxTexture* texture) = 0;
  virtual uint32_t* LockTexture(luxTexture* texture, bool readOnly) = 0;
  virtual void UnlockTexture(luxTexture* texture) = 0;

  // The whole resource (resource packs, then the disk); false when unreadable.
  virtual bool ReadResource(const std::string& name, std::string& out) = 0;
  // True when a file of that name exists on the disk.
  virtual bool FileExists(const std::string& name) = 0;
  // One line of the plain log; the text is data, never a format.
  virtual void WriteLog(const std::string& line) = 0;
  virtual void DrawQuad(const luxQuadRecord& quad) = 0;

  // The backend in use: the platform interface (LUX) unless another one is
  // installed. Without a platform instance nothing loads and nothing draws.
  static luxResourceBackend& Current();
  // Installs a backend (null restores the platform's); returns the previous.
  static luxResourceBackend* Install(luxResourceBackend* backend);
};
