/*
 * Draws one composition element as a single textured quad through a world transform made from its
 * entity position, scale and angle and its hot spot, chained under an optional parent element.
 * Update advances the picture, then runs the owned effector inside an SCompositionUpdate scope
 * that sends the effector's life-time visibility to the element; with frame synchronization on and
 * a picture that does not loop, the effector's clock chooses the frame instead. Render rebuilds
 * the transform at most once per render-context frame stamp, folds opacity into the colour's alpha
 * and draws through the platform. Parent and child element links are kept on both sides and
 * cleared when either end is destroyed.
 */
#include "Orrery/Engine/CompositionElement.h"

#include <algorithm>

#include "Orrery/Core/Log/GameLog.h"
#include "Orrery/Engine/RenderContext.h"
#include "framework/Engine.h"
#include "platform/core/LUX_Impl.h"

namespace Orrery {

namespace {

// While an element updates or rewinds its effector, the effector's life-time
// window switches the element's own visibility.
void ElementVisibility(SOLVFramework::CEntity* target, bool inside) {
  // Elements take the window through their own SetVisible, the flag their sequence checks; any
  // other entity gets its entity visibility set, and only when it differs.
  if (auto* element = dynamic_cast<CCompositionElement*>(target)) {
    element->SetVisible(inside);
  } else if (target->IsVisible() != inside) {
    target->SetVisible(inside);
  }
}

}  // namespace

// The previous hook is saved and put back in the destructor, so nested scopes, such as
// Rewind(bool) opening one around RewindEffector's, unwind in reverse order.
CCompositionElement::SCompositionUpdate::SCompositionUpdate() : previous(CAnimationEffectorEx::sCompositionVisibility) {
  CAnimationEffectorEx::sCompositionVisibility = &ElementVisibility;
}

CCompositionElement::SCompositionUpdate::~SCompositionUpdate() {
  CAnimationEffectorEx::sCompositionVisibility = previous;
}

int64_t CCompositionElement::CurrentFrameStamp() {
  CRenderContext* context = CRenderContext::GetCurrentContext();
  return context ? context->GetFrameStamp() : 0;
}

// The effector is attached to this element and given its owner before anything can run it.
CCompositionElement::CCompositionElement(CAnimation* picture) : mEffector(std::make_unique<CAnimationEffectorEx>()) {
  mPicture.reset(picture);
  InitQuad(mQuad);
  mEffector->AttachTo(this);
  mEffector->SetOwnerObject(this);
}

CCompositionElement::~CCompositionElement() {
  // Children lose their parent pointer and this element leaves its parent's child list, so neither
  // side keeps a pointer to a destroyed element.
  for (CCompositionElement* child : mChildElements) child->mParentElement = nullptr;
  if (mParentElement) {
    auto& siblings = mParentElement->mChildElements;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
  mEffector.reset();  // the effector first, then the picture
  mPicture.reset();
}

void CCompositionElement::UpdateRenderState() {
  for (CEntity* child : GetChildren()) child->UpdateRenderState();
}

bool CCompositionElement::SetParentElement(CCompositionElement* parent) {
  // Walks up from the proposed parent. Example: with A under B, B.SetParentElement(A) starts at A,
  // steps to A's parent B, finds itself and is refused. A null parent is accepted and only
  // detaches.
  for (const CCompositionElement* e = parent; e; e = e->mParentElement) {
    if (e == this) {
      CGameLog::Instance().Warning("(SetParentElement) The element " + GetName() +
                                   " cannot hang under itself or under one of its own child elements.");
      return false;
    }
  }
  if (mParentElement) {
    auto& siblings = mParentElement->mChildElements;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
  mParentElement = parent;
  if (parent) parent->mChildElements.push_back(this);
  // Makes the next RebuildTransform recompute even when the entity's values are unchanged.
  mTransformDirty = true;
  return true;
}

void CCompositionElement::SetHotSpot(float x, float y) {
  mHotX = x;
  mHotY = y;
  if (mPicture) mPicture->SetHotSpot(x, y);
  mTransformDirty = true;
}

void CCompositionElement::SetBlendColor(uint32_t color) {
  mBlendColor = color;
  mBlendColorSet = true;
}

// A looping picture keeps its own clock even with synchronization on; a hidden element does not
// advance its picture, while the effector still runs.
void CCompositionElement::Update(float dt) {
  const bool looping = mPicture && (mPicture->GetMode() & LUX_ANIM_LOOP);
  if (mElementVisible && mPicture && (!mFrameSync || looping)) mPicture->Advance(dt);
  {
    SCompositionUpdate flag;
    mEffector->Update(dt);
  }
  // Taken after the effector update, so the frame follows the effector's new time.
  if (mElementVisible && mPicture && mFrameSync && !looping) SyncFrame();
}

void CCompositionElement::SyncFrame() {
  const float t = mEffector->GetCurrentTime();
  const float s = mEffector->GetDelayLeft();
  const bool life = mEffector->IsLifeTimeOn();
  // Example: life 1 to 3, no delay left, 10 frames, time 2.5: f is 0.75, frame 7; reversed, f is
  // 0.25, frame 2. With life time off, a and b are both the delay left, so the result is the first
  // or the last frame.
  const float a = (life ? mEffector->GetLifeStart() : 0.0f) + s;
  const float b = (life ? mEffector->GetLifeEnd() : 0.0f) + s;
  const int n = mPicture->GetFrames();
  const bool reverse = (mPicture->GetMode() & LUX_ANIM_REV) != 0;
  const int first = reverse ? n - 1 : 0;
  const int last = reverse ? 0 : n - 1;
  int frame;
  if (t <= a) {
    frame = first;
  } else if (t >= b) {
    frame = last;
  } else {
    float f = (t - a) / (b - a);
    // Life times a script gave as infinities make f NaN (infinity over
    // infinity): the first frame, never a conversion of NaN to an int.
    if (!(f >= 0.0f)) f = 0.0f;
    if (f > 1.0f) f = 1.0f;
    if (reverse) f = 1.0f - f;
    frame = static_cast<int>(static_cast<float>(n) * f);
  }
  mPicture->SetFrame(frame);
}

void CCompositionElement::RebuildTransform() {
  const int64_t frame = CurrentFrameStamp();
  // Later calls in the same frame return here, including those a child makes through its parent.
  if (mTransformStamp == frame) return;
  bool parentChanged = false;
  if (mParentElement) {
    mParentElement->RebuildTransform();
    // Equal to this frame only when the parent recomputed its world during this frame.
    parentChanged = mParentElement->mTransformStamp == frame;
  }
  const CEntity* parent = GetParent();
  const float x = GetScrXUnrotated();
  const float y = GetScrYUnrotated();
  // Scale and angle are combined with the entity parent's screen values (GetParent, not the parent
  // element).
  const float sx = parent ? GetScaleX() * parent->GetScrScaleX() : GetScaleX();
  const float sy = parent ? GetScaleY() * parent->GetScrScaleY() : GetScaleY();
  const float angle = parent ? GetAngle() + parent->GetScrAngle() : GetAngle();
  const bool changed = mTransformDirty || x != mCachedX || y != mCachedY || sx != mCachedScaleX ||
                       sy != mCachedScaleY || angle != mCachedAngle;
  if (changed) {
    mCachedX = x;
    mCachedY = y;
    mCachedScaleX = sx;
    mCachedScaleY = sy;
    mCachedAngle = angle;
    mTransformDirty = false;
    // Hot spot to the origin, then scale, rotate and move. Example: hot spot (10,5), scale 2, no
    // angle, position (100,50): the picture's corner (0,0) lands at (80,40).
    mLocal.SetIdentity();
    mLocal.Translate(-mHotX, -mHotY);
    if (sx != 1.0f || sy != 1.0f) mLocal.Scale(sx, sy);
    if (angle != 0.0f) mLocal.Rotate(angle);
    mLocal.Translate(x, y);
  } else {
    // One below the frame, so a child does not take this element as changed; the world is kept
    // unless the parent changed.
    mTransformStamp = frame - 1;
    if (!parentChanged) return;
  }
  mWorld = mLocal;
  if (mParentElement) mWorld.Multiply(mParentElement->mWorld);
  mTransformStamp = frame;
  if (!mPicture) return;
  // The picture's quad supplies everything but positions, which become the rectangle (0,0), (w,0),
  // (w,h), (0,h) before the world transform maps them.
  mQuad = mPicture->Quad();
  const float w = mPicture->GetWidth();
  const float h = mPicture->GetHeight();
  const float xs[4] = {0.0f, w, w, 0.0f};
  const float ys[4] = {0.0f, 0.0f, h, h};
  for (int i = 0; i < 4; ++i) {
    mQuad.v[i].x = xs[i];
    mQuad.v[i].y = ys[i];
  }
  mWorld.Apply(mQuad);
}

void CCompositionElement::Render() {
  RebuildTransform();
  if (!mPicture) return;
  // Opacity is the parent's times the entity's. Example: colour alpha 200 with opacity 0.5 gives
  // 100; opacity above 1 is capped, and below 0.01 nothing is drawn.
  const float o = mParentOpacity * GetOpacity();
  if (o < 0.01f) return;
  const uint32_t c = mBlendColorSet ? mBlendColor : mPicture->GetColor(0);
  const uint32_t alpha = static_cast<uint32_t>(static_cast<float>(c >> 24) * std::min(o, 1.0f));
  const uint32_t drawn = (c & 0x00FFFFFFu) | (alpha << 24);
  // Only a playing picture has its texture coordinates copied again; the positions from
  // RebuildTransform are kept.
  if (mPicture->IsPlaying()) {
    const luxQuadRecord& frame = mPicture->Quad();
    for (int i = 0; i < 4; ++i) {
      mQuad.v[i].tx = frame.v[i].tx;
      mQuad.v[i].ty = frame.v[i].ty;
    }
  }
  for (luxQuadVertex& v : mQuad.v) v.col = drawn;
  if (LUX* lux = SOLVFramework::GetPlatform()) lux->Gfx_DrawQuad(mQuad);
}

void CCompositionElement::RewindEffector(bool toEnd) {
  SCompositionUpdate flag;
  if (toEnd)
    mEffector->SetToFinish();
  else
    mEffector->SetToStart();
}

void CCompositionElement::Rewind(bool toEnd) {
  {
    SCompositionUpdate flag;
    RewindEffector(toEnd);
    if (mPicture) {
      const int n = mPicture->GetFrames();
      const bool reverse = (mPicture->GetMode() & LUX_ANIM_REV) != 0;
      // Example: toEnd on a forward picture gives frame n - 1; on a reversed one it gives frame 0.
      mPicture->SetFrame(toEnd != reverse ? n - 1 : 0);
    }
  }
  // Restarted after the visibility scope has closed.
  mEffector->Go();
}

void CCompositionElement::Rewind(float time) {
  mEffector->SetCurrentTime(time);
  // An update of zero applies the new time under the visibility rule and syncs the frame without
  // advancing the picture.
  Update(0.0f);
  mEffector->Go();
}

void CCompositionElement::OnChildDestroyed(SOLVFramework::CEntity* child) {
  // Passed up the element chain; an element with no parent element ignores it.
  if (mParentElement) mParentElement->OnChildDestroyed(child);
}

CCompositionElement* CreateCompositionElement(const std::string& textureName) {
  // The element adopts whatever CreateByTextureName returns; the caller owns the element.
  return new CCompositionElement(CAnimation::CreateByTextureName(textureName));
}

}  // namespace Orrery
