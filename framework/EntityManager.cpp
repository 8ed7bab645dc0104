#include "framework/EntityManager.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <typeinfo>

#include "Orrery/Core/Log/GameLog.h"
#include "framework/Entity.h"
#include "platform/drawing/luxSprite.h"
#include "script/ScriptHost.h"

using SOLVFramework::CEntity;

namespace {
CEntityManager* gEntityList = nullptr;
}

CEntityManager::CEntityManager() : mPrevious(gEntityList) {
  mEntities.reserve(2048);
  mRenderList.reserve(2048);
  mPending.reserve(2048);
  mTakingIn.reserve(2048);
  mSortKeys.reserve(2048);
  gEntityList = this;
}

CEntityManager::~CEntityManager() {
  // Notices may make entities again and again; the game ends its list in
  // bounded rounds before (GameApp), a list of its own here to the last one.
  while (!DeleteAll(1)) {
  }
  if (gEntityList == this) gEntityList = mPrevious;
}

bool CEntityManager::DeleteAll(int rounds) {
  if (!mShuttingDown) {
    mShuttingDown = true;
    // Nothing is drawn or takes the focus any more: the lists let go of
    // their entities (entities that outlive the list, a script's own, must
    // not report to it).
    for (CEntity* e : mRenderList)
      if (e) e->mInRenderList = false;
    mRenderList.clear();
    mQuadState.clear();
    for (CEntity* e : mFocus) e->mInFocusStack = false;
    mFocus.clear();
    mFocusGainDue = false;
  }
  for (int round = 0; round < rounds; ++round) {
    if (mEntities.empty() && mPending.empty()) return true;
    // This round's entities; what their notices make is queued for the next.
    std::vector<CEntity*> batch;
    batch.swap(mEntities);
    batch.insert(batch.end(), mPending.begin(), mPending.end());
    mPending.clear();
    mActiveListStale = true;
    for (CEntity*& slot : batch) {
      CEntity* e = slot;
      slot = nullptr;
      if (e) DeleteEntity(e);
    }
    FinishDeletions();
  }
  return mEntities.empty() && mPending.empty();
}

CEntityManager* CEntityManager::Get() { return gEntityList; }

bool CEntityManager::Queue(CEntity* e) {
  if (!e || e->mInEntityList) return false;
  e->mInEntityList = true;
  // The list owns it from now on: a script's value that made it no longer does.
  e->SetScriptOwned(false);
  mPending.push_back(e);
  return true;
}

bool CEntityManager::AddEntity(CEntity* e) {
  if (!Queue(e)) return false;
  e->OnAddedToEngine();
  return true;
}

void CEntityManager::RemovePending(CEntity* e) {
  auto it = std::find(mPending.begin(), mPending.end(), e);
  if (it == mPending.end()) return;
  mPending.erase(it);
  e->mInEntityList = false;
}

bool CEntityManager::IsPending(const CEntity* e) const {
  return std::find(mPending.begin(), mPending.end(), e) != mPending.end();
}

// ---------------------------------------------------------------------------
// Frame update

void CEntityManager::DeleteEntity(CEntity* e) {
  // The last notices, while the entity is whole (it may be told it lost the
  // focus, a screen tells its controller); from their start it takes the focus
  // and the place of the current screen no more. Then its life ends, and
  // nothing of its teardown calls a script.
  e->mDeleting = true;
  const uint64_t asked = CScriptHost::CollectionsAsked();
  e->OnBeforeDelete();
  // Its teardown begins here, also for an entity that waits below: the
  // notices of the entities after it in the pass run scripts, which must find
  // it as deleted (a method call a script error, a screen not made current or
  // shown again), not whole until the end of the pass.
  e->BeginTeardown(this);
  if (CScriptHost::CollectionsAsked() != asked) {
    // Its notices asked for what its script object held to be collected
    // before its memory goes (a scripted screen): it waits for the end of the
    // pass, where one collection serves every entity that asked.
    mAwaitingCollection.push_back(e);
    return;
  }
  delete e;
}

void CEntityManager::FinishDeletions() {
  CScriptHost::RunAskedCollections();
  while (!mAwaitingCollection.empty()) {
    std::vector<CEntity*> ending;
    ending.swap(mAwaitingCollection);
    for (CEntity* e : ending) delete e;  // their teardown began when they were parked
  }
}

