#include "platform/core/FileTail.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace lux {
namespace {

// Writes the bytes [from, to) of the pieces taken as one text at `offset`.
bool WriteSlice(int fd, const std::string_view* text, std::size_t pieces, std::size_t from, std::size_t to,
                off_t offset) {
  std::size_t start = 0;  // where the piece begins within the whole text
  for (std::size_t i = 0; i < pieces && start < to; start += text[i].size(), ++i) {
    const std::size_t end = start + text[i].size();
    if (end <= from) continue;
    const char* data = text[i].data() + (std::max(from, start) - start);
    std::size_t size = std::min(to, end) - std::max(from, start);
    while (size > 0) {
      const ssize_t n = ::pwrite(fd, data, size, offset);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      data += n;
      size -= static_cast<std::size_t>(n);
      offset += n;
    }
  }
  return true;
}

}  // namespace

bool ReplaceFileTail(int fd, off_t at, const std::string_view* text, std::size_t pieces, std::string_view oldTail) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return false;
  const off_t oldEnd = info.st_size;
  at = std::min(std::max<off_t>(at, 0), oldEnd);
  std::size_t total = 0;
  for (std::size_t i = 0; i < pieces; ++i) total += text[i].size();
  const std::size_t tail = static_cast<std::size_t>(oldEnd - at);
  // What goes past the old end first: the only part that needs new room.
  if (total > tail && !WriteSlice(fd, text, pieces, tail, total, oldEnd)) {
    while (::ftruncate(fd, oldEnd) != 0 && errno == EINTR) {
    }
    return false;
  }
  const auto restore = [&] {
    if (oldTail.size() == tail) {
      const std::string_view kept[] = {oldTail};
      WriteSlice(fd, kept, 1, 0, tail, at);
    }
    while (::ftruncate(fd, oldEnd) != 0 && errno == EINTR) {
    }
  };
  if (!WriteSlice(fd, text, pieces, 0, std::min(total, tail), at)) {
    restore();
    return false;
  }
  if (total < tail && ::ftruncate(fd, at + static_cast<off_t>(total)) != 0) {
    restore();
    return false;
  }
  return true;
}

}  // namespace lux
