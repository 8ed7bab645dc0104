// A resource backend without GPU for font and resource-manager tests: textures
// are counted tokens with a size, resources come from a map, drawn quads and log
// lines are recorded.
#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/files/FilePath.h"
#include "platform/pictures/TextureLoad.h"
#include "platform/resources/ResourceBackend.h"

class FakeResourceBackend : public luxResourceBackend {
 public:
  struct Texture {
    std::string name;
    int width = 256, height = 256;
    std::vector<uint32_t> pixels;
    int rowsWritten = -1;   // -1: made whole; else made in steps, rows so far
    bool finished = false;  // a texture made in steps was finished
  };

  FakeResourceBackend() { previous = luxResourceBackend::Install(this); }
  ~FakeResourceBackend() override { luxResourceBackend::Install(previous); }

  luxTexture* LoadTexture(const char* nameOrData, uint32_t size, bool) override {
    std::lock_guard<std::mutex> g(mutex);
    std::string name = size ? std::string("<memory>") : std::string(nameOrData);
    ++loadCalls[name];
    if (failing.count(name)) return nullptr;
    return Make(name, 512, 512);
  }
  luxTexture* LoadTextureFile(const std::string& name) override {
    std::lock_guard<std::mutex> g(mutex);
    ++loadCalls[name];
    if (failing.count(name)) return nullptr;
    auto it = sizes.find(name);
    return Make(name, it == sizes.end() ? 64 : it->second.first, it == sizes.end() ? 64 : it->second.second);
  }
  // As the platform's: letter case and slashes do not matter.
  std::string TextureFileOf(const std::string& name) override {
    std::lock_guard<std::mutex> g(mutex);
    auto it = fileOf.find(NormalizeFilePath(name));
    return it == fileOf.end() ? name : it->second;
  }
  // The preloader's two steps: the threads they run on are recorded, and a
  // test may hold the first step (prepareGate runs inside it).
  bool PrepareTextureFile(const std::string& name, PreparedTexture& out) override {
    {
      std::lock_guard<std::mutex> g(mutex);
      prepareThreads.insert(std::this_thread::get_id());
      prepared.push_back(name);
    }
    if (prepareGate) prepareGate(name);
    out.loadPath = name;
    std::lock_guard<std::mutex> g(mutex);
    auto size = pictureSizes.find(name);
    if (size != pictureSizes.end()) {
      // Pixel value = row number, so that a texture shows which rows reached it.
      const int w = size->second.first, h = size->second.second;
      out.picture.width = w;
      out.picture.height = h;
      out.picture.pixels.resize(size_t(w) * size_t(h));
      for (int y = 0; y < h; ++y) std::fill_n(out.picture.pixels.begin() + size_t(y) * size_t(w), w, uint32_t(y));
    }
    return !failing.count(name);
  }
  // The second step in bands, when stepUploads is set: the texture records
  // the rows written and whether it was finished.
  luxTexture* BeginPreparedUpload(const PreparedTexture& p) override {
    std::lock_guard<std::mutex> g(mutex);
    if (!stepUploads) return nullptr;
    uploadThreads.insert(std::this_thread::get_id());
    ++loadCalls[p.loadPath];
    luxTexture* t = Make(p.loadPath, p.picture.width, p.picture.height);
    live[t]->rowsWritten = 0;
    return t;
  }
  bool UploadPreparedRows(luxTexture* t, PreparedTexture& p, int firstRow, int rows) override {
    std::lock_guard<std::mutex> g(mutex);
    uploadThreads.insert(std::this_thread::get_id());
    auto it = live.find(t);
    if (it == live.end() || firstRow != it->second->rowsWritten) return false;  // in order, no gaps
    rows = std::min(rows, p.picture.height - firstRow);
    std::copy_n(p.picture.pixels.begin() + size_t(firstRow) * size_t(p.picture.width),
                size_t(rows) * size_t(p.picture.width),
                it->second->pixels.begin() + size_t(firstRow) * size_t(p.picture.width));
    it->second->rowsWritten += rows;
    return true;
  }
  void FinishPreparedUpload(luxTexture* t, PreparedTexture&) override {
    std::lock_guard<std::mutex> g(mutex);
    auto it = live.find(t);
    if (it != live.end()) it->second->finished = true;
  }
  luxTexture* UploadPreparedTexture(const PreparedTexture& p) override {
    std::lock_guard<std::mutex> g(mutex);
    uploadThreads.insert(std::this_thread::get_id());
    ++loadCalls[p.loadPath];
    return Make(p.loadPath, 64, 64);
  }
  luxTexture* CreateTexture(int w, int h) override {
    std::lock_guard<std::mutex> g(mutex);
    return Make("<blank>", w, h);
  }
  void FreeTexture(luxTexture* t) override {
    std::lock_guard<std::mutex> g(mutex);
    if (!t) return;
    auto it = live.find(t);
    if (it == live.end()) {
      ++badFrees;
      return;
    }
    live.erase(it);
    ++frees;
  }
  int TextureWidth(luxTexture* t) override {
    auto* x = Find(t);
    return x ? x->width : 1;
  }
  int TextureHeight(luxTexture* t) override {
    auto* x = Find(t);
    return x ? x->height : 1;
  }
  int TextureByteSize(luxTexture* t) override {
    auto* x = Find(t);
    return x ? x->width * x->height * 4 : 0;
  }
  uint32_t* LockTexture(luxTexture* t, bool) override {
    auto* x = Find(t);
    return x ? x->pixels.data() : nullptr;
  }
  void UnlockTexture(luxTexture*) override {}
  bool ReadResource(const std::string& name, std::string& out) override {
    auto it = resources.find(name);
    if (it == resources.end()) return false;
    out = it->second;
    return true;
  }
  bool FileExists(const std::string& name) override;
  void WriteLog(const std::string& line) override {
    std::lock_guard<std::mutex> g(mutex);
    log.push_back(line);
  }
  void DrawQuad(const luxQuadRecord& q) override { quads.push_back(q); }

