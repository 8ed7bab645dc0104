/*
 * Implements the entity tree by caching screen values lazily and reporting changes to the entity
 * list. Each local setter steps the shared change stamp, which makes every entity's kept screen
 * frame stale, and tells the entity list whether this subtree's kept quads must be rebuilt or only
 * placed again. Frame() then composes the screen values from the nearest current ancestor
 * downward, and they stay kept until the stamp steps again. Changes of visibility add the subtree
 * to the list's render list or take it out. Destroy only marks the subtree dead and steps the
 * destroy stamp, and the list deletes those entities at its next update.
 */
#include "framework/Entity.h"

#include <cmath>
#include <typeinfo>
#include <vector>

#include "framework/Effector.h"
#include "framework/EntityManager.h"
#include "script/ScriptHost.h"

namespace SOLVFramework {

int CCountBase::sLiveCount = 0;
// The stamp starts at 1 while every mFrameStamp starts at 0, so a new entity's first Frame()
// always composes.
uint64_t CEntity::sChangeStamp = 1;
uint64_t CEntity::sDestroyStamp = 0;
uint64_t CEntity::sActiveStamp = 0;

// The entity keeps the list that was current when it was made.
CEntity::CEntity() : mManager(CEntityManager::Get()) {}

CEntity::~CEntity() {
  // The entity list began the teardown of its entities before it deleted them;
  // an entity deleted by another owner (the script's collector, a composition
  // sequence) begins it here. Nothing of it calls a script.
  BeginTeardown(mManager == CEntityManager::Get() ? mManager : nullptr);
  Detach();
  // The children stay, as roots: what they draw changed (as on Detach).
  for (CEntity* child : mChildren) {
    child->mParent = nullptr;
    child->MarkDrawChanged();
  }
  mChildren.clear();
  mHasChildren = false;
  Changed();
}

void CEntity::BeginTeardown(CEntityManager* list) {
  mDeleting = true;
  EndLife();
  // Forget is called only when the entity is actually in the render list or on the focus stack.
  if (list && (mInRenderList || mInFocusStack)) list->Forget(this);
}

// ---------------------------------------------------------------------------
// Flags and render state

void CEntity::Hide() {
  mHidden = true;
  MarkDrawChanged();
  UpdateRenderState();
}

void CEntity::Show() {
  mHidden = false;
  MarkDrawChanged();
  UpdateRenderState();
}

void CEntity::SetActive(bool active) {
  // A repeated value does not step the stamp, so the list rechecks activity only on a real change.
  if (active == mActive) return;
  mActive = active;
  ++sActiveStamp;
}

void CEntity::SetVisible(bool visible) {
  mVisible = visible;
  // mVisible is not inherited (IsVisible reads only this entity's own), so only its own kept quad
  // goes stale, while UpdateRenderState still walks the children.
  MarkOwnDrawChanged();
  UpdateRenderState();
}

void CEntity::MarkOwnDrawChanged() {
  if (mInRenderList) mManager->QuadChanged(mRenderIndex);
}

void CEntity::MarkDrawChanged() {
  MarkOwnDrawChanged();
  if (mHasChildren)
    for (CEntity* child : mChildren) child->MarkDrawChanged();
}

void CEntity::MarkDrawMoved() {
  if (mInRenderList) {
    // A root's screen position is its local one and is handed over directly; a child's must be
    // composed through its parents.
    if (mParent)
      mManager->QuadMoved(mRenderIndex);
    else
      mManager->QuadMovedTo(mRenderIndex, mX, mY);
  }
  if (mHasChildren)
    for (CEntity* child : mChildren) child->MarkDrawMoved();
}

bool CEntity::IsHidden() const {
  // Hiding is inherited: if any ancestor is hidden, every descendant reads as hidden.
  for (const CEntity* e = this; e; e = e->mParent)
    if (e->mHidden) return true;
  return false;
}

bool CEntity::IsPaused() const {
  for (const CEntity* e = this; e; e = e->mParent)
    if (e->mPaused) return true;
  return false;
}

bool CEntity::IsVisible() const { return mVisible && !mDestroyed && !IsHidden(); }

bool CEntity::IsActive() const { return mActive && !mDestroyed && !IsPaused(); }

void CEntity::UpdateRenderState() {
  if (mManager) {
    const bool visible = IsVisible();
    if (visible && !mInRenderList)
      mManager->AddToRenderList(this);
    else if (!visible && mInRenderList)
      mManager->RemoveFromRenderList(this);
  }
  // This walk reaches the whole subtree even when this entity has no manager.
  for (CEntity* child : mChildren) child->UpdateRenderState();
}

void CEntity::OnPositionChanged() {
  if (mHasChildren)
    for (CEntity* child : mChildren) child->OnPositionChanged();
}

void CEntity::OnScaleChanged() {
  for (CEntity* child : mChildren) child->OnScaleChanged();
}

void CEntity::OnChildDestroyed(CEntity* destroyed) {
  if (mParent) mParent->OnChildDestroyed(destroyed);
}

// ---------------------------------------------------------------------------
// Local values

void CEntity::SetX(float x) {
  mX = x;
  Moved();
  OnPositionChanged();
}

void CEntity::SetY(float y) {
  mY = y;
  Moved();
  OnPositionChanged();
}

void CEntity::SetXY(float x, float y) {
  mX = x;
  mY = y;
  Moved();
  OnPositionChanged();
}

void CEntity::SetZ(float z) {
  mZ = z;
  Changed();
  if (mManager) mManager->SetRenderOrderDirty();
}

void CEntity::SetLayer(float layer) {
  mLayer = layer;
  if (mManager) mManager->SetRenderOrderDirty();
}

static float Clamp01(float v) {
  if (v > 1.0f) return 1.0f;
  if (v < 0.0f) return 0.0f;
  // NaN fails both comparisons above and reaches this test.
  if (v != v) return 0.0f;  // NaN
  return v;
}

void CEntity::SetOpacity(float opacity) {
  mOpacity = Clamp01(opacity);
  Changed();
}

void CEntity::SetScaleX(float s) {
  mScaleX = s;
  Changed();
  OnScaleChanged();
}

void CEntity::SetScaleY(float s) {
  mScaleY = s;
  Changed();
  OnScaleChanged();
}

void CEntity::SetScale(float s) {
  mScaleX = s;
  mScaleY = s;
  Changed();
  OnScaleChanged();
}

// ---------------------------------------------------------------------------
// Screen values

void CEntity::Compose(const CEntity* parent) const {
  ScreenFrame& f = mFrame;
  // Worked example for a child: the parent is at (100,50) with scale 2 and angle 90° (cs 0, sn 1),
  // and the child's local position is (10,0). Then ox=20 and oy=0, the screen position is (100,70)
  // and the unrotated one is (120,50).
  if (!parent) {
    f.x = f.ux = mX;
    f.y = f.uy = mY;
    f.z = mZ;
    f.angle = mAngle;
    f.scaleX = mScaleX;
    f.scaleY = mScaleY;
    f.opacity = mOpacity;
  } else {
    const ScreenFrame& p = parent->mFrame;
    const float ox = mX * p.scaleX;
    const float oy = mY * p.scaleY;
    f.x = p.x + p.cs * ox - p.sn * oy;
    f.y = p.y + p.sn * ox + p.cs * oy;
    f.ux = p.ux + ox;
    f.uy = p.uy + oy;
    f.z = p.z + mZ;
    f.angle = p.angle + mAngle;
    f.scaleX = p.scaleX * mScaleX;
    f.scaleY = p.scaleY * mScaleY;
    f.opacity = p.opacity * mOpacity;
  }
  // An entity that gains a child after it was composed is composed again, because AttachTo steps
  // the change stamp.
  if (!mChildren.empty()) {  // only a parent's rotation is ever applied
    f.cs = std::cos(f.angle);
    f.sn = std::sin(f.angle);
  }
  mFrameStamp = sChangeStamp;
}

const CEntity::ScreenFrame& CEntity::Frame() const {
  // Any change anywhere steps the stamp, which makes every kept frame stale.
  if (mFrameStamp == sChangeStamp) return mFrame;
  // Up to the first ancestor whose values are current (or the root), then down.
  // A chain longer than the buffer has its upper part composed first.
  const CEntity* chain[32];
  int n = 0;
  const CEntity* e = this;
  // Collects this entity and its stale ancestors, going upward.
  for (; e && e->mFrameStamp != sChangeStamp; e = e->mParent) {
    if (n == 32) {
      // This is the 33rd stale ancestor; its own Frame() composes it and everything above it, so
      // chain[31]'s parent is current.
      e->Frame();
      break;
    }
    chain[n++] = e;
  }
  // The topmost entry composes from its own parent (current or null), and each lower entry
  // composes from the one above it.
  for (int i = n - 1; i >= 0; --i) chain[i]->Compose(i + 1 < n ? chain[i + 1] : chain[i]->mParent);
  return mFrame;
}

// A root returns its local values without composing.
float CEntity::GetScrX() const { return mParent ? Frame().x : mX; }

float CEntity::GetScrY() const { return mParent ? Frame().y : mY; }

float CEntity::GetScrZ() const {
  float z = mZ;
  // Sums the depth up the chain without Frame(): a parent z of 2 and a child z of 3 give 5.
  for (const CEntity* p = mParent; p; p = p->mParent) z = p->mZ + z;
  return z;
}

float CEntity::GetScrAngle() const { return mParent ? Frame().angle : mAngle; }

float CEntity::GetScrScaleX() const { return mParent ? Frame().scaleX : mScaleX; }

float CEntity::GetScrScaleY() const { return mParent ? Frame().scaleY : mScaleY; }

float CEntity::GetScrOpacity() const { return mParent ? Frame().opacity : mOpacity; }

float CEntity::GetScrXUnrotated() const { return mParent ? Frame().ux : mX; }

float CEntity::GetScrYUnrotated() const { return mParent ? Frame().uy : mY; }

float CEntity::GetMaxScrScale() const {
  const float sx = GetScrScaleX();
  const float sy = GetScrScaleY();
  return sx > sy ? sx : sy;
}

float CEntity::GetLayer() const {
  const CEntity* e = this;
  while (e->mLayer == 0.0f && e->mParent) e = e->mParent;
  return e->mLayer;
}

void CEntity::SetScrXY(float x, float y) {
  // Reverses Compose: rotates the offset by minus the parent's angle, then divides by its scale.
  // With the parent from the example above, a target of (100,70) gives dx=0 and dy=20, so
  // mX=20/2=10 and mY=0.
  if (mParent) {
    const ScreenFrame& p = mParent->Frame();
    const float dx = x - p.x;
    const float dy = y - p.y;
    const float cs = p.cs;
    const float sn = p.sn;
    // A zero parent scale on an axis leaves that axis unchanged.
    if (p.scaleX != 0.0f) mX = (cs * dx + sn * dy) / p.scaleX;
    if (p.scaleY != 0.0f) mY = (cs * dy - sn * dx) / p.scaleY;
  } else {
    mX = x;
    mY = y;
  }
  Moved();
  OnPositionChanged();
}

// Keeps the current screen Y.
void CEntity::SetScrX(float x) { SetScrXY(x, GetScrY()); }

void CEntity::SetScrY(float y) { SetScrXY(GetScrX(), y); }

void CEntity::SetScrZ(float z) {
  // Stored relative to the parent's screen depth.
  mZ = mParent ? z - mParent->GetScrZ() : z;
  Changed();
  if (mManager) mManager->SetRenderOrderDirty();
  OnPositionChanged();
}

void CEntity::SetScrAngle(float a) {
  mAngle = mParent ? a - mParent->GetScrAngle() : a;
  Changed();
}

void CEntity::SetScrScaleX(float s) {
  if (!mParent) {
    mScaleX = s;
  } else {
    const float ps = mParent->GetScrScaleX();
    if (ps != 0.0f) mScaleX = s / ps;
  }
  Changed();
  OnScaleChanged();
}

void CEntity::SetScrScaleY(float s) {
  if (!mParent) {
    mScaleY = s;
  } else {
    const float ps = mParent->GetScrScaleY();
    if (ps != 0.0f) mScaleY = s / ps;
  }
  Changed();
  OnScaleChanged();
}

void CEntity::SetScrScale(float s) {
  if (!mParent) {
    mScaleX = s;
    mScaleY = s;
  } else {
    const float psx = mParent->GetScrScaleX();
    const float psy = mParent->GetScrScaleY();
    if (psx != 0.0f) mScaleX = s / psx;
    if (psy != 0.0f) mScaleY = s / psy;
  }
  Changed();
  OnScaleChanged();
}

void CEntity::SetScrOpacity(float o) {
  o = Clamp01(o);
  if (!mParent) {
    mOpacity = o;
    Changed();
    return;
  }
  const float po = mParent->GetScrOpacity();
  // Example: with a parent opacity of 0.5, a target of 0.8 stores 1.6, and the product is 0.8.
  if (po != 0.0f) mOpacity = o / po;  // not clamped again: the product is what counts
  Changed();
}

// ---------------------------------------------------------------------------
// Tree

bool CEntity::IsSelfOrAncestorOf(const CEntity* other) const {
  for (const CEntity* e = other; e; e = e->mParent)
    if (e == this) return true;
  return false;
}

bool CEntity::AttachTo(CEntity* parent) {
  // A null parent returns true without detaching.
  if (!parent) return true;
  // Refuses a parent that lies in this entity's own subtree.
  if (IsSelfOrAncestorOf(parent)) return false;
  Detach();
  mParent = parent;
  parent->mChildren.push_back(this);
  parent->mHasChildren = true;
  // The kept iterator lets Detach erase in constant time; std::list iterators stay valid while
  // other children are added or removed.
  mSiblingPos = std::prev(parent->mChildren.end());
  Changed();
  UpdateRenderState();
  OnAttached();
  return true;
}

void CEntity::Detach() {
  if (!mParent) return;
  // mSiblingPos is valid only while mParent is set.
  mParent->mChildren.erase(mSiblingPos);
  mParent->mHasChildren = !mParent->mChildren.empty();
  mParent = nullptr;
  Changed();
}

std::string CEntity::GetFullName() const {
  // Joins the names from the root down with dots, for example "root.child".
  if (!mParent) return mName;
  return mParent->GetFullName() + "." + mName;
}

// ---------------------------------------------------------------------------
// Destruction (deferred: the entity list deletes dead entities at its next update)

void CEntity::Destroy() {
  // The entity stays in the tree; detaching is left to the deleter or to DestroyChildren.
  mDestroyed = true;
  ++sDestroyStamp;
  MarkOwnDrawChanged();  // each destroyed descendant reports itself below
  // The base OnChildDestroyed forwards the notice to each ancestor in turn.
  if (mParent) mParent->OnChildDestroyed(this);
  if (mChildren.empty()) return;
  // A notification may change the children list; walk a copy.
  std::vector<CEntity*> children(mChildren.begin(), mChildren.end());
  for (CEntity* child : children) child->Destroy();
}

void CEntity::DestroyChildren() {
  // Each Detach removes the last child from mChildren, so the loop ends once every child is gone.
  while (!mChildren.empty()) {
    CEntity* last = mChildren.back();
    last->Destroy();
    last->Detach();
  }
}

void CEntity::DestroyEffectors() {
  // Scans again after each removal, since Destroy's notices and Detach both change the children
  // list.
  for (;;) {
    CEntity* found = nullptr;
    for (CEntity* child : mChildren) {
      if (dynamic_cast<CEffector*>(child)) {
        found = child;
        break;
      }
    }
    if (!found) return;
    found->Destroy();
    found->Detach();
  }
}

std::string DescribeEntity(const CEntity* entity) {
  if (!entity) return "nothing";
  // typeid of the dereferenced pointer gives the entity's dynamic class.
  const std::string kind = ScriptClassName(typeid(*entity));
  return entity->GetName().empty() ? kind : kind + " \"" + entity->GetName() + "\"";
}

}  // namespace SOLVFramework
