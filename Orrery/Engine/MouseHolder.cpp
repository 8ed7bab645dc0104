#include "Orrery/Engine/MouseHolder.h"

#include <cmath>

#include "framework/Engine.h"
#include "framework/EntityManager.h"
#include "platform/core/LUX.h"
#include "platform/core/LUX_Impl.h"

namespace Orrery {

namespace {
CMouseHolder* gHolder = nullptr;

LUX* Platform() {
  if (SOLVFramework::CEngine* engine = SOLVFramework::GetEngine())
    if (engine->GetLux()) return engine->GetLux();
  return LUX_Impl::Instance();
}
}  // namespace

CMouseHolder* CMouseHolder::Existing() { return gHolder; }

CMouseHolder* CMouseHolder::Instance() {
  if (gHolder) return gHolder;
  auto* holder = new CMouseHolder();
  gHolder = holder;
  if (CEntityManager* list = holder->GetEntityManager()) list->AddEntity(holder);
  return holder;
}

CMouseHolder::CMouseHolder() {
  SetVisible(false);  // never drawn
}

CMouseHolder::~CMouseHolder() {
  // The next Instance() makes a new holder instead of handing out freed memory.
  if (gHolder == this) gHolder = nullptr;
}

void CMouseHolder::Update(float) {
  mFollowing = false;
  float x = 0, y = 0;
  if (LUX* lux = Platform()) lux->GetMousePos(&x, &y);
  SetXY(x, y);  // ends in OnPositionChanged, which does nothing while not following
  mFollowing = true;
}

void CMouseHolder::OnPositionChanged() {
  if (!mFollowing) return;
  const float x = GetX();
  const float y = GetY();
  // A position that is no number (an effector's or a script's NaN) moves nothing.
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  LUX* lux = Platform();
  if (lux && lux->System_IsActive()) lux->Input_MoveCursorTo(x, y);
  if (SOLVFramework::CEngine* engine = SOLVFramework::GetEngine()) engine->SetMousePos(x, y);
}

}  // namespace Orrery
