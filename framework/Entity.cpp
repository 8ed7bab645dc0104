#include "framework/Entity.h"

#include <cmath>
#include <vector>

#include "framework/Effector.h"
#include "framework/EntityManager.h"

namespace SOLVFramework {

int CCountBase::sLiveCount = 0;

CEntity::CEntity() : mManager(CEntityManager::Get()) {}

CEntity::~CEntity() {
  // The entity list takes its entities out of its lists before it deletes them;
  // an entity deleted by another owner (a script-made effector) leaves them here.
  if (mManager && (mInRenderList || mInFocusStack) && mManager == CEntityManager::Get()) {
    mManager->Forget(this);
  }
  Detach();
  for (CEntity* child : mChildren) child->mParent = nullptr;
  mChildren.clear();
}

// ---------------------------------------------------------------------------
// Flags and render state

void CEntity::Hide() {
  mHidden = true;
  UpdateRenderState();
}

void CEntity::Show() {
  mHidden = false;
  UpdateRenderState();
}

void CEntity::SetVisible(bool visible) {
  mVisible = visible;
  UpdateRenderState();
}

bool CEntity::IsHidden() const {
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
  for (CEntity* child : mChildren) child->UpdateRenderState();
}

void CEntity::OnPositionChanged() {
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
  OnPositionChanged();
}

void CEntity::SetY(float y) {
  mY = y;
  OnPositionChanged();
}

void CEntity::SetXY(float x, float y) {
  mX = x;
  mY = y;
  OnPositionChanged();
}

void CEntity::SetZ(float z) {
  mZ = z;
  if (mManager) mManager->SetRenderOrderDirty();
}

void CEntity::SetLayer(float layer) {
  mLayer = layer;
  if (mManager) mManager->SetRenderOrderDirty();
}

static float Clamp01(float v) {
  if (v > 1.0f) return 1.0f;
  if (v < 0.0f) return 0.0f;
  if (v != v) return 0.0f;  // NaN
  return v;
}

void CEntity::SetOpacity(float opacity) { mOpacity = Clamp01(opacity); }

void CEntity::SetScaleX(float s) {
  mScaleX = s;
  OnScaleChanged();
}

void CEntity::SetScaleY(float s) {
  mScaleY = s;
  OnScaleChanged();
}

void CEntity::SetScale(float s) {
  mScaleX = s;
  mScaleY = s;
  OnScaleChanged();
}

// ---------------------------------------------------------------------------
// Screen values

void CEntity::ComputeScreenFrame(ScreenFrame& f) const {
  // Walk to the root, then compose downwards. Chains are short; a small fixed
  // buffer keeps the common case free of allocation.
  const CEntity* chain[32];
  std::vector<const CEntity*> longChain;
  int n = 0;
  const CEntity* e = this;
  for (; e && n < 32; e = e->mParent) chain[n++] = e;
  if (e) {
    longChain.assign(chain, chain + n);
    for (; e; e = e->mParent) longChain.push_back(e);
  }
  const CEntity* const* nodes = longChain.empty() ? chain : longChain.data();
  const int count = longChain.empty() ? n : static_cast<int>(longChain.size());

  const CEntity* root = nodes[count - 1];
  f.x = root->mX;
  f.y = root->mY;
  f.z = root->mZ;
  f.angle = root->mAngle;
  f.scaleX = root->mScaleX;
  f.scaleY = root->mScaleY;
  f.opacity = root->mOpacity;
  f.ux = root->mX;
  f.uy = root->mY;
  for (int i = count - 2; i >= 0; --i) {
    const CEntity* c = nodes[i];
    const float cs = std::cos(f.angle);
    const float sn = std::sin(f.angle);
    const float ox = c->mX * f.scaleX;
    const float oy = c->mY * f.scaleY;
    const float x = f.x + cs * ox - sn * oy;
    const float y = f.y + sn * ox + cs * oy;
    f.ux = f.ux + ox;
    f.uy = f.uy + oy;
    f.x = x;
    f.y = y;
    f.z = f.z + c->mZ;
    f.angle = f.angle + c->mAngle;
    f.scaleX = f.scaleX * c->mScaleX;
    f.scaleY = f.scaleY * c->mScaleY;
    f.opacity = f.opacity * c->mOpacity;
  }
}

float CEntity::GetScrX() const {
  if (!mParent) return mX;
  ScreenFrame f;
  ComputeScreenFrame(f);
  return f.x;
}

float CEntity::GetScrY() const {
  if (!mParent) return mY;
  ScreenFrame f;
  ComputeScreenFrame(f);
  return f.y;
}

float CEntity::GetScrZ() const {
  float z = mZ;
  for (const CEntity* p = mParent; p; p = p->mParent) z = p->mZ + z;
  return z;
}

float CEntity::GetScrAngle() const {
  if (!mParent) return mAngle;
  return mParent->GetScrAngle() + mAngle;
}

float CEntity::GetScrScaleX() const {
  if (!mParent) return mScaleX;
  return mParent->GetScrScaleX() * mScaleX;
}

float CEntity::GetScrScaleY() const {
  if (!mParent) return mScaleY;
  return mParent->GetScrScaleY() * mScaleY;
}

float CEntity::GetScrOpacity() const {
  if (!mParent) return mOpacity;
  return mParent->GetScrOpacity() * mOpacity;
}

float CEntity::GetScrXUnrotated() const {
  if (!mParent) return mX;
  ScreenFrame f;
  ComputeScreenFrame(f);
  return f.ux;
}

float CEntity::GetScrYUnrotated() const {
  if (!mParent) return mY;
  ScreenFrame f;
  ComputeScreenFrame(f);
  return f.uy;
}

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
  if (mParent) {
    ScreenFrame p;
    mParent->ComputeScreenFrame(p);
    const float dx = x - p.x;
    const float dy = y - p.y;
    const float cs = std::cos(p.angle);
    const float sn = std::sin(p.angle);
    // A zero parent scale on an axis leaves that axis unchanged.
    if (p.scaleX != 0.0f) mX = (cs * dx + sn * dy) / p.scaleX;
    if (p.scaleY != 0.0f) mY = (cs * dy - sn * dx) / p.scaleY;
  } else {
    mX = x;
    mY = y;
  }
  OnPositionChanged();
}

