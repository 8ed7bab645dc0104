#pragma once
// The base of every scene object and the parent-child tree that composes their
// position, depth, angle, scale and opacity on the way to the screen.

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "platform/core/LiveObject.h"
#include "platform/core/luxTypes.h"

class CEntityManager;
struct luxQuadRecord;

namespace SOLVFramework {

struct QuadPlace;

// Counts the entity objects that exist (constructed and not yet deleted). It
// holds nothing and has no table of virtual functions, so it takes no room in
// an entity (the entity is deleted through its own virtual destructor).
class CCountBase {
 public:
  CCountBase() { ++sLiveCount; }
  CCountBase(const CCountBase&) { ++sLiveCount; }
  static int GetLiveCount() { return sLiveCount; }

 protected:
  ~CCountBase() { --sLiveCount; }

 private:
  static int sLiveCount;
};

class CEntity : public CCountBase, public Orrery::CLiveObject {
 public:
  using ChildList = std::list<CEntity*>;

  CEntity();
  virtual ~CEntity();
  CEntity(const CEntity&) = delete;
  CEntity& operator=(const CEntity&) = delete;

  // --- virtual operations -------------------------------------------------
  virtual void Update(float dt) {}
  virtual void Render() {}
  // False once Destroy was called: the entity list deletes it at its next update
  // (it looks for dead entities only after a Destroy, see DestroyStamp).
  virtual bool IsAlive() const { return !mDestroyed; }
  virtual void Hide();
  virtual void Show();
  virtual void Stop() { mPaused = true; }
  virtual void Go() { mPaused = false; }
  virtual void OnFocusGained() {}
  virtual void OnFocusLost() {}
  virtual void OnAddedToEngine() {}
  virtual void OnAttached() {}
  virtual void OnPositionChanged();
  virtual void OnScaleChanged();
  virtual void UpdateRenderState();
  virtual void SetDebugString(std::string text) { mDebugString = std::move(text); }
  virtual const std::string& GetDebugString() const { return mDebugString; }
  virtual void OnChildDestroyed(CEntity* destroyed);
  // Called by the entity list right before it deletes the entity, while every
  // derived part still exists (screens give their last notices here).
  virtual void OnBeforeDelete() {}
  // A movie: the application pauses it while the window has no focus.
  virtual bool IsMovie() const { return false; }

  // How the entity list may draw the entity without calling Render. kRender (the
  // default): only Render draws it. Otherwise the entity fills `quad` with the
  // one quad its Render would draw now (kQuad, kQuadOnce), or says that Render
  // would draw nothing (kNothing). After kQuad and kNothing the list draws the
  // kept result again, without asking, until MarkDrawChanged is called for the
  // entity: an entity that answers so calls it on every change of what it draws
  // that the entity's own setters do not already report. kQuadOnce is drawn for
  // this frame only.
  // With kQuad the entity also fills `place` (see QuadPlace in
  // framework/EntityManager.h).
  enum class QuadDraw { kRender, kNothing, kQuad, kQuadOnce };
  virtual QuadDraw BuildQuad(luxQuadRecord& quad, QuadPlace& place) { return QuadDraw::kRender; }
  // What this entity and its subtree draw changed: the entity list draws none of
  // them from a kept quad again. Every local value, flag and tree change of an
  // entity reports itself.
  void MarkDrawChanged();
  // Only the screen position of this entity and its subtree changed (a move):
  // kept quads are placed again at the new positions, nothing else is rebuilt.
  void MarkDrawMoved();

  // --- local values -------------------------------------------------------
  float GetX() const { return mX; }
  float GetY() const { return mY; }
  float GetZ() const { return mZ; }
  float GetAngle() const { return mAngle; }
  float GetOpacity() const { return mOpacity; }
  float GetScaleX() const { return mScaleX; }
  float GetScaleY() const { return mScaleY; }
  float GetScale() const { return mScaleX > mScaleY ? mScaleX : mScaleY; }
  float GetOwnLayer() const { return mLayer; }
  luxVector GetPosition() const { return luxVector(mX, mY); }
  luxVector GetPos() const { return luxVector(mX, mY); }

