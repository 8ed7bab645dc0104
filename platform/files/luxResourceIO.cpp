/*
 * Routes the resource readers' file reads, log lines, random numbers and graphics calls to the
 * platform interface when LUX_Impl has an instance. Otherwise they go to the disk, standard error,
 * the shared generator, or do nothing. The test hooks (a log sink and a random source) live in
 * function-local statics guarded by one mutex. A graphics replacement is held in a pointer that
 * Gfx() dereferences.
 */
#include "platform/files/luxResourceIO.h"

#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>

#include "platform/core/LUX.h"
#include "platform/core/LUX_Impl.h"
#include "platform/core/RandomGenerator.h"
#include "platform/os/PathResolver.h"

namespace lux {
namespace res {
namespace {

std::mutex gHookMutex;
// Function-local statics are built on first use, whatever the order of static initialisation.
std::function<void(const std::string&)>& LogSink() {
  static std::function<void(const std::string&)> sink;
  return sink;
}
std::function<float(float, float)>& RandomSource() {
  static std::function<float(float, float)> source;
  return source;
}

}  // namespace

LUX* Platform() { return LUX_Impl::Instance(); }

bool ReadPlatformFile(LUX& lux, const std::string& name, std::string& out) {
  uint32_t size = 0;
  void* block = lux.LoadResourceFile(name.c_str(), &size);
  if (!block) return false;
  // The block is copied into out, then freed through the same interface that gave it.
  out.assign(static_cast<const char*>(block), size);
  lux.FreeResourceFile(block);
  return true;
}

bool LoadFile(const std::string& name, std::string& out) {
  // Cleared first, so every failure leaves out empty; ReadPlatformFile itself assigns only on
  // success.
  out.clear();
  if (LUX* lux = Platform()) return ReadPlatformFile(*lux, name, out);
  std::ifstream in(lux::os::ResolvePath(name), std::ios::binary);
  if (!in) {
    WriteLog("Can't open file: " + name);
    return false;
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return true;
}

void WriteLog(const std::string& line) {
  // The sink is copied under the lock and called outside it, so a sink that logs or replaces
  // itself does not block on gHookMutex.
  std::function<void(const std::string&)> sink;
  {
    std::lock_guard<std::mutex> lock(gHookMutex);
    sink = LogSink();
  }
  if (sink) sink(line);
  // The resource readers' lines are problems with a file: Warning rows of both logs.
  if (LUX_Impl* lux = LUX_Impl::Instance()) {
    lux->WriteLogLine(line, LUX_Impl::ELogLine::Warning);
  } else {
    std::fprintf(stderr, "%s\n", line.c_str());
  }
}

float RandomFloat(float lo, float hi) {
  {
    std::lock_guard<std::mutex> lock(gHookMutex);
    // The source runs with gHookMutex held, so it must not call SetRandomSource or RandomFloat
    // itself.
    if (RandomSource()) return RandomSource()(lo, hi);
  }
  // Without a platform, numbers come from the shared generator.
  if (LUX* lux = Platform()) return lux->GetRandomFloat(lo, hi);
  return RandomGenerator::Shared().Float(lo, hi);
}

void SetLogSink(std::function<void(const std::string&)> sink) {
  std::lock_guard<std::mutex> lock(gHookMutex);
  LogSink() = std::move(sink);
}

void SetRandomSource(std::function<float(float, float)> source) {
  std::lock_guard<std::mutex> lock(gHookMutex);
  RandomSource() = std::move(source);
}

luxTexture* Graphics::LoadTexture(const std::string& name, bool mipmap) {
  LUX* lux = Platform();
  return lux ? lux->Gfx_LoadTexture(name.c_str(), 0, mipmap) : nullptr;
}
void Graphics::FreeTexture(luxTexture* texture) {
  if (LUX* lux = Platform()) lux->Gfx_FreeTexture(texture);
}
int Graphics::TextureWidth(luxTexture* texture) {
  LUX* lux = Platform();
  return lux ? lux->Gfx_GetTextureWidth(texture, false) : 0;
}
int Graphics::TextureHeight(luxTexture* texture) {
  LUX* lux = Platform();
  return lux ? lux->Gfx_GetTextureHeight(texture, false) : 0;
}
luxRenderTarget* Graphics::CreateTarget(int width, int height, bool zbuffer) {
  LUX* lux = Platform();
  return lux ? lux->Gfx_CreateRenderTarget(width, height, zbuffer) : nullptr;
}
void Graphics::FreeTarget(luxRenderTarget* target) {
  if (LUX* lux = Platform()) lux->Gfx_FreeRenderTarget(target);
}
void Graphics::DrawQuad(const luxQuadRecord& quad) {
  if (LUX* lux = Platform()) lux->Gfx_DrawQuad(quad);
}

namespace {
// The default forwards each call to Platform(), looked up per call, so it works both before and
// after a platform exists.
Graphics gPlatformGraphics;
Graphics* gGraphics = &gPlatformGraphics;
}  // namespace

Graphics& Gfx() { return *gGraphics; }

bool UsingPlatformGraphics() { return gGraphics == &gPlatformGraphics; }

Graphics* SetGraphics(Graphics* graphics) {
  Graphics* previous = gGraphics;
  gGraphics = graphics ? graphics : &gPlatformGraphics;
  // Null when the platform's own was installed, so a caller gets back only a replacement; passing
  // the result back to SetGraphics restores the earlier state either way.
  return previous == &gPlatformGraphics ? nullptr : previous;
}

}  // namespace res
}  // namespace lux