void CEntity::SetScrX(float x) { SetScrXY(x, GetScrY()); }

void CEntity::SetScrY(float y) { SetScrXY(GetScrX(), y); }

void CEntity::SetScrZ(float z) {
  mZ = mParent ? z - mParent->GetScrZ() : z;
  if (mManager) mManager->SetRenderOrderDirty();
  OnPositionChanged();
}

void CEntity::SetScrAngle(float a) { mAngle = mParent ? a - mParent->GetScrAngle() : a; }

void CEntity::SetScrScaleX(float s) {
  if (!mParent) {
    mScaleX = s;
  } else {
    const float ps = mParent->GetScrScaleX();
    if (ps != 0.0f) mScaleX = s / ps;
  }
  OnScaleChanged();
}

void CEntity::SetScrScaleY(float s) {
  if (!mParent) {
    mScaleY = s;
  } else {
    const float ps = mParent->GetScrScaleY();
    if (ps != 0.0f) mScaleY = s / ps;
  }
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
  OnScaleChanged();
}

void CEntity::SetScrOpacity(float o) {
  o = Clamp01(o);
  if (!mParent) {
    mOpacity = o;
    return;
  }
  const float po = mParent->GetScrOpacity();
  if (po != 0.0f) mOpacity = o / po;  // not clamped again: the product is what counts
}

// ---------------------------------------------------------------------------
// Tree

bool CEntity::IsSelfOrAncestorOf(const CEntity* other) const {
  for (const CEntity* e = other; e; e = e->mParent)
    if (e == this) return true;
  return false;
}

bool CEntity::AttachTo(CEntity* parent) {
  if (!parent) return true;
  if (IsSelfOrAncestorOf(parent)) return false;
  Detach();
  mParent = parent;
  parent->mChildren.push_back(this);
  mSiblingPos = std::prev(parent->mChildren.end());
  UpdateRenderState();
  OnAttached();
  return true;
}

void CEntity::Detach() {
  if (!mParent) return;
  mParent->mChildren.erase(mSiblingPos);
  mParent = nullptr;
}

std::string CEntity::GetFullName() const {
  if (!mParent) return mName;
  return mParent->GetFullName() + "." + mName;
}

// ---------------------------------------------------------------------------
// Destruction (deferred: the entity list deletes dead entities at its next update)

void CEntity::Destroy() {
  mDestroyed = true;
  if (mParent) mParent->OnChildDestroyed(this);
  if (mChildren.empty()) return;
  // A notification may change the children list; walk a copy.
  std::vector<CEntity*> children(mChildren.begin(), mChildren.end());
  for (CEntity* child : children) child->Destroy();
}

void CEntity::DestroyChildren() {
  while (!mChildren.empty()) {
    CEntity* last = mChildren.back();
    last->Destroy();
    last->Detach();
  }
}

void CEntity::DestroyEffectors() {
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

}  // namespace SOLVFramework
