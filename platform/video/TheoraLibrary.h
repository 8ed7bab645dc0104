#pragma once
// The Theora decoder library, opened when the first movie is opened: a start
// that plays no movie neither loads it nor what it pulls in (its drawing
// library and that one's font and picture libraries).

#include <theora/theoradec.h>

#include <string>

#include "platform/os/SharedLibrary.h"

namespace lux::video {

class CTheoraLibrary : public os::CLibraryFunctions {
 public:
  // Opens `soname` and takes every function the reader uses.
  explicit CTheoraLibrary(const std::string& soname);
  // Ready() and Error() (CLibraryFunctions) tell whether it was found whole.

  decltype(&th_info_init) info_init = nullptr;
  decltype(&th_info_clear) info_clear = nullptr;
  decltype(&th_comment_init) comment_init = nullptr;
  decltype(&th_comment_clear) comment_clear = nullptr;
  decltype(&th_setup_free) setup_free = nullptr;
  decltype(&th_decode_headerin) decode_headerin = nullptr;
  decltype(&th_decode_alloc) decode_alloc = nullptr;
  decltype(&th_decode_free) decode_free = nullptr;
  decltype(&th_decode_ctl) decode_ctl = nullptr;
  decltype(&th_decode_packetin) decode_packetin = nullptr;
  decltype(&th_decode_ycbcr_out) decode_ycbcr_out = nullptr;
  decltype(&th_granule_time) granule_time = nullptr;
};

// The process's decoder library, opened on the first call (from any thread).
const CTheoraLibrary& TheoraLibrary();

// Tests: readers opened while `library` is set use it instead (null: the
// process's own again).
void SetTheoraLibraryForTests(const CTheoraLibrary* library);

}  // namespace lux::video
