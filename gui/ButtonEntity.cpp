#include "gui/ButtonEntity.h"

#include <cmath>

#include "Orrery/Engine/AutoRegisterEntity.h"
#include "Orrery/Engine/ScriptUtilities.h"
#include "framework/Engine.h"
#include "gui/GuiInput.h"
#include "gui/TextEntity.h"
#include "platform/drawing/luxSprite.h"
#include "platform/resources/luxScriptResources.h"

namespace Orrery {

namespace {
// The logical screen's width: the picture's, also with the wide screen.
constexpr float kLogicalScreenWidth = 1024.0f;
}  // namespace

CButtonEntity::CButtonEntity(const std::string& up, const std::string& over, const std::string& down,
                             const std::string& name, SOLVFramework::CButtonListener* listener) {
  Init(name, listener);
  if (!up.empty()) SetSpriteUp(up);
  if (!over.empty()) SetSpriteOver(over);
  if (!down.empty()) SetSpriteDown(down);
  if (QueueIntoEntityList(this)) OnAddedToEngine();
}

CButtonEntity::CButtonEntity(const luxSprite* up, const luxSprite* over, const luxSprite* down, const std::string& name,
                             SOLVFramework::CButtonListener* listener) {
  Init(name, listener);
  SetSpriteUp(up);
  SetSpriteOver(over);
  SetSpriteDown(down);
  if (QueueIntoEntityList(this)) OnAddedToEngine();
}

CButtonEntity::~CButtonEntity() = default;

void CButtonEntity::Init(const std::string& name, SOLVFramework::CButtonListener* listener) {
  mListener.Reset(listener);
  SetName(name);
  SetXY(0, 0);
  SetZ(1.0f);
}

std::shared_ptr<luxSprite> CButtonEntity::SpriteByName(const std::string& name) {
  SOLVFramework::CEngine* engine = SOLVFramework::GetEngine();
  luxScriptResources* resources = engine ? engine->GetResourceScriptManager() : nullptr;
  return Copy(resources ? resources->FindSprite(name) : nullptr);
}

std::shared_ptr<luxSprite> CButtonEntity::Copy(const luxSprite* s) {
  return s ? std::make_shared<luxSprite>(*s) : nullptr;
}

void CButtonEntity::SetEventHandlerOnEnter(const std::string& name, const luabind::adl::object& object) {
  mEnterHandler = name;
  mEnterObject.Set(object);
}

void CButtonEntity::SetEventHandlerOnLeave(const std::string& name, const luabind::adl::object& object) {
  mLeaveHandler = name;
  mLeaveObject.Set(object);
}

void CButtonEntity::Update(float /*dt*/) {
  if (mDisableIfHidden && !IsVisible()) return;
  if (KeyEquivalentPressed()) PerformAction();
  UpdateMouse();
}

void CButtonEntity::OnMouseOver(bool over) {
  if (IsPaused()) return;
  const bool changed = over != mOverFlag;
  if (changed)
    (over ? mEnterObject : mLeaveObject).RunAction(over ? mEnterHandler : mLeaveHandler, "button '" + GetName() + "'");
  mOverFlag = over;
  // The listener hears changes only (a covered button is told to leave in every
  // frame the pointer is over both).
  if (changed) {
    if (SOLVFramework::CButtonListener* l = mListener.Get()) {
      if (over)
        l->ButtonMouseEnter(GetName());
      else
        l->ButtonMouseLeave(GetName());
    }
  }
  if (CTextEntity* caption = Caption()) caption->OnMouseOver(over);
}

void CButtonEntity::OnLeftButton(bool down) {
  if (IsPaused()) return;
  mPressed = down;
  SOLVFramework::CButtonListener* l = mListener.Get();
  if (down) {
    if (l) l->ButtonPress(GetName());
    return;
  }
  if (l) l->ButtonDepress(GetName());
  if (mLeftPressed && mMouseOver) PerformAction();
}

void CButtonEntity::Stop() {
  mPressed = false;
  OnMouseOver(false);
  // The control's own press and hover go too, so nothing fires after Go.
  mLeftPressed = mRightPressed = mMouseOver = false;
  CEntity::Stop();
}

void CButtonEntity::Go() {
  CEntity::Go();
  float x = 0, y = 0;
  GuiInput().GetPlatformMouse(x, y);
  if (TestPoint(x, y)) OnMouseOver(true);
}

bool CButtonEntity::TestPoint(float px, float py) {
  // Only the 1024-pixel picture: with the wide screen the strips beside it are
  // drawn over the scene, so a point on them reaches no button below.
  if (px < 0.0f || px > kLogicalScreenWidth - 1.0f) return false;
  if (!IsVisible()) return false;
  if (GetOpacity() < 0.001f) return false;
  const luxSprite* test = mOver ? mOver.get() : mCurrent;
  if (!test || mRectAndTexture || mRectOnly) {
    const bool inRect = CGUIControl::TestPoint(px, py);
    if (inRect || !test || mRectOnly) return inRect;
  }
  return TestSpritePointImpl(*this, *test, luxVector(px, py));
}

uint32_t CButtonEntity::DrawColor(uint32_t spriteColour, float opacity, bool enabled) {
  const uint32_t rgb = enabled ? 0x00FFFFFFu : 0x00A5A5A5u;
  return ScaleAlpha((spriteColour & 0xFF000000u) | rgb, opacity);
}

void CButtonEntity::Render() {
  if (!mUp || !mOver || !mDown) return;
  luxSprite* sprite;
  float factor = 1.0f;
  if (mPressed || !mEnabled) {
    sprite = mDown.get();
  } else if (mOverFlag) {
    sprite = mOver.get();
    factor = mMouseOverScale;
  } else {
    sprite = mUp.get();
  }
  mCurrent = sprite;
  const uint32_t own = sprite->GetColor(0);
  const uint32_t restore[4] = {own, sprite->GetColor(1), sprite->GetColor(2), sprite->GetColor(3)};
  sprite->SetVertexColor(DrawColor(own, GetScrOpacity(), mEnabled), -1);
  sprite->DrawTransformed(GetScrX(), GetScrY(), GetScrAngle(), GetScrScaleX() * factor, GetScrScaleY() * factor);
  for (int i = 0; i < 4; ++i) sprite->SetVertexColor(restore[i], i);
}

CTextEntity* CButtonEntity::GetCaption() {
  if (CTextEntity* caption = Caption()) return caption;
  auto* caption = new CTextEntity(std::string());
  mCaption = CLiveHandle<CTextEntity>(caption);
  caption->AttachTo(this);
  caption->SetXY(0, 0);
  caption->SetZ(1.0f);
  if (QueueIntoEntityList(caption)) caption->OnAddedToEngine();
  return caption;
}

void CButtonEntity::SetTitle(const std::string& title) {
  CTextEntity* caption = GetCaption();
  caption->SetText(title);
}

std::string CButtonEntity::GetTitle() const {
  CTextEntity* caption = Caption();
  return caption ? caption->GetText() : std::string();
}

}  // namespace Orrery
