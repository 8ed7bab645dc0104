/*
 * Decides whether an object can be hit at all and whether its current picture is opaque at a
 * screen point.
 */
#include "Orrery/Engine/ObjectHitTest.h"

#include "Orrery/Engine/Animation.h"
#include "Orrery/Engine/ScriptUtilities.h"

namespace Orrery {

bool IsHitCandidate(const CGameObjectBase& object, const std::set<std::string>& ignored) {
  // Written as !(opacity > 0) so that a NaN opacity also rules the object out.
  if (!object.IsVisible() || !(object.GetScrOpacity() > 0.0f)) return false;
  return ignored.empty() || ignored.find(object.GetName()) == ignored.end();
}

bool ObjectCoversPoint(const CGameObjectBase& object, float x, float y) {
  const CAnimation* picture = object.GetAnimation();
  return picture && TestSpritePointImpl(object, *picture, luxVector(x, y));
}

}  // namespace Orrery
