// The background texture preloader: loads a level's pictures ahead of need, a
// few at a time while the game runs smoothly, so that they are already in the
// resource manager when the level asks for them.
//
// Scripts name groups of texture files (usually every picture of a level's
// folder, listed by ParseFolder). A worker thread reads and decodes one picture
// per wake into memory; the main thread makes the texture from it (one thread
// owns the graphics device) a band of rows per Update, so that no frame pays for
// a whole large picture, and only the finished texture goes to the resource
// manager, which keeps it (a keep reference) until the group is purged. The
// worker may decode the next picture while the main thread makes the last one,
// but never runs further ahead than that.
//
// What a level screen does:
//   construction:  OnLevelScreenBuilt(resource folder)
//                  (= RequestGroup(folder); Purge(); ResetLoadDelay())
//   every frame:   Update(frame time)
// Loading starts 3 s of level frame time after ResetLoadDelay, one texture at a
// time, at least 0.3 s of frame time apart, and only while the measured frame
// rate stays above the threshold. Groups that no level renewed during the last
// few constructions (distance to purge, 4) are purged.
//
// The worker exists only on machines with more than one processor and runs at
// idle priority. Where its thread cannot be started (no memory for its stack, the
// process's thread limit) the main thread does its work in Update, one picture
// per wake, with a Warning row saying so. It takes the preloader's lock, then (through the resource
// manager) the manager's lock; nothing takes them in the other order.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/LiveObject.h"
#include "platform/gpu/GfxTypes.h"

namespace Orrery {

class CResourceManager;

struct SPreloadFile {
  std::string fileName;  // as the script gave it
  bool loaded = false;   // the worker has decoded it (or failed to)
  bool kept = false;     // the resource manager holds it with a keep reference
};

struct SPreloadGroup {
  std::string name;  // normalised (backslashes, lower case)
  std::vector<SPreloadFile> files;
  int distance = 0;  // purges since the group was last requested
};

// Scripts hold the one preloader ("GResourcePreloadManager"): a live object,
// so a use after it went at the process's end is a script error.
class CResourcePreloadManager : public CLiveObject {
 public:
  // Where the preloader's figures come from; tests inject them.
  struct Options {
    unsigned processors = 0;                 // 0: the machine's count
    std::function<float()> framesPerSecond;  // empty: the platform's measured rate
    CResourceManager* resources = nullptr;   // null: the process's manager
    bool idleWorker = true;                  // the worker at idle priority
    // Bytes of pixels the main thread writes into a texture per Update
    // (at least one row); 0: the whole picture in one Update.
    uint32_t uploadBytesPerUpdate = kUploadBytesPerUpdate;
  };

  static constexpr uint32_t kUploadBytesPerUpdate = 256 * 1024;

  static constexpr float kStartDelay = 3.0f;  // after ResetLoadDelay
  static constexpr float kLoadGap = 0.3f;     // after each load

  CResourcePreloadManager() : CResourcePreloadManager(Options()) {}
  explicit CResourcePreloadManager(Options options);
  // Stops the worker and waits for it.
  ~CResourcePreloadManager();
  CResourcePreloadManager(const CResourcePreloadManager&) = delete;
  CResourcePreloadManager& operator=(const CResourcePreloadManager&) = delete;

  // The process's preloader, created on the first call; lives until the
  // process ends.
  static CResourcePreloadManager* GetPreloadManager();
  // The process's preloader when it has been created, else null.
  static CResourcePreloadManager* InstanceIfCreated();
  // Called when the process's preloader is created (the script binding
  // publishes it as the global "GResourcePreloadManager").
  static void SetCreatedHook(void (*hook)(CResourcePreloadManager*));

  // --- scripts ---
  // Records a group of files; a group of that name (letter case and slash
  // kind do not matter) is renewed instead and the new list ignored. Does
  // not start loading: that waits for the next ResetLoadDelay.
  void PreloadTextures(const std::string& group, const std::vector<std::string>& files);
  // Every picture under the folder (subfolders included) small enough to
  // preload: "png", "jpg"/"jpeg" and "dds" files below their size limits,
  // as normalised paths. Empty for an empty name or a missing folder.
  std::vector<std::string> ParseFolder(const std::string& folder) const;
  void SetMaxSizePNG(uint32_t bytes) { maxSizePNG = bytes; }
  void SetMaxSizeJPG(uint32_t bytes) { maxSizeJPG = bytes; }
  void SetMaxSizeDDS(uint32_t bytes) { maxSizeDDS = bytes; }
  // The countdown now running (ResetLoadDelay sets 3 s again).
  void SetThreadResourceLoadDelay(float seconds);
  void SetFPSThrashold(uint32_t fps) { fpsThreshold = int32_t(fps); }
  void SetDistanceToPurge(uint32_t count) { distanceToPurge = count == 0 ? 1 : count; }
  void SetFPSBufferSize(uint32_t samples) { fpsBufferSize = samples; }

