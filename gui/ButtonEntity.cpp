#include "gui/ButtonEntity.h"

#include <cmath>

#include "Orrery/Core/Log/GameLog.h"
#include "Orrery/Engine/AutoRegisterEntity.h"
#include "Orrery/Engine/ResourceNames.h"
#include "Orrery/Engine/ScriptUtilities.h"
#include "framework/Engine.h"
#include "gui/GuiInput.h"
#include "gui/TextEntity.h"
#include "platform/core/ScriptLocation.h"
#include "platform/drawing/luxSprite.h"
#include "platform/files/TextConvert.h"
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

void CButtonEntity::SetPicture(EPicture which, const std::string& name) {
  SPicture& picture = mPictures[which];
  SOLVFramework::CEngine* engine = SOLVFramework::GetEngine();
  luxScriptResources* resources = engine ? engine->GetResourceScriptManager() : nullptr;
  const luxSprite* declared = resources && !name.empty() ? resources->FindSprite(name) : nullptr;
  picture.sprite.reset(Copy(declared));
  picture.missing.clear();
  picture.reported = false;
  mCurrent = nullptr;        // it may have been the sprite replaced
  if (name.empty()) return;  // left unset on purpose
  if (!declared) {
    picture.missing = "no Sprite \"" + LogSafeText(name) + "\" is declared" + OtherDeclarationsHint(name, {RES_SPRITE});
  } else if (!declared->GetTexture()) {
    const auto* entry = static_cast<const RSprite*>(resources->FindResource(RES_SPRITE, name));
    if (entry && !entry->texture.empty())  // (a Sprite declared without a texture is drawn as it is)
      picture.missing =
          entry->Describe() + " has no picture: its texture \"" + LogSafeText(entry->texture) + "\" did not load";
  }
  if (picture.missing.empty()) return;
  picture.askedAt = lux::ScriptLocation();
  mUnreported = true;
}

void CButtonEntity::SetPicture(EPicture which, const luxSprite* sprite) {
  // The copy is made, and read, before the button's old copy goes: the picture
  // given may be that very copy (a script's b:SetSpriteUp(b:GetSpriteUp())).
  luxSprite* copy = Copy(sprite);
  SPicture& picture = mPictures[which];
  picture.texture = CResourceManager::Instance()->FindTextureHandle(copy ? copy->GetTexture() : nullptr);
  picture.mask = CResourceManager::Instance()->FindTextureHandle(copy ? copy->GetMaskTexture() : nullptr);
  picture.sprite.reset(copy);
  picture.missing.clear();
  picture.reported = false;
  mCurrent = nullptr;
}

int CButtonEntity::ShownIndex(EPicture which) const {
  for (const SPicture& picture : mPictures)
    if (!picture.sprite && picture.missing.empty()) return -1;  // unset on purpose: nothing is drawn
  if (Usable(which)) return which;
  for (int other : {kUp, kOver, kDown})
    if (Usable(static_cast<EPicture>(other))) return other;
  return -1;
}

luxSprite* CButtonEntity::Shown(EPicture which) const {
  const int index = ShownIndex(which);
  return index < 0 ? nullptr : mPictures[index].sprite.get();
}

void CButtonEntity::ReportMissingPictures() {
  mUnreported = false;
  static const char* const kNames[kPictureCount] = {"up", "over", "down"};
  for (int i = 0; i < kPictureCount; ++i) {
    SPicture& picture = mPictures[i];
    if (picture.missing.empty() || picture.reported) continue;
    picture.reported = true;
    const int instead = ShownIndex(static_cast<EPicture>(i));
    std::string consequence;
    if (instead >= 0) {
      consequence = std::string("it shows and is hit by its ") + kNames[instead] + " picture instead";
    } else if (GetRectWidth() > 0 && GetRectHeight() > 0) {
      consequence = "it draws nothing and is hit only inside its rectangle";
    } else {
      consequence = "it draws nothing and, with no rectangle set (SetRect), cannot be pressed";
    }
    CGameLog::Instance().Warning("Button '" + LogSafeText(GetName()) + "': its " + kNames[i] +
                                 " picture is missing: " + picture.missing + "; " + consequence + "." +
                                 (picture.askedAt.empty() ? std::string() : " (script " + picture.askedAt + ")"));
  }
}