  void SetX(float x);
  void SetY(float y);
  void SetXY(float x, float y);
  void SetZ(float z);
  void SetLayer(float layer);
  void SetAngle(float angle) {
    mAngle = angle;
    Changed();
  }
  void SetOpacity(float opacity);
  void SetScaleX(float s);
  void SetScaleY(float s);
  void SetScale(float s);

  const std::string& GetName() const { return mName; }
  void SetName(const std::string& name) { mName = name; }
  CEntity* GetParent() const { return mParent; }
  bool HasChilds() const { return mHasChildren; }
  const ChildList& GetChildren() const { return mChildren; }
  CEntityManager* GetEntityManager() const { return mManager; }

  // --- screen values (composed through the parents) ------------------------
  float GetScrX() const;
  float GetScrY() const;
  float GetScrZ() const;
  float GetScrAngle() const;
  float GetScrScaleX() const;
  float GetScrScaleY() const;
  float GetScrOpacity() const;
  float GetScrXUnrotated() const;
  float GetScrYUnrotated() const;
  float GetMaxScrScale() const;
  float GetLayer() const;  // the effective layer

  // The setters leave a value unchanged when the parent's screen scale or
  // opacity on that axis is 0 (there is no local value that gives the result).
  void SetScrXY(float x, float y);
  void SetScrX(float x);
  void SetScrY(float y);
  void SetScrZ(float z);
  void SetScrAngle(float a);
  void SetScrScaleX(float s);
  void SetScrScaleY(float s);
  void SetScrScale(float s);
  void SetScrOpacity(float o);

  // --- flags ---------------------------------------------------------------
  void SetVisible(bool visible);
  void SetActive(bool active);
  bool IsHidden() const;
  bool IsPaused() const;
  bool IsVisible() const;
  bool IsActive() const;
  bool IsDestroyed() const { return mDestroyed; }
  // True from the moment the entity's deletion begins (its last notices,
  // CEntity::OnBeforeDelete) to its end. Such an entity takes the focus and the
  // place of the current screen no more: it would stay there after it is gone.
  bool IsBeingDeleted() const { return mDeleting || IsLifeEnded(); }
  bool GetOwnVisible() const { return mVisible; }
  bool GetOwnHidden() const { return mHidden; }
  bool GetOwnPaused() const { return mPaused; }
  bool GetOwnActive() const { return mActive; }

  // Calls fn(child) for each child the entity has now that is still alive when
  // its turn comes. For walks whose calls may run scripts (a button's Stop runs
  // its leave handler): a script may delete a later child (the script's own,
  // collected), which is then skipped; the entity keeps no pointer of the walk.
  template <class Fn>
  void ForEachLiveChild(Fn fn) const;

  // --- tree ----------------------------------------------------------------
  // Attaches under parent. A null parent changes nothing. Attaching under the
  // entity itself or one of its descendants would close a cycle: it is refused
  // and false is returned.
  bool AttachTo(CEntity* parent);
  void Detach();
  // True when `other` is this entity or lies in its subtree.
  bool IsSelfOrAncestorOf(const CEntity* other) const;
  std::string GetFullName() const;

  // --- destruction ---------------------------------------------------------
  void Destroy();
  // Steps with every Destroy of any entity: the entity list walks its entities
  // for dead ones only when it changed since its last walk.
  static uint64_t DestroyStamp() { return sDestroyStamp; }
  // Steps whenever any entity becomes active or inactive (SetActive).
  static uint64_t ActiveStamp() { return sActiveStamp; }
  void DestroyChildren();
  void DestroyEffectors();

  // --- who deletes it ------------------------------------------------------
  // True from the moment the entity list takes the entity (queued, then held
  // in its list) until it deletes it or gives it back (RemovePending): the
  // list deletes it then, and takes it no second time.
  bool IsInEntityList() const { return mInEntityList; }
  // The object that holds this entity outside the entity list and deletes it
  // (a composition element's sequence, a vertex entity's mesh, an element's
  // own effector); null for an entity the entity list or a script's value owns.
  const CEntity* GetOwnerObject() const { return mOwnerObject; }
  // The owner takes the entity over from a script's value that made it.
  void SetOwnerObject(const CEntity* owner) {
    mOwnerObject = owner;
    if (owner) SetScriptOwned(false);
  }

