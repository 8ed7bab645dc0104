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
