#include "platform/resources/ResourcePreloadManager.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <numeric>

#include "platform/core/LUX_Impl.h"
#include "platform/files/FilePath.h"
#include "platform/os/LogRows.h"
#include "platform/os/PathResolver.h"
#include "platform/os/SystemInfo.h"
#include "platform/os/Threads.h"
#include "platform/pictures/TextureLoad.h"
#include "platform/resources/ResourceBackend.h"
#include "platform/resources/ResourceManager.h"

namespace fs = std::filesystem;

namespace Orrery {

struct CResourcePreloadManager::SReady {
  std::string group;  // key of the group the file belongs to
  std::string fileName;
  PreparedTexture picture;
  bool decoded = false;
};

namespace {

std::atomic<void (*)(CResourcePreloadManager*)> gCreatedHook{nullptr};
CResourcePreloadManager* gInstance = nullptr;

void DestroyInstance() {
  delete gInstance;
  gInstance = nullptr;
}

float PlatformFramesPerSecond() {
  LUX_Impl* lux = LUX_Impl::Instance();
  return lux ? lux->GetFramesPerSecond() : 0.0f;
}

// The worker only uses time the game leaves over.
void LowerThisThreadsPriority() {
  sched_param param{};
  if (pthread_setschedparam(pthread_self(), SCHED_IDLE, &param) == 0) return;
  setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 19);
}

}  // namespace

CResourcePreloadManager::CResourcePreloadManager(Options options)
    : resources(options.resources ? *options.resources : *CResourceManager::Instance()),
      framesPerSecond(options.framesPerSecond ? options.framesPerSecond : &PlatformFramesPerSecond),
      uploadBytesPerUpdate(options.uploadBytesPerUpdate) {
  const unsigned processors = options.processors ? options.processors : lux::os::GetProcessorCount();
  const bool idle = options.idleWorker;
  // Without a thread (none to be had: memory or the process's thread limit) the
  // main thread loads the pictures itself, in the same steps.
  if (processors > 1)
    loadsOnMainThread = !lux::os::StartThread("Preloader", "its pictures are loaded on the main thread", worker,
                                              [this, idle] { WorkerLoop(idle); });
}

CResourcePreloadManager::~CResourcePreloadManager() { Shutdown(); }

CResourcePreloadManager* CResourcePreloadManager::GetPreloadManager() {
  if (!gInstance) {
    gInstance = new CResourcePreloadManager();
    std::atexit(&DestroyInstance);
    if (auto hook = gCreatedHook.load()) hook(gInstance);
  }
  return gInstance;
}

CResourcePreloadManager* CResourcePreloadManager::InstanceIfCreated() { return gInstance; }

void CResourcePreloadManager::SetCreatedHook(void (*hook)(CResourcePreloadManager*)) { gCreatedHook.store(hook); }

// ---------------------------------------------------------------------------
// Scripts

void CResourcePreloadManager::PreloadTextures(const std::string& group, const std::vector<std::string>& files) {
  if (files.empty()) return;
  const std::string key = NormalizeFilePath(group);
  std::lock_guard<std::mutex> g(lock);
  if (SPreloadGroup* existing = FindGroup(key)) {
    existing->distance = 0;
    return;
  }
  SPreloadGroup added;
  added.name = key;
  for (const std::string& f : files) added.files.push_back(SPreloadFile{f});
  groups.push_back(std::move(added));
}

std::vector<std::string> CResourcePreloadManager::ParseFolder(const std::string& folder) const {
  std::vector<std::string> list;
  if (folder.empty()) return list;
  const fs::path root = lux::os::ResolvePath(folder);
  std::error_code ec;
  if (!fs::is_directory(root, ec)) return list;
  fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::error_code fileError;
    if (!it->is_regular_file(fileError)) continue;
    const uintmax_t size = it->file_size(fileError);
    // Files of 4 GiB and more are never small enough.
    if (fileError || size > UINT32_MAX) continue;
    const std::string path = it->path().string();
    const std::string ext = NormalizeFilePath(ExtractFileExtention(path));
    const bool take = (ext == "png" && size < maxSizePNG) || ((ext == "jpg" || ext == "jpeg") && size < maxSizeJPG) ||
                      (ext == "dds" && size < maxSizeDDS);
    if (take) list.push_back(NormalizeFilePath(path));
  }
  return list;
}

void CResourcePreloadManager::SetThreadResourceLoadDelay(float seconds) {
  std::lock_guard<std::mutex> g(lock);
  delay = seconds;
}

// ---------------------------------------------------------------------------
// The level screen

void CResourcePreloadManager::OnLevelScreenBuilt(const std::string& resourceFolder) {
  RequestGroup(resourceFolder);
  Purge();
  ResetLoadDelay();
}

