/*
 * Reads an Ogg file from a data source (an open disk file or a copy in memory) and splits it into
 * pages through the ogg sync state. It builds one stream record per serial that begins in the
 * file, and gives each stream its header packets until a Theora stream reaches its first data
 * packet. ChooseTheora then checks each Theora stream's declared sizes and makes a decoder for the
 * first acceptable stream in serial order. Every other stream is marked inactive, so its later
 * pages are dropped. Packets of the chosen stream are then taken one at a time, to be decoded or
 * skipped, and the last granule position is kept for timing. Open must succeed before the packet
 * calls do anything; Restart rewinds the same source and repeats the header pass.
 */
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

// Owns the FILE handle it is given and closes it on destruction; OpenFile hands it a handle that
// opened.
class CFileSource : public CDataSource {
 public:
  CFileSource(std::FILE* f, std::string name) : mFile(f), mName(std::move(name)) {}
  ~CFileSource() override { std::fclose(mFile); }
  size_t Read(void* into, size_t size) override { return std::fread(into, 1, size, mFile); }
  // Clears the end-of-file and error flags left by reading to the end, so reads after the seek
  // start afresh.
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
    // mPos never passes the size, so the subtraction cannot wrap; at the end this gives 0, which
    // ReadPage takes as the end of the source.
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
  // The resolved path is used to open the file, but the name as given is what Name() reports.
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
  // Reads 64 KiB blocks until Read gives 0; a read error also ends the loop, keeping the bytes
  // read so far.
  for (size_t n; (n = file->Read(block, sizeof block)) > 0;) bytes.insert(bytes.end(), block, block + n);
  return std::make_unique<CMemorySource>(std::move(bytes), name);
}

std::unique_ptr<CDataSource> CDataSource::FromBytes(std::vector<uint8_t> bytes, const std::string& name) {
  return std::make_unique<CMemorySource>(std::move(bytes), name);
}

// ---------------------------------------------------------------------------
// The reader

struct COggTheoraReader::SSync {
  // Paired init and clear, so the sync state's buffer is freed with the reader's unique_ptr.
  ogg_sync_state state;
  SSync() { ogg_sync_init(&state); }
  ~SSync() { ogg_sync_clear(&state); }
};

// One per serial seen on a beginning-of-stream page; its header state is filled by ReadHeaders.
struct COggTheoraReader::SStream {
  uint32_t serial = 0;
  ogg_stream_state state;
  int kind = 2;  // 2 undecided, 1 Theora headers read
  // False once the stream is not the chosen one; NextVideoPacket then feeds it no pages.
  bool active = true;
  th_info info;
  th_comment comment;
  th_setup_info* setup = nullptr;
  std::string refusal;  // why the decoder refused its first Theora header (empty: it did not)
  // Kept so the destructor frees the header state through the same library that filled it.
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
  // mTheora points into mStreams, so it is cleared together with the records it points to.
  if (mDecoder) mLibrary->decode_free(static_cast<th_dec_ctx*>(mDecoder));
  mDecoder = nullptr;
  mTheora = nullptr;
  mStreams.clear();
}

// mLibrary survives Close, so a reopened reader keeps the library it first opened with; mRefusal
// is cleared by Open and ChooseTheora.
void COggTheoraReader::Close() {
  ReleaseStreams();
  mSync.reset();
  mSource.reset();
  mLastGranule = 0;
  mSourceEnded = false;
}

