#include "Orrery/Engine/SpriteExEntity.h"

#include <typeinfo>

#include "Orrery/Core/Log/GameLog.h"
#include "Orrery/Engine/Animation.h"
#include "Orrery/Engine/ResourceNames.h"
#include "framework/AnimEntity.h"
#include "framework/Engine.h"
#include "framework/EntityManager.h"
#include "platform/core/ScriptLocation.h"
#include "platform/drawing/luxSprite.h"
#include "platform/files/TextConvert.h"
#include "platform/resources/luxScriptResources.h"

namespace Orrery {

CSpriteExEntity::~CSpriteExEntity() = default;

void CSpriteExEntity::SetSprite(const std::string& name) {
  CSpriteEntity::SetSprite(nullptr, false);  // an owned old sprite is deleted first
  if (name.empty()) {
    CSpriteEntity::SetSprite(new luxSprite(nullptr, 0.0f, 0.0f, 1.0f, 1.0f), true);
    return;
  }
  luxScriptResources* resources = SOLVFramework::GetResourceScript();
  HTEXTURE texture = resources ? resources->FindOrLoadTexture(name) : nullptr;
  const ResDesc* declared = resources ? resources->FindResource(RES_TEXTURE, name) : nullptr;
  if (!texture && !(declared && !declared->script.empty())) {
    // (A declared Texture whose file fails has a row of its own.)
    CGameLog::Instance().Warning("Sprite:SetSprite: \"" + LogSafeText(name) +
                                 "\" is no declared Texture and no picture file that loads" +
                                 OtherDeclarationsHint(name, {RES_TEXTURE}) +
                                 "; SetSprite takes a Texture's name or a picture file; the sprite has no picture." +
                                 lux::ScriptLocationSuffix());
  }
  float w = 0, h = 0;
  GetPictureSize(texture, w, h);
  auto* sprite = new luxSprite(texture, 0.0f, 0.0f, w, h);
  sprite->SetHotSpot(w * 0.5f, h * 0.5f);
  CSpriteEntity::SetSprite(sprite, true);
}

void CSpriteExEntity::SetHotSpot(float x, float y) {
  if (luxSprite* s = GetSprite()) s->SetHotSpot(x, y);
}

luxRect CSpriteExEntity::GetTextureRect() const {
  luxRect r(0, 0, 0, 0);
  if (const luxSprite* s = GetSprite()) s->GetSourceRect(&r.x1, &r.y1, &r.x2, &r.y2);
  return r;
}

void CSpriteExEntity::SetTextureRect(const luxRect& rect) {
  if (luxSprite* s = GetSprite()) s->SetSourceRect(rect.x1, rect.y1, rect.x2, rect.y2);
}

void CSpriteExEntity::SetColor(const std::string& text) {
  if (luxSprite* s = GetSprite()) s->SetVertexColor(ParseColorString(text), -1);
}

void CSpriteExEntity::FillQuad(luxQuadRecord& quad, float* offsets) {
  PlaceSprite(offsets);
  quad = GetSprite()->Quad();
  // The draw colour replaces the sprite's own colours for the draw only.
  const uint32_t color = SOLVFramework::CAnimEntity::DrawColor(mDrawColor, EffectiveOpacity());
  for (luxQuadVertex& v : quad.v) v.col = color;
}

void CSpriteExEntity::Render() {
  if (!CanDraw()) return;
  luxQuadRecord quad;
  FillQuad(quad);
  luxSprite::SubmitQuad(quad);
}

SOLVFramework::CEntity::QuadDraw CSpriteExEntity::BuildQuad(luxQuadRecord& quad, SOLVFramework::QuadPlace& place) {
  // A derived kind may draw otherwise.
  if (typeid(*this) != typeid(CSpriteExEntity)) return QuadDraw::kRender;
  if (!CanDraw()) return QuadDraw::kNothing;
  FillQuad(quad, place.offset);
  // Only an owned sprite reports its changes; a derived picture kind may change
  // its quad by itself; a mask's placement depends on the mask texture's size.
  const luxSprite* s = GetSprite();
  if (!OwnsSprite() || typeid(*s) != typeid(luxSprite) || s->GetMaskTexture()) return QuadDraw::kQuadOnce;
  return QuadDraw::kQuad;
}

CSpriteExEntity* CreateSpriteEntity() {
  auto* e = new CSpriteExEntity();
  if (CEntityManager* list = e->GetEntityManager()) list->AddEntity(e);
  return e;
}

}  // namespace Orrery
