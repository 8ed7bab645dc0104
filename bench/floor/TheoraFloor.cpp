/*
 * Decodes a Theora movie from a file held whole in memory, with libogg called directly and
 * libtheoradec opened at run time. The decoder's entry points are looked up once into a shared
 * table. The constructor reads the file and calls Start, which feeds every byte to the Ogg sync
 * layer and reads headers until the first data packet. That packet is held back so Next decodes it
 * first. Next pulls packets through NextPacket, and at the stream's end it calls Stop then Start
 * to replay from the beginning.
 */
#include "bench/floor/TheoraFloor.h"

#include <dlfcn.h>

#include <fstream>
#include <iterator>
#include <type_traits>

namespace floorgl {
namespace {

// Filled by dlsym; ok is true only when the library opened and every one of the ten lookups found
// its symbol.
struct Calls {
  void (*info_init)(th_info*);
  void (*info_clear)(th_info*);
  void (*comment_init)(th_comment*);
  void (*comment_clear)(th_comment*);
  int (*decode_headerin)(th_info*, th_comment*, th_setup_info**, ogg_packet*);
  th_dec_ctx* (*decode_alloc)(const th_info*, const th_setup_info*);
  void (*setup_free)(th_setup_info*);
  void (*decode_free)(th_dec_ctx*);
  int (*decode_packetin)(th_dec_ctx*, const ogg_packet*, ogg_int64_t*);
  int (*decode_ycbcr_out)(th_dec_ctx*, th_ycbcr_buffer);
  bool ok = false;
};

const Calls& Theora() {
  // A function-local static, so the library is opened and searched once, on the first call; the
  // handle is never closed, which keeps the pointers valid.
  static const Calls calls = [] {
    Calls c{};
    void* lib = dlopen("libtheoradec.so.1", RTLD_NOW);
    if (!lib) return c;
    bool all = true;
    // Casts dlsym's result to the field's own pointer type; one missing symbol turns all false.
    auto get = [&](auto& fn, const char* name) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
      all = all && fn;
    };
    get(c.info_init, "th_info_init");
    get(c.info_clear, "th_info_clear");
    get(c.comment_init, "th_comment_init");
    get(c.comment_clear, "th_comment_clear");
    get(c.decode_headerin, "th_decode_headerin");
    get(c.decode_alloc, "th_decode_alloc");
    get(c.setup_free, "th_setup_free");
    get(c.decode_free, "th_decode_free");
    get(c.decode_packetin, "th_decode_packetin");
    get(c.decode_ycbcr_out, "th_decode_ycbcr_out");
    c.ok = all;
    return c;
  }();
  return calls;
}

}  // namespace

TheoraMovie::TheoraMovie(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  mFile.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // Without the library nothing is started, so Ok is false and Stop returns at once.
  if (Theora().ok) Start();
}

TheoraMovie::~TheoraMovie() { Stop(); }

float TheoraMovie::Fps() const {
  return mInfo.fps_denominator ? static_cast<float>(mInfo.fps_numerator) / mInfo.fps_denominator : 25.0f;
}

void TheoraMovie::Start() {
  const Calls& t = Theora();
  ogg_sync_init(&mSync);
  // The whole file goes into the sync buffer at once, so running out of pages means the file's
  // end.
  char* buffer = ogg_sync_buffer(&mSync, static_cast<long>(mFile.size()));
  std::copy(mFile.begin(), mFile.end(), buffer);
  ogg_sync_wrote(&mSync, static_cast<long>(mFile.size()));
  t.info_init(&mInfo);
  t.comment_init(&mComment);
  mStarted = true;
  // The headers, up to the first data packet (kept for Next).
  ogg_packet packet;
  while (!mDecoder && NextPacket(packet)) {
    // A positive result means a header was taken; otherwise this is the first data packet, kept in
    // mHeld for Next.
    if (t.decode_headerin(&mInfo, &mComment, &mSetup, &packet) > 0) continue;
    mDecoder = t.decode_alloc(&mInfo, mSetup);
    mHeld = packet;
    mHasHeld = true;
  }
}

void TheoraMovie::Stop() {
  if (!mStarted) return;
  const Calls& t = Theora();
  if (mDecoder) t.decode_free(mDecoder);
  mDecoder = nullptr;
  t.setup_free(mSetup);
  mSetup = nullptr;
  t.comment_clear(&mComment);
  t.info_clear(&mInfo);
  if (mHaveStream) ogg_stream_clear(&mStream);
  mHaveStream = false;
  ogg_sync_clear(&mSync);
  mHasHeld = false;
  mStarted = false;
}

bool TheoraMovie::NextPacket(ogg_packet& packet) {
  if (mHasHeld) {
    packet = mHeld;
    mHasHeld = false;
    return true;
  }
  // The first page's serial number fixes the stream; pagein refuses pages of any other stream.
  while (!mHaveStream || ogg_stream_packetout(&mStream, &packet) != 1) {
    ogg_page page;
    if (ogg_sync_pageout(&mSync, &page) != 1) return false;
    if (!mHaveStream) {
      ogg_stream_init(&mStream, ogg_page_serialno(&page));
      mHaveStream = true;
    }
    ogg_stream_pagein(&mStream, &page);
  }
  return true;
}

bool TheoraMovie::Next(th_ycbcr_buffer out) {
  // At most two passes: if even the replay yields no frame, false is returned instead of looping
  // forever.
  for (int tries = 0; tries < 2 && mDecoder; ++tries) {
    ogg_packet packet;
    while (NextPacket(packet))
      if (Theora().decode_packetin(mDecoder, &packet, nullptr) == 0) {
        Theora().decode_ycbcr_out(mDecoder, out);
        return true;
      }
    Stop();  // at the end: from the start again
    Start();
  }
  return false;
}

}  // namespace floorgl
