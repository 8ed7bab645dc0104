// The few platform services the resource readers use: whole-file reads through
// the platform's resource loader (packs first, then the disk), the platform log
// and the platform's random generator. Kept behind these functions so that the
// readers can be exercised without a window, and so tests can watch the log.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/gpu/GfxTypes.h"

class LUX;

namespace lux {
namespace res {

// The platform interface when one exists (no reference taken), else null:
// then files come from the disk, the log goes to standard error and random
// numbers from the shared generator.
LUX* Platform();

// Reads the whole resource into out. False (out empty) when it cannot be read;
// the loader has then logged why.
bool LoadFile(const std::string& name, std::string& out);

// Reads the whole resource through the platform's loader (packs first, then
// the disk) into out; false, out untouched, when the loader has no such file.
bool ReadPlatformFile(LUX& lux, const std::string& name, std::string& out);

// One line in the platform log ("app.log"). The text is written as it is,
// never used as a format.
void WriteLog(const std::string& line);

// A random float in [lo, hi] from the platform's generator.
float RandomFloat(float lo, float hi);

// Test hooks: every log line also goes to the sink; a random source replaces
// the platform's generator while set. Pass an empty function to remove.
void SetLogSink(std::function<void(const std::string&)> sink);
void SetRandomSource(std::function<float(float, float)> source);

// The texture, render-target and quad operations the resource kinds use. The
// default routes them to the platform interface; tests install their own.
class Graphics {
 public:
  virtual ~Graphics() = default;
  virtual luxTexture* LoadTexture(const std::string& name, bool mipmap);
  virtual void FreeTexture(luxTexture* texture);
  // Surface size; 0 when unknown.
  virtual int TextureWidth(luxTexture* texture);
  virtual int TextureHeight(luxTexture* texture);
  virtual luxRenderTarget* CreateTarget(int width, int height, bool zbuffer);
  virtual void FreeTarget(luxRenderTarget* target);
  virtual void DrawQuad(const luxQuadRecord& quad);
};

Graphics& Gfx();
// True while no replacement is installed.
bool UsingPlatformGraphics();
// Installs a replacement (null restores the platform's); returns the previous.
Graphics* SetGraphics(Graphics* graphics);

}  // namespace res
}  // namespace lux