void CEntityManager::Update(float dt) {
  // 1. Deletion, when any entity was destroyed since the last walk (a frame
  // without one does not touch every entity twice). A deleted slot is nulled at
  // once (a destructor may look at the list); the array is compacted after the
  // pass. A destructor that destroys another entity steps the stamp again, so
  // the next update walks again.
  const uint64_t destroyStamp = CEntity::DestroyStamp();
  if (destroyStamp != mSweptAt || mDeadTakenIn) {
    mSweptAt = destroyStamp;
    mDeadTakenIn = false;
    bool deleted = false;
    for (size_t i = 0; i < mEntities.size(); ++i) {
      CEntity* e = mEntities[i];
      if (!e || e->IsAlive()) continue;
      mEntities[i] = nullptr;
      deleted = true;
      DeleteEntity(e);
    }
    FinishDeletions();
    if (deleted) {
      mEntities.erase(std::remove(mEntities.begin(), mEntities.end(), nullptr), mEntities.end());
      mActiveListStale = true;
    }
  }
  // The focus the deletions (or an entity the script's collector deleted
  // since the last update) gave to the entity below, told now that the walk
  // is over.
  GiveDueFocus();

  // 2. Update, in list order. Entities created here go to pending and wait for
  // the next frame. Only the entities that were active are visited (thousands of
  // still sprites cost nothing); when an update changes an active flag, the rest
  // of the frame walks every entity after it, as the flags are now.
  if (mActiveListStale || CEntity::ActiveStamp() != mActiveListAt) {
    mActiveListStale = false;
    mActiveListAt = CEntity::ActiveStamp();
    mActiveList.clear();
    for (size_t i = 0; i < mEntities.size(); ++i)
      if (mEntities[i] && mEntities[i]->mActive) mActiveList.push_back(i);
  }
  const size_t count = mEntities.size();
  auto updateAt = [&](size_t i) {
    CEntity* e = mEntities[i];
    if (e && e->mActive && !e->mDestroyed && !e->IsPaused()) e->Update(dt);
  };
  for (size_t k = 0; k < mActiveList.size(); ++k) {
    const size_t i = mActiveList[k];
    updateAt(i);
    if (CEntity::ActiveStamp() != mActiveListAt) {
      for (size_t j = i + 1; j < count && j < mEntities.size(); ++j) updateAt(j);
      break;
    }
  }

  // 3. Taking in. Entities queued while this runs wait for the next update.
  if (!mPending.empty()) {
    mTakingIn.swap(mPending);
    mActiveListStale = true;
    for (size_t i = 0; i < mTakingIn.size(); ++i) {
      CEntity* e = mTakingIn[i];
      mEntities.push_back(e);
      if (e->mDestroyed) mDeadTakenIn = true;  // destroyed before the last walk saw it
      e->UpdateRenderState();
    }
    mTakingIn.clear();
  }
}

// ---------------------------------------------------------------------------
// Render list

void CEntityManager::AddToRenderList(CEntity* e) {
  if (!e || e->mInRenderList || mShuttingDown) return;
  e->mRenderIndex = static_cast<uint32_t>(mRenderList.size());
  mRenderList.push_back(e);
  mQuadState.push_back(kQuadChanged);
  e->mInRenderList = true;
  mRenderOrderDirty = true;
}

void CEntityManager::RemoveFromRenderList(CEntity* e) {
  if (!e || !e->mInRenderList) return;
  e->mInRenderList = false;
  if (mShuttingDown) return;
  mRenderList[e->mRenderIndex] = nullptr;
  mQuadState[e->mRenderIndex] = kQuadChanged;
  mRenderListHoles = true;
}

void CEntityManager::CompactRenderList() {
  size_t w = 0;
  for (size_t r = 0; r < mRenderList.size(); ++r) {
    CEntity* e = mRenderList[r];
    if (!e) continue;
    e->mRenderIndex = static_cast<uint32_t>(w);
    mRenderList[w++] = e;
  }
  mRenderList.resize(w);
  mQuadState.assign(w, kQuadChanged);
  mRenderListHoles = false;
}

bool CEntityManager::CompareRenderOrder(const CEntity* a, const CEntity* b) {
  const float la = a->GetLayer();
  const float lb = b->GetLayer();
  if (la != lb) return la < lb;
  return a->GetScrZ() < b->GetScrZ();
}

