#pragma once
// Starting the engine's threads.
//
// std::thread throws std::system_error when the system gives no thread (no room
// in the address space for its stack under an address-space limit, the
// process's or the user's thread limit) and std::bad_alloc when its state finds
// no memory; thrown where nothing catches it (a constructor at the start) that
// was an abort ("terminate called after throwing an instance of
// 'std::system_error'"). Every thread the engine starts goes through StartThread
// instead, and each caller has its way of going on without the thread: the
// work done on the calling thread, or left out with a Warning row. When memory
// really is short the run still ends in the orderly out-of-memory way
// (platform/os/OutOfMemory.h: the new handler, the headroom checked every frame).
//
//   std::thread worker;
//   if (!lux::os::StartThread("Preloader", "pictures load on the main thread", worker, [this] { Loop(); }))
//     ...  // go on without it (the row is written)

#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

namespace lux::os {

// Starts a thread running `body` into `thread`: true when it runs. False when
// no thread could be started, `why` (when given) holding the reason
// ("Resource temporarily unavailable"); `body` then never runs. Never throws.
template <class Body>
bool TryStartThread(std::thread& thread, Body&& body, std::string* why = nullptr) noexcept;

// TryStartThread, and when no thread starts a Warning row
// "`what`: no thread could be started (REASON); `consequence`".
template <class Body>
bool StartThread(const char* what, const char* consequence, std::thread& thread, Body&& body) noexcept;

// For tests: after `count` more thread starts every start fails, as the
// system's refusal does, until this is called again; -1 lifts the limit (0: the
// next start fails). Counts the starts of every thread of the process that goes
// through TryStartThread.
void LimitThreadStartsForTests(int count);

namespace detail {
// The tests' limit: true when this start is to fail.
bool ThreadStartRefusedForTests() noexcept;
void WriteThreadStartRow(const char* what, const char* consequence, const std::string& why) noexcept;
void SetReason(std::string* why, const char* text) noexcept;
}  // namespace detail

}  // namespace lux::os

template <class Body>
bool lux::os::TryStartThread(std::thread& thread, Body&& body, std::string* why) noexcept {
  try {
    if (detail::ThreadStartRefusedForTests())
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                              "thread start refused for tests");
    thread = std::thread(std::forward<Body>(body));
    return true;
  } catch (const std::bad_alloc&) {
    detail::SetReason(why, "not enough memory");
  } catch (const std::exception& e) {
    detail::SetReason(why, e.what());
  }
  return false;
}

template <class Body>
bool lux::os::StartThread(const char* what, const char* consequence, std::thread& thread, Body&& body) noexcept {
  std::string why;
  if (TryStartThread(thread, std::forward<Body>(body), &why)) return true;
  detail::WriteThreadStartRow(what, consequence, why);
  return false;
}