// Gives the next complete page, reading the source in 4096-byte blocks as needed; false when
// neither the buffer nor the source has one.
bool COggTheoraReader::ReadPage(void* pageOut) {
  ogg_page* page = static_cast<ogg_page*>(pageOut);
  // Once the source has ended, no more reads: only pages still in the buffer can come out.
  if (mSourceEnded) return ogg_sync_pageout(&mSync->state, page) == 1;
  for (;;) {
    const int r = ogg_sync_pageout(&mSync->state, page);
    if (r == 1) return true;
    // r == -1: bytes skipped to find the next page; keep reading.
    char* buffer = ogg_sync_buffer(&mSync->state, 4096);
    // A null buffer from the sync state ends reading as if no page were left.
    if (!buffer) return false;
    const size_t n = mSource->Read(buffer, 4096);
    ogg_sync_wrote(&mSync->state, static_cast<long>(n));
    if (n == 0) {
      mSourceEnded = true;
      // The buffer may still hold a page behind skipped bytes, so one last pageout is tried.
      return ogg_sync_pageout(&mSync->state, page) == 1;
    }
  }
}

namespace {

// What a Theora identification header declares, in numbers that cannot
// overflow (the picture's top may lie above the frame in a damaged header).
struct SDeclared {
  // Sides, products and the picture's top (frame height minus picture height minus offset) are
  // computed in 64 bits, where a damaged header's values cannot overflow.
  int64_t frameW = 0, frameH = 0, picW = 0, picH = 0, picX = 0, picY = 0;
  bool reservedFormat = false;
};

std::string Size(int64_t w, int64_t h) { return std::to_string(w) + " x " + std::to_string(h); }

// Why a stream declaring `d` cannot be played; empty when it can.
std::string Refusal(const SDeclared& d) {
  if (d.frameW == 0 || d.frameH == 0) return "its frame of " + Size(d.frameW, d.frameH) + " pixels is empty";
  // Each side may be within 4096 and the frame still refused: 4096 x 2048 is 8,388,608 pixels,
  // above 2048 x 2048 = 4,194,304.
  if (d.frameW > COggTheoraReader::kMaxSide || d.frameH > COggTheoraReader::kMaxSide ||
      d.frameW * d.frameH > COggTheoraReader::kMaxPixels)
    return "its frame of " + Size(d.frameW, d.frameH) + " pixels is larger than a movie may have (" +
           std::to_string(COggTheoraReader::kMaxSide) + " on a side, " + std::to_string(COggTheoraReader::kMaxPixels) +
           " pixels)";
  if (d.picW == 0 || d.picH == 0) return "its picture of " + Size(d.picW, d.picH) + " pixels is empty";
  if (d.picW > d.frameW || d.picH > d.frameH)
    return "its picture of " + Size(d.picW, d.picH) + " pixels is larger than its frame of " +
           Size(d.frameW, d.frameH) + " pixels";
  if (d.picX < 0 || d.picY < 0 || d.picX + d.picW > d.frameW || d.picY + d.picH > d.frameH)
    return "its picture of " + Size(d.picW, d.picH) + " pixels at " + std::to_string(d.picX) + ", " +
           std::to_string(d.picY) + " lies outside its frame of " + Size(d.frameW, d.frameH) + " pixels";
  if (d.reservedFormat) return "its pixel format is not one Theora defines";
  return std::string();
}

std::string Refusal(const th_info& i, bool setup) {
  // A null setup means the third Theora header never arrived before the first data packet.
  if (!setup) return "its Theora headers are incomplete";
  SDeclared d;
  d.frameW = i.frame_width;
  d.frameH = i.frame_height;
  d.picW = i.pic_width;
  d.picH = i.pic_height;
  d.picX = i.pic_x;
  d.picY = i.pic_y;
  d.reservedFormat = i.pixel_fmt == TH_PF_RSVD;
  return Refusal(d);
}

// Why the decoder refused (`result`) what looks like a stream's first Theora
// header; empty when the packet is no Theora identification header. The
// header's sizes are read here, as the decoder keeps nothing of a header it
// refuses: frame in 16-pixel macroblocks, picture size, and the picture's
// offset from the frame's left and bottom.
std::string IdentificationRefusal(const unsigned char* p, long bytes, int result) {
  static const unsigned char kIdent[] = {0x80, 't', 'h', 'e', 'o', 'r', 'a'};
  // The packet must start with the type byte 0x80 and the word theora; anything else is no
  // identification header and gets no refusal.
  if (!p || bytes < 7 || !std::equal(kIdent, kIdent + 7, p)) return std::string();
  // Bytes 7 and 8 are the major and minor version.
  if (result == TH_EVERSION && bytes >= 9)
    return "its Theora version " + std::to_string(p[7]) + "." + std::to_string(p[8]) + " is not one the decoder reads";
  // Only bytes 10 to 21 are read; a shorter packet gets the general message below.
  if (bytes >= 42) {
    auto be = [p](int at, int size) {
      int64_t v = 0;
      // Reads `size` bytes from `at` as a big-endian number.
      for (int i = 0; i < size; ++i) v = (v << 8) | p[at + i];
      return v;
    };
    SDeclared d;
    // Sizes in macroblocks: 120 becomes a frame width of 1920.
    d.frameW = be(10, 2) * 16;
    d.frameH = be(12, 2) * 16;
    d.picW = be(14, 3);
    d.picH = be(17, 3);
    d.picX = p[20];
    // The offset counts from the bottom: frame 1088, picture 1080, offset 8 gives a top of 0;
    // offset 20 gives -12, refused as outside the frame.
    d.picY = d.frameH - d.picH - p[21];
    std::string refusal = Refusal(d);
    if (!refusal.empty()) return refusal;
  }
  return "its Theora header is damaged (the decoder refused it)";
}

}  // namespace

