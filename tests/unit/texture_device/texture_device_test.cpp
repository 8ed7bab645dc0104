// Texture loading on the real device (offscreen OpenGL): the texture's sizes,
// its pixels as uploaded, and the alpha copy kept for pixel tests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <epoxy/gl.h>

#include "Orrery/Core/Log/ConsoleLines.h"
#include "platform/core/LUX_Impl.h"
#include "platform/gpu/Renderer.h"
#include "platform/pictures/Bitmap.h"
#include "platform/pictures/TextureLoad.h"
#include "platform/resources/ResourceManager.h"
#include "platform/resources/luxScriptResources.h"
#include "support/PictureFiles.h"

namespace fs = std::filesystem;
using namespace testsupport;

namespace {

class TextureDeviceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    lux = LUX_Impl::AcquireInstance();
    lux->System_SetValue(ScreenWidth, 320);
    lux->System_SetValue(ScreenHeight, 240);
    lux->System_SetFlag(Windowed, true);
    lux->System_SetFlag(UseSound, false);
    ready = lux->System_Initiate();
  }
  static void TearDownTestSuite() {
    lux->System_Finish();
    lux->ReleaseRef();
  }
  void SetUp() override {
    if (!ready) GTEST_SKIP() << "no OpenGL 3.3 device: " << lux->System_GetErrorText();
    dir = fs::temp_directory_path() / ("lumaris_texdev_" + std::to_string(getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  static LUX* lux;
  static bool ready;
  fs::path dir;
};

LUX* TextureDeviceTest::lux = nullptr;
bool TextureDeviceTest::ready = false;

}  // namespace

TEST_F(TextureDeviceTest, LoadedTextureKeepsSizesPixelsAndAlpha) {
  TestPicture p(300, 200, 0x00000000u);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 150; ++x) p.At(x, y) = 0xFF20A0E0u;
  ASSERT_TRUE(WriteFile((dir / "Half.png").string(), EncodePng(p)));
  HTEXTURE tex = TextureLoad((dir / "half").string());
  ASSERT_NE(nullptr, tex);
  EXPECT_EQ(300, lux->Gfx_GetTextureWidth(tex, true));
  EXPECT_EQ(200, lux->Gfx_GetTextureHeight(tex, true));
  EXPECT_GE(lux->Gfx_GetTextureWidth(tex, false), 300);
  uint8_t a = 0;
  ASSERT_TRUE(GetTextureAlphaAt(tex, 10, 10, a));
  EXPECT_EQ(255, a);
  ASSERT_TRUE(GetTextureAlphaAt(tex, 299, 199, a));
  EXPECT_EQ(0, a);
  EXPECT_FALSE(GetTextureAlphaAt(tex, 300, 0, a));
  EXPECT_FALSE(GetTextureAlphaAt(tex, -1, 0, a));
  if (uint32_t* px = lux->Gfx_LockTexture(tex, true, 0, 0, 0, 0)) {
    EXPECT_EQ(0xFF20A0E0u, px[0]);
    lux->Gfx_UnlockTexture(tex);
  }
  ForgetTextureAlpha(tex);
  EXPECT_FALSE(GetTextureAlphaAt(tex, 10, 10, a));
  lux->Gfx_FreeTexture(tex);
}