luxSprite* CButtonEntity::Copy(const luxSprite* s) { return s ? new luxSprite(*s) : nullptr; }

void CButtonEntity::SetEventHandlerOnEnter(const std::string& name, const luabind::adl::object& object) {
  mEnterHandler = name;
  mEnterObject.Set(object);
}

void CButtonEntity::SetEventHandlerOnLeave(const std::string& name, const luabind::adl::object& object) {
  mLeaveHandler = name;
  mLeaveObject.Set(object);
}

void CButtonEntity::Update(float /*dt*/) {
  if (mUnreported) ReportMissingPictures();
  if (mDisableIfHidden && !IsVisible()) {
    // It hears no release while it is hidden: a press held now ends, or its
    // release would be heard when it is shown again, however long after.
    EndPresses();
    return;
  }
  if (KeyEquivalentPressed()) PerformAction();
  UpdateMouse();
}

void CButtonEntity::OnMouseOver(bool over) {
  if (IsPaused()) return;
  const bool changed = over != mOverFlag;
  if (changed)
    (over ? mEnterObject : mLeaveObject).RunAction(over ? mEnterHandler : mLeaveHandler, "button '" + GetName() + "'");
  mOverFlag = over;
  // The listener hears changes only, as the handlers do: a covered button gets
  // OnMouseOver(false) in every frame the pointer is over both, but one leave.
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
  if (IsPaused()) {
    // Paused by its own press's listener (a screen's Stop in its press
    // callback) with the release in the same frame: the control base lets the
    // press go, and so does the button, silently, or it stays drawn down.
    if (!down) mPressed = false;
    return;
  }
  mPressed = down;
  SOLVFramework::CButtonListener* l = mListener.Get();
  if (down) {
    if (l) l->ButtonPress(GetName());
    return;
  }
  // Whether this release ends a click is settled before the listener hears
  // it: a depress callback that hides the screen (stopping the button, which
  // ends its press) does not take back the click the player made.
  const bool click = mLeftPressed && mMouseOver;
  const SLifeRef self = GetLifeRef();
  if (l) l->ButtonDepress(GetName());
  if (click && self.IsAlive()) PerformAction();
}

void CButtonEntity::EndPresses() {
  CGUIControl::EndPresses();
  mPressed = false;
}

void CButtonEntity::Stop() {
  EndPresses();
  OnMouseOver(false);
  // The control's own hover goes too, so nothing fires after Go.
  mMouseOver = false;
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
  // The over picture, or the one shown for it when it is missing; without
  // either, the picture drawn last.
  const SPicture& over = mPictures[kOver];
  const luxSprite* test = over.missing.empty() ? over.sprite.get() : Shown(kOver);
  if (!test) test = mCurrent;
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
  if (mUnreported) ReportMissingPictures();
  const EPicture which = mPressed || !mEnabled ? kDown : mOverFlag ? kOver : kUp;
  luxSprite* sprite = Shown(which);
  if (!sprite) return;
  const float factor = which == kOver ? mMouseOverScale : 1.0f;
  mCurrent = sprite;
  const uint32_t own = sprite->GetColor(0);
  const uint32_t restore[4] = {own, sprite->GetColor(1), sprite->GetColor(2), sprite->GetColor(3)};
  sprite->SetVertexColor(DrawColor(own, GetScrOpacity(), mEnabled), -1);
  sprite->DrawTransformed(GetScrX(), GetScrY(), GetScrAngle(), GetScrScaleX() * factor, GetScrScaleY() * factor);
  for (int i = 0; i < 4; ++i) sprite->SetVertexColor(restore[i], i);
}

bool CButtonEntity::SharesHoverWith(const CGUIControl& other) const {
  const CTextEntity* caption = Caption();
  return caption != nullptr && static_cast<const CGUIControl*>(caption) == &other;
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