// Feeds pages to the streams until a Theora stream's first data packet appears, or the file ends
// when no Theora stream has one.
void COggTheoraReader::ReadHeaders() {
  ogg_page page;
  for (;;) {
    if (!ReadPage(&page)) return;
    const uint32_t serial = static_cast<uint32_t>(ogg_page_serialno(&page));
    // Only a beginning-of-stream page creates a record; pages of serials that never began are
    // skipped.
    if (ogg_page_bos(&page) && mStreams.find(serial) == mStreams.end())
      mStreams[serial] = std::make_unique<SStream>(serial, *mLibrary);
    auto it = mStreams.find(serial);
    if (it == mStreams.end()) continue;
    SStream& s = *it->second;
    ogg_stream_pagein(&s.state, &page);
    ogg_packet packet;
    // Peeked, not taken, so the first data packet stays queued for NextVideoPacket to decode.
    while (ogg_stream_packetpeek(&s.state, &packet) == 1) {
      const int r = mLibrary->decode_headerin(&s.info, &s.comment, &s.setup, &packet);
      // Not Theora: the packet is dropped and the stream stays undecided, so a sound stream's
      // packets are all consumed here.
      if (r == TH_ENOTFORMAT) {
        ogg_stream_packetout(&s.state, &packet);
      } else if (r > 0) {
        s.kind = 1;
        ogg_stream_packetout(&s.state, &packet);
      } else {
        // The first data packet (or a broken header): headers are done. A data
        // packet of a Theora stream means every stream's headers were seen.
        if (s.kind == 1 && r == 0) return;
        // The first refusal of an undecided stream is kept; the packet stays queued, so later
        // pages of this stream stop at it again.
        if (s.kind == 2 && s.refusal.empty()) s.refusal = IdentificationRefusal(packet.packet, packet.bytes, r);
        break;
      }
    }
  }
}

bool COggTheoraReader::ChooseTheora() {
  mRefusal.clear();
  for (auto& [serial, stream] : mStreams) {
    // Refusals are taken in serial order, and the first one found is what FailureText reports.
    if (!mTheora && stream->kind == 2 && !stream->refusal.empty() && mRefusal.empty()) mRefusal = stream->refusal;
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
      // Post-processing level 0 turns the decoder's post-processing off.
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
      // Reserved formats were refused above, so anything but 4:4:4 and 4:2:2 here is 4:2:0.
      mFormat.chroma = i.pixel_fmt == TH_PF_444   ? EChroma::k444
                       : i.pixel_fmt == TH_PF_422 ? EChroma::k422
                                                  : EChroma::k420;
      mFormat.fpsNumerator = i.fps_numerator;
      // A zero denominator becomes 1, so the rate's division is defined; the numerator may still
      // be 0.
      mFormat.fpsDenominator = i.fps_denominator ? i.fps_denominator : 1;
    } else {
      stream->active = false;
    }
  }
  return mTheora != nullptr;
}