void CResourcePreloadManager::Update(float frameTime) {
  {
    std::unique_lock<std::mutex> l(lock);
    delay -= frameTime;
    // Before the wake, so that a worker woken now decodes its next picture
    // while this thread makes the texture of the last one.
    StartUpload();
    if (delay < 0.0f) {
      delay = 0.0f;
      // The worker runs at most one picture ahead of the main thread.
      if (FrameRateGood() && pending && ready.empty()) {
        ++wakes;
        if (loadsOnMainThread) {
          LoadNext(l);
          StartUpload();
        } else {
          woken = true;
          wake.notify_one();
        }
      }
    }
  }
  ContinueUpload();
  const float fps = framesPerSecond();
  fpsSamples.push_back(fps > 0.0f ? static_cast<uint32_t>(fps) : 0u);
  if (fpsSamples.size() > fpsBufferSize) fpsSamples.pop_front();
}

bool CResourcePreloadManager::FrameRateGood() {
  if (fpsBufferSize == 0) return true;
  if (fpsSamples.size() != fpsBufferSize) return false;
  const uint64_t sum = std::accumulate(fpsSamples.begin(), fpsSamples.end(), uint64_t(0));
  const int64_t average = static_cast<int64_t>(sum / fpsSamples.size());
  const int64_t newest = fpsSamples.back();
  if (average > fpsThreshold && newest > int64_t(fpsThreshold) + 5) {
    fpsSamples.clear();
    return true;
  }
  return false;
}

void CResourcePreloadManager::StartUpload() {
  if (upload || ready.empty()) return;
  upload = std::move(ready.front());
  ready.erase(ready.begin());
  uploadTexture = nullptr;
  uploadRow = 0;
}

SPreloadFile* CResourcePreloadManager::AwaitingKeep(const SReady& item) {
  // A group purged since the worker picked the file takes nothing.
  if (SPreloadGroup* group = FindGroup(item.group))
    for (SPreloadFile& f : group->files)
      if (f.fileName == item.fileName && f.loaded && !f.kept) return &f;
  return nullptr;
}

void CResourcePreloadManager::ContinueUpload() {
  if (!upload) return;
  luxResourceBackend& backend = luxResourceBackend::Current();
  const DecodedPicture& picture = upload->picture.picture;
  if (!uploadTexture) {
    // A failed picture, a small one or one the device cannot make in steps
    // becomes its texture (or its kept failure) at once.
    const size_t bytes = picture.pixels.size() * sizeof(uint32_t);
    if (upload->decoded && uploadBytesPerUpdate > 0 && bytes > uploadBytesPerUpdate)
      uploadTexture = backend.BeginPreparedUpload(upload->picture);
    if (uploadTexture) return;  // making the texture is this frame's work; the rows come next
    std::lock_guard<std::mutex> g(lock);
    if (SPreloadFile* f = AwaitingKeep(*upload)) {
      resources.KeepPreparedTexture(f->fileName, upload->picture, upload->decoded);
      f->kept = true;
    }
    Discard();
    return;
  }
  const int rowBytes = std::max(1, picture.width) * int(sizeof(uint32_t));
  const int rows = std::max(1, int(uploadBytesPerUpdate / uint32_t(rowBytes)));
  backend.UploadPreparedRows(uploadTexture, upload->picture, uploadRow, rows);
  uploadRow += rows;
  if (uploadRow < picture.height) return;

  backend.FinishPreparedUpload(uploadTexture, upload->picture);
  std::lock_guard<std::mutex> g(lock);
  if (SPreloadFile* f = AwaitingKeep(*upload)) {
    resources.KeepLoadedTexture(f->fileName, uploadTexture);
    f->kept = true;
  } else {
    backend.FreeTexture(uploadTexture);
  }
  uploadTexture = nullptr;
  Discard();
}

void CResourcePreloadManager::Discard() {
  // Unmapping a large picture's memory costs a frame a noticeable part of a
  // millisecond: the worker frees it. Without a worker it goes here.
  if (HasWorker()) {
    spent.push_back(std::move(upload));
    wake.notify_one();
  }
  upload.reset();
}

void CResourcePreloadManager::CancelUpload() {
  if (uploadTexture) luxResourceBackend::Current().FreeTexture(uploadTexture);
  uploadTexture = nullptr;
  upload.reset();
}

void CResourcePreloadManager::RequestGroup(const std::string& name) {
  const std::string key = NormalizeFilePath(name);
  std::lock_guard<std::mutex> g(lock);
  if (SPreloadGroup* group = FindGroup(key)) group->distance = 0;
}

void CResourcePreloadManager::Purge() {
  std::lock_guard<std::mutex> g(lock);
  for (auto it = groups.begin(); it != groups.end();) {
    if (uint32_t(++it->distance) <= distanceToPurge) {
      ++it;
      continue;
    }
    for (const SPreloadFile& f : it->files)
      if (f.kept) resources.ReleaseTexture(f.fileName);
    const std::string key = it->name;
    ready.erase(std::remove_if(ready.begin(), ready.end(), [&](const auto& r) { return r->group == key; }),
                ready.end());
    if (upload && upload->group == key) CancelUpload();  // never finished, never handed out
    it = groups.erase(it);
  }
}

