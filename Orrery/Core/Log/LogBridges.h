#pragma once
// Connects the logs of the layers below to the game's two logs, so that every
// Warning and Error row is in both Log.html and app.log:
//  - the texture loader's messages (platform/pictures/TextureLoad.h) go to the
//    HTML game log and the developer console;
//  - rows of the worker threads and other code below the logs
//    (platform/os/LogRows.h) go to the game log;
//  - Warning and Error rows of the game log go to app.log as "-WARNING: ..."
//    and "ERORR: ..." lines;
//  - Warning and Error lines of app.log (the platform's "----WARNING: ..."
//    lines, its failures, the resource readers' problems: a damaged font, a
//    broken resource script) go to the game log.
// The game's start-up installs them first thing; so does the tests' main.

namespace Orrery {
void InstallLogBridges();
}  // namespace Orrery
