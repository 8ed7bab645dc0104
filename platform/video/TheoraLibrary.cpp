#include "platform/video/TheoraLibrary.h"

#include <atomic>

namespace lux::video {
namespace {
std::atomic<const CTheoraLibrary*> gTestLibrary{nullptr};
}  // namespace

CTheoraLibrary::CTheoraLibrary(const std::string& soname) {
  std::string error;
  if (!mLibrary.Open(soname, error)) {
    mError = error;
    return;
  }
  bool all = true;
  all &= mLibrary.Bind(info_init, "th_info_init", error);
  all &= mLibrary.Bind(info_clear, "th_info_clear", error);
  all &= mLibrary.Bind(comment_init, "th_comment_init", error);
  all &= mLibrary.Bind(comment_clear, "th_comment_clear", error);
  all &= mLibrary.Bind(setup_free, "th_setup_free", error);
  all &= mLibrary.Bind(decode_headerin, "th_decode_headerin", error);
  all &= mLibrary.Bind(decode_alloc, "th_decode_alloc", error);
  all &= mLibrary.Bind(decode_free, "th_decode_free", error);
  all &= mLibrary.Bind(decode_ctl, "th_decode_ctl", error);
  all &= mLibrary.Bind(decode_packetin, "th_decode_packetin", error);
  all &= mLibrary.Bind(decode_ycbcr_out, "th_decode_ycbcr_out", error);
  all &= mLibrary.Bind(granule_time, "th_granule_time", error);
  mReady = all;
  mError = error;
}

const CTheoraLibrary& TheoraLibrary() {
  if (const CTheoraLibrary* test = gTestLibrary.load()) return *test;
  static const CTheoraLibrary library("libtheoradec.so.1");
  return library;
}

void SetTheoraLibraryForTests(const CTheoraLibrary* library) { gTestLibrary.store(library); }

}  // namespace lux::video
