#pragma once
// Where a game object's picture lies: conversions between the screen, the
// object's local frame and its picture's texel frame (texels counted from the
// corner of the picture's source rectangle), and whether the opaque parts of two
// objects' pictures overlap.

#include "platform/core/luxTypes.h"

namespace Orrery {

class CGameObjectBase;

// With a screen scale of 0 on either axis there is no inverse: the conversions
// from the screen give the point back unchanged.
luxVector LocalToScreen(const CGameObjectBase& object, const luxVector& point);
luxVector ScreenToLocal(const CGameObjectBase& object, const luxVector& point);
luxVector ScreenToTexture(const CGameObjectBase& object, const luxVector& point);
luxVector TextureToScreen(const CGameObjectBase& object, const luxVector& point);

// True when a texel whose alpha is above the threshold (0-255) in one picture
// lies on such a texel of the other. Pictures whose rectangles are apart are
// rejected before any texel is read; false without pictures or at a scale of 0.
bool IsIntersect(const CGameObjectBase& a, const CGameObjectBase& b, int threshold);

// Texels read by IsIntersect since the program started (diagnostics and tests).
unsigned long IntersectTexelReads();

}  // namespace Orrery
