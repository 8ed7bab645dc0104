/*
 * Routes the resource backend's operations to the platform interface (LUX), and keeps the backend
 * in use behind an atomic pointer that tests can swap with Install. LuxBackend looks up the
 * platform instance on each call and gives null, false, 0 or 1 when there is none, so nothing
 * loads or draws before the instance exists or after it is gone. The base class's defaults turn
 * the two-step and banded uploads into one whole load: the first step only notes the name, and the
 * banded start gives null so callers fall back to the whole upload.
 */
#include "platform/resources/ResourceBackend.h"

#include <atomic>
#include <filesystem>

#include "platform/core/LUX.h"
#include "platform/core/LUX_Impl.h"
#include "platform/files/FilePath.h"
#include "platform/files/luxResourceIO.h"
#include "platform/pictures/TextureLoad.h"

namespace {

// The platform's own operations. Before the platform interface exists (or
// after it is gone) nothing loads and nothing is drawn.
class LuxBackend final : public luxResourceBackend {
 public:
  // Looked up on every call rather than kept, so each operation sees whether the instance exists
  // at that moment.
  static LUX* Lux() { return LUX_Impl::Instance(); }

  luxTexture* LoadTexture(const char* nameOrData, uint32_t size, bool mipmaps) override {
    LUX* lux = Lux();
    return lux ? lux->Gfx_LoadTexture(nameOrData, size, mipmaps) : nullptr;
  }
  luxTexture* LoadTextureFile(const std::string& name) override {
    // Extension search, split alpha pictures, size warnings, diagnosis.
    return Lux() ? TextureLoad(name) : nullptr;
  }
  std::string TextureFileOf(const std::string& name) override { return ::TextureFileOf(name); }
  // With file "pics/a.png" that file is loaded, and its existence check ends the search at once.
  // With file empty and asWritten "Pics/A", "Pics/A" is searched again, so the diagnosis shows the
  // name as written. It falls back to name only when asWritten is empty too.
  luxTexture* LoadTextureFileOf(const std::string& name, const std::string& file,
                                const std::string& asWritten) override {
    // The file found is what the name's own extension search would find;
    // without one, the search runs again and its diagnosis shows the name as
    // the script wrote it.
    return LoadTextureFile(!file.empty() ? file : asWritten.empty() ? name : asWritten);
  }
  // No Lux() check here: this step only reads and decodes, so it can run without the instance and
  // off the main thread.
  bool PrepareTextureFile(const std::string& name, PreparedTexture& out) override {
    return PrepareTexturePicture(name, std::string(), out);
  }
  luxTexture* UploadPreparedTexture(const PreparedTexture& prepared) override {
    return Lux() ? UploadTexturePicture(prepared) : nullptr;
  }
  luxTexture* BeginPreparedUpload(const PreparedTexture& prepared) override {
    return Lux() ? BeginTextureUpload(prepared) : nullptr;
  }
  bool UploadPreparedRows(luxTexture* texture, PreparedTexture& prepared, int firstRow, int rows) override {
    return Lux() && UploadTextureRows(texture, prepared, firstRow, rows);
  }
  void FinishPreparedUpload(luxTexture* texture, PreparedTexture& prepared) override {
    if (Lux()) FinishTextureUpload(texture, prepared);
  }
  luxTexture* CreateTexture(int width, int height) override {
    LUX* lux = Lux();
    return lux ? lux->Gfx_CreateTexture(width, height) : nullptr;
  }
  // The alpha copy is forgotten even without an instance, so no copy stays keyed by a freed
  // texture's value.
  void FreeTexture(luxTexture* texture) override {
    ForgetTextureAlpha(texture);
    if (LUX* lux = Lux()) lux->Gfx_FreeTexture(texture);
  }
  // Gives 1, not 0, when there is no instance or texture, as the interface promises.
  int TextureWidth(luxTexture* texture) override {
    LUX* lux = Lux();
    return lux && texture ? lux->Gfx_GetTextureWidth(texture, false) : 1;
  }
  int TextureHeight(luxTexture* texture) override {
    LUX* lux = Lux();
    return lux && texture ? lux->Gfx_GetTextureHeight(texture, false) : 1;
  }
  int TextureByteSize(luxTexture* texture) override {
    LUX* lux = Lux();
    return lux && texture ? lux->Gfx_GetTextureSize(texture, false) : 0;
  }
  uint32_t* LockTexture(luxTexture* texture, bool readOnly) override {
    LUX* lux = Lux();
    return lux && texture ? lux->Gfx_LockTexture(texture, readOnly, 0, 0, 0, 0) : nullptr;
  }
  void UnlockTexture(luxTexture* texture) override {
    if (LUX* lux = Lux()) lux->Gfx_UnlockTexture(texture);
  }
  bool ReadResource(const std::string& name, std::string& out) override {
    LUX* lux = Lux();
    return lux && lux::res::ReadPlatformFile(*lux, name, out);
  }
  // Any exception from the file queries counts as a missing file, and so does a directory of that
  // name.
  bool FileExists(const std::string& name) override {
    try {
      return IsFileExists(name) && !IsDirectory(name);
    } catch (const std::exception&) {
      return false;
    }
  }
  void WriteLog(const std::string& line) override {
    // A problem with a file (a damaged font, ...): a Warning row of both logs.
    if (LUX_Impl* lux = LUX_Impl::Instance()) lux->WriteLogLine(line, LUX_Impl::ELogLine::Warning);
  }
  void DrawQuad(const luxQuadRecord& quad) override {
    if (LUX* lux = Lux()) lux->Gfx_DrawQuad(quad);
  }
};

LuxBackend gPlatform;
// Holds the platform backend until Install swaps it. The acquire load in Current pairs with the
// exchange in Install, so another thread sees an installed backend.
std::atomic<luxResourceBackend*> gCurrent{&gPlatform};

}  // namespace

// This default neither reads nor decodes; UploadPreparedTexture below loads loadPath whole on the
// main thread.
bool luxResourceBackend::PrepareTextureFile(const std::string& name, PreparedTexture& out) {
  out.loadPath = name;
  return true;
}

luxTexture* luxResourceBackend::UploadPreparedTexture(const PreparedTexture& prepared) {
  return LoadTextureFile(prepared.loadPath);
}

std::string luxResourceBackend::TextureFileOf(const std::string& name) { return name; }
luxTexture* luxResourceBackend::LoadTextureFileOf(const std::string& name, const std::string&, const std::string&) {
  return LoadTextureFile(name);
}

luxTexture* luxResourceBackend::BeginPreparedUpload(const PreparedTexture&) { return nullptr; }

bool luxResourceBackend::UploadPreparedRows(luxTexture*, PreparedTexture&, int, int) { return false; }

void luxResourceBackend::FinishPreparedUpload(luxTexture*, PreparedTexture&) {}

luxResourceBackend& luxResourceBackend::Current() { return *gCurrent.load(std::memory_order_acquire); }

luxResourceBackend* luxResourceBackend::Install(luxResourceBackend* backend) {
  // The previous backend is reported as null when it was the platform's. For example,
  // Install(fake) gives null, and passing that null back restores the platform backend.
  luxResourceBackend* previous = gCurrent.exchange(backend ? backend : &gPlatform);
  return previous == &gPlatform ? nullptr : previous;
}
