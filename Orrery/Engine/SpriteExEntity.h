#pragma once
// The script sprite ("Sprite"): a sprite entity that scripts fill from a texture
// name, tint with a draw colour and fade with its opacity.

#include <cstdint>
#include <string>

#include "framework/SpriteEntity.h"
#include "platform/core/luxTypes.h"

namespace Orrery {

class CSpriteExEntity : public SOLVFramework::CSpriteEntity {
 public:
  CSpriteExEntity() = default;
  ~CSpriteExEntity() override;

  // A new owned sprite over the whole texture of that name (from the resource
  // script: a texture it declares, else the file of that name), hot spot in the
  // centre; an empty name gives a sprite without texture of 1 x 1, hot spot (0, 0).
  void SetSprite(const std::string& name);
  // These change the sprite; without one they do nothing (the rectangle reads 0).
  void SetHotSpot(float x, float y);
  luxRect GetTextureRect() const;  // x1 = x, y1 = y, x2 = width, y2 = height
  void SetTextureRect(const luxRect& rect);
  // The colour the sprite is drawn with (its alpha scaled by the opacity).
  void SetColor(uint32_t color) {
    mDrawColor = color;
    MarkDrawChanged();
  }
  uint32_t GetColor() const { return mDrawColor; }
  // The sprite's own vertex colours (drawing overrides them with the draw colour).
  void SetColor(const std::string& text);

  void Render() override;
  // Its quad is kept by the entity list while it stands still, when it owns a
  // plain sprite without a mask (the sprite then reports its changes).
  QuadDraw BuildQuad(luxQuadRecord& quad, SOLVFramework::QuadPlace& place) override;

 private:
  // The quad Render draws (the sprite's, with the draw colour); needs CanDraw.
  // `offsets` as luxSprite::PlaceTransformed gives them.
  void FillQuad(luxQuadRecord& quad, float* offsets = nullptr);

  uint32_t mDrawColor = 0xFFFFFFFFu;
};

// The script factory "CreateSpriteEntity": queued into the entity list, its
// OnAddedToEngine run.
CSpriteExEntity* CreateSpriteEntity();

}  // namespace Orrery
