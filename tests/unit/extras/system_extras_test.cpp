// The system-folder extras with a temporary home, XDG folders and a stand-in
// for the desktop's wallpaper tool that records its arguments.
#include "Orrery/Engine/SystemExtras.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "Orrery/Core/Log/GameLog.h"
#include "platform/os/Threads.h"
#include "platform/os/Window.h"
#include "platform/pictures/PictureDecoder.h"
#include "script/ScriptHost.h"
#include "support/FileText.h"
#include "support/PictureFiles.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using namespace Orrery;
using testsupport::ReadFile;

namespace {

// Sets an environment variable for the test's life and puts the old value back.
class EnvVar {
 public:
  EnvVar(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) {
      had_ = true;
      old_ = old;
    }
    setenv(name, value.c_str(), 1);
  }
  ~EnvVar() {
    if (had_)
      setenv(name_, old_.c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  bool had_ = false;
  std::string old_;
};

class ExtrasTest : public ::testing::Test {
 protected:
  testsupport::TempDir dir{"extras"};
  fs::path home = dir / "home";
  fs::path game = dir / "game";
  fs::path tools = dir / "tools";
  fs::path calls = dir / "calls.txt";
  fs::path oldCwd = fs::current_path();
  EnvVar homeVar{"HOME", home.string()};
  EnvVar configVar{"XDG_CONFIG_HOME", (home / ".config").string()};
  EnvVar pathVar{"PATH", tools.string()};  // only the stand-in
  EnvVar desktopVar{"XDG_CURRENT_DESKTOP", "ubuntu:GNOME"};
  int screenW = 1024, screenH = 768;

  void SetUp() override {
    fs::create_directories(home / ".config");
    fs::create_directories(game / "data" / "Bonus");
    fs::create_directories(tools);
    // The wallpaper tool stand-in: one line per call, its arguments.
    const fs::path tool = tools / "gsettings";
    std::ofstream(tool) << "#!/bin/sh\necho \"$@\" >> '" << calls.string() << "'\n";
    fs::permissions(tool, fs::perms::owner_all);
    fs::current_path(game);
    SetScreenSizeSource([this](int& w, int& h) {
      w = screenW;
      h = screenH;
      return true;
    });
    CGameLog::Instance().SetPath((dir / "Log.html").string());
    CGameLog::Instance().WriteSystemInfo();
  }
  void TearDown() override {
    CGameLog::Instance().SetPath("");
    SetScreenSizeSource(nullptr);
    fs::current_path(oldCwd);
  }
  std::string Calls() const { return fs::exists(calls) ? ReadFile(calls) : std::string(); }
  std::string Log() const { return ReadFile(dir / "Log.html"); }
  void Put(const fs::path& p, const std::string& data) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << data;
  }
};

}  // namespace

TEST(Wallpaper, SuffixByScreenShape) {
  struct Case {
    int w, h;
    const char* suffix;
  } cases[] = {{1024, 768, "-1024x768.bmp"},  {800, 600, "-800x600.bmp"},    {1600, 1200, "-1280x960.bmp"},
               {1280, 1024, "-1280x800.bmp"}, {1920, 1080, "-1280x800.bmp"}, {0, 0, "-1280x800.bmp"}};
  for (const Case& c : cases) EXPECT_STREQ(c.suffix, WallpaperSuffix(ClassifyScreen(c.w, c.h))) << c.w << "x" << c.h;
}

TEST_F(ExtrasTest, PrefixAndFourPictureFormsGoToTheDesktopsTool) {
  screenW = 800;
  screenH = 600;
  SetSystemWallpaper("data\\Bonus\\Sea Wall");
  screenW = 1920;
  screenH = 1080;
  SetSystemWallpaper("a.bmp", "b.bmp", "c.bmp", "data/Bonus/wide.bmp");
  const std::string base = "file://" + game.string() + "/data/Bonus/";
  EXPECT_EQ("set org.gnome.desktop.background picture-uri " + base +
                "Sea%20Wall-800x600.bmp\n"
                "set org.gnome.desktop.background picture-uri-dark " +
                base +
                "Sea%20Wall-800x600.bmp\n"
                "set org.gnome.desktop.background picture-uri " +
                base +
                "wide.bmp\n"
                "set org.gnome.desktop.background picture-uri-dark " +
                base + "wide.bmp\n",
            Calls());
  EXPECT_NE(std::string::npos, Log().find("Wallpaper set through gsettings"));
}

