#pragma once
// The engine's entity list: owns every entity, updates the live ones each frame,
// deletes the destroyed ones, and draws the visible ones in layer-then-depth order.

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "platform/gpu/GfxTypes.h"

namespace SOLVFramework {
class CEntity;

// Where an entity's kept quad lies relative to its screen position
// (CEntity::BuildQuad): corner i is exactly (offset[2i] + screen x,
// offset[2i+1] + screen y) for as long as only positions (the entity's own or
// its parents') change. After a move (CEntity::MarkDrawMoved) the entity list
// places the kept quad at the new screen position itself.
struct QuadPlace {
  float offset[8];
};
}  // namespace SOLVFramework

class CEntityManager {
 public:
  using CEntity = SOLVFramework::CEntity;

  // The newest entity list becomes the process's entity list (Get), which new
  // entities join; the engine root creates exactly one.
  CEntityManager();
  ~CEntityManager();
  CEntityManager(const CEntityManager&) = delete;
  CEntityManager& operator=(const CEntityManager&) = delete;

  // The entity list of the running engine, or null before it exists.
  static CEntityManager* Get();

  // Appends to the pending queue; the caller calls OnAddedToEngine itself. An
  // entity the list holds already (CEntity::IsInEntityList) is not taken a
  // second time (it would be deleted twice): false, and nothing changes.
  bool Queue(CEntity* e);
  // Queue, then e->OnAddedToEngine() (not for an entity the list holds already).
  bool AddEntity(CEntity* e);
  // Takes a queued entity back; the list no longer owns it.
  void RemovePending(CEntity* e);

  void Update(float dt);
  void Render();

  void SortRenderList();
  static bool CompareRenderOrder(const CEntity* a, const CEntity* b);
  void AddToRenderList(CEntity* e);
  void RemoveFromRenderList(CEntity* e);
  void SetRenderOrderDirty() { mRenderOrderDirty = true; }
  // The entity in that render slot draws something else now (CEntity::MarkDrawChanged).
  void QuadChanged(size_t slot) {
    if (slot < mQuadState.size()) mQuadState[slot] = kQuadChanged;
  }
  // Only its screen position changed (CEntity::MarkDrawMoved): a kept quad is
  // placed again; a quad to be built this frame is built as planned. An entity
  // without a parent gives its new screen position (its local one), which the
  // walk then places the quad at without reading the entity.
  void QuadMoved(size_t slot) {
    if (slot >= mQuadState.size()) return;
    uint8_t& state = mQuadState[slot];
    if (state == kQuadKept || state == kQuadMovedTo)
      state = kQuadMoved;
    else if (state != kQuadMoved && state != kQuadSteady)
      state = kQuadChanged;
  }
  void QuadMovedTo(size_t slot, float x, float y) {
    if (slot >= mQuadState.size()) return;
    uint8_t& state = mQuadState[slot];
    if ((state == kQuadKept || state == kQuadMoved || state == kQuadMovedTo) && slot < mMovedTo.size()) {
      state = kQuadMovedTo;
      mMovedTo[slot] = {x, y};
    } else if (state != kQuadSteady) {
      state = kQuadChanged;
    }
  }
  bool IsRenderOrderDirty() const { return mRenderOrderDirty; }

  // Focus stack: it holds an entity at most once. Pushing an entity that is
  // already on the stack moves it to the top; a null entity is ignored, and an
  // entity being deleted (CEntity::IsBeingDeleted) is refused: false. Each
  // operation changes the stack first and gives its notices after (the old
  // top's OnFocusLost, then the new top's OnFocusGained): a notice runs
  // scripts, which may move the focus again, and each finds the stack as it
  // is. A notice goes only to an entity that is still alive and, for a gain,
  // still the top, so nothing is told of a change a script has undone.
  bool PushFocus(CEntity* e);
  void PopFocus(CEntity* e);
  CEntity* GetFocus() const { return mFocus.empty() ? nullptr : mFocus.back(); }
  const std::list<CEntity*>& GetFocusStack() const { return mFocus; }

  CEntity* FindEntityByName(const std::string& name) const;
  void DestroyEntityByName(const std::string& name);
  void DestroyEntity(CEntity* e);

  // Writes the entity tree into the HTML game log.
  void PrintHierarchy() const;
  // The lines PrintHierarchy writes, each one log entry.
  void DumpHierarchy(std::vector<std::string>& lines) const;
  void DumpEntity(const CEntity* e, int depth, std::vector<std::string>& lines) const;