void CResourcePreloadManager::ResetLoadDelay() {
  std::lock_guard<std::mutex> g(lock);
  pending = true;
  delay = kStartDelay;
}

void CResourcePreloadManager::Stop() {
  std::lock_guard<std::mutex> g(lock);
  stop = true;
  wake.notify_one();
}

void CResourcePreloadManager::Shutdown() {
  Stop();
  if (worker.joinable() && worker.get_id() != std::this_thread::get_id()) worker.join();
  CancelUpload();
}

SPreloadGroup* CResourcePreloadManager::FindGroup(const std::string& key) {
  for (SPreloadGroup& group : groups)
    if (group.name == key) return &group;
  return nullptr;
}

// ---------------------------------------------------------------------------
// The worker

void CResourcePreloadManager::WorkerLoop(bool idle) {
  if (idle) LowerThisThreadsPriority();
  std::unique_lock<std::mutex> l(lock);
  for (;;) {
    // A load needs a wake from Update (which checked the frame rate), not
    // just a running-out delay: the worker also wakes to free pictures.
    wake.wait(l, [this] { return stop || !spent.empty() || (woken && pending && delay == 0.0f); });
    if (stop) return;
    if (!spent.empty()) {
      auto pictures = std::move(spent);
      spent.clear();
      l.unlock();
      pictures.clear();
      l.lock();
      progress.notify_all();
      continue;
    }
    woken = false;
    LoadNext(l);
  }
}

void CResourcePreloadManager::LoadNext(std::unique_lock<std::mutex>& l) {
  pending = false;
  // The first group, in order of creation, with a file still to load.
  std::string groupKey, fileName;
  for (const SPreloadGroup& group : groups) {
    for (const SPreloadFile& f : group.files) {
      if (f.loaded) continue;
      groupKey = group.name;
      fileName = f.fileName;
      break;
    }
    if (!fileName.empty()) break;
  }
  if (fileName.empty()) return;  // everything is loaded: pending stays false

  // The picture is read and decoded without the lock, so that the main
  // thread's Update never waits for the worker's decode.
  l.unlock();
  // A picture whose memory cannot be had is not preloaded (a Warning row):
  // it loads when a scene asks for it, and the loads go on.
  std::unique_ptr<SReady> item;
  lux::os::SurviveOutOfMemory("Preloader", "a picture is left to load when asked for", [&] {
    item = std::make_unique<SReady>();
    item->group = groupKey;
    item->fileName = fileName;
    item->decoded = luxResourceBackend::Current().PrepareTextureFile(NormalizeFilePath(fileName), item->picture);
  });
  l.lock();

  if (SPreloadGroup* group = FindGroup(groupKey)) {
    for (SPreloadFile& f : group->files) {
      if (f.loaded || f.fileName != fileName) continue;
      f.loaded = true;
      if (item && !lux::os::SurviveOutOfMemory("Preloader", "a picture is left to load when asked for",
                                               [&] { ready.push_back(std::move(item)); }))
        item.reset();
      break;
    }
  }
  pending = true;
  delay = kLoadGap;
  ++loads;
  progress.notify_all();
}

// ---------------------------------------------------------------------------
// Inspection

std::vector<CResourcePreloadManager::GroupInfo> CResourcePreloadManager::Groups() const {
  std::lock_guard<std::mutex> g(lock);
  std::vector<GroupInfo> out;
  for (const SPreloadGroup& group : groups) {
    GroupInfo info;
    info.name = group.name;
    info.distance = group.distance;
    info.files = int(group.files.size());
    for (const SPreloadFile& f : group.files) {
      info.loaded += f.loaded;
      info.kept += f.kept;
    }
    out.push_back(info);
  }
  return out;
}

float CResourcePreloadManager::GetDelay() const { return Read(delay); }
bool CResourcePreloadManager::IsPending() const { return Read(pending); }
uint64_t CResourcePreloadManager::WakeCount() const { return Read(wakes); }
uint64_t CResourcePreloadManager::LoadCount() const { return Read(loads); }

bool CResourcePreloadManager::WaitForFreed(int timeoutMs) const {
  std::unique_lock<std::mutex> l(lock);
  return progress.wait_for(l, std::chrono::milliseconds(timeoutMs), [&] { return spent.empty(); });
}

bool CResourcePreloadManager::HasUploadWork() const {
  std::lock_guard<std::mutex> g(lock);
  return upload || !ready.empty();
}

bool CResourcePreloadManager::WaitForLoads(uint64_t count, int timeoutMs) const {
  std::unique_lock<std::mutex> l(lock);
  return progress.wait_for(l, std::chrono::milliseconds(timeoutMs), [&] { return loads >= count; });
}

}  // namespace Orrery