TEST_F(TextureDeviceTest, PlatformLoadTextureFromMemoryPngAndDds) {
  std::string png = EncodePng(TestPicture(8, 4, 0xFF00FF00u));
  HTEXTURE tex = lux->Gfx_LoadTexture(png.data(), static_cast<uint32_t>(png.size()), false);
  ASSERT_NE(nullptr, tex);
  EXPECT_EQ(8, lux->Gfx_GetTextureWidth(tex, true));
  EXPECT_EQ(4, lux->Gfx_GetTextureHeight(tex, true));
  // The alpha copy that pixel hit tests read is kept for these textures too, and
  // goes with the texture.
  uint8_t a = 0;
  ASSERT_TRUE(GetTextureAlphaAt(tex, 7, 3, a));
  EXPECT_EQ(255, a);
  lux->Gfx_FreeTexture(tex);
  EXPECT_FALSE(GetTextureAlphaAt(tex, 7, 3, a));
  std::string dds = EncodeDdsArgb(TestPicture(4, 4, 0x80FF0000u));
  tex = lux->Gfx_LoadTexture(dds.data(), static_cast<uint32_t>(dds.size()), false);
  ASSERT_NE(nullptr, tex);
  if (uint32_t* px = lux->Gfx_LockTexture(tex, true, 0, 0, 0, 0)) {
    EXPECT_EQ(0x80FF0000u, px[5]);
    lux->Gfx_UnlockTexture(tex);
  }
  ASSERT_TRUE(GetTextureAlphaAt(tex, 1, 1, a));
  EXPECT_EQ(0x80, a);
  lux->Gfx_FreeTexture(tex);
}

// A picture stored block-compressed (DXT) is decoded when it loads: it locks
// like any other texture, so pixel tests, masks and alpha merges work on it.
TEST_F(TextureDeviceTest, ABlockCompressedPictureCanBeLocked) {
  const std::string dds = EncodeDdsDxt1Solid(8, 8, 0xF800);  // pure red
  HTEXTURE tex = lux->Gfx_LoadTexture(dds.data(), static_cast<uint32_t>(dds.size()), false);
  ASSERT_NE(nullptr, tex);
  uint32_t* px = lux->Gfx_LockTexture(tex, false, 0, 0, 0, 0);
  ASSERT_NE(nullptr, px);
  EXPECT_EQ(0xFFFF0000u, px[9]);
  lux->Gfx_UnlockTexture(tex);
  Graphics::TBitmap_t* view = LockTextureAsBitmap(nullptr, tex);
  ASSERT_NE(nullptr, view->GetBits());
  EXPECT_EQ(0xFFFF0000u, view->Pixel(1, 1));
  UnlockTextureBitmap(view, tex);
  lux->Gfx_FreeTexture(tex);
}

TEST_F(TextureDeviceTest, OpaquePicturesGiveFullAlphaInsideAndNothingOutside) {
  // Pictures without alpha keep no alpha plane; their copy still answers.
  PngLayout rgb;
  rgb.width = 6;
  rgb.height = 5;
  rgb.colourType = 2;
  rgb.rows.assign(6 * 5 * 3, 0x40);
  struct Case {
    const char* name;
    std::string data;
  } cases[] = {{"RGB PNG", EncodePngLayout(rgb)}, {"JPEG", EncodeJpeg(TestPicture(6, 5, 0xFF3080C0u))}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HTEXTURE tex = lux->Gfx_LoadTexture(c.data.data(), static_cast<uint32_t>(c.data.size()), false);
    ASSERT_NE(nullptr, tex);
    uint8_t a = 0;
    int w = 0, h = 0;
    ASSERT_TRUE(GetTextureAlphaSize(tex, w, h));
    EXPECT_EQ(6, w);
    EXPECT_EQ(5, h);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 6; ++x) {
        a = 0;
        ASSERT_TRUE(GetTextureAlphaAt(tex, x, y, a));
        EXPECT_EQ(255, a);
      }
    EXPECT_FALSE(GetTextureAlphaAt(tex, 6, 0, a));
    EXPECT_FALSE(GetTextureAlphaAt(tex, 0, -1, a));
    lux->Gfx_FreeTexture(tex);
    EXPECT_FALSE(GetTextureAlphaAt(tex, 0, 0, a));
  }
}

namespace {

// The width of one level of a texture as the device holds it (0: no such level).
int LevelWidth(HTEXTURE tex, int level) {
  GLint width = 0;
  glBindTexture(GL_TEXTURE_2D, tex->id);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &width);
  glBindTexture(GL_TEXTURE_2D, 0);
  return width;
}

}  // namespace

