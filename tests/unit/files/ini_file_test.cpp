/*
 * Tests luxIniFile, which reads and writes INI-style settings files. Lookups ignore the case of
 * section and key. Writes edit the file in place and keep comments, blank lines and line ends.
 * Refused or failed writes leave the file untouched and set LastError, and Check describes what is
 * wrong with a file. Each test works in its own temporary folder, which TearDown removes.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/files/IniFile.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Each test gets its own folder, named from the process id and the fixture's address so that
// parallel runs of the binary do not share one. The path app.ini inside it exists only after Write
// or a luxIniFile write.
class IniFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("lumaris_ini_" + std::to_string(::getpid()) + "_" + std::to_string(reinterpret_cast<uintptr_t>(this)));
    fs::create_directories(dir);
    path = (dir / "app.ini").string();
  }
  void TearDown() override { fs::remove_all(dir); }
  // Written in binary mode so that "\r\n" reaches the file unchanged, which the line-end test
  // relies on.
  void Write(const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
  std::string Read() {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  fs::path dir;
  std::string path;
};

}  // namespace

// "system"/"WINDOWED" finds "[SYSTEM] Windowed", and the same key under [Other] stays separate. A
// value that is not a number reads as 0 rather than the default. An empty value gives the default
// to ReadInt but "" to ReadString.
TEST_F(IniFileTest, ReadsWithProfileRules) {
  Write(
      "; comment\n[SYSTEM]\nWindowed = 1\nSoundVolume=0.5\nName = \"Quoted Text\"\nBad=abc\nEmpty=\n"
      "[Other]\nWindowed=7\n");
  luxIniFile ini(path);
  EXPECT_EQ(1, ini.ReadInt("system", "WINDOWED", 5));
  EXPECT_EQ(7, ini.ReadInt("OTHER", "windowed", 5));
  EXPECT_FLOAT_EQ(0.5f, ini.ReadFloat("SYSTEM", "SoundVolume", 1.0f));
  EXPECT_EQ("Quoted Text", ini.ReadString("SYSTEM", "Name", "x"));
  EXPECT_EQ(0, ini.ReadInt("SYSTEM", "Bad", 5));      // present but not a number
  EXPECT_EQ(5, ini.ReadInt("SYSTEM", "Missing", 5));  // missing: the default
  EXPECT_EQ(5, ini.ReadInt("SYSTEM", "Empty", 5));    // empty: the default
  EXPECT_EQ("def", ini.ReadString("Nowhere", "Key", "def"));
  EXPECT_EQ("", ini.ReadString("SYSTEM", "Empty", "def"));
}

// The expected text shows the placement rules. An existing key is rewritten in place with the
// caller's spelling ("windowed"). A new key goes after its section's last setting, before the
// blank line that precedes [Keep]. A new section is appended at the end. Floats are written with
// six decimals (0.8f gives 0.800000).
TEST_F(IniFileTest, WritesKeepOtherLines) {
  Write("; settings\n[SYSTEM]\nWindowed=0\n\n; volumes\nSoundVolume=1.0\n\n[Keep]\nA=1\n");
  luxIniFile ini(path);
  ASSERT_TRUE(ini.WriteInt("system", "windowed", 1));
  ASSERT_TRUE(ini.WriteFloat("SYSTEM", "MusicVolume", 0.8f));
  ASSERT_TRUE(ini.WriteString("New", "Key", "value"));
  EXPECT_EQ(
      "; settings\n[SYSTEM]\nwindowed=1\n\n; volumes\nSoundVolume=1.0\nMusicVolume=0.800000\n\n"
      "[Keep]\nA=1\n[New]\nKey=value\n",
      Read());
  EXPECT_EQ(1, ini.ReadInt("SYSTEM", "Windowed", 0));
  EXPECT_FALSE(fs::exists(path + ".tmp"));
}

// A missing file is created with "\n" line ends. Once the file uses "\r\n", the appended line
// follows it.
TEST_F(IniFileTest, CreatesMissingFileAndKeepsWindowsLineEnds) {
  luxIniFile ini(path);
  ASSERT_TRUE(ini.WriteInt("SYSTEM", "Windowed", 0));
  EXPECT_EQ("[SYSTEM]\nWindowed=0\n", Read());
  Write("[SYSTEM]\r\nWindowed=0\r\n");
  ASSERT_TRUE(ini.WriteInt("SYSTEM", "Widescreen", 1));
  EXPECT_EQ("[SYSTEM]\r\nWindowed=0\r\nWidescreen=1\r\n", Read());
}

// Without a path, reads return the caller's default and writes report failure.
TEST_F(IniFileTest, NoPathMeansDefaultsAndNoWrites) {
  luxIniFile ini;
  EXPECT_EQ(3, ini.ReadInt("A", "B", 3));
  EXPECT_FALSE(ini.WriteInt("A", "B", 1));
}

// The ini points into a folder that does not exist, so the write fails. The file at the fixture's
// path is a different file and must stay byte for byte as written.
TEST_F(IniFileTest, FailedWriteReportsAndKeepsOldFile) {
  Write("[A]\nB=1\n");
  luxIniFile ini((dir / "missing_folder" / "app.ini").string());
  EXPECT_FALSE(ini.WriteInt("A", "B", 2));
  EXPECT_EQ("[A]\nB=1\n", Read());
}

// A writer that rewrote a file it could not read would drop its other settings, so the write must
// be refused with that exact LastError text. The child leaves through _exit, so the fixture's
// TearDown never runs in it, and its exit code carries the result. The parent restores read access
// to confirm that nothing changed.
TEST_F(IniFileTest, AFileThatCannotBeReadIsNeverReplaced) {
  const std::string before = "[SYSTEM]\nWindowed=1\nMusicVolume=0.3\n";
  Write(before);
  // Write-only for everyone; the folder is open to all. Root reads any file,
  // so the write is tried by an unprivileged user in a child process.
  fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write);
  fs::permissions(dir, fs::perms::all);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
    luxIniFile ini(path);
    const bool wrote = ini.WriteInt("SYSTEM", "Windowed", 0);
    _exit(wrote ? 1 : ini.LastError() == "the file exists but cannot be read" ? 0 : 2);
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(0, WEXITSTATUS(status)) << "1: the write succeeded, 2: another reason, 3: no unprivileged user";
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(before, Read());
  luxIniFile ini(path);
  EXPECT_EQ("", ini.Check());
}

// Each case must fail with the same message and leave the file byte-identical. A valid write
// afterwards clears LastError and keeps Windowed=1.
TEST_F(IniFileTest, LineBreaksInNamesOrValuesAreRefused) {
  const std::string before = "[SYSTEM]\nWindowed=1\n";
  Write(before);
  luxIniFile ini(path);
  struct Case {
    const char *section, *key, *value;
  } cases[] = {
      {"SYSTEM", "Name", "Ann\n[SYSTEM]\nWindowed=0"},
      {"SYSTEM", "Name", "Ann\r"},
      {"SYSTEM", "Na\nme", "x"},
      {"SYS\r\nTEM", "Name", "x"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(ini.WriteString(c.section, c.key, c.value)) << c.value;
    EXPECT_EQ("a section, key or value holds a line break", ini.LastError());
    EXPECT_EQ(before, Read());
  }
  EXPECT_TRUE(ini.WriteString("SYSTEM", "Name", "Ann"));
  EXPECT_EQ("", ini.LastError());
  EXPECT_EQ(1, ini.ReadInt("SYSTEM", "Windowed", 5));
}

TEST_F(IniFileTest, CheckNamesWhatIsWrongWithTheFile) {
  luxIniFile ini(path);
  EXPECT_EQ("", ini.Check());  // missing: nothing to say
  Write("; settings\n[SYSTEM]\n\nWindowed=1\n# also a comment\n");
  EXPECT_EQ("", ini.Check());
  Write(std::string("[SYSTEM]\nWindowed=1\n\x89PNG\x01\x02garbage\nno equals sign\n=no key\n", 52));
  EXPECT_EQ("has 3 lines that are neither sections nor settings, the first at line 3: '\\x89PNG\\x01\\x02garbage'",
            ini.Check());
  fs::remove(path);
  fs::create_directories(path);
  EXPECT_EQ("cannot be read (not a file); its settings are not used or written", ini.Check());
}