TEST_F(ExtrasTest, WithoutATool) {
  {
    EnvVar none("XDG_CURRENT_DESKTOP", "");
    SetSystemWallpaper("data/wall");
  }
  EXPECT_NE(std::string::npos, Log().find("The wallpaper cannot be set on this desktop (none named)"));
  fs::remove(tools / "gsettings");
  SetSystemWallpaper("data/wall");
  EXPECT_NE(std::string::npos, Log().find("gsettings is not installed or could not be started"));
  EXPECT_EQ("", Calls());
}

TEST_F(ExtrasTest, TwoPictureFormConvertsIntoDocuments) {
  testsupport::TestPicture p(40, 30, 0xFF102030u);
  p.At(0, 0) = 0xFFFF0000u;
  Put(game / "data" / "Bonus" / "Harbour.png", testsupport::EncodePng(p));

  // 16:9 with only the 4:3 picture: the missing wide one is tried and fails.
  screenW = 1920;
  screenH = 1080;
  EXPECT_FALSE(SetSystemWallpaper("data/Bonus/Harbour.png", "data/Bonus/Harbour-wide.png"));
  EXPECT_FALSE(SetSystemWallpaper("data/none.png", "data/none-wide.png"));  // neither exists
  EXPECT_EQ("", Calls());

  screenW = 1024;
  screenH = 768;
  ASSERT_TRUE(SetSystemWallpaper("data/Bonus/Harbour.png", "data/Bonus/Harbour-wide.png"));
  const fs::path bmp = home / "Documents" / "Harbour.bmp";
  ASSERT_TRUE(fs::exists(bmp));
  const std::string data = ReadFile(bmp);
  DecodedPicture back;
  ASSERT_TRUE(DecodePicture(data.data(), data.size(), back));
  EXPECT_EQ(40, back.width);
  EXPECT_EQ(30, back.height);
  EXPECT_EQ(0xFFFF0000u, back.pixels[0] | 0xFF000000u);
  EXPECT_EQ(0xFF102030u, back.pixels[41] | 0xFF000000u);
  EXPECT_NE(std::string::npos, Calls().find("file://" + bmp.string())) << Calls();

  // A Documents "folder" that is a file cannot be written: the save folder
  // (here the working folder, without an engine) takes the picture.
  Put(home / ".config" / "user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/docs.txt\"\n");
  Put(home / "docs.txt", "a file");
  ASSERT_TRUE(SetSystemWallpaper("data/Bonus/Harbour.png", "data/Bonus/Harbour-wide.png"));
  EXPECT_TRUE(fs::exists(game / "Harbour.bmp"));
}

TEST_F(ExtrasTest, BonusCopiesGoIntoTheXdgFolders) {
  Put(home / ".config" / "user-dirs.dirs",
      "# written by the desktop\nXDG_MUSIC_DIR=\"$HOME/Tunes\"\nXDG_PICTURES_DIR=\"" + (dir / "Pics").string() +
          "\"\n");
  Put(game / "data" / "Bonus" / "song.ogg", "first");
  Put(game / "data" / "Bonus" / "map.png", "map");
  Put(game / "data" / "Bonus" / "notes.txt", "notes");

  CScriptHost& host = CScriptHost::Instance();
  ASSERT_TRUE(
      host.DoString("SaveResourceIntoMyMusicFolder('data\\\\Bonus\\\\song.ogg', 'Tidesong.ogg')\n"
                    "SaveResourceIntoMyPicturesFolder('data/Bonus/map.png', 'Map.png')\n"
                    "SaveResourceIntoMyDocumetsFolder('data/Bonus/notes.txt', 'Notes.txt')\n"));
  EXPECT_EQ("first", ReadFile(home / "Tunes" / "Tidesong.ogg"));
  EXPECT_EQ("map", ReadFile(dir / "Pics" / "Map.png"));
  EXPECT_EQ("notes", ReadFile(home / "Documents" / "Notes.txt"));

  // The second copy of a name replaces the first.
  Put(game / "data" / "Bonus" / "song.ogg", "second");
  EXPECT_TRUE(SaveResourceIntoUserFolder(EBonusFolder::Music, "data/Bonus/song.ogg", "Tidesong.ogg"));
  EXPECT_EQ("second", ReadFile(home / "Tunes" / "Tidesong.ogg"));

  // Names that would leave the folder, or name nothing, are refused.
  const std::string bad[] = {"", ".", "..", "../escape.ogg", "sub/x.ogg", "sub\\x.ogg", std::string("a\0b", 3)};
  for (const std::string& name : bad)
    EXPECT_FALSE(SaveResourceIntoUserFolder(EBonusFolder::Music, "data/Bonus/song.ogg", name)) << name;
  EXPECT_FALSE(fs::exists(home / "escape.ogg"));
  EXPECT_FALSE(fs::exists(home / "Tunes" / "sub"));
  EXPECT_NE(std::string::npos, Log().find("is not a plain file name"));

  EXPECT_FALSE(SaveResourceIntoUserFolder(EBonusFolder::Music, "data/missing.ogg", "x.ogg"));
  EXPECT_NE(std::string::npos, Log().find("data/missing.ogg not copied: it does not exist"));
}

