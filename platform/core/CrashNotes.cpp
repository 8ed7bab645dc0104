/*
 * Keeps up to kMaxNotes CCrashNote pointers in a fixed array of atomics, which a fatal-signal
 * handler walks to write each armed note's count row into its log. ReplaceFileTail does the
 * writing. RegisterCrashNote installs the handler once for the five signals. It saves each
 * previous action in gPrevious at the same index as in kFatalSignals, so the handler can pass the
 * signal on after writing. Arm clears mArmed while it refills the fixed buffers. WriteNow formats
 * the count without allocating.
 */
#include "platform/core/CrashNotes.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "platform/core/FileTail.h"

namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr std::size_t kMaxNotes = 8;

// Null marks a free slot. When all eight are taken, a further note is not added.
std::atomic<const CCrashNote*> gNotes[kMaxNotes];
struct sigaction gPrevious[sizeof kFatalSignals / sizeof kFatalSignals[0]];

std::size_t Copy(char* to, std::size_t room, std::string_view from) {
  // Callers pass room of 4096 or 2048, so room - 1 never underflows. Longer text is cut to fit,
  // and the returned length excludes the NUL.
  const std::size_t n = std::min(room - 1, from.size());
  std::memcpy(to, from.data(), n);
  to[n] = '\0';
  return n;
}

// 21381 -> "21,381", without allocating.
std::size_t GroupedDigits(uint64_t n, char* out) {
  char digits[32];
  std::size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0);
  std::size_t size = 0;
  // i counts the digits still to write. For 21381, a comma follows the "2" and the "1" once three
  // digits remain, giving "21,381". Zero yields "0" because of the do-while. The largest uint64
  // needs 26 bytes.
  for (std::size_t i = count; i-- > 0;) {
    out[size++] = digits[i];
    if (i > 0 && i % 3 == 0) out[size++] = ',';
  }
  return size;
}

void OnFatalSignal(int signal, siginfo_t* info, void* context) {
  WriteCrashNotes();
  for (std::size_t i = 0; i < sizeof kFatalSignals / sizeof kFatalSignals[0]; ++i) {
    if (kFatalSignals[i] != signal) continue;
    const struct sigaction& previous = gPrevious[i];
    // A previous SA_SIGINFO handler gets the full arguments. A plain handler is called unless the
    // previous action is the default or ignore.
    if ((previous.sa_flags & SA_SIGINFO) != 0 && previous.sa_sigaction != nullptr) {
      previous.sa_sigaction(signal, info, context);
      return;
    }
    if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN && previous.sa_handler != nullptr) {
      previous.sa_handler(signal);
      return;
    }
  }
  // The default action: returning re-runs the faulting instruction (or, for a
  // signal sent, raising it again ends the process as it would have).
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  // Resetting to SIG_DFL first keeps raise from landing in this handler again.
  sigaction(signal, &dfl, nullptr);
  raise(signal);
}

void InstallHandler() {
  for (std::size_t i = 0; i < sizeof kFatalSignals / sizeof kFatalSignals[0]; ++i) {
    struct sigaction action {};
    action.sa_sigaction = &OnFatalSignal;
    // SA_ONSTACK runs the handler on an alternate signal stack when the thread has one.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    sigaction(kFatalSignals[i], &action, &gPrevious[i]);
  }
}

}  // namespace

void CCrashNote::Arm(std::string_view path, off_t offset, std::string_view before, std::string_view afterOne,
                     std::string_view afterMany, uint64_t count) {
  // Arm clears mArmed before refilling the buffers and sets it again only after mCount is stored.
  mArmed.store(false, std::memory_order_release);
  Copy(mPath, kPathSize, path);
  mOffset = offset;
  mBeforeSize = Copy(mBefore, kTextSize, before);
  mAfterOneSize = Copy(mAfterOne, kTextSize, afterOne);
  mAfterManySize = Copy(mAfterMany, kTextSize, afterMany);
  mCount.store(count, std::memory_order_relaxed);
  mArmed.store(true, std::memory_order_release);
}

bool CCrashNote::WriteNow() const noexcept {
  if (!mArmed.load(std::memory_order_acquire) || mWriting.load(std::memory_order_acquire)) return false;
  const uint64_t count = mCount.load(std::memory_order_relaxed);
  // The file is opened afresh with a plain system call and without O_CREAT, so a log that is gone
  // yields false.
  const int fd = ::open(mPath, O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  char number[40];
  const std::size_t numberSize = GroupedDigits(count, number);
  // The count's row and what follows it replace the file's tail so that a
  // write that fails (a full disk) leaves the row of the count so far whole.
  const std::string_view text[] = {
      std::string_view(mBefore, mBeforeSize), std::string_view(number, numberSize),
      count == 1 ? std::string_view(mAfterOne, mAfterOneSize) : std::string_view(mAfterMany, mAfterManySize)};
  // No old tail is passed, so a failed write over the old tail only cuts the file back to its old
  // length.
  const bool ok = lux::ReplaceFileTail(fd, mOffset, text, 3);
  ::close(fd);
  return ok;
}

void RegisterCrashNote(const CCrashNote* note) {
  static std::once_flag sInstalled;
  std::call_once(sInstalled, &InstallHandler);
  for (std::atomic<const CCrashNote*>& slot : gNotes) {
    const CCrashNote* expected = nullptr;
    // If this slot already holds the note, nothing changes. Otherwise the compare-exchange claims
    // the slot only if it is empty.
    if (slot.load() == note) return;
    if (slot.compare_exchange_strong(expected, note)) return;
  }
}

void UnregisterCrashNote(const CCrashNote* note) {
  for (std::atomic<const CCrashNote*>& slot : gNotes) {
    const CCrashNote* expected = note;
    // Every slot holding the note is cleared.
    slot.compare_exchange_strong(expected, nullptr);
  }
}

void WriteCrashNotes() noexcept {
  for (const std::atomic<const CCrashNote*>& slot : gNotes) {
    if (const CCrashNote* note = slot.load(std::memory_order_acquire)) note->WriteNow();
  }
}
