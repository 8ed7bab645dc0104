#pragma once
// Reading Ogg Theora files: pages in 4096-byte blocks, the Theora headers of
// every stream that begins in the file, the choice of the first Theora stream
// by serial number, and its video packets decoded one at a time. Pages of the
// other streams (sound, a second video) are dropped.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/video/ColourConvert.h"

namespace lux::video {

class CTheoraLibrary;

// Where the bytes of a file come from: the disk, streamed, or a copy in memory.
class CDataSource {
 public:
  virtual ~CDataSource() = default;
  // Up to `size` bytes; 0 at the end.
  virtual size_t Read(void* into, size_t size) = 0;
  virtual bool Rewind() = 0;
  virtual const std::string& Name() const = 0;

  // A file through the path resolver; null when it cannot be opened.
  static std::unique_ptr<CDataSource> OpenFile(const std::string& name);
  // The whole file read into memory; null when it cannot be read.
  static std::unique_ptr<CDataSource> LoadFile(const std::string& name);
  // Bytes the caller already has (tests, fuzzing).
  static std::unique_ptr<CDataSource> FromBytes(std::vector<uint8_t> bytes, const std::string& name);
};

// The picture of the chosen Theora stream.
struct SPictureFormat {
  int frameWidth = 0, frameHeight = 0;      // the coded frame
  int x = 0, y = 0, width = 0, height = 0;  // the picture within it
  EChroma chroma = EChroma::k420;
  // The frame rate as the header gives it: any 32-bit numbers, a fraction
  // (30000/1001) as often as a whole number (25/1).
  uint32_t fpsNumerator = 0, fpsDenominator = 1;
};

// A decoded frame's planes (valid until the next decode).
struct SFramePlanes {
  SPlane planes[3];
};

class COggTheoraReader {
 public:
  // The largest frame a movie may declare, checked before the decoder is made:
  // the decoder's reference frames, the frames a clip queues ahead and their
  // conversion all grow with it, and each packet, however small, makes the
  // decoder rebuild a whole frame. 4096 on a side, and no more pixels than
  // 2048 x 2048 (a 1920 x 1080 video with its alpha half fits).
  static constexpr int kMaxSide = 4096;
  static constexpr int64_t kMaxPixels = 2048 * 2048;
  // How many packets one step of playback may decode (the movie entity's update,
  // a clip's decoding on the calling thread): a movie that falls behind its clock
  // catches up over several steps instead of holding one for as long as its file
  // lasts. Frames of 16 million pixels a step in all, at least 1 and at most 64.
  static constexpr int64_t kStepPixels = int64_t(16) << 20;
  static constexpr int kMaxStepPackets = 64;

  COggTheoraReader();
  ~COggTheoraReader();
  COggTheoraReader(const COggTheoraReader&) = delete;
  COggTheoraReader& operator=(const COggTheoraReader&) = delete;

  // Reads the headers and chooses the Theora stream; false when the file has
  // none that can be played (FailureText says why), or when the decoder library
  // cannot be loaded. The reader keeps the source.
  bool Open(std::unique_ptr<CDataSource> source);
  // The report of the last Open (or Restart) of the file `name` that failed: the
  // decoder library that could not be loaded, a Theora stream refused (its frame
  // too large, its picture outside its frame, its headers incomplete), or no
  // Theora stream at all.
  std::string FailureText(const std::string& name) const;
  // Packets one step may decode for this movie's frame size (see kStepPixels).
  int StepPackets() const;
  // Back to the first frame of the same source (headers read again).
  bool Restart();
  void Close();
  bool HasTheora() const { return mDecoder != nullptr; }
  const SPictureFormat& Format() const { return mFormat; }
  CDataSource* Source() const { return mSource.get(); }
  uint32_t TheoraSerial() const { return mTheoraSerial; }

  // Takes the next video packet and decodes it: 0 a new frame, 1 the same frame
  // again, -1 no packet left, other negative values a decoding error.
  int DecodeNextPacket();
  // Takes the next video packet without decoding it (its granule position is
  // kept): false when none is left.
  bool SkipNextPacket();
  // The time of the last decoded (or skipped) packet's granule position; the
  // time of granule 0 before any.
  double FrameTime() const;
  int64_t LastGranule() const { return mLastGranule; }
  // The planes of the frame last decoded.
  bool GetFrame(SFramePlanes& out);

 private:
  struct SStream;
  bool ReadPage(void* page);
  void ReadHeaders();
  bool ChooseTheora();
  bool NextVideoPacket(void* packet);
  void ReleaseStreams();

  const CTheoraLibrary* mLibrary = nullptr;  // the decoder library, from the first Open
  std::string mRefusal;                      // why the last choice found no stream to play (empty: none seen)
  std::unique_ptr<CDataSource> mSource;
  bool mSourceEnded = false;
  struct SSync;
  std::unique_ptr<SSync> mSync;
  std::map<uint32_t, std::unique_ptr<SStream>> mStreams;
  SStream* mTheora = nullptr;
  void* mDecoder = nullptr;  // th_dec_ctx
  uint32_t mTheoraSerial = 0;
  int64_t mLastGranule = 0;
  SPictureFormat mFormat;
};

}  // namespace lux::video
