// The preloader on the real device and the real loader: the worker reads and
// decodes the pictures, the main thread makes the textures, and the resource
// manager then shares them by name without loading them again.
#include <gtest/gtest.h>

#include "VisualTestSupport.h"
#include "platform/pictures/TextureLoad.h"
#include "platform/resources/ResourceManager.h"
#include "platform/resources/ResourcePreloadManager.h"
#include "support/PictureFiles.h"
#include "support/TempDir.h"

using Orrery::CResourceManager;
using Orrery::CResourcePreloadManager;

TEST(PreloadDevice, PicturesBecomeSharedTexturesMadeOnTheMainThread) {
  LUX* lux = visualtest::Platform();
  if (!lux) GTEST_SKIP() << "no graphics device";
  testsupport::TempDir dir("preload");
  std::vector<std::string> names;
  for (int i = 0; i < 3; ++i) {
    testsupport::TestPicture p(40 + i, 30, 0x80FF0000u + uint32_t(i));
    const std::string name = (dir / ("Pic" + std::to_string(i) + ".png")).string();
    ASSERT_TRUE(testsupport::WriteFile(name, testsupport::EncodePng(p)));
    names.push_back(name);
  }
  CResourceManager& resources = *CResourceManager::Instance();
  CResourcePreloadManager::Options o;
  o.processors = 2;
  o.framesPerSecond = [] { return 100.0f; };
  CResourcePreloadManager preloader(o);
  preloader.SetFPSBufferSize(0);
  preloader.PreloadTextures("level", names);
  preloader.ResetLoadDelay();
  preloader.SetThreadResourceLoadDelay(0.0f);
  preloader.Update(0.0f);
  for (uint64_t n = 1; n <= names.size(); ++n) {
    preloader.Update(1.0f);
    ASSERT_TRUE(preloader.WaitForLoads(n, 20000));
  }
  preloader.Update(1.0f);
  ASSERT_EQ(preloader.Groups()[0].kept, 3);

  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(resources.GetTextureRefCount(names[i]), 1);
    CResourceManager::TextureHandle h = resources.GetTexture(names[i]);
    ASSERT_NE(h.Get(), nullptr);
    EXPECT_EQ(lux->Gfx_GetTextureWidth(h.Get(), true), 40 + i);
    uint8_t alpha = 0;
    EXPECT_TRUE(GetTextureAlphaAt(h.Get(), 1, 1, alpha));
    EXPECT_EQ(alpha, 0x80);
    EXPECT_EQ(resources.GetTextureRefCount(names[i]), 2);  // the keep and this handle
  }
  preloader.SetDistanceToPurge(1);
  preloader.Purge();
  preloader.Purge();
  for (const std::string& name : names) EXPECT_EQ(resources.GetTextureRefCount(name), -1);
}

// A large picture is written into its texture a band of rows per Update; the
// manager has nothing under its name until the last band, and then the texture
// holds every row of the picture and the alpha copy every row's alpha (read by
// the PNG decoder, or made with the bands for other formats).
TEST(PreloadDevice, LargePictureIsWrittenInBandsAndReadsBackWhole) {
  LUX* lux = visualtest::Platform();
  if (!lux) GTEST_SKIP() << "no graphics device";
  testsupport::TempDir dir("preload-bands");
  constexpr int kW = 300, kH = 200, kRowsPerUpdate = 16;
  testsupport::TestPicture picture(kW, kH, 0);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      picture.argb[size_t(y) * kW + x] = uint32_t(0x80 + y % 128) << 24 | uint32_t(y) << 8 | uint32_t(x & 0xFF);
  struct {
    const char* file;
    std::string data;
  } cases[] = {{"Band.png", testsupport::EncodePng(picture)}, {"Band.tga", testsupport::EncodeTga(picture)}};
  CResourceManager& resources = *CResourceManager::Instance();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string name = (dir / c.file).string();
    ASSERT_TRUE(testsupport::WriteFile(name, c.data));
    CResourcePreloadManager::Options o;
    o.processors = 2;
    o.framesPerSecond = [] { return 100.0f; };
    o.uploadBytesPerUpdate = kW * 4 * kRowsPerUpdate;
    CResourcePreloadManager preloader(o);
    preloader.SetFPSBufferSize(0);
    preloader.PreloadTextures("bands", {name});
    preloader.ResetLoadDelay();
    preloader.SetThreadResourceLoadDelay(0.0f);
    preloader.Update(1.0f);
    ASSERT_TRUE(preloader.WaitForLoads(1, 20000));
    int updates = 0;
    for (; updates < 100 && preloader.Groups()[0].kept == 0; ++updates) {
      EXPECT_TRUE(resources.FindTexture(name).IsEmpty()) << "after " << updates << " updates";
      preloader.Update(1.0f);
    }
    EXPECT_EQ(updates, 1 + (kH + kRowsPerUpdate - 1) / kRowsPerUpdate);  // the texture made, then the bands

    CResourceManager::TextureHandle h = resources.FindTexture(name);
    ASSERT_NE(h.Get(), nullptr);
    ASSERT_EQ(lux->Gfx_GetTextureWidth(h.Get(), false), kW);
    ASSERT_EQ(lux->Gfx_GetTextureHeight(h.Get(), false), kH);
    const uint32_t* px = lux->Gfx_LockTexture(h.Get(), true, 0, 0, 0, 0);
    ASSERT_NE(px, nullptr);
    int wrong = 0;
    for (size_t i = 0; i < picture.argb.size(); ++i) wrong += px[i] != picture.argb[i];
    lux->Gfx_UnlockTexture(h.Get());
    EXPECT_EQ(wrong, 0);
    for (int y : {0, kRowsPerUpdate - 1, kRowsPerUpdate, 150, kH - 1}) {  // the alpha copy of every band
      uint8_t alpha = 0;
      EXPECT_TRUE(GetTextureAlphaAt(h.Get(), kW - 1, y, alpha));
      EXPECT_EQ(alpha, 0x80 + y % 128) << "row " << y;
    }
    h.Release();
    preloader.SetDistanceToPurge(1);
    preloader.Purge();
    preloader.Purge();
    EXPECT_EQ(resources.GetTextureRefCount(name), -1);
  }
}