  // --- the level screen ---
  void OnLevelScreenBuilt(const std::string& resourceFolder);
  // Once per frame on the main thread: counts the delay down, wakes the
  // worker when it may load, and writes the next band of the texture being
  // made from what the worker decoded.
  void Update(float frameTime);
  // The group of that name is renewed (distance 0); an unknown name does nothing.
  void RequestGroup(const std::string& name);
  // Every group grows one step older; groups older than the distance to
  // purge give their textures back and are removed.
  void Purge();
  // Loading may start again after 3 s.
  void ResetLoadDelay();
  // Ends the worker: at once when it waits, after its load when it loads.
  void Stop();
  // Stop and wait for the worker to end; a texture still being made is freed.
  // Main thread.
  void Shutdown();

  // --- inspection ---
  bool HasWorker() const { return worker.joinable(); }
  // The worker's thread could not be started: Update loads the pictures.
  bool LoadsOnMainThread() const { return loadsOnMainThread; }
  struct GroupInfo {
    std::string name;
    int distance = 0;
    int files = 0, loaded = 0, kept = 0;
  };
  std::vector<GroupInfo> Groups() const;
  float GetDelay() const;
  bool IsPending() const;
  uint32_t GetDistanceToPurge() const { return distanceToPurge; }
  int32_t GetFPSThreshold() const { return fpsThreshold; }
  uint32_t GetFPSBufferSize() const { return fpsBufferSize; }
  // Times Update woke the worker, and pictures the worker has finished.
  uint64_t WakeCount() const;
  uint64_t LoadCount() const;
  // A decoded picture waits for the main thread, or its texture is being made.
  bool HasUploadWork() const;
  // A large picture's texture has been made and its rows are being written.
  bool IsWritingTexture() const { return uploadTexture != nullptr; }
  // Waits until the worker has freed the pictures the main thread is done
  // with (false after the time-out, in milliseconds).
  bool WaitForFreed(int timeoutMs) const;
  // Waits until the worker has finished that many pictures in all (false
  // after the time-out, in milliseconds).
  bool WaitForLoads(uint64_t count, int timeoutMs) const;

 private:
  struct SReady;

  void WorkerLoop(bool idle);
  // Reads and decodes the next file to load (the lock released meanwhile):
  // the worker's step, or the main thread's without a worker. Under lock.
  void LoadNext(std::unique_lock<std::mutex>& l);
  bool FrameRateGood();                            // main thread, under lock
  void StartUpload();                              // main thread, under lock
  void ContinueUpload();                           // main thread
  SPreloadFile* AwaitingKeep(const SReady& item);  // under lock
  void CancelUpload();                             // main thread
  void Discard();                                  // main thread, under lock: the finished picture goes
  SPreloadGroup* FindGroup(const std::string& key);
  template <class T>
  T Read(const T& field) const {  // a field shared with the worker
    std::lock_guard<std::mutex> g(lock);
    return field;
  }

  CResourceManager& resources;
  std::function<float()> framesPerSecond;

  std::vector<SPreloadGroup> groups;
  int32_t fpsThreshold = 40;
  bool pending = false;
  std::thread worker;
  bool loadsOnMainThread = false;  // set in the constructor only
  mutable std::mutex lock;         // groups, pending, delay, stop, ready, counters
  std::condition_variable wake;
  mutable std::condition_variable progress;
  bool stop = false;
  bool woken = false;  // Update has woken the worker for a load
  float delay = kStartDelay;
  uint32_t maxSizePNG = 500000;
  uint32_t maxSizeJPG = 300000;
  uint32_t maxSizeDDS = 2000000;
  uint32_t distanceToPurge = 4;
  uint32_t fpsBufferSize = 10;
  std::deque<uint32_t> fpsSamples;             // main thread only
  std::vector<std::unique_ptr<SReady>> ready;  // decoded, waiting for the main thread
  uint32_t uploadBytesPerUpdate;
  // The picture being made into a texture (main thread; set under lock).
  std::unique_ptr<SReady> upload;
  luxTexture* uploadTexture = nullptr;         // not handed out before it is finished
  int uploadRow = 0;                           // next row to write
  std::vector<std::unique_ptr<SReady>> spent;  // finished pictures the worker frees
  uint64_t wakes = 0, loads = 0;
};

}  // namespace Orrery
