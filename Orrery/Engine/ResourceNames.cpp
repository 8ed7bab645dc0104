#include "Orrery/Engine/ResourceNames.h"

#include <mutex>
#include <set>

#include "Orrery/Core/Log/GameLog.h"
#include "framework/Engine.h"
#include "platform/core/ScriptLocation.h"
#include "platform/files/TextConvert.h"

namespace Orrery {

namespace {

std::string Quoted(const std::string& text) { return "\"" + LogSafeText(text) + "\""; }

// The declaration of that kind and name in the engine's resource script (not
// an entry made on demand from a file name), or none.
const ResDesc* Declared(luxResourceKind kind, const std::string& name) {
  luxScriptResources* resources = SOLVFramework::GetResourceScript();
  const ResDesc* entry = resources ? resources->FindResource(kind, name) : nullptr;
  return entry && !entry->script.empty() ? entry : nullptr;
}

}  // namespace

std::string OtherDeclarationsHint(const std::string& name, std::initializer_list<luxResourceKind> skip) {
  luxScriptResources* resources = SOLVFramework::GetResourceScript();
  const std::string other = resources ? resources->DescribeDeclarations(name, skip) : std::string();
  return other.empty() ? other : " (it is " + other + ")";
}

std::string FontNameHint(const std::string& name) {
  if (const auto* font = static_cast<const RFont*>(Declared(RES_FONT, name)))
    return " (it is the name of " + font->Describe() + ": give its file " + Quoted(font->filename) + ")";
  return OtherDeclarationsHint(name);
}

void WarnMissingFont(const std::string& name) {
  // Once per name: a list of texts in a missing font, or a control that asks
  // for it every frame, gives one row. Bounded: names beyond the first few
  // hundred are not reported.
  static std::mutex lock;
  static std::set<std::string> reported;
  {
    std::lock_guard<std::mutex> guard(lock);
    if (reported.size() >= 256 || !reported.insert(name).second) return;
  }
  CGameLog::Instance().Warning("Font " + LogSafeText(name) + " was not found" + FontNameHint(name) +
                               "; texts in it are not drawn." + lux::ScriptLocationSuffix());
}

std::string ParticleFileHint(const std::string& fileName) {
  if (const auto* particle = static_cast<const RParticle*>(Declared(RES_PARTICLE, fileName)))
    return " (it is the name of " + particle->Describe() + ": give its file " + Quoted(particle->filename) +
           " and its sprite " + Quoted(particle->sprite) + ")";
  return OtherDeclarationsHint(fileName);
}

std::string SpriteNameHint(const std::string& spriteName) {
  if (spriteName.empty()) return ": no sprite name was given";
  return ": " + Quoted(spriteName) + " is no declared Sprite" + OtherDeclarationsHint(spriteName, {RES_SPRITE});
}

}  // namespace Orrery
