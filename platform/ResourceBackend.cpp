/*
 * Holds one process-wide resource backend that is never null. Until one is installed, Current
 * returns an inert backend whose loads and reads fail and whose sizes are 1 or 0. Install swaps
 * the pointer atomically.
 */
#include "platform/ResourceBackend.h"

#include <atomic>

namespace {

class InertBackend final : public luxResourceBackend {
public:
    luxTexture* LoadTexture(const char*, uint32_t, bool) override { return nullptr; }
    luxTexture* LoadTextureFile(const std::string&) override { return nullptr; }
    luxTexture* CreateTexture(int, int) override { return nullptr; }
    void FreeTexture(luxTexture*) override {}
    int TextureWidth(luxTexture*) override { return 1; }
    int TextureHeight(luxTexture*) override { return 1; }
    int TextureByteSize(luxTexture*) override { return 0; }
    uint32_t* LockTexture(luxTexture*, bool) override { return nullptr; }
    void UnlockTexture(luxTexture*) override {}
    bool ReadResource(const std::string&, std::string&) override { return false; }
    bool FileExists(const std::string&) override { return false; }
    void WriteLog(const std::string&) override {}
    void DrawQuad(const luxQuadRecord&) override {}
};

InertBackend gInert;
std::atomic<luxResourceBackend*> gCurrent{&gInert};

}  // namespace

// The acquire load pairs with the exchange in Install, so an installed backend's setup is visible
// to any thread that reads it.
luxResourceBackend& luxResourceBackend::Current() { return *gCurrent.load(std::memory_order_acquire); }

luxResourceBackend* luxResourceBackend::Install(luxResourceBackend* backend) {
    // Installing null puts the inert backend back.
    luxResourceBackend* previous = gCurrent.exchange(backend ? backend : &gInert);
    // The inert backend is reported as null, so callers never receive the internal object.
    return previous == &gInert ? nullptr : previous;
}