bool COggTheoraReader::Open(std::unique_ptr<CDataSource> source) {
  // Reopening drops the previous file and its decoder first.
  Close();
  mRefusal.clear();
  if (!source) return false;
  // The decoder library is loaded by the first movie of the run; a reader
  // keeps the one it opened with.
  if (!mLibrary) {
    const CTheoraLibrary& library = TheoraLibrary();
    // Returns false with mRefusal empty, so FailureText reports the missing library; the source is
    // destroyed with the argument.
    if (!library.Ready()) return false;
    mLibrary = &library;
  }
  mSource = std::move(source);
  mSync = std::make_unique<SSync>();
  ReadHeaders();
  return ChooseTheora();
}

std::string COggTheoraReader::FailureText(const std::string& name) const {
  // A reader that never opened asks the process's library, so the missing-library report still
  // comes first.
  const CTheoraLibrary& library = mLibrary ? *mLibrary : TheoraLibrary();
  if (!library.Ready())
    return "Can't play movie file " + name + ": the video decoder is missing (" + library.Error() + ")";
  if (!mRefusal.empty()) return "Can't play movie file " + name + ": " + mRefusal;
  return "Can't find theora stream in file: " + name;
}

int COggTheoraReader::StepPackets() const {
  // A coded frame of 1920 x 1088 is 2,088,960 pixels: 16,777,216 / 2,088,960 gives 8 packets. 320
  // x 240 gives 218, clamped to 64; before a format is known the pixels count as 1, which gives
  // 64.
  const int64_t pixels = std::max<int64_t>(1, int64_t(mFormat.frameWidth) * mFormat.frameHeight);
  return static_cast<int>(std::clamp<int64_t>(kStepPixels / pixels, 1, kMaxStepPackets));
}

bool COggTheoraReader::Restart() {
  if (!mSource) return false;
  // The sync state is kept but reset after the rewind, so no bytes of the old position are paged
  // out.
  ReleaseStreams();
  mLastGranule = 0;
  mSourceEnded = false;
  if (!mSource->Rewind()) return false;
  ogg_sync_reset(&mSync->state);
  ReadHeaders();
  // ChooseTheora runs again from the reread headers; on false, FailureText says why.
  return ChooseTheora();
}

// Takes packets from the chosen stream, paging in more as needed; pages of inactive streams and of
// unknown serials are dropped.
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
  // The decoder advances the granule passed in; it is kept only when a frame (new or repeated)
  // came out.
  ogg_int64_t granule = mLastGranule;
  const int r = mLibrary->decode_packetin(static_cast<th_dec_ctx*>(mDecoder), &packet, &granule);
  if (r == 0 || r == TH_DUPFRAME) mLastGranule = granule;
  // The library's -1 and any positive code become -2, because -1 here means no packet left.
  return r == TH_DUPFRAME ? 1 : (r == 0 ? 0 : (r < -1 ? r : -2));
}

bool COggTheoraReader::SkipNextPacket() {
  ogg_packet packet;
  if (!mDecoder || !NextVideoPacket(&packet)) return false;
  // Packets that do not end a page carry granule position -1; the previous position is then kept.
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
  // The planes point into the decoder's own buffers and hold the whole coded frame; the picture
  // lies at Format().x, y within them.
  for (int i = 0; i < 3; ++i) out.planes[i] = SPlane{buffer[i].data, buffer[i].stride};
  return true;
}

}  // namespace lux::video
