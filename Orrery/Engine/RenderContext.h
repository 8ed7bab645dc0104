#pragma once
// The engine's render context: a frame stamp (64 bits: it never wraps) advanced
// once per rendered frame, so that objects caching a transform rebuild it
// once per frame; and a stack of render states that nothing uses yet.

#include <cstdint>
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

  int64_t GetFrameStamp() const { return mFrameStamp; }
  void AdvanceFrame() { ++mFrameStamp; }
  void PushState() { mStates.push_back(new CRenderState()); }

  static CRenderContext* GetDefaultContext() { return sDefault; }
  static void SetDefaultContext(CRenderContext* context) { sDefault = context; }
  static CRenderContext* GetCurrentContext() { return sOverride ? sOverride : sDefault; }

 private:
  int64_t mFrameStamp = 0;
  std::deque<CRenderState*> mStates;
  static CRenderContext* sDefault;
  static CRenderContext* sOverride;
};

}  // namespace Orrery
