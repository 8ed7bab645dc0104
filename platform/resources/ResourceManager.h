// The resource manager shares textures and fonts by name through counted
// handles. The first request loads a resource, later ones share it; the last
// handle of a texture frees it. Fonts stay loaded once loaded, and the built-in
// "SystemFont" always exists. Texture look-ups and releases are safe from the
// background preloader's thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "platform/gpu/GfxTypes.h"

class luxFont;
struct PreparedTexture;

namespace Orrery {

class CRefCounter {
 public:
  CRefCounter() = default;
  virtual ~CRefCounter() = default;
  CRefCounter(const CRefCounter&) = delete;
  CRefCounter& operator=(const CRefCounter&) = delete;

  int32_t AddRef() { return refCount.fetch_add(1, std::memory_order_acq_rel) + 1; }
  int32_t DecRef() { return refCount.fetch_sub(1, std::memory_order_acq_rel) - 1; }
  int32_t GetRefCount() const { return refCount.load(std::memory_order_acquire); }

 private:
  std::atomic<int32_t> refCount{0};
};

// One shared value and its reference count. Destroying a holder does not free
// the value: its owner frees the texture or font first.
template <class T>
class CValueHolder : public CRefCounter {
 public:
  explicit CValueHolder(T v) : value(v) {}
  T value;
};

// A counted handle to a holder. Copies add a reference; the handle whose
// release brings the count to 0 tells the owner (or destroys an ownerless
// holder).
template <class T, class Owner>
class CValueHolderPointer {
 public:
  using Holder = CValueHolder<T>;
  using Callback = void (Owner::*)(Holder*);

  CValueHolderPointer() = default;
  CValueHolderPointer(Owner* o, Holder* h, Callback cb) : holder(h), owner(o), releaseCallback(cb) {
    if (holder) holder->AddRef();
  }
  CValueHolderPointer(const CValueHolderPointer& other) {
    std::lock_guard<std::mutex> g(other.lock);
    holder = other.holder;
    owner = other.owner;
    releaseCallback = other.releaseCallback;
    if (holder) holder->AddRef();
  }
  CValueHolderPointer& operator=(const CValueHolderPointer& other) {
    if (this == &other) return *this;
    // Take the new reference before dropping the old one, so assigning a
    // handle of the same holder never frees it in between.
    Holder* h;
    Owner* o;
    Callback cb;
    {
      std::lock_guard<std::mutex> g(other.lock);
      h = other.holder;
      o = other.owner;
      cb = other.releaseCallback;
      if (h) h->AddRef();
    }
    Holder* oldHolder;
    Owner* oldOwner;
    Callback oldCb;
    {
      std::lock_guard<std::mutex> g(lock);
      oldHolder = holder;
      oldOwner = owner;
      oldCb = releaseCallback;
      holder = h;
      owner = o;
      releaseCallback = cb;
    }
    Drop(oldHolder, oldOwner, oldCb);
    return *this;
  }
  ~CValueHolderPointer() { Release(); }

  T Get() const {
    std::lock_guard<std::mutex> g(lock);
    return holder ? holder->value : T();
  }
  bool IsEmpty() const {
    std::lock_guard<std::mutex> g(lock);
    return holder == nullptr;
  }
  Holder* GetHolder() const {
    std::lock_guard<std::mutex> g(lock);
    return holder;
  }
  // Drops this handle's reference; the handle is then empty.
  void Release() {
    Holder* h;
    Owner* o;
    Callback cb;
    {
      std::lock_guard<std::mutex> g(lock);
      h = holder;
      o = owner;
      cb = releaseCallback;
      holder = nullptr;
    }
    Drop(h, o, cb);
  }

 private:
  static void Drop(Holder* h, Owner* o, Callback cb) {
    if (!h) return;
    if (h->DecRef() == 0) {
      if (o && cb)
        (o->*cb)(h);
      else
        delete h;
    }
  }

