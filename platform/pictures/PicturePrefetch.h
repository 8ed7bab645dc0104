// Pictures decoded ahead of need on a worker thread while the program starts
// (the script host, the window and the graphics driver take tens of
// milliseconds on the main thread meanwhile). A later DecodePicture of the same
// bytes, on any path (the platform's texture load, the resource manager's, the
// fonts'), takes the decoded pixels instead of decoding again; the texture is
// still made on the main thread.
//
// What is decoded early is matched by content, not by name: the load reads its
// file as it always does (packs, then the disk), and only bytes identical to
// what the worker decoded take its pixels. A file that changed, a pack that
// hides it, a name read from another folder or a failed early decode all fall
// back to the ordinary decode, with its ordinary reports; nothing is decoded
// twice when the guess was right, and nothing differs when it was wrong.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct DecodedPicture;

namespace lux::pictures {

// Starts decoding, on one worker thread in the given order, the picture files
// (read from the disk through the path resolver) and the pictures in memory
// (blocks that live as long as the program, such as built-in pictures). Files
// that cannot be read are skipped silently. A second call while the first
// one's pictures are still held adds to them.
// `more`, when given, is called on the worker before anything is decoded and
// gives more files to decode (so that the caller does not even read the list).
void PrefetchPictures(const std::vector<std::string>& files,
                      const std::vector<std::pair<const void*, size_t>>& blocks = {},
                      std::function<std::vector<std::string>()> more = {});

// The early decode of exactly these bytes, taken once: true with the picture
// in `out`. A picture whose decode is running is waited for; one still queued
// is dropped from the queue (the caller decodes it now). False when there is
// none or its decode failed. DecodePicture asks this first.
bool TakePrefetchedPicture(const void* data, size_t size, DecodedPicture& out);

// Ends the early decoding: waits for the worker and drops what was not taken.
void FinishPrefetch();

// Waits until the worker has nothing left to decode (tests).
void WaitForPrefetch();

// Pictures decoded early so far, and of those taken by a load.
struct PrefetchCounts {
  uint64_t decoded = 0, taken = 0;
};
PrefetchCounts GetPrefetchCounts();

}  // namespace lux::pictures
