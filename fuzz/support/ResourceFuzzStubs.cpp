// Stand-ins for the platform side of the resource readers, so that the
// parsers can be fuzzed in a small program without the engine: no files, no
// log, a fixed random sequence, and entries that never load an object.
#include "platform/files/luxResourceIO.h"
#include "platform/resources/luxScriptResources.h"

namespace lux {
namespace res {
LUX* Platform() { return nullptr; }
bool LoadFile(const std::string&, std::string& out) {
  out.clear();
  return false;
}
void WriteLog(const std::string&) {}
float RandomFloat(float lo, float hi) {
  static uint32_t seed = 1;
  seed = seed * 214013u + 2531011u;
  return lo + (hi - lo) * static_cast<float>((seed >> 16) & 0xFFFF) / 65535.0f;
}
void SetLogSink(std::function<void(const std::string&)>) {}
void SetRandomSource(std::function<float(float, float)>) {}
}  // namespace res
}  // namespace lux

bool RResource::LoadOnDemand(luxScriptResources&) { return false; }
void RResource::Unload() {}
bool RSoundEntry::LoadOnDemand(luxScriptResources&) { return false; }
bool RTexture::LoadOnDemand(luxScriptResources&) { return false; }
void RTexture::Unload() {}
bool RTarget::LoadOnDemand(luxScriptResources&) { return false; }
void RTarget::Unload() {}
RSprite::~RSprite() {}
bool RSprite::LoadOnDemand(luxScriptResources&) { return false; }
void RSprite::Unload() {}
RAnimation::~RAnimation() {}
bool RAnimation::LoadOnDemand(luxScriptResources&) { return false; }
void RAnimation::Unload() {}
RFont::~RFont() {}
bool RFont::LoadOnDemand(luxScriptResources&) { return false; }
void RFont::Unload() {}
RParticle::~RParticle() {}
bool RParticle::LoadOnDemand(luxScriptResources&) { return false; }
void RParticle::Unload() {}
RDistort::~RDistort() {}
bool RDistort::LoadOnDemand(luxScriptResources&) { return false; }
void RDistort::Unload() {}
RStringTable::~RStringTable() {}
bool RStringTable::LoadOnDemand(luxScriptResources&) { return false; }
void RStringTable::Unload() {}