  Holder* holder = nullptr;
  Owner* owner = nullptr;
  Callback releaseCallback = nullptr;
  mutable std::mutex lock;
};

class CResourceManager {
 public:
  using TextureHolder = CValueHolder<luxTexture*>;
  using FontHolder = CValueHolder<luxFont*>;
  using TextureHandle = CValueHolderPointer<luxTexture*, CResourceManager>;
  using FontHandle = CValueHolderPointer<luxFont*, CResourceManager>;

  // The process's manager, created on the first call.
  static CResourceManager* Instance();

  // A manager of its own (tests); builds "SystemFont" like the process's one.
  CResourceManager();
  ~CResourceManager();
  CResourceManager(const CResourceManager&) = delete;
  CResourceManager& operator=(const CResourceManager&) = delete;

  // The texture of that name (case and slash kind do not matter), loaded on
  // first use. A name without its extension and the file's full name give
  // the same texture, in either order (not for split "rgb.jpg" pictures). keep adds a reference owned by no handle,
  // dropped by ReleaseTexture. A file that does not load gives a handle whose Get() is null; it is not tried again
  // while a handle to it lives.
  TextureHandle GetTexture(const std::string& name, bool keep = false);
  // The texture loaded under that name, or an empty handle (none, or its load
  // failed).
  TextureHandle FindTexture(const std::string& name);
  // Makes a texture loaded elsewhere from that file the manager's texture of
  // that name (freed with its last reference). When one is already loaded
  // under the name, the given one is freed and the loaded one is shared.
  TextureHandle AdoptTexture(const std::string& name, luxTexture* texture);
  // A blank texture of that size, freed with its last handle.
  TextureHandle CreateTexture(int width, int height);
  // The background preloader's GetTexture(name, keep = true) for a picture it
  // has already decoded (decoded false: the load failed, and the failure is
  // kept like any other). A texture already loaded under that name is only
  // kept; the picture is then not used. Main thread only.
  void KeepPreparedTexture(const std::string& name, const PreparedTexture& prepared, bool decoded);
  // The same for a texture the preloader has made itself (completely): it
  // becomes the texture of that name, kept. When the name is already loaded,
  // the given texture is freed and the loaded one is kept. Main thread only.
  void KeepLoadedTexture(const std::string& name, luxTexture* texture);
  // A handle on the texture with that value when this manager holds it (loaded
  // by name or made blank); an empty handle otherwise. The value is only
  // compared, never used, so any number a script passes is safe here.
  TextureHandle FindTextureHandle(const luxTexture* texture);
  // Drops one kept reference; returns the count left (0 when it was freed or
  // the name is unknown). Only references taken with keep are dropped: a
  // texture that handles hold but nobody kept is left alone (its count is
  // returned).
  int ReleaseTexture(const std::string& name);
  // The font of that name (the name as given), loaded on first use when the
  // file exists on the disk; an empty handle otherwise. Fonts stay loaded.
  FontHandle GetFont(const std::string& name, bool keep = false);
  // Reloads every named texture's pixels in place; textures whose new
  // picture cannot be loaded or differs in size are skipped with a warning.
  void ReloadAllTextures();
  void ReleaseAll();
  int GetTotalTextureSize();

  void OnTextureReleased(TextureHolder* holder);
  void OnFontReleased(FontHolder* holder);

  // The count of a named texture's holder (-1 when it is not loaded).
  int GetTextureRefCount(const std::string& name);

 private:
  void RemoveTexture(TextureHolder* holder);      // caller holds lock
  TextureHolder* AddKeep(TextureHolder* holder);  // caller holds lock
  // The holder of the key, given the texture when it has none (or a failed
  // one); a different texture given for a loaded key is freed. Caller holds lock.
  TextureHolder* TakeTexture(const std::string& key, luxTexture* texture);
  void BuildSystemFont();

  std::unordered_map<std::string, TextureHolder*> textures;
  std::unordered_set<TextureHolder*> blanks;  // holders of CreateTexture, in no map
  // References taken with keep, per holder: the part of a holder's count
  // that ReleaseTexture may drop (the rest belongs to handles).
  std::unordered_map<TextureHolder*, int> kept;
  std::unordered_map<std::string, FontHolder*> fonts;
  std::mutex lock;
  std::mutex fontLock;
};

}  // namespace Orrery
