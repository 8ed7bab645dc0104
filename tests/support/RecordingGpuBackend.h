/*
 * Stands in for IGpuBackend with plain state. Each setter stores its last argument and bumps a
 * per-name counter in calls. Draws copy their vertices along with the textures bound at that
 * moment. Textures live in a map keyed by increasing ids. Tests read the public fields directly
 * and call ResetCounts between phases. MakeRecordingBackend builds a new device on each call and
 * points gRecordingDevice at it, so a test can reach the device that a platform created.
 */
#pragma once
// A fake of the GL layer for unit tests: records every draw call and counts state
// changes, keeps texture pixels in memory.

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/gpu/GpuBackend.h"

namespace lux::test {

class RecordingGpuBackend : public lux::gpu::IGpuBackend {
 public:
  struct DrawCall {
    lux::gpu::PrimKind kind;
    int count;
    // These hold whatever BindTexture last set for stages 0 and 1 when Draw ran.
    lux::gpu::GpuTexture tex0, tex1;
    // The vertex list holds count primitives times the vertices per primitive, as computed in
    // Draw.
    std::vector<luxQuadVertex> vertices;
  };
  struct Texture {
    int w = 0, h = 0;
    // Textures marked rgbOnly start as opaque black instead of transparent.
    bool rgbOnly = false;
    std::vector<uint32_t> pixels;
  };

  std::vector<DrawCall> draws;
  // Number of calls of each state setter, by name ("SetBlendFactors", ...).
  std::map<std::string, int> calls;
  // These defaults are what a test sees before any setter call, and they are not counted in calls.
  lux::gpu::BlendFactor src = lux::gpu::BlendFactor::SrcAlpha, dst = lux::gpu::BlendFactor::InvSrcAlpha;
  bool colorAdd = false, depthWrite = false, depthTest = false, stencilTest = false, linear = true, clamp = false;
  // A value of -1 means SetStencilMode has not been called yet.
  int stencilMode = -1;
  lux::gpu::GpuTexture bound[2] = {0, 0};
  lux::gpu::GpuFramebuffer framebuffer = 0;
  int viewport[4] = {0, 0, 0, 0};
  lux::gpu::Matrix4 projection = lux::gpu::Matrix4::Identity(), view = lux::gpu::Matrix4::Identity();
  std::map<lux::gpu::GpuTexture, Texture> textures;
  // maxTextureSize is returned as it stands by MaxTextureSize, so a test can change it.
  int clears = 0, lastClearFlags = 0, presents = 0, flushes = 0, maxTextureSize = 4096;
  // When this is set, CreateFramebuffer returns 0 instead of a new id.
  bool failFramebuffers = false;
  // For each Flush, how many draws had been recorded before it.
  std::vector<size_t> flushedAfterDraws;

  int Calls(const std::string& name) const {
    auto it = calls.find(name);
    return it == calls.end() ? 0 : it->second;
  }
  // Only the records are cleared; state fields, textures, and the clears, presents and flushes
  // counters are kept.
  void ResetCounts() {
    draws.clear();
    calls.clear();
    flushedAfterDraws.clear();
  }