TEST_F(TextureDeviceTest, MipmapsAreBuiltOnlyWhenAskedFor) {
  TestPicture p(64, 32, 0xFF000000u);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x)
      if ((x + y) % 2) p.At(x, y) = 0xFFFFFFFFu;
  const std::string png = EncodePng(p);
  ASSERT_TRUE(WriteFile((dir / "checks.png").string(), png));
  for (bool fromFile : {false, true}) {
    SCOPED_TRACE(fromFile ? "from a file" : "from memory");
    auto load = [&](bool mipmaps) {
      return fromFile ? lux->Gfx_LoadTexture((dir / "checks.png").c_str(), 0, mipmaps)
                      : lux->Gfx_LoadTexture(png.data(), static_cast<uint32_t>(png.size()), mipmaps);
    };
    HTEXTURE plain = load(false);
    HTEXTURE mipmapped = load(true);
    ASSERT_NE(nullptr, plain);
    ASSERT_NE(nullptr, mipmapped);
    EXPECT_EQ(64, LevelWidth(plain, 0));
    EXPECT_EQ(0, LevelWidth(plain, 1));
    // The full chain: 64, 32, 16, 8, 4, 2, 1.
    EXPECT_EQ(64, LevelWidth(mipmapped, 0));
    EXPECT_EQ(32, LevelWidth(mipmapped, 1));
    EXPECT_EQ(1, LevelWidth(mipmapped, 6));
    // The picture's size and pixels are those of the top level either way.
    EXPECT_EQ(64, lux->Gfx_GetTextureWidth(mipmapped, true));
    EXPECT_EQ(32, lux->Gfx_GetTextureHeight(mipmapped, true));
    if (uint32_t* px = lux->Gfx_LockTexture(mipmapped, true, 0, 0, 0, 0)) {
      EXPECT_EQ(0xFF000000u, px[0]);
      EXPECT_EQ(0xFFFFFFFFu, px[1]);
      lux->Gfx_UnlockTexture(mipmapped);
    }
    lux->Gfx_FreeTexture(plain);
    lux->Gfx_FreeTexture(mipmapped);
  }
}

TEST_F(TextureDeviceTest, TexturePixelsAsBitmapsAndAlphaMerge) {
  HTEXTURE colour = lux->Gfx_CreateTexture(4, 2);
  HTEXTURE alpha = lux->Gfx_CreateTexture(4, 2);
  ASSERT_NE(nullptr, colour);
  ASSERT_NE(nullptr, alpha);
  const int w = lux->Gfx_GetTextureWidth(colour, false), h = lux->Gfx_GetTextureHeight(colour, false);
  // Through a locked view: the colour texture's pixels, and a grey alpha picture.
  Graphics::TBitmap_t* view = LockTextureAsBitmap(nullptr, colour);
  ASSERT_NE(nullptr, view->GetBits());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) view->Pixel(x, y) = 0xFF000000u | static_cast<uint32_t>(y * 16 + x);
  UnlockTextureBitmap(view, colour);
  view = LockTextureAsBitmap(nullptr, alpha);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) view->Pixel(x, y) = 0xFF000000u | (static_cast<uint32_t>(x * 40) * 0x010101u);
  UnlockTextureBitmap(view, alpha);

  MergeAlphaTexture(colour, alpha);
  Graphics::TBitmap_t* copy = CopyTextureToBitmap(colour);
  ASSERT_NE(nullptr, copy);
  EXPECT_EQ(4, copy->GetWidth());
  EXPECT_EQ(2, copy->GetHeight());
  EXPECT_EQ(0x00000000u, copy->Pixel(0, 0));  // alpha from the grey's red channel: 0
  EXPECT_EQ(0x78000013u, copy->Pixel(3, 1));  // 3 * 40 = 0x78; colour kept
  DeleteBitmap(copy);
  lux->Gfx_FreeTexture(colour);
  lux->Gfx_FreeTexture(alpha);
}

