/*
 * Checks where saves go. The user data folder comes from XDG_DATA_HOME or HOME. Candidate base
 * folders are tried in order, and the first writable one gets the game's folders. When all of them
 * fail, the game falls back to the working folder and a row describes the choice. The write probe
 * must not disturb an existing file. EnvGuard sets or clears one environment variable for a scope,
 * and TempDir gives each test a fresh folder.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Orrery/Engine/SaveFolder.h"
#include "platform/os/UserFolders.h"

namespace fs = std::filesystem;

namespace {
// Restores the variable's earlier state on destruction, so a changed environment never leaks into
// later tests.
class EnvGuard {
 public:
  EnvGuard(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    if (old) {
      had_ = true;
      old_ = old;
    }
    // A null value clears the variable instead of setting it.
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~EnvGuard() {
    if (had_)
      setenv(name_.c_str(), old_.c_str(), 1);
    else
      unsetenv(name_.c_str());
  }

 private:
  std::string name_, old_;
  // Records whether getenv found the variable at all, so one that was set to an empty string is
  // restored as set rather than removed.
  bool had_ = false;
};
fs::path TempDir(const std::string& tag) {
  // The process id in the name keeps concurrent test runs apart, and remove_all drops leftovers
  // from an earlier run before the folder is recreated.
  fs::path d = fs::temp_directory_path() / ("lumaris_save_" + std::to_string(getpid()) + "_" + tag);
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}
}  // namespace

TEST(SaveFolder, XdgDataHomeThenHomeLocalShare) {
  {
    EnvGuard xdg("XDG_DATA_HOME", "/some/where");
    // The result always ends in a separator, even though the variable has none.
    EXPECT_EQ("/some/where/", lux::os::GetUserDataFolder());
  }
  {
    // A relative XDG_DATA_HOME is not used, so the folder falls back to HOME plus .local/share/.
    EnvGuard xdg("XDG_DATA_HOME", "relative/is/ignored");
    EnvGuard home("HOME", "/home/player");
    EXPECT_EQ("/home/player/.local/share/", lux::os::GetUserDataFolder());
  }
}

TEST(SaveFolder, EditionChoosesTheFolderAndEveryLevelIsCreated) {
  fs::path base = TempDir("edition");
  EnvGuard xdg("XDG_DATA_HOME", base.c_str());
  // true selects the CE/ leaf and false the SE/ leaf below the same studio and game folders.
  for (bool ce : {true, false}) {
    bool fallback = true;
    // fallback starts true, so the expectation proves FindSaveFolder clears it on success.
    std::string folder = Orrery::FindSaveFolder(Orrery::SaveFolderTail(ce), "./", &fallback);
    EXPECT_FALSE(fallback);
    EXPECT_EQ(base.string() + "/QVR Game Studios/Lumaris - Tidesong/" + (ce ? "CE/" : "SE/"), folder);
    // The whole chain of folders below the base had to be created for this to hold.
    EXPECT_TRUE(fs::is_directory(folder));
  }
  fs::remove_all(base);
}

TEST(SaveFolder, UnwritableFallsBackToWorkingFolderWithSeparator) {
  // Nothing can be created below a character device, not even by root.
  bool fallback = false;
  // A path below /dev/null cannot be created, so every candidate fails and the working folder
  // argument comes back exactly as given.
  EXPECT_EQ("./", Orrery::FindSaveFolder(Orrery::SaveFolderTail(false), "./", &fallback,
                                         {"/dev/null/a/", "", "/dev/null/b/"}));
  EXPECT_TRUE(fallback);
}

TEST(SaveFolder, CandidatesInOrderFirstWritableWins) {
  EnvGuard data("XDG_DATA_HOME", "/dev/null/nowhere");
  fs::path state = TempDir("state");
  EnvGuard stateHome("XDG_STATE_HOME", state.c_str());
  const std::vector<std::string> bases = Orrery::SaveFolderBases();
  // Three bases are expected; only the first (the data folder) and the third (the state folder)
  // are checked here.
  ASSERT_EQ(3u, bases.size());
  EXPECT_EQ("/dev/null/nowhere/", bases[0]);
  EXPECT_EQ(state.string() + "/", bases[2]);
  // The shared folder is skipped here: the user's data folder cannot be
  // written, so the state folder serves.
  bool fallback = true;
  const std::string folder =
      Orrery::FindSaveFolder(Orrery::SaveFolderTail(true), "./", &fallback, {bases[0], "", bases[2]});
  EXPECT_FALSE(fallback);
  EXPECT_EQ(state.string() + "/QVR Game Studios/Lumaris - Tidesong/CE/", folder);
  fs::remove_all(state);
}

// A save folder other than the first candidate hides the player's profiles:
// the row says which folders failed and where the game saves.
TEST(SaveFolder, TheRowNamesTheFoldersThatFailedAndTheOneUsed) {
  fs::path state = TempDir("row");
  const std::string tail = Orrery::SaveFolderTail(false);
  // The state path has no trailing slash, yet the chosen folder below shows ChooseSaveFolder
  // inserts one.
  Orrery::SSaveFolderChoice choice = Orrery::ChooseSaveFolder(tail, "./", {"/dev/null/data/", "", state.string()});
  EXPECT_FALSE(choice.fallback);
  const std::string used = state.string() + "/QVR Game Studios/Lumaris - Tidesong/SE/";
  EXPECT_EQ(choice.folder, used);
  // Only the data folder is listed as unusable; the empty entry is not counted.
  ASSERT_EQ(choice.unusable.size(), 1u);
  EXPECT_EQ(Orrery::DescribeSaveFolderChoice(choice),
            "The save folder /dev/null/data/QVR Game Studios/Lumaris - Tidesong/SE/ cannot be written; the game "
            "saves in " +
                used +
                " instead (profiles and settings saved in /dev/null/data/QVR Game Studios/"
                "Lumaris - Tidesong/SE/ are not seen)");

  // Both candidates fail, so the row uses the plural and names the working folder by its absolute
  // path with a trailing separator.
  choice = Orrery::ChooseSaveFolder(tail, "./", {"/dev/null/a/", "/dev/null/b/"});
  EXPECT_TRUE(choice.fallback);
  const std::string row = Orrery::DescribeSaveFolderChoice(choice);
  // rfind at position 0 returning 0 is a starts-with test.
  EXPECT_EQ(row.rfind("The save folders /dev/null/a/", 0), 0u) << row;
  EXPECT_NE(row.find("the game saves in the working folder " + fs::current_path().string() + "/ instead"),
            std::string::npos)
      << row;

  // When the first candidate works nothing is hidden, so the description is empty.
  EXPECT_EQ(Orrery::DescribeSaveFolderChoice(Orrery::ChooseSaveFolder(tail, "./", {state.string()})), "");
  fs::remove_all(state);
}

TEST(SaveFolder, WriteProbeNeverTouchesAnExistingWritetestFile) {
  fs::path dir = TempDir("probe");
  // A file already named writetest.dat must keep its content after the probe.
  std::ofstream(dir / "writetest.dat") << "player data";
  EXPECT_TRUE(Orrery::IsFolderWritable(dir.string() + "/"));
  std::ifstream in(dir / "writetest.dat");
  std::stringstream ss;
  ss << in.rdbuf();
  EXPECT_EQ("player data", ss.str());
  // Nothing else is left behind.
  int files = 0;
  // Exactly one entry must remain, so the probe cleans up whatever it wrote.
  for (auto& e : fs::directory_iterator(dir)) {
    (void)e;
    ++files;
  }
  EXPECT_EQ(1, files);
  // A folder that does not exist is reported as not writable.
  EXPECT_FALSE(Orrery::IsFolderWritable((dir / "missing").string() + "/"));
  fs::remove_all(dir);
}
