// The program cache: its file format (damaged or foreign files give nothing), and a
// device on Mesa that writes it once every program is linked, takes its programs
// from it on the next start, and rebuilds a damaged one, drawing the same pixels.

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/gpu/GlBackend.h"
#include "platform/gpu/ProgramCache.h"
#include "platform/gpu/Renderer.h"
#include "support/QuadRecord.h"
#include "support/TempDir.h"

using lux::gpu::CachedProgram;
using lux::gpu::FormatProgramCache;
using lux::gpu::GlBackend;
using lux::gpu::ParseProgramCache;
using lux::gpu::ProgramCacheKey;
using testsupport::QuadRecord;

namespace {

TEST(ProgramCacheFile, RoundTripAndEveryDamageGivesNothing) {
  const uint64_t key = ProgramCacheKey({"llvmpipe", "4.5 Mesa", "void main() {}"});
  EXPECT_NE(key, ProgramCacheKey({"llvmpipe", "4.5 Mesa", "void main() { }"}));
  EXPECT_NE(ProgramCacheKey({"ab", "c"}), ProgramCacheKey({"a", "bc"}));  // parts keep their bounds
  std::vector<CachedProgram> programs(3);
  programs[0] = {0x8B87u, std::string("\x01\x02\x03\x00\x05", 5)};
  programs[2] = {7u, std::string(300, 'x')};
  const std::string file = FormatProgramCache(programs, key);

  const std::vector<CachedProgram> read = ParseProgramCache(file, key, 3);
  ASSERT_EQ(read.size(), 3u);
  EXPECT_EQ(read[0].format, 0x8B87u);
  EXPECT_EQ(read[0].bytes, programs[0].bytes);
  EXPECT_TRUE(read[1].bytes.empty());
  EXPECT_EQ(read[2].bytes, programs[2].bytes);

  auto patched = [&](size_t at, char c) {
    std::string f = file;
    f[at] = c;
    return f;
  };
  const struct {
    const char* what;
    std::string data;
    uint64_t key;
    int count;
  } bad[] = {
      {"empty", "", key, 3},
      {"other magic", patched(0, 'X'), key, 3},
      {"other version", patched(4, 2), key, 3},
      {"other key", file, key + 1, 3},
      {"fewer programs than entries", file, key, 2},
      {"index past the programs", patched(20, 9), key, 3},
      {"length past the end", patched(28, 0x7F), key, 3},
      {"zero length", patched(28, 0), key, 3},
      {"cut short", file.substr(0, file.size() - 1), key, 3},
      {"bytes after the last entry", file + "!", key, 3},
      {"cut in the header", file.substr(0, 10), key, 3},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.what);
    const std::vector<CachedProgram> none = ParseProgramCache(c.data, c.key, c.count);
    EXPECT_EQ(none.size(), static_cast<size_t>(c.count));
    for (const CachedProgram& p : none) EXPECT_TRUE(p.bytes.empty());
  }
}

