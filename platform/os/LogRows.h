#pragma once
// Rows from code below the logs: the worker threads of the video kit, the
// audio feeder and the picture loaders have no log of their own. The engine
// installs a sink that writes both logs (Log.html and app.log); until then, and
// in programs without the engine, rows go to standard error.
//
// WriteLogRow never throws: it is called where memory ran out, and a row that
// cannot be written then is dropped.

namespace lux::os {

enum class ELogRowLevel { Info, Warning, Error };

using LogRowSink = void (*)(ELogRowLevel level, const char* text);
void SetLogRowSink(LogRowSink sink);  // null: standard error again

void WriteLogRow(ELogRowLevel level, const char* text) noexcept;

// Runs `work`; a failed allocation in it (std::bad_alloc) is written as a
// Warning row "`what`: not enough memory; `consequence`" and `work` counts as
// done. For the bodies of worker threads, whose escaping exception would end
// the process. Returns false when the memory ran out.
template <class Work>
bool SurviveOutOfMemory(const char* what, const char* consequence, Work&& work) noexcept;

namespace detail {
void WriteOutOfMemoryRow(const char* what, const char* consequence) noexcept;
}  // namespace detail

}  // namespace lux::os

#include <new>

template <class Work>
bool lux::os::SurviveOutOfMemory(const char* what, const char* consequence, Work&& work) noexcept {
  try {
    work();
    return true;
  } catch (const std::bad_alloc&) {
    detail::WriteOutOfMemoryRow(what, consequence);
    return false;
  }
}
