#pragma once
// Sends the texture loader's messages (platform/pictures/TextureLoad.h) to the
// HTML game log and the developer console instead of the platform's plain log.
// The game's start-up installs it first thing; so does the tests' main.

namespace Orrery {
void InstallTextureLogBridge();
}  // namespace Orrery
