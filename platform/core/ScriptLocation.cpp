/*
 * Holds the script host's location provider in an atomic pointer, so installing and reading it
 * from different threads needs no lock; the suffix wraps a non-empty location for a row's end.
 */
#include "platform/core/ScriptLocation.h"

#include <atomic>

namespace lux {
namespace {
std::atomic<ScriptLocationProvider> gProvider{nullptr};
}  // namespace

ScriptLocationProvider SetScriptLocationProvider(ScriptLocationProvider provider) {
  return gProvider.exchange(provider);
}

std::string ScriptLocation() {
  ScriptLocationProvider provider = gProvider.load();
  return provider ? provider() : std::string();
}

std::string ScriptLocationSuffix() {
  const std::string where = ScriptLocation();
  return where.empty() ? where : " (script " + where + ")";
}

}  // namespace lux