TEST_F(TextureDeviceTest, OversizedPictureWarnsInTheConsole) {
  Orrery::TakePostedConsoleLines();  // start from none
  ASSERT_TRUE(WriteFile((dir / "Wide.png").string(), EncodePng(TestPicture(2049, 4, 0xFF102030u))));
  ASSERT_TRUE(WriteFile((dir / "Edge.png").string(), EncodePng(TestPicture(2048, 4, 0xFF102030u))));
  HTEXTURE edge = TextureLoad((dir / "edge").string());
  ASSERT_NE(nullptr, edge);
  EXPECT_TRUE(Orrery::TakePostedConsoleLines().empty());  // 2048 is permitted
  HTEXTURE wide = TextureLoad((dir / "wide").string());
  ASSERT_NE(nullptr, wide);
  const std::vector<std::string> lines = Orrery::TakePostedConsoleLines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ("WARNING: " + (dir / "wide.png").string(), lines[0]);
  EXPECT_EQ("WARNING: Animation created by more than the permissible size.", lines[1]);
  lux->Gfx_FreeTexture(edge);
  lux->Gfx_FreeTexture(wide);
}

TEST_F(TextureDeviceTest, AFileAskedForByNameIsOneCountedTexture) {
  // A resource script's texture, a texture found by a sprite's file name and the
  // resource manager's texture of the same file (any case or slash kind): one
  // texture, counted, freed with the last of them.
  ASSERT_TRUE(WriteFile((dir / "Shared.png").string(), EncodePng(TestPicture(8, 8, 0xFF00FF00u))));
  const std::string file = (dir / "Shared.png").string();
  std::string other = (dir / "SHARED.PNG").string();
  Orrery::CResourceManager* shared = Orrery::CResourceManager::Instance();
  {
    luxScriptResources script;
    script.ParseText("shared.res", "Texture t { filename = \"" + file + "\" }");
    luxTexture* declared = script.FindOrLoadTexture("t", 0);
    ASSERT_NE(nullptr, declared);
    EXPECT_EQ(declared, script.FindOrLoadTexture(other, 0));  // by file name, an entry of its own
    Orrery::CResourceManager::TextureHandle handle = shared->GetTexture(file);
    EXPECT_EQ(declared, handle.Get());
    EXPECT_EQ(3, shared->GetTextureRefCount(file));
  }
  // The script's entries are gone: the texture lives on for whoever still holds it,
  // here nobody.
  EXPECT_EQ(-1, shared->GetTextureRefCount(file));
  // Loaded through the manager first, the script shares that one.
  Orrery::CResourceManager::TextureHandle first = shared->GetTexture(other);
  ASSERT_NE(nullptr, first.Get());
  luxScriptResources script;
  EXPECT_EQ(first.Get(), script.FindOrLoadTexture(file, 0));
  EXPECT_EQ(2, shared->GetTextureRefCount(file));
}

TEST_F(TextureDeviceTest, ANameWithoutItsExtensionIsSearchedForOnce) {
  ASSERT_TRUE(WriteFile((dir / "Stem.png").string(), EncodePng(TestPicture(4, 4, 0xFF0000FFu))));
  Orrery::CResourceManager* shared = Orrery::CResourceManager::Instance();
  const uint64_t before = TextureFileSearchCount();
  Orrery::CResourceManager::TextureHandle byName = shared->GetTexture((dir / "stem").string());
  ASSERT_NE(nullptr, byName.Get());
  EXPECT_EQ(before + 1, TextureFileSearchCount());
  EXPECT_EQ(4, lux->Gfx_GetTextureWidth(byName.Get(), false));
  // The file's own name is the same texture, found without a search.
  EXPECT_EQ(byName.Get(), shared->GetTexture((dir / "Stem.png").string()).Get());
  EXPECT_EQ(before + 1, TextureFileSearchCount());
}
