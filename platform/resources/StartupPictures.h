// What a game decodes while it starts, known before the window opens: the
// textures of the resource script's Init resource group (group 1, which the
// engine loads at start-up; includes followed) and the page pictures of the
// fonts it opens first. The early decoding (platform/pictures/PicturePrefetch.h)
// works on this list while the script host, the window and the graphics driver
// start.
//
// The files are read from the disk and nothing is reported: the real loads
// read, parse and report as always. A guess that turns out wrong costs a
// decode on a spare processor, never a different result.
#pragma once

#include <string>
#include <vector>

namespace lux::res {

// The picture files of the resource script's group-1 textures (in the order
// declared, includes where they stand) and of the fonts' pages, each once.
std::vector<std::string> StartupPictureFiles(const std::string& resourceScript, const std::vector<std::string>& fonts);

// Starts decoding those files and the built-in font's picture on a worker.
void StartEarlyPictureDecoding(const std::string& resourceScript, const std::vector<std::string>& fonts);

}  // namespace lux::res
