// Movies: the Ogg pages, the Theora headers and packets, and the conversion of
// every decoded frame, as the movie entity and the video kit read them.
#include <cstdint>
#include <vector>

#include "platform/video/ColourConvert.h"
#include "platform/video/OggTheoraReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace lux::video;
  COggTheoraReader reader;
  if (!reader.Open(CDataSource::FromBytes(std::vector<uint8_t>(data, data + size), "fuzz.ogv"))) return 0;
  const SPictureFormat& f = reader.Format();
  if (f.width <= 0 || f.height <= 0 || f.frameWidth > COggTheoraReader::kMaxSide ||
      f.frameHeight > COggTheoraReader::kMaxSide ||
      int64_t(f.frameWidth) * f.frameHeight > COggTheoraReader::kMaxPixels)
    __builtin_trap();
  std::vector<uint32_t> pixels(static_cast<size_t>(f.width) * f.height);
  SColourKey key;
  key.on = (size & 1) != 0;
  for (int i = 0; i < 40; ++i) {
    const int r = reader.DecodeNextPacket();
    if (r == -1) break;
    SFramePlanes planes;
    if (r == 0 && reader.GetFrame(planes))
      ConvertPicture(planes.planes, f.chroma, f.x, f.y, f.width, f.height, key, (size & 2) != 0, 4, 4, pixels.data(),
                     f.width);
    (void)reader.FrameTime();
  }
  reader.Restart();
  while (reader.SkipNextPacket()) {
  }
  return 0;
}
