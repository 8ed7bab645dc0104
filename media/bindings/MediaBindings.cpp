/*
 * Registers the audio entity bindings first, then the video bindings.
 */
#include "media/bindings/MediaBindings.h"

void RegisterMediaBindings(lua_State* L) {
  RegisterAudioEntityBindings(L);
  RegisterVideoBindings(L);
}
