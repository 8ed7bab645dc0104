#include "platform/pictures/PicturePrefetch.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/os/LogRows.h"
#include "platform/os/PathResolver.h"
#include "platform/os/Threads.h"
#include "platform/pictures/PictureDecoder.h"

namespace lux::pictures {

namespace {

// A file is read first (Unread until then), then decoded in its turn. Once an
// entry leaves Unread, its bytes never change.
enum class State { Unread, Queued, Decoding, Done, Failed };

struct Entry {
  std::string file;             // read by the worker (empty: a block)
  const void* block = nullptr;  // or a block that outlives the program's start
  size_t blockSize = 0;
  std::string bytes;  // what was decoded (a file's content)
  DecodedPicture picture;
  State state = State::Unread;

  const void* Data() const { return block ? block : bytes.data(); }
  size_t Size() const { return block ? blockSize : bytes.size(); }
};

// The entries are shared between the worker and the loads; `gLock` guards
// them, `gChanged` tells of every state change.
std::mutex gLock;
std::condition_variable gChanged;
std::list<std::shared_ptr<Entry>> gEntries;
std::deque<std::function<std::vector<std::string>()>> gListers;  // run by the worker first
std::thread gWorker;
bool gWorkerRunning = false;
PrefetchCounts gCounts;
// Set on the worker, so that its own DecodePicture does not look for itself.
thread_local bool tOnWorker = false;

bool ReadFile(const std::string& name, std::string& out) {
  std::ifstream in(lux::os::ResolvePath(name), std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad() && !out.empty();
}

// The first entry in that state (under gLock).
std::shared_ptr<Entry> FirstIn(State state) {
  for (const auto& e : gEntries)
    if (e->state == state) return e;
  return nullptr;
}

void AddFiles(const std::vector<std::string>& files) {  // under gLock
  for (const std::string& f : files) {
    if (f.empty()) continue;
    auto e = std::make_shared<Entry>();
    e->file = f;
    gEntries.push_back(std::move(e));
  }
}

void WorkerLoop() {
  tOnWorker = true;
  std::unique_lock<std::mutex> l(gLock);
  for (;;) {
    if (!gListers.empty()) {
      auto lister = std::move(gListers.front());
      gListers.pop_front();
      l.unlock();
      // Without memory the early decoding leaves files out: each is loaded
      // when asked for, as it would be without this worker.
      std::vector<std::string> files;
      lux::os::SurviveOutOfMemory("Pictures decoded early", "files are left to their loads", [&] { files = lister(); });
      l.lock();
      lux::os::SurviveOutOfMemory("Pictures decoded early", "files are left to their loads", [&] { AddFiles(files); });
      continue;
    }
    // Every file is read before anything is decoded (small files, read in
    // moments), so that a load can tell its picture from a queued one at once.
    if (std::shared_ptr<Entry> unread = FirstIn(State::Unread)) {
      l.unlock();
      std::string bytes;
      bool read = false;
      lux::os::SurviveOutOfMemory("Pictures decoded early", "a file is left to its load",
                                  [&] { read = ReadFile(unread->file, bytes); });
      l.lock();
      if (read) {
        unread->bytes = std::move(bytes);
        unread->state = State::Queued;
      } else {
        unread->state = State::Failed;  // unreadable here: the load reads and reports it
        gEntries.remove(unread);
      }
      continue;
    }
    std::shared_ptr<Entry> next = FirstIn(State::Queued);
    if (!next) break;
    next->state = State::Decoding;
    l.unlock();
    DecodedPicture picture;
    bool ok = false;
    lux::os::SurviveOutOfMemory("Pictures decoded early", "a file is left to its load",
                                [&] { ok = DecodePicture(next->Data(), next->Size(), picture); });
    l.lock();
    next->picture = std::move(picture);
    next->state = ok ? State::Done : State::Failed;
    if (ok) ++gCounts.decoded;
    gChanged.notify_all();
  }
  gWorkerRunning = false;
  gChanged.notify_all();
}

void JoinWorker(std::unique_lock<std::mutex>& l) {
  gChanged.wait(l, [] { return !gWorkerRunning; });
  if (gWorker.joinable()) {
    l.unlock();
    gWorker.join();
    l.lock();
  }
}

}  // namespace

void PrefetchPictures(const std::vector<std::string>& files, const std::vector<std::pair<const void*, size_t>>& blocks,
                      std::function<std::vector<std::string>()> more) {
  std::unique_lock<std::mutex> l(gLock);
  if (more) gListers.push_back(std::move(more));
  for (const auto& b : blocks) {
    if (!b.first || b.second == 0) continue;
    auto e = std::make_shared<Entry>();
    e->block = b.first;
    e->blockSize = b.second;
    e->state = State::Queued;
    gEntries.push_back(std::move(e));
  }
  AddFiles(files);
  if (gWorkerRunning || (gEntries.empty() && gListers.empty())) return;
  if (gWorker.joinable()) {  // a finished worker of an earlier call
    l.unlock();
    gWorker.join();
    l.lock();
    if (gWorkerRunning) return;
  }
  // Without a thread (none to be had: memory or the process's thread limit)
  // nothing is decoded early: each picture is decoded by its load, as it
  // would be without this worker.
  if (!lux::os::StartThread("Pictures decoded early", "each picture is decoded when it is loaded", gWorker,
                            &WorkerLoop)) {
    gListers.clear();
    gEntries.clear();
    return;
  }
  gWorkerRunning = true;
  // A process that ends without finishing the start (a script's os.exit) joins
  // the worker before the lists it uses go.
  static const bool sJoinAtExit = std::atexit([] { FinishPrefetch(); }) == 0;
  (void)sJoinAtExit;
}

bool TakePrefetchedPicture(const void* data, size_t size, DecodedPicture& out) {
  if (tOnWorker || !data || size == 0) return false;
  std::unique_lock<std::mutex> l(gLock);
  if (gEntries.empty()) return false;
  for (;;) {
    std::shared_ptr<Entry> match;
    for (const auto& e : gEntries) {
      if (e->state == State::Unread) continue;  // cannot be told yet
      if (e->Size() == size && std::memcmp(e->Data(), data, size) == 0) {
        match = e;
        break;
      }
    }
    if (!match) return false;
    if (match->state == State::Decoding) {
      // Half decoded: waiting costs less than starting again.
      gChanged.wait(l, [&] { return match->state != State::Decoding; });
      continue;  // the list may have changed meanwhile
    }
    gEntries.remove(match);
    // Queued: the caller decodes it now rather than wait for its turn. Failed:
    // decoded again by the caller, with its ordinary reports.
    if (match->state != State::Done) return false;
    out = std::move(match->picture);
    ++gCounts.taken;
    return true;
  }
}

void FinishPrefetch() {
  std::unique_lock<std::mutex> l(gLock);
  // Nothing new is started; what runs is waited for.
  gListers.clear();
  for (auto it = gEntries.begin(); it != gEntries.end();)
    it = (*it)->state == State::Queued || (*it)->state == State::Unread ? gEntries.erase(it) : std::next(it);
  JoinWorker(l);
  gEntries.clear();
}

void WaitForPrefetch() {
  std::unique_lock<std::mutex> l(gLock);
  gChanged.wait(l, [] { return !gWorkerRunning; });
}

PrefetchCounts GetPrefetchCounts() {
  std::lock_guard<std::mutex> g(gLock);
  return gCounts;
}

}  // namespace lux::pictures
