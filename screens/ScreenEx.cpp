#include "screens/ScreenEx.h"

#include "Orrery/Core/Log/GameLog.h"
#include "Orrery/Engine/AnimExEntity.h"
#include "Orrery/Engine/Animation.h"
#include "Orrery/Engine/AutoRegisterEntity.h"
#include "framework/EntityManager.h"
#include "script/ScriptValueRef.h"

namespace Orrery {

CScreenEx::CScreenEx(const std::string& name) : CScreenEntity(name) {
  if (QueueIntoEntityList(this)) OnAddedToEngine();
}

CScreenEx::~CScreenEx() {
  // Normally given by the entity list before deletion; a screen deleted any
  // other way still tells its delegate, so no controller keeps it. Its derived
  // parts are gone already: it reads as deleted to the scripts the notices run.
  EndLife();
  NotifyDeletion();
}

void CScreenEx::ButtonMouseEnter(const std::string& name) {
  CallScriptFunctionIfDefined("ScreenButtonMouseEnter", name);
}

void CScreenEx::ButtonMouseLeave(const std::string& name) {
  CallScriptFunctionIfDefined("ScreenButtonMouseLeave", name);
}

void CScreenEx::Show() {
  WillShow();
  ScreenShow();
}

void CScreenEx::Update(float dt) {
  FadeStep(dt);
  if (!mTimer.IsPaused()) mTimer.Update(dt);
}

void CScreenEx::ScreenDestroy() {
  CScreenEntity::ScreenDestroy();
  Finish();
  StopChildren();
}

void CScreenEx::Finish() {
  if (mFinished) return;
  mFinished = true;
  DidFinish();
  if (mDelegate) mDelegate->ScreenDidFinish(this);
}

void CScreenEx::OnBeforeDelete() {
  NotifyDeletion();
  CScreenEntity::OnBeforeDelete();
}

void CScreenEx::NotifyDeletion() {
  if (mDeletionNotified) return;
  mDeletionNotified = true;
  Finish();
  if (CScreenExDelegate* delegate = mDelegate) {
    mDelegate = nullptr;
    delegate->ScreenWillBeDestroyed(this);
  }
}

CAnimExEntity* CScreenEx::CreateAnimation(const std::string& textureName) {
  CAnimExEntity* entity = CreateAnimationEntity();
  entity->AdoptAnimation(CAnimation::CreateByTextureName(textureName));
  entity->AttachTo(this);
  return entity;
}

CAnimExEntity* CScreenEx::CreateAnimationByRef(const std::string& animationName) {
  CAnimExEntity* entity = CreateAnimationEntity();
  entity->SetAnimRef(animationName);
  entity->AttachTo(this);
  return entity;
}

bool CScreenEx::AttachElement(SOLVFramework::CEntity* entity) {
  if (!entity) return false;
  CEntityManager* list = GetEntityManager();
  std::string refusal;
  if (entity->IsInEntityList() || !list) {
    refusal = "is already in the engine; it is not added again";
  } else if (const SOLVFramework::CEntity* owner = entity->GetOwnerObject()) {
    // Its owner deletes it: the entity list would delete it a second time.
    refusal = "belongs to the " + SOLVFramework::DescribeEntity(owner) + ", which deletes it; it is not added";
  } else if (entity->IsSelfOrAncestorOf(this)) {
    refusal = "holds the screen; it cannot hang under it";
  }
  if (!refusal.empty()) {
    CGameLog::Instance().Warning("AttachElement: \"" + entity->GetName() + "\" " + refusal);
    return false;
  }
  list->Queue(entity);
  entity->OnAddedToEngine();
  entity->AttachTo(this);
  return true;
}

}  // namespace Orrery
