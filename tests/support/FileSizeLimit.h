#pragma once
// The process's file-size limit lowered for a while: a full disk as a writer
// sees it (a write past the limit stops short, the next one fails with
// EFBIG). SIGXFSZ is ignored meanwhile, so that such a write fails instead of
// ending the process; both come back when the object goes away.

#include <sys/resource.h>

#include <csignal>
#include <cstddef>

namespace testsupport {

class FileSizeLimit {
 public:
  explicit FileSizeLimit(std::size_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_;
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldHandler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit old_{};
  void (*oldHandler_)(int) = SIG_DFL;
};

}  // namespace testsupport
