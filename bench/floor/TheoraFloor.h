// A Theora movie decoded bare for the floors of the speed benchmark (gl_floor):
// libogg (linked) and libtheora, which is opened when the first movie is
// (dlopen), as the engine does: a program that links libtheora loads what it
// pulls in (cairo, fonts, pictures) at every start, and the bare window of the
// start-up floor must not pay for that.
#pragma once

#include <ogg/ogg.h>
#include <theora/theoradec.h>

#include <string>
#include <vector>

namespace floorgl {

class TheoraMovie {
 public:
  // The file read into memory and its headers read.
  explicit TheoraMovie(const std::string& file);
  ~TheoraMovie();
  TheoraMovie(const TheoraMovie&) = delete;
  TheoraMovie& operator=(const TheoraMovie&) = delete;
  // The library is there and the file holds a Theora stream.
  bool Ok() const { return mDecoder != nullptr; }
  const th_info& Info() const { return mInfo; }
  float Fps() const;
  // Decodes the next frame into out (its planes, valid until the next call), from
  // the movie's start again after its end; false when there is no frame.
  bool Next(th_ycbcr_buffer out);

 private:
  void Start();
  void Stop();
  bool NextPacket(ogg_packet& packet);

  std::vector<char> mFile;
  ogg_sync_state mSync{};
  ogg_stream_state mStream{};
  bool mStarted = false, mHaveStream = false;
  th_info mInfo{};
  th_comment mComment{};
  th_setup_info* mSetup = nullptr;
  th_dec_ctx* mDecoder = nullptr;
  ogg_packet mHeld{};  // the first data packet, read with the headers
  bool mHasHeld = false;
};

}  // namespace floorgl
