#include "platform/video/OggTheoraReader.h"

#include <ogg/ogg.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/os/PathResolver.h"
#include "platform/video/TheoraLibrary.h"

namespace lux::video {

// ---------------------------------------------------------------------------
// Data sources

namespace {

class CFileSource : public CDataSource {
 public:
  CFileSource(std::FILE* f, std::string name) : mFile(f), mName(std::move(name)) {}
  ~CFileSource() override { std::fclose(mFile); }
  size_t Read(void* into, size_t size) override { return std::fread(into, 1, size, mFile); }
  bool Rewind() override {
    std::clearerr(mFile);
    return std::fseek(mFile, 0, SEEK_SET) == 0;
  }
  const std::string& Name() const override { return mName; }

 private:
  std::FILE* mFile;
  std::string mName;
};

class CMemorySource : public CDataSource {
 public:
  CMemorySource(std::vector<uint8_t> bytes, std::string name) : mBytes(std::move(bytes)), mName(std::move(name)) {}
  size_t Read(void* into, size_t size) override {
    const size_t n = std::min(size, mBytes.size() - mPos);
    if (n) std::memcpy(into, mBytes.data() + mPos, n);
    mPos += n;
    return n;
  }
  bool Rewind() override {
    mPos = 0;
    return true;
  }
  const std::string& Name() const override { return mName; }