TEST_F(ExtrasTest, ScreenSaverIsLoggedAndTheModuleFolderEndsWithASlash) {
  ASSERT_TRUE(CScriptHost::Instance().DoString("SetSystemScreenSaver('setup.EXE') SetSystemWallpaper('x')"));
  EXPECT_NE(std::string::npos, Log().find("Screen savers cannot be installed on this system; setup.EXE"));
  const std::string module = GetModuleFolder();
  ASSERT_FALSE(module.empty());
  EXPECT_EQ('/', module.back());
  EXPECT_TRUE(fs::exists(module + "test_extras"));
}

TEST_F(ExtrasTest, ProgramsItStartsGetThePlayersEnvironmentWithoutTheGlDriverRequest) {
  // The engine asks its GL driver for the threaded dispatch through the
  // environment (lux::os::RequestThreadedGlDriver). The programs it starts (a
  // desktop tool, the opener of a document, and whatever those start in turn)
  // get the environment as the player gave it: the request would override their
  // own driver settings, and the debug variable that goes with it silence their
  // driver's warnings. Every other variable passes on.
  unsetenv("mesa_glthread");
  unsetenv("MESA_DEBUG");
  EnvVar player{"LUMARIS_TEST_PLAYER_VALUE", "kept"};
  lux::os::RequestThreadedGlDriver();
  if (!std::getenv("mesa_glthread")) GTEST_SKIP() << "one processor: the driver is not asked";
  for (const char* name : {"gsettings", "xdg-open"}) {
    const fs::path tool = tools / name;
    std::ofstream(tool) << "#!/bin/sh\necho \"${0##*/} ${mesa_glthread-unset} ${MESA_DEBUG-unset} "
                           "${LUMARIS_TEST_PLAYER_VALUE-unset}\" >> '"
                        << calls.string() << "'\n";
    fs::permissions(tool, fs::perms::owner_all);
  }
  SetSystemWallpaper("data/wall");
  ASSERT_TRUE(lux::os::ShellOpen("notes.txt"));
  // The opener runs on its own: wait for its line.
  for (int i = 0; i < 3000 && Calls().find("xdg-open") == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ("gsettings unset unset kept\ngsettings unset unset kept\nxdg-open unset unset kept\n", Calls());
  // The engine's own environment still holds the request (its driver reads it).
  EXPECT_STREQ("true", std::getenv("mesa_glthread"));
  unsetenv("mesa_glthread");
  unsetenv("MESA_DEBUG");
}

// Before: the opener's reaper was a std::thread started outside any try: without
// a thread to be had the game aborted. Now the opener is started all the same,
// a Warning row says that nothing waits for it, and the ended opener is reaped
// later instead of staying a zombie.
TEST_F(ExtrasTest, AnOpenerWithoutAReaperThreadIsReapedLater) {
  const fs::path tool = tools / "xdg-open";
  std::ofstream(tool) << "#!/bin/sh\necho \"opened $1\" >> '" << calls.string() << "'\n";
  fs::permissions(tool, fs::perms::owner_all);
  lux::os::LimitThreadStartsForTests(0);
  const bool opened = lux::os::ShellOpen("notes.txt");
  lux::os::LimitThreadStartsForTests(-1);
  ASSERT_TRUE(opened);
  EXPECT_NE(std::string::npos, Log().find("Opening a document: no thread could be started ("));
  EXPECT_NE(std::string::npos, Log().find("; the opener is waited for by the next opening"));
  for (int i = 0; i < 3000 && lux::os::OpenersNotWaitedFor() > 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(0u, lux::os::OpenersNotWaitedFor());
  EXPECT_EQ("opened notes.txt\n", Calls());
  // No child of this process is left a zombie.
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::ifstream in(entry.path() / "stat");
    std::string stat;
    if (!std::getline(in, stat) || stat.rfind(')') == std::string::npos) continue;
    std::istringstream fields(stat.substr(stat.rfind(')') + 1));
    std::string state;
    long parent = 0;
    if (fields >> state >> parent && parent == getpid()) {
      EXPECT_NE("Z", state) << stat;
    }
  }
}
