#pragma once
// The engine's render context: a frame stamp that runs 1..1000 and starts again,
// advanced once per rendered frame, so that objects caching a transform rebuild it
// once per frame; and a stack of render states that nothing uses yet.

#include <deque>

namespace Orrery {

class CRenderContext {
 public:
  class CRenderState {
   public:
    virtual ~CRenderState() = default;
    float values[4] = {0, 0, 0, 0};
  };

  CRenderContext() = default;
  virtual ~CRenderContext();
  CRenderContext(const CRenderContext&) = delete;
  CRenderContext& operator=(const CRenderContext&) = delete;

  int GetFrameStamp() const { return mFrameStamp; }
  void AdvanceFrame() {
    if (++mFrameStamp > 1000) mFrameStamp = 1;
  }
  void PushState() { mStates.push_back(new CRenderState()); }

  static CRenderContext* GetDefaultContext() { return sDefault; }
  static void SetDefaultContext(CRenderContext* context) { sDefault = context; }
  static CRenderContext* GetCurrentContext() { return sOverride ? sOverride : sDefault; }

 private:
  int mFrameStamp = 0;
  std::deque<CRenderState*> mStates;
  static CRenderContext* sDefault;
  static CRenderContext* sOverride;
};

}  // namespace Orrery
