#pragma once
// Liveness of objects that scripts may hold.
//
// A script can keep a reference to an engine object after the engine deleted it
// (an entity destroyed and removed by the entity list, a screen's timer after the
// screen went away). Every such object derives from CLiveObject. The first time a
// reference to it is handed to a script it creates a small shared life token; the
// script side keeps the token next to the raw pointer, and the object's destructor
// marks the token dead. Every use from a script checks the token first, so a stale
// reference gives a script error instead of touching freed memory
// (see script/CheckedPointer.h and docs/scripting.md).
//
// Script references check a life slot instead of the shared token: one 32-bit
// generation per object in a dense table (CLifeSlots), compared on every use. A
// script touches many objects a frame; their slots lie side by side (400 KB for
// 100,000 objects) where the shared tokens each took a cache line of their own.
//
// Header only, and in the platform's lowest layer that has such objects (sprites
// and particle systems), so that objects of every layer above take part too.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace Orrery {

struct SLifeToken {
  bool alive = true;
};

// The table of life slots. A slot holds its object's generation: a reference
// keeps (slot, generation) and the object is alive while the slot still holds
// that generation. The object's destructor steps the generation (every reference
// to it is stale from then on) and gives the slot back for a later object, whose
// references carry the new generation. A slot whose generation would wrap
// around is never given out again, so a stale reference never matches. Slot 0
// is never given out (a reference to nothing). Slots live in chunks that never
// move, so reading one needs no lock; taking and giving back lock.
class CLifeSlots {
 public:
  using Slot = std::atomic<uint32_t>;
  static constexpr uint32_t kChunkBits = 12;
  static constexpr uint32_t kChunkSize = 1u << kChunkBits;
  static constexpr uint32_t kMaxChunks = 1u << 16;  // 268 million objects at once

  // The slot with that number (taken and not beyond the table).
  static const Slot& At(uint32_t index) {
    return sChunks[index >> kChunkBits].load(std::memory_order_acquire)[index & (kChunkSize - 1)];
  }
  static uint32_t Generation(uint32_t index) { return At(index).load(std::memory_order_relaxed); }
  static bool IsCurrent(uint32_t index, uint32_t generation) {
    return At(index).load(std::memory_order_relaxed) == generation;
  }

  // A free slot for a new object; 0 when the table is full (the object then
  // reads as deleted to scripts: safe, and 268 million objects are not made).
  static uint32_t Take() {
    std::lock_guard<std::mutex> lock(Mutex());
    std::vector<uint32_t>& free = FreeList();
    if (!free.empty()) {
      const uint32_t index = free.back();
      free.pop_back();
      return index;
    }
    static uint32_t sNext = 1;
    if (sNext >> kChunkBits >= kMaxChunks) return 0;
    const uint32_t chunk = sNext >> kChunkBits;
    if (!sChunks[chunk].load(std::memory_order_relaxed))
      sChunks[chunk].store(new Slot[kChunkSize](), std::memory_order_release);  // kept to the end
    return sNext++;
  }

  // The object of that slot is gone.
  static void Release(uint32_t index) {
    if (!index) return;
    std::lock_guard<std::mutex> lock(Mutex());
    Slot& slot = const_cast<Slot&>(At(index));
    const uint32_t next = slot.load(std::memory_order_relaxed) + 1;
    slot.store(next, std::memory_order_relaxed);
    if (next != UINT32_MAX) FreeList().push_back(index);
  }

 private:
  // Kept to the end of the process (objects may die during static destruction).
  static std::mutex& Mutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
  }
  static std::vector<uint32_t>& FreeList() {
    static auto* list = new std::vector<uint32_t>;
    return *list;
  }
  static inline std::atomic<Slot*> sChunks[kMaxChunks] = {};
};

// A reference's view of an object's life: its slot and the generation it had.
struct SLifeRef {
  uint32_t slot = 0;
  uint32_t generation = 0;
  bool IsAlive() const { return slot && CLifeSlots::IsCurrent(slot, generation); }
};

class CLiveObject {
 public:
  CLiveObject() = default;
  // A copy is a different object with its own life (and owner).
  CLiveObject(const CLiveObject&) {}
  CLiveObject& operator=(const CLiveObject&) { return *this; }
  virtual ~CLiveObject() { EndLife(); }

  // The object's life ends now, before it is deleted: every script reference
  // and every engine handle on it reads as deleted from here on, and a
  // reference made later is born dead. Its teardown calls this first, so that
  // no script run by the teardown (a notice to another object) can reach the
  // object it is taking apart, or hand it back to the engine. Once is enough;
  // the destructor does it for an object whose teardown did not.
  void EndLife() {
    if (mLifeEnded) return;
    mLifeEnded = true;
    if (mLifeToken) mLifeToken->alive = false;
    CLifeSlots::Release(mLifeSlot);
    mLifeSlot = 0;
  }
  bool IsLifeEnded() const { return mLifeEnded; }

  // The token shared with every script reference to this object; created on first use.
  const std::shared_ptr<SLifeToken>& GetLifeToken() const {
    if (!mLifeToken) {
      mLifeToken = std::make_shared<SLifeToken>();
      mLifeToken->alive = !mLifeEnded;
    }
    return mLifeToken;
  }

  // The life slot script references check (CLifeSlots); taken on first use.
  // After EndLife it is no slot: the reference reads as deleted.
  SLifeRef GetLifeRef() const {
    if (mLifeEnded) return SLifeRef{};
    if (!mLifeSlot) mLifeSlot = CLifeSlots::Take();
    return SLifeRef{mLifeSlot, mLifeSlot ? CLifeSlots::Generation(mLifeSlot) : 0};
  }

  // True while the script value that made the object (a bound constructor,
  // script/CheckedPointer.h) owns it: Lua's collector deletes it then. Kept on
  // the object, not in that script value, so that whatever takes the object
  // (the entity list, through any script value of it) ends the script's
  // ownership, and the object never has two owners.
  bool IsScriptOwned() const { return mScriptOwned; }
  void SetScriptOwned(bool owned) { mScriptOwned = owned; }

 private:
  mutable std::shared_ptr<SLifeToken> mLifeToken;
  mutable uint32_t mLifeSlot = 0;
  bool mScriptOwned = false;
  bool mLifeEnded = false;
};

// A non-owning handle on a live object that knows when the object was deleted:
// Get() gives null from then on (for engine code that keeps objects it does not own).
template <class T>
class CLiveHandle {
 public:
  CLiveHandle() = default;
  explicit CLiveHandle(T* object) : mObject(object) {
    if (object) mToken = object->GetLifeToken();
  }
  T* Get() const { return mToken && mToken->alive ? mObject : nullptr; }
  // The same object (also after its deletion): compares the life tokens.
  bool Is(const CLiveHandle& other) const { return mToken && mToken == other.mToken; }

 private:
  T* mObject = nullptr;
  std::shared_ptr<SLifeToken> mToken;
};

}  // namespace Orrery