void CEntityManager::SortRenderList() {
  if (mRenderListHoles) CompactRenderList();
  // Each entity's keys are worked out once; the sort is stable, so entities that
  // tie keep the order in which they entered the list.
  mSortKeys.clear();
  for (CEntity* e : mRenderList) mSortKeys.push_back(SortKey{e->GetLayer(), e->GetScrZ(), e});
  auto before = [](const SortKey& a, const SortKey& b) {
    if (a.layer != b.layer) return a.layer < b.layer;
    return a.z < b.z;
  };
  // A depth or layer set to what it was, or an entity added in its place, leaves
  // the list in order: then nothing moves (and the sort's buffer is not made).
  if (std::is_sorted(mSortKeys.begin(), mSortKeys.end(), before)) {
    mRenderOrderDirty = false;
    return;
  }
  std::stable_sort(mSortKeys.begin(), mSortKeys.end(), before);
  for (size_t i = 0; i < mSortKeys.size(); ++i) {
    mRenderList[i] = mSortKeys[i].e;
    mRenderList[i]->mRenderIndex = static_cast<uint32_t>(i);
  }
  mQuadState.assign(mRenderList.size(), kQuadChanged);
  mRenderOrderDirty = false;
}

std::vector<CEntity*> CEntityManager::GetRenderList() const {
  std::vector<CEntity*> out;
  for (CEntity* e : mRenderList)
    if (e) out.push_back(e);
  return out;
}

void CEntityManager::Render() {
  if (mRenderOrderDirty)
    SortRenderList();
  else if (mRenderListHoles)
    CompactRenderList();
  if (mQuads.size() < mRenderList.size()) {
    mQuads.resize(mRenderList.size());
    mQuadPlaces.resize(mRenderList.size());
    mMovedTo.resize(mRenderList.size());
  }
  // Render may change the list (an entity hiding another); walk by index and
  // re-read the slot each time.
  using QuadDraw = CEntity::QuadDraw;
  for (size_t i = 0; i < mRenderList.size(); ++i) {
    const uint8_t state = mQuadState[i];
    if (state == kQuadKept) {
      luxSprite::SubmitQuad(mQuads[i]);
      continue;
    }
    if (state == kNothingKept) continue;
    CEntity* e = mRenderList[i];
    if (state == kQuadMovedTo || (state == kQuadMoved && e)) {
      // Destroying or leaving the list would have marked the slot changed.
      float x, y;
      if (state == kQuadMovedTo) {
        x = mMovedTo[i].x;
        y = mMovedTo[i].y;
      } else {
        e->ScreenXY(x, y);
      }
      luxQuadRecord& quad = mQuads[i];
      const float* offset = mQuadPlaces[i].offset;
      for (int k = 0; k < 4; ++k) {
        quad.v[k].x = offset[2 * k] + x;
        quad.v[k].y = offset[2 * k + 1] + y;
      }
      mQuadState[i] = kQuadKept;
      luxSprite::SubmitQuad(quad);
      continue;
    }
    if (!e || !e->IsAlive()) continue;
    if (state == kRenders) {
      e->Render();
      continue;
    }
    const bool keep = state == kQuadSteady && i < mQuads.size();
    luxQuadRecord& quad = keep ? mQuads[i] : mBuiltQuad;
    switch (e->BuildQuad(quad, keep ? mQuadPlaces[i] : mBuiltPlace)) {
      case QuadDraw::kRender:
        mQuadState[i] = kRenders;
        e->Render();
        break;
      case QuadDraw::kNothing: mQuadState[i] = keep ? kNothingKept : kQuadSteady; break;
      case QuadDraw::kQuad:
        mQuadState[i] = keep ? kQuadKept : kQuadSteady;
        luxSprite::SubmitQuad(quad);
        break;
      case QuadDraw::kQuadOnce:
        mQuadState[i] = kQuadChanged;
        luxSprite::SubmitQuad(quad);
        break;
    }
  }
}

// ---------------------------------------------------------------------------
// Focus stack

void CEntityManager::RemoveFromFocusStack(CEntity* e) {
  auto it = std::find(mFocus.begin(), mFocus.end(), e);
  if (it != mFocus.end()) mFocus.erase(it);
  e->mInFocusStack = false;
}

bool CEntityManager::PushFocus(CEntity* e) {
  if (!e || mShuttingDown || e->IsBeingDeleted()) return false;
  CEntity* old = GetFocus();
  if (old == e) return true;
  if (e->mInFocusStack) RemoveFromFocusStack(e);  // moved to the top
  mFocus.push_back(e);
  e->mInFocusStack = true;
  mFocusGainDue = false;  // the new top gets its own notice
  const Orrery::SLifeRef life = e->GetLifeRef();
  if (old) old->OnFocusLost();
  if (life.IsAlive() && GetFocus() == e) e->OnFocusGained();
  return true;
}

