#pragma once
// Which scene object a screen point falls on: the play field tracks the object
// under the mouse with it every frame, and scripted screens on mouse moves.

#include <set>
#include <string>
#include <vector>

#include "Orrery/Engine/GameObjectBase.h"

namespace Orrery {

// The logical screen's width that the hit test accepts: x from 0 to this, inclusive.
constexpr float kHitTestMaxX = 1023.0f;

// Whether the object takes part at all: visible (no hidden ancestor, not
// destroyed), screen opacity above 0, name not ignored.
bool IsHitCandidate(const CGameObjectBase& object, const std::set<std::string>& ignored);
// Whether the object's current picture frame is opaque at the screen point (the
// alpha copy kept in memory, never a read from the device). Scale 0 never hits.
bool ObjectCoversPoint(const CGameObjectBase& object, float x, float y);

// The object of the list under (x, y): among the hits the greatest screen depth
// wins, the earlier in the list on equal depths. None for x outside 0..1023
// (y has no limit). Changes nothing.
template <class T>
T* FindObjectByPos(float x, float y, const std::vector<T*>& objects, const std::set<std::string>& ignored) {
  if (!(x >= 0.0f && x <= kHitTestMaxX)) return nullptr;
  T* best = nullptr;
  float bestZ = 0.0f;
  for (T* object : objects) {
    if (!object || !IsHitCandidate(*object, ignored) || !ObjectCoversPoint(*object, x, y)) continue;
    const float z = object->GetScrZ();
    if (!best || z > bestZ) {
      best = object;
      bestZ = z;
    }
  }
  return best;
}

}  // namespace Orrery
