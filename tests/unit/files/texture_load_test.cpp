/*
 * Tests turning a texture name into a decoded picture and the log rows written when that fails.
 * Each fixture installs Capture as the texture log sink, so every row lands in gLines in order,
 * and gets a private temporary folder whose Tex subfolder holds the files written by Put. Tests
 * write pictures there, call PrepareTexturePicture or another loader, then check the
 * PreparedTexture, the return value and the captured rows. ExtendEdges is tested without the
 * fixture, on a plain pixel buffer.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/core/LUX_Impl.h"
#include "platform/core/ScriptLocation.h"
#include "platform/pictures/Bitmap.h"
#include "platform/pictures/TextureLoad.h"
#include "platform/resources/ResourceManager.h"
#include "support/PictureFiles.h"

#include <filesystem>
#include <mutex>

namespace fs = std::filesystem;
using namespace testsupport;

namespace {

// One row as the sink hands it over. Tests compare the level and the exact text; the console flag
// is kept but not checked here.
struct LogLine {
  TextureLogLevel level;
  std::string text;
  bool console;
};
// Capture takes this lock before each push so overlapping sink calls cannot corrupt the vector.
// The tests read and clear gLines without it, after the call under test has returned.
std::mutex gLinesMutex;
std::vector<LogLine> gLines;

void Capture(TextureLogLevel level, const std::string& text, bool console) {
  std::lock_guard<std::mutex> lock(gLinesMutex);
  gLines.push_back({level, text, console});
}

class TextureLoadTest : public ::testing::Test {
 protected:
  // The sink is installed before gLines is cleared, so only rows from this test remain. The
  // process id and the fixture's address go into the folder name so that two test processes, or
  // two fixtures alive at once, never share a folder.
  void SetUp() override {
    lux = LUX_Impl::AcquireInstance();
    SetTextureLogSink(&Capture);
    gLines.clear();
    dir = fs::temp_directory_path() /
          ("lumaris_texload_" + std::to_string(::getpid()) + "_" + std::to_string(reinterpret_cast<uintptr_t>(this)));
    fs::create_directories(dir / "Tex");
    base = (dir / "Tex").string();
  }
  // The sink is removed first so no row reaches gLines after the test ends. ReleaseRef balances
  // the AcquireInstance in SetUp.
  void TearDown() override {
    SetTextureLogSink(nullptr);
    fs::remove_all(dir);
    lux->ReleaseRef();
  }
  // ASSERT_TRUE inside a helper returns only from Put; a failed write lets the test go on, and it
  // then fails at its own checks.
  void Put(const std::string& file, const std::string& data) { ASSERT_TRUE(WriteFile(base + "/" + file, data)); }

  LUX* lux = nullptr;
  fs::path dir;
  std::string base;
};

// A w by h picture in which every pixel has the one ARGB colour given.
TestPicture Solid(int w, int h, uint32_t argb) { return TestPicture(w, h, argb); }

}  // namespace

TEST_F(TextureLoadTest, ExtensionSearchLastFoundWins) {
  Put("a.png", EncodePng(Solid(2, 2, 0xFF0000FFu)));
  PreparedTexture t;
  ASSERT_TRUE(PrepareTexturePicture(base + "/a", "", t));
  EXPECT_EQ("png", t.loadExt);
  EXPECT_EQ(0xFF0000FFu, t.picture.pixels[0]);

  Put("a.dds", EncodeDdsArgb(Solid(2, 2, 0xFF00FF00u)));
  ASSERT_TRUE(PrepareTexturePicture(base + "\\A", "", t));  // backslashes and case tolerated
  EXPECT_EQ("dds", t.loadExt);
  EXPECT_EQ(0xFF00FF00u, t.picture.pixels[0]);

  Put("a.tga", EncodeTga(Solid(2, 2, 0xFFFF0000u)));
  ASSERT_TRUE(PrepareTexturePicture(base + "/a", "", t));
  EXPECT_EQ("tga", t.loadExt);
  EXPECT_EQ(0xFFFF0000u, t.picture.pixels[0]);

  // A name with its extension loads that file.
  ASSERT_TRUE(PrepareTexturePicture(base + "/a.png", "", t));
  EXPECT_EQ(0xFF0000FFu, t.picture.pixels[0]);
}

// Grey pixel x has level 0x40*x in every colour channel, so x = 2 is 0xFF808080. After merging,
// pixel 2 of the JPEG picture has alpha 0x80: the alpha picture's grey level becomes the alpha.
TEST_F(TextureLoadTest, SplitColourAndAlphaPictures) {
  TestPicture grey(4, 2, 0xFF000000u);
  for (int x = 0; x < 4; ++x)
    for (int y = 0; y < 2; ++y) grey.At(x, y) = 0xFF000000u | (0x40u * x) * 0x010101u;
  Put("door.rgb.jpg", EncodeJpeg(Solid(4, 2, 0xFF808080u)));
  Put("door.alpha.png", EncodePng(grey));
  PreparedTexture t;
  ASSERT_TRUE(PrepareTexturePicture(base + "/door", "", t));
  EXPECT_EQ("rgb.jpg", t.loadExt);
  for (int x = 0; x < 4; ++x) EXPECT_EQ(0x40u * x, t.picture.pixels[x] >> 24) << x;
  EXPECT_FALSE(t.picture.opaque);  // the JPEG was, its merged alpha is not
  // By its full name the colour picture loads as a plain JPEG, opaque.
  ASSERT_TRUE(PrepareTexturePicture(base + "/door.rgb.jpg", "", t));
  EXPECT_EQ(0xFFu, t.picture.pixels[0] >> 24);
  EXPECT_TRUE(t.picture.opaque);

  // An alpha picture of another size is not merged: a warning instead.
  Put("gate.rgb.jpg", EncodeJpeg(Solid(4, 2, 0xFF808080u)));
  Put("gate.alpha.png", EncodePng(Solid(3, 2, 0xFF000000u)));
  gLines.clear();
  ASSERT_TRUE(PrepareTexturePicture(base + "/gate", "", t));
  EXPECT_EQ(0xFFu, t.picture.pixels[0] >> 24);
  ASSERT_FALSE(gLines.empty());
  EXPECT_EQ(TextureLogLevel::Warning, gLines[0].level);
}

// The first error row holds the name as given, whether the file exists, and the name split into
// extension, name and folder. The next row heads the folder listing, one row per entry. The
// listing order is not fixed, so the entries are sorted before comparing.
TEST_F(TextureLoadTest, DiagnosisOfAnUnresolvedName) {
  Put("other.png", EncodePng(Solid(1, 1, 0xFFFFFFFFu)));
  PreparedTexture t;
  EXPECT_FALSE(PrepareTexturePicture(base + "/missing", "", t));
  ASSERT_GE(gLines.size(), 2u);
  EXPECT_EQ(TextureLogLevel::Error, gLines[0].level);
  EXPECT_EQ("TextureLoad: Specified wrong texture file name \"" + base +
                "/missing\" \n"
                "fileExists: false\n"
                "fileExt:\t \"\"\n"
                "fileName:\t \"missing\"\n"
                "filePath:\t \"" +
                base + "\"\n",
            gLines[0].text);
  EXPECT_EQ("Folder contents :\n", gLines[1].text);
  std::vector<std::string> listed;
  for (size_t i = 2; i < gLines.size(); ++i) listed.push_back(gLines[i].text);
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ((std::vector<std::string>{".", "..", "other.png"}), listed);

  // Another missing picture of that folder, asked for by a script: the name
  // as written, the script's line, and the folder is not listed again.
  gLines.clear();
  // The provider supplies the script position added to the row. The earlier provider is restored
  // at once so later calls see no script.
  const lux::ScriptLocationProvider previous = lux::SetScriptLocationProvider([] { return std::string("cove.lua:7"); });
  EXPECT_FALSE(PrepareTexturePicture(base + "/Leafs.PNG", "", t));
  lux::SetScriptLocationProvider(previous);
  ASSERT_EQ(1u, gLines.size());
  EXPECT_EQ("TextureLoad: Specified wrong texture file name \"" + base +
                "/Leafs.PNG\" (script cove.lua:7) \n"
                "fileExists: false\n"
                "fileExt:\t \"PNG\"\n"
                "fileName:\t \"Leafs\"\n"
                "filePath:\t \"" +
                base +
                "\"\n"
                "The folder's contents are listed at its first missing picture.\n",
            gLines[0].text);

  // A folder that cannot be listed: which one, and why.
  struct {
    // name is appended to base; row is the expected end of the second logged row, after "The
    // folder \"" and base.
    const char* name;
    const char* row;
  } unlisted[] = {
      {"/nowhere/missing.png", "/nowhere\" cannot be listed: No such file or directory (error 2).\n"},
      {"/other.png/missing.png", "/other.png\" cannot be listed: Not a directory (error 20).\n"},
  };
  for (const auto& c : unlisted) {
    gLines.clear();
    EXPECT_FALSE(PrepareTexturePicture(base + c.name, "", t));
    ASSERT_EQ(2u, gLines.size()) << c.name;
    EXPECT_EQ("The folder \"" + base + c.row, gLines[1].text);
  }
}

// Data that is no picture gives the same device message row, naming both codes and the file.
// TextureLoad on the same name then gives nullptr.
TEST_F(TextureLoadTest, BadPictureDataGivesTheDeviceMessage) {
  Put("broken.png", "this is not a picture");
  PreparedTexture t;
  EXPECT_FALSE(PrepareTexturePicture(base + "/broken", "", t));
  ASSERT_FALSE(gLines.empty());
  EXPECT_EQ("Can't create texture, HRESULT1 = -2005529767, HRESULT2 = -2005529767\nFileName: " + base + "/broken.png",
            gLines[0].text);
  EXPECT_EQ(nullptr, TextureLoad(base + "/broken"));
}

// ExtendEdges gets a pointer, picture width and height, then block width and height; rows are
// block width apart. Only one column right of the picture and one row below it are filled: column
// 3 and row 2 here. Column 4 and row 3 keep 0xDEAD.
TEST(TextureEdges, RepeatLastColumnThenRow) {
  // A 3 x 2 picture in a 5 x 4 block.
  std::vector<uint32_t> px(20, 0xDEADu);
  // Each pixel holds 10*y+x, so a copied value names its source: 12 is row 1, column 2.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) px[y * 5 + x] = static_cast<uint32_t>(10 * y + x);
  ExtendEdges(px.data(), 3, 2, 5, 4);
  // px[3] is row 0 column 3; it copies px[2], which is 2. px[8] is row 1 column 3 and copies
  // px[7], which is 12.
  EXPECT_EQ(2u, px[3]);  // column 3 repeats column 2
  EXPECT_EQ(12u, px[8]);
  EXPECT_EQ(0xDEADu, px[4]);                                     // column 4 untouched
  for (int x = 0; x < 4; ++x) EXPECT_EQ(px[5 + x], px[10 + x]);  // row 2 repeats row 1, 4 pixels
  EXPECT_EQ(0xDEADu, px[14]);
  EXPECT_EQ(0xDEADu, px[15]);  // row 3 untouched
  // A picture as large as its block changes nothing.
  std::vector<uint32_t> full{1, 2, 3, 4};
  ExtendEdges(full.data(), 2, 2, 2, 2);
  EXPECT_EQ((std::vector<uint32_t>{1, 2, 3, 4}), full);
  // A null buffer must return without writing anything.
  ExtendEdges(nullptr, 1, 1, 2, 2);
}

// A size of 0 passes a file path and the error text ends with "FileName:" and the path; a nonzero
// size passes bytes in memory and the text has no file name. sizeof bytes counts the closing NUL.
// A missing file gives "Can't load resource:" instead.
TEST_F(TextureLoadTest, PlatformLoadTextureReportsBadData) {
  Put("bad.png", "garbage");
  EXPECT_EQ(nullptr, lux->Gfx_LoadTexture((base + "/bad.png").c_str(), 0, false));
  EXPECT_EQ("Can't create texture, HRESULT1 = -2005529767, HRESULT2 = -2005529767\nFileName: " + base + "/bad.png",
            std::string(lux->System_GetErrorText()));
  const char bytes[] = "also garbage";
  EXPECT_EQ(nullptr, lux->Gfx_LoadTexture(bytes, sizeof bytes, false));
  EXPECT_STREQ("Can't create texture, HRESULT1 = -2005529767, HRESULT2 = -2005529767", lux->System_GetErrorText());
  EXPECT_EQ(nullptr, lux->Gfx_LoadTexture((base + "/none.png").c_str(), 0, false));
  EXPECT_EQ("Can't load resource: " + base + "/none.png", std::string(lux->System_GetErrorText()));
}

// find returning 0 means the row starts with the name, with its backslashes and capitals exactly
// as written.
TEST_F(TextureLoadTest, TheResourceManagerReportsAMissingPictureByTheNameAsWritten) {
  // The manager keys textures by the lower-cased name; its loader gets the
  // name as the caller wrote it.
  Orrery::CResourceManager manager;
  gLines.clear();
  Orrery::CResourceManager::TextureHandle handle = manager.GetTexture(base + "\\Sea\\Leafs.PNG");
  EXPECT_EQ(nullptr, handle.Get());
  ASSERT_FALSE(gLines.empty());
  EXPECT_EQ(0u, gLines[0].text.find("TextureLoad: Specified wrong texture file name \"" + base + "\\Sea\\Leafs.PNG\""))
      << gLines[0].text;
}