void CEntityManager::PopFocus(CEntity* e) {
  if (!e || mFocus.empty() || mShuttingDown) return;
  const bool top = GetFocus() == e;
  if (e->mInFocusStack) RemoveFromFocusStack(e);
  CEntity* below = top ? GetFocus() : nullptr;
  if (top) mFocusGainDue = false;
  const Orrery::SLifeRef life = below ? below->GetLifeRef() : Orrery::SLifeRef{};
  e->OnFocusLost();
  if (below && life.IsAlive() && GetFocus() == below) below->OnFocusGained();
}

void CEntityManager::Forget(CEntity* e) {
  if (e->mInFocusStack) {
    const bool top = GetFocus() == e;
    RemoveFromFocusStack(e);
    if (top && !mFocus.empty()) mFocusGainDue = true;
  }
  if (e->mInRenderList) RemoveFromRenderList(e);
}

void CEntityManager::GiveDueFocus() {
  if (!mFocusGainDue) return;
  mFocusGainDue = false;
  if (CEntity* top = GetFocus()) top->OnFocusGained();
}

// ---------------------------------------------------------------------------
// Names

CEntity* CEntityManager::FindEntityByName(const std::string& name) const {
  if (name.empty()) return nullptr;
  for (CEntity* e : mEntities) {
    if (!e) continue;
    // Cheap rejection before building the full name: it must end with the name.
    const std::string& own = e->GetName();
    if (name.size() < own.size() || name.compare(name.size() - own.size(), own.size(), own) != 0) continue;
    if (e->GetFullName() == name) return e;
  }
  return nullptr;
}

void CEntityManager::DestroyEntityByName(const std::string& name) {
  if (CEntity* e = FindEntityByName(name)) e->Destroy();
}

void CEntityManager::DestroyEntity(CEntity* e) {
  if (!e) return;
  if (std::find(mEntities.begin(), mEntities.end(), e) != mEntities.end()) e->Destroy();
}

// ---------------------------------------------------------------------------
// Hierarchy dump

namespace {

std::string FloatText(float v) {
  std::ostringstream s;
  s << v;
  return s.str();
}

std::string ClassName(const CEntity* e) {
  const char* mangled = typeid(*e).name();
  int status = 0;
  char* readable = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string name = (status == 0 && readable) ? readable : mangled;
  std::free(readable);
  if (name.compare(0, 6, "class ") == 0) name.erase(0, 6);
  return name;
}

}  // namespace

void CEntityManager::DumpHierarchy(std::vector<std::string>& lines) const {
  lines.push_back("<STRONG>Entity Hierarchy:</STRONG>\n\n");
  for (CEntity* e : mEntities)
    if (e && !e->GetParent()) DumpEntity(e, 0, lines);
}

void CEntityManager::DumpEntity(const CEntity* e, int depth, std::vector<std::string>& lines) const {
  // Names come from scripts: they are escaped before they go into the log's markup.
  std::string line = e->GetName().empty() ? std::string("[anonimous]") : CGameLog::Escape(e->GetName());
  line += "<FONT color=\"RoyalBlue\"> [" + CGameLog::Escape(ClassName(e)) + "]</FONT>";
  line += "<FONT color=\"DarkCyan\"> Layer: " + FloatText(e->GetLayer()) + ", scrZ: " + FloatText(e->GetScrZ()) +
          ", scrX: " + FloatText(e->GetScrX()) + ", scrY: " + FloatText(e->GetScrY()) +
          (e->IsVisible() ? " IsVisible: true" : " IsVisible: false") + ", opacity: " + FloatText(e->GetOpacity()) +
          "</FONT>";
  static const char* const kKeys[3] = {"area", "layer", "zoom"};
  static const char* const kColours[3] = {"#ffff88", "#aaffff", "#ffaaff"};
  for (int k = 0; k < 3; ++k) {
    const std::string key = kKeys[k];
    const size_t pos = line.find(key);
    if (pos == std::string::npos) continue;
    const std::string open = std::string("<em style=\"background-color:") + kColours[k] + "\">";
    line.insert(pos + key.size(), "</em>");
    line.insert(pos, open);
  }
  std::string indent;
  for (int i = 0; i < depth; ++i) indent += ". .  ";
  lines.push_back(indent + line + "\n");

  std::vector<const CEntity*> children(e->GetChildren().begin(), e->GetChildren().end());
  std::stable_sort(children.begin(), children.end(),
                   [](const CEntity* a, const CEntity* b) { return a->GetScrZ() < b->GetScrZ(); });
  for (const CEntity* c : children) DumpEntity(c, depth + 1, lines);
}

void CEntityManager::PrintHierarchy() const {
  std::vector<std::string> lines;
  DumpHierarchy(lines);
  for (const std::string& line : lines) CGameLog::Instance().WriteMarkup(ELogLevel::Info, line);
}