  lux::gpu::GpuTexture CreateTexture(int w, int h, const uint32_t* argb, bool, bool rgbOnly) override {
    // Texture and framebuffer ids share one counter that starts at 1, so 0 never names a created
    // object.
    const lux::gpu::GpuTexture id = mNext++;
    Texture& t = textures[id];
    t.w = w;
    t.h = h;
    t.rgbOnly = rgbOnly;
    // The texture is filled with the default colour first; when argb is given, all w*h pixels are
    // then replaced by it.
    t.pixels.assign(static_cast<size_t>(w) * h, rgbOnly ? 0xFF000000u : 0u);
    if (argb) t.pixels.assign(argb, argb + static_cast<size_t>(w) * h);
    return id;
  }
  void UpdateTexture(lux::gpu::GpuTexture tex, int x, int y, int w, int h, const uint32_t* argb,
                     int rowPitch) override {
    ++calls["UpdateTexture"];
    // rowPitch counts pixels, not bytes: source row r starts at argb + r * rowPitch.
    Texture& t = textures[tex];
    for (int r = 0; r < h; ++r)
      for (int c = 0; c < w; ++c) t.pixels[(y + r) * t.w + x + c] = argb[r * rowPitch + c];
  }
  // The size arguments are ignored, so argb must have room for the texture's full w*h pixels.
  bool ReadTexture(lux::gpu::GpuTexture tex, int, int, uint32_t* argb) override {
    ++calls["ReadTexture"];
    auto it = textures.find(tex);
    if (it == textures.end()) return false;
    std::copy(it->second.pixels.begin(), it->second.pixels.end(), argb);
    return true;
  }
  void DeleteTexture(lux::gpu::GpuTexture tex) override { textures.erase(tex); }
  int MaxTextureSize() override { return maxTextureSize; }
  lux::gpu::GpuFramebuffer CreateFramebuffer(lux::gpu::GpuTexture, int, int, bool) override {
    return failFramebuffers ? 0 : mNext++;
  }
  void DeleteFramebuffer(lux::gpu::GpuFramebuffer) override {}
  void BindFramebuffer(lux::gpu::GpuFramebuffer fb) override {
    ++calls["BindFramebuffer"];
    framebuffer = fb;
  }
  void SetBlendFactors(lux::gpu::BlendFactor s, lux::gpu::BlendFactor d) override {
    ++calls["SetBlendFactors"];
    src = s;
    dst = d;
  }
  void SetColorAdd(bool add) override {
    ++calls["SetColorAdd"];
    colorAdd = add;
  }
  void SetDepthWrite(bool on) override {
    ++calls["SetDepthWrite"];
    depthWrite = on;
  }
  void SetDepthTest(bool on) override {
    ++calls["SetDepthTest"];
    depthTest = on;
  }
  void SetStencilTest(bool on) override {
    ++calls["SetStencilTest"];
    stencilTest = on;
  }
  void SetStencilMode(int mode) override {
    ++calls["SetStencilMode"];
    stencilMode = mode;
  }
  void SetTextureFilter(bool lin) override {
    ++calls["SetTextureFilter"];
    linear = lin;
  }
  void SetTextureClamp(bool c) override {
    ++calls["SetTextureClamp"];
    clamp = c;
  }
  void BindTexture(int stage, lux::gpu::GpuTexture tex) override {
    ++calls["BindTexture"];
    // The stage indexes bound directly, so only stages 0 and 1 fit.
    bound[stage] = tex;
  }
  void SetViewport(int x, int y, int w, int h) override {
    ++calls["SetViewport"];
    viewport[0] = x;
    viewport[1] = y;
    viewport[2] = w;
    viewport[3] = h;
  }
  void SetProjection(const lux::gpu::Matrix4& m) override {
    ++calls["SetProjection"];
    projection = m;
  }
  void SetView(const lux::gpu::Matrix4& m) override {
    ++calls["SetView"];
    view = m;
  }
  void Draw(lux::gpu::PrimKind kind, const luxQuadVertex* v, int count) override {
    // Lines take 2 vertices, triangles 3, and anything else 4; for example, 3 triangles copy 9
    // vertices.
    const int per = kind == lux::gpu::PrimKind::Lines ? 2 : kind == lux::gpu::PrimKind::Triangles ? 3 : 4;
    draws.push_back({kind, count, bound[0], bound[1], std::vector<luxQuadVertex>(v, v + count * per)});
  }
  // Only the flags are kept; the colour, depth and stencil values are dropped.
  void Clear(int flags, uint32_t, float, int) override {
    ++clears;
    lastClearFlags = flags;
  }
  bool ReadPixels(int, int, int w, int h, uint32_t* argb) override {
    // Readback is always opaque black, whatever was drawn.
    std::fill(argb, argb + static_cast<size_t>(w) * h, 0xFF000000u);
    return true;
  }
  void Flush() override {
    ++flushes;
    // The current draws.size() is stored, so two draws followed by Flush store 2, and a test can
    // tell which draws came before each flush.
    flushedAfterDraws.push_back(draws.size());
  }
  void Present() override { ++presents; }
  bool ResizeBackBuffer(int, int) override { return true; }
  void SetVSync(bool) override {}

 private:
  lux::gpu::GpuTexture mNext = 1;
};

// A device factory for a recording platform (MakeRecordingPlatform): each call
// makes a new recording device, which gRecordingDevice then points at.
inline RecordingGpuBackend* gRecordingDevice = nullptr;
// The tests' short name for it.
inline RecordingGpuBackend*& gDevice = gRecordingDevice;
// The caller owns the device, while gRecordingDevice is a plain pointer to the newest one that
// stays usable only while that owner keeps it.
inline std::unique_ptr<lux::gpu::IGpuBackend> MakeRecordingBackend() {
  auto d = std::make_unique<RecordingGpuBackend>();
  gRecordingDevice = d.get();
  return d;
}

}  // namespace lux::test