  // Inspection (tests, diagnostics).
  const std::vector<CEntity*>& GetEntities() const { return mEntities; }
  const std::vector<CEntity*>& GetPending() const { return mPending; }
  // The render list in drawing order (as of the last sort), without removed slots.
  std::vector<CEntity*> GetRenderList() const;
  bool IsPending(const CEntity* e) const;

  // Takes an entity whose teardown began (CEntity::BeginTeardown) out of the
  // focus stack and the render list, so that no list keeps a pointer to it.
  // It calls no script: when it was the top of the focus stack, the entity
  // below gets its OnFocusGained at the next Update, after the deletions.
  void Forget(CEntity* e);

  // The end of the game: the list stops drawing and moving the focus, and
  // deletes every entity it holds, each after its last notices
  // (CEntity::OnBeforeDelete). Entities those notices make are deleted in the
  // next round, up to `rounds` rounds. True when the list holds nothing any
  // more. The destructor does this for a list still holding entities.
  bool DeleteAll(int rounds);

 private:
  void RemoveFromFocusStack(CEntity* e);
  // The focus notice a teardown left to give (Forget): the top gets its OnFocusGained.
  void GiveDueFocus();
  void CompactRenderList();
  // An entity's last notices, then its deletion; one whose notices asked for a
  // collection (CScriptHost::AskCollection) waits for FinishDeletions.
  void DeleteEntity(CEntity* e);
  // The end of a deletion pass: the collections asked for, once for all, then
  // the deletion of the entities that waited for them.
  void FinishDeletions();

  std::vector<CEntity*> mEntities;
  std::vector<CEntity*> mRenderList;  // null slots are removed entries
  // Per render slot: what the walk knows of the entity's drawing (CEntity::BuildQuad).
  // An entity that changed is drawn from a quad built that frame; one that then
  // stays unchanged for a frame has its quad kept in mQuads (a contiguous array
  // the walk streams through, touching neither the entity nor its picture) and
  // drawn from there until it changes again. A kept quad whose entity only moved
  // is placed at the new screen position from the corner offsets kept beside it
  // (mQuadPlaces), without asking the entity to build it.
  enum : uint8_t {
    kQuadChanged,  // changed since the last frame (or new in the slot): build, draw
    kQuadSteady,   // unchanged for one frame: build into mQuads, then keep it
    kQuadKept,     // mQuads holds the quad to draw
    kQuadMoved,    // mQuads holds the quad, placed at an old screen position
    kQuadMovedTo,  // the same, and mMovedTo holds the new screen position
    kNothingKept,  // draws nothing
    kRenders,      // only its Render draws it
  };
  std::vector<uint8_t> mQuadState;
  std::vector<luxQuadRecord> mQuads;
  std::vector<SOLVFramework::QuadPlace> mQuadPlaces;  // beside mQuads (slots kQuadKept, kQuadMoved...)
  struct MovedTo {
    float x, y;
  };
  std::vector<MovedTo> mMovedTo;         // beside mQuads (slots kQuadMovedTo)
  SOLVFramework::QuadPlace mBuiltPlace;  // beside mBuiltQuad
  luxQuadRecord mBuiltQuad;              // the quad of a changed entity
  std::vector<CEntity*> mPending;
  std::vector<CEntity*> mAwaitingCollection;  // notified, deleted after the collection they asked for
  std::vector<CEntity*> mTakingIn;            // scratch for the taking-in phase
  struct SortKey {
    float layer;
    float z;
    CEntity* e;
  };
  std::vector<SortKey> mSortKeys;  // scratch for sorting
  std::list<CEntity*> mFocus;
  // CEntity::DestroyStamp() at the start of the last walk for dead entities, and
  // whether an entity taken in since was already dead: the next update walks
  // again only then.
  uint64_t mSweptAt = ~uint64_t{0};
  // The places in mEntities of the entities that were active when it was made;
  // made again after an entity joins or leaves, or any entity's active flag
  // changed (CEntity::ActiveStamp moved on from mActiveListAt).
  std::vector<size_t> mActiveList;
  bool mActiveListStale = true;
  uint64_t mActiveListAt = 0;
  bool mDeadTakenIn = false;
  bool mRenderOrderDirty = false;
  bool mRenderListHoles = false;
  bool mShuttingDown = false;
  bool mFocusGainDue = false;  // the top lost the entity above it without a notice (Forget)
  CEntityManager* mPrevious = nullptr;
};
