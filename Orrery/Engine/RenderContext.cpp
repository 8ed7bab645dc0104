/*
 * Frees the owned render states and stops GetDefaultContext from returning this context once it is
 * destroyed.
 */
#include "Orrery/Engine/RenderContext.h"

namespace Orrery {

CRenderContext* CRenderContext::sDefault = nullptr;
CRenderContext* CRenderContext::sOverride = nullptr;

CRenderContext::~CRenderContext() {
  for (CRenderState* s : mStates) delete s;
  mStates.clear();
  if (sDefault == this) sDefault = nullptr;
}

}  // namespace Orrery
