// A resource backend for the font harnesses: every texture load succeeds with
// a 256 x 256 token, resources come from one in-memory buffer, nothing draws.
#pragma once

#include <string>

#include "platform/resources/ResourceBackend.h"

class FuzzResourceBackend final : public luxResourceBackend {
 public:
  // Construction installs this object through luxResourceBackend::Install and destruction installs
  // null, so the backend is in place only while this object lives.
  FuzzResourceBackend() { luxResourceBackend::Install(this); }
  ~FuzzResourceBackend() override { luxResourceBackend::Install(nullptr); }

  // Every texture call hands out the address of the private token, so all textures are one
  // non-null pointer whose size is reported as 256 x 256 at 4 bytes a pixel.
  luxTexture* LoadTexture(const char*, uint32_t, bool) override { return Token(); }
  luxTexture* LoadTextureFile(const std::string&) override { return Token(); }
  luxTexture* CreateTexture(int, int) override { return Token(); }
  void FreeTexture(luxTexture*) override {}
  int TextureWidth(luxTexture*) override { return 256; }
  int TextureHeight(luxTexture*) override { return 256; }
  int TextureByteSize(luxTexture*) override { return 256 * 256 * 4; }
  // No pixel memory is given out, so callers of LockTexture get null.
  uint32_t* LockTexture(luxTexture*, bool) override { return nullptr; }
  void UnlockTexture(luxTexture*) override {}
  // The name is ignored: every read succeeds with the shared resource string.
  bool ReadResource(const std::string&, std::string& out) override {
    out = resource;
    return true;
  }
  bool FileExists(const std::string&) override { return false; }
  void WriteLog(const std::string&) override {}
  // Each drawn quad's third vertex x is added to sink, so the quad's data is read.
  void DrawQuad(const luxQuadRecord& q) override { sink += q.v[2].x; }

  std::string resource;
  float sink = 0;

 private:
  luxTexture* Token() { return reinterpret_cast<luxTexture*>(&token); }
  int token = 0;
};
