/*
 * Opens the Theora decoder library by its soname and binds each function the reader calls through
 * Take. TheoraLibrary hands out one process-wide instance built on its first call, unless a test
 * library has been set.
 */
#include "platform/video/TheoraLibrary.h"

#include <atomic>

namespace lux::video {
namespace {
// Read by TheoraLibrary on any thread and written by tests, hence atomic.
std::atomic<const CTheoraLibrary*> gTestLibrary{nullptr};
}  // namespace

CTheoraLibrary::CTheoraLibrary(const std::string& soname) : CLibraryFunctions(soname) {
  Take(info_init, "th_info_init");
  Take(info_clear, "th_info_clear");
  Take(comment_init, "th_comment_init");
  Take(comment_clear, "th_comment_clear");
  Take(setup_free, "th_setup_free");
  Take(decode_headerin, "th_decode_headerin");
  Take(decode_alloc, "th_decode_alloc");
  Take(decode_free, "th_decode_free");
  Take(decode_ctl, "th_decode_ctl");
  Take(decode_packetin, "th_decode_packetin");
  Take(decode_ycbcr_out, "th_decode_ycbcr_out");
  Take(granule_time, "th_granule_time");
}

const CTheoraLibrary& TheoraLibrary() {
  if (const CTheoraLibrary* test = gTestLibrary.load()) return *test;
  // A function-local static: built once, on the first call that finds no test library.
  static const CTheoraLibrary library("libtheoradec.so.1");
  return library;
}

void SetTheoraLibraryForTests(const CTheoraLibrary* library) { gTestLibrary.store(library); }

}  // namespace lux::video
