#include "Orrery/Engine/CompositionSequence.h"

#include <algorithm>

#include "Orrery/Core/Log/GameLog.h"
#include "Orrery/Engine/CompositionScriptObject.h"
#include "framework/EntityManager.h"
#include "platform/core/LUX_Impl.h"
#include "script/ScriptHost.h"
#include "script/ScriptLuabind.h"

namespace Orrery {

namespace {

// Clip rectangles of the sequences being drawn, outermost first: a nested
// sequence gives the outer one's clip back when it has drawn.
std::vector<CRenderClipper*> gClipStack;

void ApplyClip(const CRenderClipper* clipper) {
  LUX* lux = LUX_Impl::Instance();
  if (!lux) return;
  if (!clipper) {
    lux->Gfx_SetClipRect(0, 0, 0, 0);
    return;
  }
  int x, y, w, h;
  clipper->GetPlatformClip(x, y, w, h);
  lux->Gfx_SetClipRect(x, y, w, h);
}

// A walk over the elements; removals during it are deferred to its end.
struct SWalk {
  explicit SWalk(int& depth) : d(depth) { ++d; }
  ~SWalk() { --d; }
  int& d;
};

// An end action a script's clock step reached, run when the step is over. It
// keeps copies (the sequence may be gone by its turn) and shares the method's
// object with the sequence: nothing is asked of the script state while the
// step runs.
struct SHeldEnd {
  std::string action;
  std::string owner;  // "composition 'name'", for the rows of a method's errors
  std::shared_ptr<CCompositionSequence::SScriptObject> object;
};

// The end actions of the script's clock step under way (none: they run at once).
std::vector<SHeldEnd>* gHeldEnds = nullptr;

void RunEndAction(const std::string& action, const std::string& owner, const luabind::object* self) {
  CScriptHost& host = CScriptHost::Instance();
  if (self && self->is_valid() && luabind::type(*self) != LUA_TNIL &&
      !(luabind::type(*self) == LUA_TBOOLEAN && !luabind::object_cast<bool>(*self))) {
    host.CallMethodOf(owner, *self, action);
  } else {
    host.CallFunction(action);
  }
}

}  // namespace

CCompositionSequence::CCompositionSequence() : CCompositionElement(nullptr) { Stop(); }

CCompositionSequence::~CCompositionSequence() {
  for (CCompositionElement* e : mElements)
    if (e) e->Destroy();
  for (CCompositionElement*& e : mElements) {
    CCompositionElement* p = e;
    e = nullptr;
    delete p;
  }
  mElements.clear();
  for (CCompositionElement* e : mRemoved) delete e;
  mRemoved.clear();
}

void CCompositionSequence::OnAttached() {
  // An element of another sequence belongs to that sequence alone; one the
  // entity list holds already (a screen's AttachElement queued it) is not
  // queued again: the list would delete it twice.
  if (GetOwner() || IsInEntityList()) return;
  if (CEntityManager* list = GetEntityManager()) list->AddEntity(this);
}

void CCompositionSequence::UpdateRenderState() {
  // Only a sequence in the entity list is drawn from the render list; nested
  // ones are drawn by their outer sequence.
  if (IsInEntityList() && !GetParentElement()) {
    CEntity::UpdateRenderState();
  } else {
    CCompositionElement::UpdateRenderState();
  }
}

void CCompositionSequence::OnChildDestroyed(SOLVFramework::CEntity* child) {
  if (CEntity* parent = GetParent()) parent->OnChildDestroyed(child);
}

void CCompositionSequence::SetTransformDirty(bool dirty) {
  CCompositionElement::SetTransformDirty(dirty);
  if (!dirty) return;
  for (CCompositionElement* e : mElements)
    if (e) e->SetTransformDirty(true);
}

void CCompositionSequence::SetVisible(bool visible) {
  if (GetParentElement()) {
    CCompositionElement::SetVisible(visible);
  } else {
    CEntity::SetVisible(visible);
  }
}

void CCompositionSequence::SetSpeed(float speed) {
  if (speed == mSpeed) return;
  mSpeed = speed;
  mSpeedSet = true;
}

void CCompositionSequence::SetEndAction(const std::string& name, std::unique_ptr<SScriptObject> object) {
  mEndAction = name;
  mEndActionObject = std::move(object);
}

// ---------------------------------------------------------------------------
// Elements

bool CCompositionSequence::AddElement(CCompositionElement* element) {
  const char* refusal = nullptr;
  if (!element) {
    refusal = "no element given";
  } else if (element == this) {
    refusal = "a sequence cannot be its own element";
  } else if (element->GetOwner()) {
    refusal = "the element already belongs to a sequence";
  } else if (element->IsDestroyed()) {
    refusal = "the element is destroyed";
  } else if (element->IsInEntityList() && !element->GetEntityManager()->IsPending(element)) {
    refusal = "the element is in the entity list";
  } else {
    for (const CCompositionElement* e = this; e; e = e->GetOwner())
      if (e == element) refusal = "the sequence is inside that element";
  }
  if (refusal) {
    CGameLog::Instance().Warning(std::string("(AddElement) Element refused: ") + refusal + ".");
    return false;
  }
  element->SetOwner(this);
  element->SetOwnerObject(this);
  if (CEntityManager* list = element->GetEntityManager()) list->RemovePending(element);
  mElements.push_back(element);
  return true;
}

bool CCompositionSequence::RemoveElement(CCompositionElement* element) {
  auto it = element ? std::find(mElements.begin(), mElements.end(), element) : mElements.end();
  if (it == mElements.end()) return false;
  element->Destroy();
  if (mWalking > 0) {
    *it = nullptr;  // deleted when the walk is over
    mRemoved.push_back(element);
    return true;
  }
  mElements.erase(it);
  delete element;
  return true;
}

void CCompositionSequence::PurgeRemoved() {
  if (mWalking > 0 || mRemoved.empty()) return;
  auto end = std::remove(mElements.begin(), mElements.end(), nullptr);
  mElements.erase(end, mElements.end());
  std::vector<CCompositionElement*> removed;
  removed.swap(mRemoved);
  for (CCompositionElement* e : removed) delete e;
}

CCompositionElement* CCompositionSequence::GetElementByName(const std::string& name) const {
  for (CCompositionElement* e : mElements)
    if (e && e->GetName() == name) return e;
  return nullptr;
}

void CCompositionSequence::RegisterParentInfo(const std::string& name, const std::string& parentName) {
  if (name.empty() || parentName.empty() || name == parentName) return;
  mParentRecords[name] = parentName;
}

void CCompositionSequence::ResolveParentRecords() {
  if (mParentRecords.empty()) return;
  for (const auto& record : mParentRecords) {
    CCompositionElement* child = GetElementByName(record.first);
    CCompositionElement* parent = GetElementByName(record.second);
    if (child && parent) child->SetParentElement(parent);
  }
  mParentRecords.clear();
}

// ---------------------------------------------------------------------------
// Clock

void CCompositionSequence::End() {
  // The clock stops at the end: a zero step (the rest of a rewind that
  // reached it, an outer sequence's rewind walk after its update walk) does
  // not reach it again.
  mCurrentTime = mDuration;
  if (mDestroysOnEnd)
    Destroy();
  else
    Stop();
  if (mEndAction.empty()) return;
  std::string owner = "composition '" + GetName() + "'";
  if (gHeldEnds) {
    gHeldEnds->push_back(SHeldEnd{mEndAction, std::move(owner), mEndActionObject});
    return;
  }
  // In the entity list's walk: every sequence on the way here is the list's or
  // walks its elements (a removal waits for the walk's end), so the end action
  // may run now.
  const std::shared_ptr<SScriptObject> object = mEndActionObject;  // kept should the action replace it
  RunEndAction(std::string(mEndAction), owner, object ? &object->value : nullptr);
}

void CCompositionSequence::RunForScript(const std::function<void()>& step) {
  std::vector<SHeldEnd> held;
  {
    struct SHold {
      explicit SHold(std::vector<SHeldEnd>* queue) : previous(gHeldEnds) { gHeldEnds = queue; }
      ~SHold() { gHeldEnds = previous; }
      std::vector<SHeldEnd>* previous;
    } hold(&held);
    step();
  }
  // The step is over: no sequence is held from here on.
  for (const SHeldEnd& end : held) RunEndAction(end.action, end.owner, end.object ? &end.object->value : nullptr);
}

void CCompositionSequence::Update(float dt) {
  // A destroyed sequence has ended (or was ended): its clock does not run
  // again, so a rewind of it or of its outer sequence cannot end it twice.
  if (IsDestroyed()) return;
  if (mDelayRunning) {
    mRemainingDelay -= dt;
    if (mRemainingDelay > 0.0f) return;
    mDelayRunning = false;
  }
  if (mPaused) return;
  CCompositionElement::Update(dt);
  if (mSpeedSet) dt *= mSpeed;
  if (!IsElementVisible()) return;
  if (mHasDuration) {
    mCurrentTime += dt;
    if (mCurrentTime > mDuration) {
      if (mCyclic) {
        for (CCompositionElement* e : mElements)
          if (e) e->Rewind(false);
        mCurrentTime = 0.0f;
        Go();
      } else {
        End();
      }
      return;
    }
    if (mStopTime != -1.0f && mCurrentTime >= mStopTime) {
      mStopTime = -1.0f;
      mPaused = true;
    }
  }
  ResolveParentRecords();
  {
    SWalk walk(mWalking);
    // Elements added during the walk wait for the next update.
    const size_t count = mElements.size();
    for (size_t i = 0; i < count; ++i) {
      CCompositionElement* e = mElements[i];
      if (e && !e->IsPaused() && !e->IsDestroyed()) e->Update(dt);
    }
  }
  PurgeRemoved();
}

void CCompositionSequence::Play() {
  ResolveParentRecords();
  if (mHasDuration) {
    for (CCompositionElement* e : mElements) {
      if (!e) continue;
      CAnimationEffectorEx* fx = e->GetEffector();
      if (fx->GetAnimationTime() < mDuration) fx->SetAnimationTime(mDuration);
    }
  }
  Rewind(false);
  Go();
}

void CCompositionSequence::PlayWithDelay(float delay) {
  mRemainingDelay = delay;
  mDelayRunning = true;
  Play();
}

void CCompositionSequence::PlayFrom(float from, float to) {
  // Beyond the end the sequence starts at its end: it ends once, at the next update.
  if (mHasDuration && from > mDuration) from = mDuration;
  mCurrentTime = from;
  mStopTime = to;
  if (mPaused) mPaused = false;
  Rewind(from);
  Go();
}

void CCompositionSequence::Resume() {
  if (mPaused) {
    mPaused = false;
    return;
  }
  Play();
}

void CCompositionSequence::Rewind(bool toEnd) {
  CCompositionElement::Rewind(toEnd);
  for (CCompositionElement* e : mElements)
    if (e) e->Rewind(toEnd);
  mCurrentTime = toEnd ? mDuration : 0.0f;
}

void CCompositionSequence::Rewind(float time) {
  GetEffector()->SetCurrentTime(time);
  Update(0.0f);
  GetEffector()->Go();
  {
    SWalk walk(mWalking);
    for (size_t i = 0; i < mElements.size(); ++i)
      if (CCompositionElement* e = mElements[i]) e->Rewind(time);
  }
  PurgeRemoved();
  mCurrentTime = time > mDuration ? mDuration : time;
}

// ---------------------------------------------------------------------------
// Drawing

void CCompositionSequence::Render() {
  ResolveParentRecords();
  RebuildTransform();
  if (GetTransformStamp() == CurrentFrameStamp()) {
    for (CCompositionElement* e : mElements)
      if (e) e->SetTransformDirty(true);
  }
  const float p = GetParentOpacity();
  const float o = p * GetScrOpacity();
  if (p < 0.01f) return;
  if (mConsiderParentOpacity && o < 0.01f) return;
  ClipToVisibleRect(GetScrX(), GetScrY(), GetScrScaleX(), GetScrScaleY());
  const bool clipping = IsClippingEnabled();
  if (clipping) {
    gClipStack.push_back(this);
    ApplyClip(this);
  }
  {
    SWalk walk(mWalking);
    for (size_t i = mElements.size(); i-- > 0;) {
      CCompositionElement* e = mElements[i];
      if (!e || !e->IsElementVisible()) continue;
      if (mConsiderParentOpacity) e->SetParentOpacity(o);
      if (IsBlendColorSet()) e->SetBlendColor(GetBlendColor());
      e->Render();
    }
  }
  if (clipping) {
    gClipStack.pop_back();
    ApplyClip(gClipStack.empty() ? nullptr : gClipStack.back());
  }
}

CCompositionSequence* CreateCompositionSequence() { return new CCompositionSequence(); }

}  // namespace Orrery