 private:
  friend class ::CEntityManager;

  // The start of the entity's teardown, before anything of it can run a
  // script: its life ends (every script reference and engine handle on it
  // reads as deleted, so no script can hand it back to the engine) and it
  // leaves `list`'s focus stack and render list without notices (the entity
  // below on the focus stack is told at the list's next update). The entity
  // list calls it after the entity's last notices; the destructor calls it for
  // an entity another owner deletes (the script's collector). Once is enough.
  void BeginTeardown(CEntityManager* list);

  // The composed screen values. They are kept until any entity's local value or
  // place in a tree changes (every such change steps sChangeStamp), so a frame's
  // drawing composes each entity once, from its parent's kept values.
  struct ScreenFrame {
    float x = 0, y = 0, z = 0, angle = 0, scaleX = 1, scaleY = 1, opacity = 1;
    float ux = 0, uy = 0;  // unrotated position
    float cs = 1, sn = 0;  // cosine and sine of angle (worked out when there are children)
  };
  const ScreenFrame& Frame() const;
  void Compose(const CEntity* parent) const;
  // A local value or the tree changed: the kept screen values of every entity
  // and the kept quads of this subtree are stale.
  void Changed() {
    ++sChangeStamp;
    MarkDrawChanged();
  }
  // Only the local position changed.
  void Moved() {
    ++sChangeStamp;
    MarkDrawMoved();
  }
  void MarkOwnDrawChanged();
  // The screen position (what GetScrX and GetScrY give).
  void ScreenXY(float& x, float& y) const {
    if (mParent) {
      const ScreenFrame& f = Frame();
      x = f.x;
      y = f.y;
    } else {
      x = mX;
      y = mY;
    }
  }
  static uint64_t sChangeStamp;
  static uint64_t sDestroyStamp;
  static uint64_t sActiveStamp;
  // What a move from a script reads and writes (table of virtual functions,
  // position, list slot, whether there are children) and what the list's walk
  // reads to place a moved entity's kept quad (position, parent) come first:
  // they lie in the object's first 64 bytes (one or two cache lines, as the
  // object falls; aligning entities to a line measured no better).
  float mX = 0, mY = 0;
  uint32_t mRenderIndex = 0;  // slot in the entity list's render list
  CEntity* mParent = nullptr;
  CEntityManager* mManager = nullptr;
  bool mInRenderList = false;
  bool mHasChildren = false;  // !mChildren.empty()
  bool mDestroyed = false;
  bool mHidden = false;
  bool mPaused = false;
  bool mVisible = true;
  bool mActive = true;
  bool mInFocusStack = false;
  bool mInEntityList = false;
  bool mDeleting = false;
  ChildList mChildren;
  ChildList::iterator mSiblingPos;  // position in the parent's children list
  float mZ = 0;
  float mLayer = 0;
  float mAngle = 0;
  float mOpacity = 1.0f;
  float mScaleX = 1.0f, mScaleY = 1.0f;
  mutable ScreenFrame mFrame;
  mutable uint64_t mFrameStamp = 0;
  std::string mName;
  std::string mDebugString;
  const CEntity* mOwnerObject = nullptr;
};

template <class Fn>
void CEntity::ForEachLiveChild(Fn fn) const {
  if (mChildren.empty()) return;
  struct SChild {
    CEntity* entity;
    Orrery::SLifeRef life;
  };
  std::vector<SChild> children;
  children.reserve(mChildren.size());
  for (CEntity* child : mChildren) children.push_back({child, child->GetLifeRef()});
  for (const SChild& child : children)
    if (child.life.IsAlive()) fn(child.entity);
}

// How rows name an entity: its class as scripts know it and its name
// ("CompositionSequence \"intro\"", "Slider" when it has none).
std::string DescribeEntity(const CEntity* entity);

}  // namespace SOLVFramework