class GlProgramCacheTest : public ::testing::Test {
 protected:
  static constexpr int kW = 64, kH = 48;
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "no video: " << SDL_GetError();
    GlBackend::PrepareContextAttributes();
    window = SDL_CreateWindow("program cache", 0, 0, kW, kH, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window) GTEST_SKIP() << "no window: " << SDL_GetError();
    temp = std::make_unique<testsupport::TempDir>("program-cache");
    folder = temp->path();
    cache = (folder / "gl-programs.bin").string();
  }
  void TearDown() override {
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  // A device on the cache file that runs ten frames (the warm-ups link every
  // program), checking a translucent textured quad over grey and an untextured one
  // in each; returns how many programs came from the cache (linked: how many in all).
  // With a video picture: one is converted in the first frame (a grey 4x4
  // picture into a texture drawn over the left half).
  int RunDevice(bool video = false) {
    std::string err;
    std::unique_ptr<GlBackend> gl = GlBackend::Create(window, err, cache);
    if (!gl) {
      ADD_FAILURE() << err;
      return -1;
    }
    int fromCache = 0;
    {
      lux::gpu::RendererConfig cfg;
      cfg.screenW = kW;
      cfg.screenH = kH;
      lux::gpu::Renderer r(*gl, cfg, [](const std::string& e) { ADD_FAILURE() << e; });
      const uint32_t red = 0x80FF0000u;
      luxTexture* t = r.CreateTextureFromPixels(1, 1, &red, false, false);
      if (video) {
        gl->SetConvertsVideo(true);  // a software rasterizer leaves it to the CPU otherwise
        // Y' 126, Cb = Cr = 128: grey 0x808080 at alpha 0x80 (the texture's alpha
        // comes from the red picture it replaces in the left half).
        static const uint8_t planes[3][16] = {
            {126, 126, 126, 126, 126, 126, 126, 126, 126, 126, 126, 126, 126, 126, 126, 126},
            {128, 128, 128, 128},
            {128, 128, 128, 128}};
        luxVideoPicture picture;
        for (int i = 0; i < 3; ++i) {
          picture.planes[i] = planes[i];
          picture.strides[i] = i ? 2 : 4;
        }
        picture.width = picture.height = 4;
        t = r.CreateTextureFromPixels(4, 4, std::vector<uint32_t>(16, 0x80000000u).data(), false, false);
        EXPECT_TRUE(r.WriteVideoPicture(t, picture));
      }
      for (int frame = 0; frame < 10; ++frame) {
        EXPECT_TRUE(r.BeginScene(nullptr));
        r.ClearScreen(0xFF404040u);
        r.DrawQuad(QuadRecord(0, 0, kW / 2, kH, 0xFFFFFFFFu, t));
        r.DrawQuad(QuadRecord(kW / 2, 0, kW / 2, kH, 0xFF0000FFu));
        r.EndScene();
        std::vector<uint8_t> px;
        int w = 0, h = 0;
        EXPECT_TRUE(r.ReadBackBuffer(px, w, h));
        const uint8_t* left = &px[(static_cast<size_t>(kH / 2) * w + kW / 4) * 4];
        const uint8_t* right = &px[(static_cast<size_t>(kH / 2) * w + 3 * kW / 4) * 4];
        if (video) {  // the picture is opaque grey
          EXPECT_NEAR(left[2], 0x80, 3);
          EXPECT_NEAR(left[1], 0x80, 3);
        } else {
          EXPECT_NEAR(left[2], 0x40 + (0xFF - 0x40) / 2, 3);
          EXPECT_NEAR(left[1], 0x20, 3);
        }
        EXPECT_EQ(right[0], 0xFF);
        EXPECT_EQ(right[2], 0);
        r.SubmitFrame();
      }
      r.PresentPending();
      EXPECT_TRUE(gl->ProgramsWarm());
      fromCache = gl->ProgramsFromCache();
      linked = gl->ProgramsLinked();
    }
    return fromCache;
  }

  std::string Contents() const {
    std::ifstream in(cache, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  SDL_Window* window = nullptr;
  int linked = 0;  // by the last device
  std::unique_ptr<testsupport::TempDir> temp;
  std::filesystem::path folder;
  std::string cache;
};

TEST_F(GlProgramCacheTest, WrittenOnceAllAreLinkedTakenNextTimeAndRebuiltWhenDamaged) {
  EXPECT_EQ(RunDevice(), 0);  // no file: every program compiled, then the file written
  const std::string written = Contents();
  ASSERT_GE(written.size(), 16u);
  const int all = linked;
  EXPECT_GE(all, 7);  // the drawing programs and the present program
  // The file holds every program under the key the device made it with (bytes
  // 8..15 of the header); a driver need not give the same bytes for two links,
  // so the checks below ask for a whole file, not for the same bytes.
  uint64_t key = 0;
  for (int i = 7; i >= 0; --i) key = key << 8 | static_cast<uint8_t>(written[8 + i]);
  auto holdsEveryProgram = [&](const std::string& data) {
    int held = 0;
    for (const CachedProgram& p : ParseProgramCache(data, key, all)) held += p.bytes.empty() ? 0 : 1;
    return held;
  };
  EXPECT_EQ(holdsEveryProgram(written), all);
  EXPECT_EQ(RunDevice(), all);  // every program from the file, which stays as it was
  EXPECT_EQ(Contents(), written);

  // Damaged in the middle of a program (the driver refuses it), cut short, and
  // grown past what a cache of ours can be (not read at all): each time the file
  // is written anew, whole, and the next device takes every program from it.
  for (const std::string& damaged : {written.substr(0, 40) + std::string(64, '\x5A') + written.substr(104),
                                     written.substr(0, written.size() / 2), written + std::string(5u << 20, '\0')}) {
    {
      std::ofstream out(cache, std::ios::binary | std::ios::trunc);
      out << damaged;
    }
    EXPECT_LT(RunDevice(), all);
    EXPECT_EQ(holdsEveryProgram(Contents()), all);
    EXPECT_EQ(RunDevice(), all);
  }
  // A video picture's program, linked after the others, joins them in the file
  // and comes from it the next time.
  EXPECT_EQ(RunDevice(true), all);
  const std::string withVideo = Contents();
  EXPECT_GT(withVideo.size(), written.size());
  EXPECT_EQ(linked, all + 1);
  EXPECT_EQ(RunDevice(true), all + 1);
  EXPECT_EQ(Contents(), withVideo);
  EXPECT_EQ(RunDevice(), all);  // a run without video leaves the file as it is
  EXPECT_EQ(Contents(), withVideo);
  // No temporary file is left beside it.
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) files += entry.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 1);
}

TEST_F(GlProgramCacheTest, WarmUpsLeaveThePictureAsItWas) {
  // A picture smaller than the window lives in the off-screen buffer, which keeps
  // the last frame (screenshots read it) while the presents warm the programs up
  // into it.
  std::string err;
  std::unique_ptr<GlBackend> gl = GlBackend::Create(window, err);
  ASSERT_TRUE(gl) << err;
  lux::gpu::RendererConfig cfg;
  cfg.screenW = kW / 2;
  cfg.screenH = kH / 2;
  lux::gpu::Renderer r(*gl, cfg, [](const std::string& e) { ADD_FAILURE() << e; });
  ASSERT_TRUE(r.BeginScene(nullptr));
  r.ClearScreen(0xFF336699u);
  r.EndScene();
  for (int present = 0; present < 8; ++present) {
    r.Present();
    std::vector<uint8_t> px;
    int w = 0, h = 0;
    ASSERT_TRUE(r.ReadBackBuffer(px, w, h));
    int changed = 0;
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 6; ++x) {
        const uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
        changed += p[0] != 0x99 || p[1] != 0x66 || p[2] != 0x33;
      }
    EXPECT_EQ(changed, 0) << "after present " << present;
  }
  EXPECT_TRUE(gl->ProgramsWarm());
  EXPECT_FALSE(gl->DrawsIntoWindow());
}

}  // namespace