 private:
  std::vector<uint8_t> mBytes;
  size_t mPos = 0;
  std::string mName;
};

}  // namespace

std::unique_ptr<CDataSource> CDataSource::OpenFile(const std::string& name) {
  const std::string path = lux::os::ResolvePath(name);
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return nullptr;
  return std::make_unique<CFileSource>(f, name);
}

std::unique_ptr<CDataSource> CDataSource::LoadFile(const std::string& name) {
  std::unique_ptr<CDataSource> file = OpenFile(name);
  if (!file) return nullptr;
  std::vector<uint8_t> bytes;
  uint8_t block[65536];
  for (size_t n; (n = file->Read(block, sizeof block)) > 0;) bytes.insert(bytes.end(), block, block + n);
  return std::make_unique<CMemorySource>(std::move(bytes), name);
}

std::unique_ptr<CDataSource> CDataSource::FromBytes(std::vector<uint8_t> bytes, const std::string& name) {
  return std::make_unique<CMemorySource>(std::move(bytes), name);
}

// ---------------------------------------------------------------------------
// The reader

struct COggTheoraReader::SSync {
  ogg_sync_state state;
  SSync() { ogg_sync_init(&state); }
  ~SSync() { ogg_sync_clear(&state); }
};

struct COggTheoraReader::SStream {
  uint32_t serial = 0;
  ogg_stream_state state;
  int kind = 2;  // 2 undecided, 1 Theora headers read
  bool active = true;
  th_info info;
  th_comment comment;
  th_setup_info* setup = nullptr;
  const CTheoraLibrary& th;
  SStream(uint32_t s, const CTheoraLibrary& library) : serial(s), th(library) {
    ogg_stream_init(&state, static_cast<int>(s));
    th.info_init(&info);
    th.comment_init(&comment);
  }
  ~SStream() {
    if (setup) th.setup_free(setup);
    ogg_stream_clear(&state);
    th.comment_clear(&comment);
    th.info_clear(&info);
  }
};

COggTheoraReader::COggTheoraReader() = default;
COggTheoraReader::~COggTheoraReader() { Close(); }

void COggTheoraReader::ReleaseStreams() {
  if (mDecoder) mLibrary->decode_free(static_cast<th_dec_ctx*>(mDecoder));
  mDecoder = nullptr;
  mTheora = nullptr;
  mStreams.clear();
}

void COggTheoraReader::Close() {
  ReleaseStreams();
  mSync.reset();
  mSource.reset();
  mLastGranule = 0;
  mSourceEnded = false;
}

bool COggTheoraReader::ReadPage(void* pageOut) {
  ogg_page* page = static_cast<ogg_page*>(pageOut);
  if (mSourceEnded) return ogg_sync_pageout(&mSync->state, page) == 1;
  for (;;) {
    const int r = ogg_sync_pageout(&mSync->state, page);
    if (r == 1) return true;
    // r == -1: bytes skipped to find the next page; keep reading.
    char* buffer = ogg_sync_buffer(&mSync->state, 4096);
    if (!buffer) return false;
    const size_t n = mSource->Read(buffer, 4096);
    ogg_sync_wrote(&mSync->state, static_cast<long>(n));
    if (n == 0) {
      mSourceEnded = true;
      return ogg_sync_pageout(&mSync->state, page) == 1;
    }
  }
}

void COggTheoraReader::ReadHeaders() {
  ogg_page page;
  for (;;) {
    if (!ReadPage(&page)) return;
    const uint32_t serial = static_cast<uint32_t>(ogg_page_serialno(&page));
    if (ogg_page_bos(&page) && mStreams.find(serial) == mStreams.end())
      mStreams[serial] = std::make_unique<SStream>(serial, *mLibrary);
    auto it = mStreams.find(serial);
    if (it == mStreams.end()) continue;
    SStream& s = *it->second;
    ogg_stream_pagein(&s.state, &page);
    ogg_packet packet;
    while (ogg_stream_packetpeek(&s.state, &packet) == 1) {
      const int r = mLibrary->decode_headerin(&s.info, &s.comment, &s.setup, &packet);
      if (r == TH_ENOTFORMAT) {
        ogg_stream_packetout(&s.state, &packet);
      } else if (r > 0) {
        s.kind = 1;
        ogg_stream_packetout(&s.state, &packet);
      } else {
        // The first data packet (or a broken header): headers are done. A data
        // packet of a Theora stream means every stream's headers were seen.
        if (s.kind == 1 && r == 0) return;
        break;
      }
    }
  }
}

namespace {

std::string Size(uint32_t w, uint32_t h) { return std::to_string(w) + " x " + std::to_string(h); }

// Why a stream whose Theora headers were read cannot be played; empty when it can.
std::string Refusal(const th_info& i, bool setup) {
  if (!setup) return "its Theora headers are incomplete";
  if (i.frame_width == 0 || i.frame_height == 0 || i.frame_width > COggTheoraReader::kMaxSide ||
      i.frame_height > COggTheoraReader::kMaxSide ||
      int64_t(i.frame_width) * i.frame_height > COggTheoraReader::kMaxPixels)
    return "its frame of " + Size(i.frame_width, i.frame_height) + " pixels is larger than a movie may have (" +
           std::to_string(COggTheoraReader::kMaxSide) + " on a side, " +
           std::to_string(COggTheoraReader::kMaxPixels) + " pixels)";
  if (i.pic_width == 0 || i.pic_height == 0 || int64_t(i.pic_x) + i.pic_width > i.frame_width ||
      int64_t(i.pic_y) + i.pic_height > i.frame_height)
    return "its picture of " + Size(i.pic_width, i.pic_height) + " pixels at " + std::to_string(i.pic_x) + ", " +
           std::to_string(i.pic_y) + " lies outside its frame of " + Size(i.frame_width, i.frame_height) + " pixels";
  if (i.pixel_fmt == TH_PF_RSVD) return "its pixel format is not one Theora defines";
  return std::string();
}

}  // namespace

bool COggTheoraReader::ChooseTheora() {
  mRefusal.clear();
  for (auto& [serial, stream] : mStreams) {
    if (!mTheora && stream->kind == 1) {
      const th_info& i = stream->info;
      // Checked before the decoder (and its frames of the declared size) exists.
      std::string refusal = Refusal(i, stream->setup != nullptr);
      if (!refusal.empty()) {
        if (mRefusal.empty()) mRefusal = std::move(refusal);
        stream->active = false;
        continue;
      }
      th_dec_ctx* dec = mLibrary->decode_alloc(&stream->info, stream->setup);
      if (!dec) {
        if (mRefusal.empty()) mRefusal = "the decoder refused its Theora headers";
        stream->active = false;
        continue;
      }
      int level = 0;
      mLibrary->decode_ctl(dec, TH_DECCTL_SET_PPLEVEL, &level, sizeof level);
      mDecoder = dec;
      mTheora = stream.get();
      mTheoraSerial = serial;
      mFormat.frameWidth = static_cast<int>(i.frame_width);
      mFormat.frameHeight = static_cast<int>(i.frame_height);
      mFormat.x = static_cast<int>(i.pic_x);
      mFormat.y = static_cast<int>(i.pic_y);
      mFormat.width = static_cast<int>(i.pic_width);
      mFormat.height = static_cast<int>(i.pic_height);
      mFormat.chroma = i.pixel_fmt == TH_PF_444 ? EChroma::k444 : i.pixel_fmt == TH_PF_422 ? EChroma::k422 : EChroma::k420;
      mFormat.fpsNumerator = static_cast<int>(i.fps_numerator);
      mFormat.fpsDenominator = i.fps_denominator ? static_cast<int>(i.fps_denominator) : 1;
    } else {
      stream->active = false;
    }
  }
  return mTheora != nullptr;
}

bool COggTheoraReader::Open(std::unique_ptr<CDataSource> source) {
  Close();
  mRefusal.clear();
  if (!source) return false;
  // The decoder library is loaded by the first movie of the run; a reader
  // keeps the one it opened with.
  if (!mLibrary) {
    const CTheoraLibrary& library = TheoraLibrary();
    if (!library.Ready()) return false;
    mLibrary = &library;
  }
  mSource = std::move(source);
  mSync = std::make_unique<SSync>();
  ReadHeaders();
  return ChooseTheora();
}

std::string COggTheoraReader::FailureText(const std::string& name) const {
  const CTheoraLibrary& library = mLibrary ? *mLibrary : TheoraLibrary();
  if (!library.Ready()) return "Can't play movie file " + name + ": the video decoder is missing (" + library.Error() + ")";
  if (!mRefusal.empty()) return "Can't play movie file " + name + ": " + mRefusal;
  return "Can't find theora stream in file: " + name;
}

int COggTheoraReader::StepPackets() const {
  const int64_t pixels = std::max<int64_t>(1, int64_t(mFormat.frameWidth) * mFormat.frameHeight);
  return static_cast<int>(std::clamp<int64_t>(kStepPixels / pixels, 1, kMaxStepPackets));
}

bool COggTheoraReader::Restart() {
  if (!mSource) return false;
  ReleaseStreams();
  mLastGranule = 0;
  mSourceEnded = false;
  if (!mSource->Rewind()) return false;
  ogg_sync_reset(&mSync->state);
  ReadHeaders();
  return ChooseTheora();
}

bool COggTheoraReader::NextVideoPacket(void* packetOut) {
  if (!mTheora) return false;
  ogg_packet* packet = static_cast<ogg_packet*>(packetOut);
  ogg_page page;
  for (;;) {
    if (ogg_stream_packetout(&mTheora->state, packet) == 1) return true;
    if (!ReadPage(&page)) return false;
    auto it = mStreams.find(static_cast<uint32_t>(ogg_page_serialno(&page)));
    if (it != mStreams.end() && it->second->active) ogg_stream_pagein(&it->second->state, &page);
  }
}

int COggTheoraReader::DecodeNextPacket() {
  ogg_packet packet;
  if (!mDecoder || !NextVideoPacket(&packet)) return -1;
  ogg_int64_t granule = mLastGranule;
  const int r = mLibrary->decode_packetin(static_cast<th_dec_ctx*>(mDecoder), &packet, &granule);
  if (r == 0 || r == TH_DUPFRAME) mLastGranule = granule;
  return r == TH_DUPFRAME ? 1 : (r == 0 ? 0 : (r < -1 ? r : -2));
}

bool COggTheoraReader::SkipNextPacket() {
  ogg_packet packet;
  if (!mDecoder || !NextVideoPacket(&packet)) return false;
  if (packet.granulepos >= 0) mLastGranule = packet.granulepos;
  return true;
}

double COggTheoraReader::FrameTime() const {
  if (!mDecoder) return 0.0;
  return mLibrary->granule_time(mDecoder, mLastGranule);
}

bool COggTheoraReader::GetFrame(SFramePlanes& out) {
  if (!mDecoder) return false;
  th_ycbcr_buffer buffer;
  if (mLibrary->decode_ycbcr_out(static_cast<th_dec_ctx*>(mDecoder), buffer) != 0) return false;
  for (int i = 0; i < 3; ++i) out.planes[i] = SPlane{buffer[i].data, buffer[i].stride};
  return true;
}

}  // namespace lux::video