  Texture* Find(luxTexture* t) {
    std::lock_guard<std::mutex> g(mutex);
    auto it = live.find(t);
    return it == live.end() ? nullptr : it->second.get();
  }
  // The live texture last made for that name, or null.
  Texture* Named(const std::string& name) {
    std::lock_guard<std::mutex> g(mutex);
    Texture* found = nullptr;
    for (auto& entry : live)
      if (entry.second->name == name) found = entry.second.get();
    return found;
  }
  size_t LiveTextures() {
    std::lock_guard<std::mutex> g(mutex);
    return live.size();
  }
  int Loads(const std::string& name) {
    std::lock_guard<std::mutex> g(mutex);
    return loadCalls[name];
  }

  std::set<std::thread::id> prepareThreads, uploadThreads;  // guarded by mutex
  std::vector<std::string> prepared;                        // guarded by mutex
  std::function<void(const std::string&)> prepareGate;

  std::map<std::string, std::string> resources;
  std::set<std::string> failing;
  std::map<std::string, std::pair<int, int>> sizes;
  std::map<std::string, std::pair<int, int>> pictureSizes;  // decoded pictures of the first step
  bool stepUploads = false;
  std::map<std::string, std::string> fileOf;  // normalised texture name -> the file it loads (default: itself)
  std::vector<std::string> log;
  std::vector<luxQuadRecord> quads;
  int frees = 0, badFrees = 0;

  std::mutex mutex;

 private:
  luxTexture* Make(const std::string& name, int w, int h) {
    auto t = std::make_unique<Texture>();
    t->name = name;
    t->width = w;
    t->height = h;
    t->pixels.assign(size_t(w) * size_t(h), 0);
    luxTexture* handle = reinterpret_cast<luxTexture*>(t.get());
    live[handle] = std::move(t);
    return handle;
  }

  std::map<luxTexture*, std::unique_ptr<Texture>> live;
  std::map<std::string, int> loadCalls;
  luxResourceBackend* previous = nullptr;
};
