#include "src/Base/Saving/Players.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <clocale>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "Orrery/Core/Log/GameLog.h"
#include "src/Base/Saving/SaveFiles.h"
#include "support/FileText.h"
#include "support/SaveFolder.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using Orrery::CPlayerProfiles;
using Orrery::SPlayer;
using Orrery::XMLDocument;
using testsupport::ReadFile;
namespace SaveFiles = Orrery::SaveFiles;

namespace {

// Profiles whose live settings are recorded instead of applied.
class Profiles : public CPlayerProfiles {
 public:
  float music = -1, sound = -1, voice = -1;
  bool fullScreenNow = true, refuseFullScreen = false, wide = true;
  int cursorMode = 0;
  std::vector<std::pair<std::string, int>> ini;

 protected:
  void ApplyVolume(EVolume g, float v) override {
    const float clamped = v < 0 ? 0 : (v > 1 ? 1 : v);
    (g == EVolume::Music ? music : g == EVolume::Sound ? sound : voice) = clamped;
  }
  void ApplyWindowMode(bool full, bool) override { fullScreenNow = full && !refuseFullScreen; }
  bool IsFullScreenNow() const override { return fullScreenNow; }
  void ApplyWidescreen(bool on) override { wide = on; }
  void ApplyCustomCursor(bool on) override { cursorMode = on ? 1 : 3; }
  void WriteSystemIni(const char* key, int value) override { ini.emplace_back(key, value); }
};

std::string Crlf(const std::string& lf) {
  std::string out;
  for (char c : lf) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

std::string Sum(const std::string& lf) { return std::to_string(static_cast<int32_t>(SaveFiles::HashBytes(lf))); }

// A saved file's bytes: the main element one level down, its checksum, CR LF.
std::string SavedFile(const std::string& root, const std::string& main) {
  std::string indented;
  for (char c : main) {
    indented += c;
    if (c == '\n') indented += "    ";
  }
  return Crlf("<" + root + ">\n    " + indented + "\n    <Checksum Value=\"" + Sum(main) + "\"/>\n</" + root + ">");
}

using Folder = testsupport::SaveFolder;

// A saved pair: Alice (current, a state, music 0.3) and Bob.
void SaveTwo(const Folder& f) {
  Profiles p;
  f.Load(p);
  ASSERT_TRUE(p.AddPlayer("Alice"));
  ASSERT_TRUE(p.AddPlayer("Bob"));
  p.SelectPlayerByName("Alice", true);
  p.GetCurrPlayer()->gameState.AddState("Level", "2");
  p.SetMusicVolume(0.3f);
  ASSERT_TRUE(p.SavePlayers());
}

}  // namespace

TEST(SaveFiles, ChecksumAndNumbers) {
  EXPECT_EQ(static_cast<int32_t>(SaveFiles::HashBytes("abc")), -78555375);
  EXPECT_EQ(SaveFiles::ComputeElementChecksum(nullptr), -1);
  // Bytes above 127 count as negative: a different sum than the unsigned reading.
  EXPECT_NE(SaveFiles::HashBytes("\xE9"), 0xE9u + 0x9E3779B9u);
  EXPECT_EQ(SaveFiles::HashBytes("\xE9"), uint32_t(-23) + 0x9E3779B9u);

  struct {
    float v;
    const char* text;
  } floats[] = {{0.5f, "0.5"}, {0.8f, "0.800000012"}, {1.0f, "1"}, {0.3f, "0.300000012"}, {0.0f, "0"}, {1.5f, "1.5"}};
  for (auto& c : floats) {
    EXPECT_EQ(SaveFiles::FormatFloat(c.v), c.text);
    float back = -1;
    ASSERT_TRUE(SaveFiles::ParseFloat(c.text, back));
    EXPECT_EQ(back, c.v) << c.text;
  }
  float v = 0;
  EXPECT_TRUE(SaveFiles::ParseFloat("  -0.25xyz", v));
  EXPECT_EQ(v, -0.25f);
  EXPECT_TRUE(SaveFiles::ParseFloat("90d", v));
  EXPECT_FLOAT_EQ(v, 90 * 0.017453292f);
  EXPECT_FALSE(SaveFiles::ParseFloat("loud", v));
  bool b = false;
  EXPECT_TRUE(SaveFiles::ParseFlag("true", b) && b);
  EXPECT_TRUE(SaveFiles::ParseFlag("0", b) && !b);
  EXPECT_TRUE(SaveFiles::ParseFlag("1", b) && b);
  EXPECT_FALSE(SaveFiles::ParseFlag("maybe", b));
}

// A locale with a decimal comma, made with localedef when none is installed.
const char* UseGermanNumbers(const fs::path& scratch) {
  if (const char* l = std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) return l;
  const std::string cmd = "localedef -i de_DE -f UTF-8 '" + (scratch / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0) return nullptr;
  setenv("LOCPATH", scratch.c_str(), 1);
  return std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
}

TEST(SaveFiles, NumbersIgnoreTheCLocale) {
  testsupport::TempDir scratch("locale");
  if (!UseGermanNumbers(scratch.path())) GTEST_SKIP() << "no locale with a decimal comma can be made";
  char printed[32];
  std::snprintf(printed, sizeof printed, "%.1f", 0.5);
  float v = 0;
  const std::string text = SaveFiles::FormatFloat(0.3f);
  const bool parsed = SaveFiles::ParseFloat("0.75", v);
  std::setlocale(LC_NUMERIC, "C");
  unsetenv("LOCPATH");
  EXPECT_STREQ(printed, "0,5");  // the C library now writes a comma
  EXPECT_EQ(text, "0.300000012");
  EXPECT_TRUE(parsed);
  EXPECT_EQ(v, 0.75f);
}

// State files are named by the name unchanged, but for what a file name cannot
// hold; no two names share a file name (a '%' before two hexadecimal digits is
// escaped too), and a name too long for a file name ends in its SHA-256.
TEST(SaveFiles, FileStems) {
  struct {
    std::string name, stem;
  } cases[] = {
      {"Alice Smith_2-b", "Alice Smith_2-b"},
      {"Zo\xC3\xAB", "Zo\xC3\xAB"},
      {"J.R.", "J.R."},
      {"Tom & Jerry <\"it's\">", "Tom & Jerry <\"it's\">"},
      {"cr\rname", "cr\rname"},
      {"../../x", "..%2F..%2Fx"},
      {"a/b", "a%2Fb"},
      {"a\\b", "a%5Cb"},
      {std::string("nul\0byte", 8), "nul%00byte"},
      {".", "%2E"},
      {"..", "%2E%2E"},
      {"...", "..."},
      {"50%", "50%"},
      {"%zz", "%zz"},
      {"a%2Fb", "a%252Fb"},
      {"%2E", "%252E"},
      {"%", "%"},
  };
  for (const auto& c : cases) EXPECT_EQ(SaveFiles::PlayerFileStem(c.name), c.stem) << c.name;

  // Long names: the stem and the temporary file's name stay within 255 bytes.
  const std::string longName(300, 'n');
  const std::string stem = SaveFiles::PlayerFileStem(longName);
  EXPECT_EQ(stem, std::string(SaveFiles::kLongStemPrefix, 'n') + "~" + SaveFiles::Sha256Hex(longName));
  EXPECT_LE(stem.size() + std::strlen("_state.xml.tmp-123456"), 255u);
  EXPECT_NE(stem, SaveFiles::PlayerFileStem(std::string(299, 'n')));
  EXPECT_EQ(SaveFiles::PlayerFileStem(std::string(SaveFiles::kMaxPlainStem, 'n')),
            std::string(SaveFiles::kMaxPlainStem, 'n'));
  // Cut at a character's start: no half of a two-byte letter.
  std::string letters;
  for (int i = 0; i < 150; ++i) letters += "\xC3\xAB";
  const std::string cut = SaveFiles::PlayerFileStem("x" + letters);
  EXPECT_EQ(cut.substr(0, cut.find('~')), "x" + letters.substr(0, SaveFiles::kLongStemPrefix - 2));
  EXPECT_EQ(SaveFiles::Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(SaveFiles::Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(SaveFiles::Sha256Hex(std::string(1000, 'a')).substr(0, 16), "41edece42d63e8d9");

  // The names earlier versions gave, still looked for.
  EXPECT_EQ(SaveFiles::EarlierPlayerFileStem("Alice Smith_2-b"), "Alice Smith_2-b");
  EXPECT_EQ(SaveFiles::EarlierPlayerFileStem("../../x"), "%2E%2E%2F%2E%2E%2Fx");
  EXPECT_EQ(SaveFiles::EarlierPlayerFileStem("Zo\xC3\xAB"), "Zo%C3%AB");
  EXPECT_EQ(SaveFiles::EarlierPlayerFileStem("J.R."), "J%2ER%2E");
  EXPECT_EQ(SaveFiles::EarlierPlayerFileStem(longName).size(), 64u + 9u);
}

TEST(Players, BytesOfOnePlayersFilePair) {
  Folder f;
  Profiles p;
  f.Load(p);
  ASSERT_TRUE(p.AddPlayer("Alice"));
  p.SelectPlayerByName("Alice", true);
  p.GetCurrPlayer()->gameState.AddState("Level", "2");
  p.SetMusicVolume(0.3f);
  ASSERT_TRUE(p.SavePlayers());

  const std::string data =
      "<Data>\n"
      "    <Tags>\n"
      "        <Tag Name=\"Default\">\n"
      "            <State Name=\"Level\" Value=\"2\"/>\n"
      "        </Tag>\n"
      "    </Tags>\n"
      "    <Preferences>\n"
      "        <MusicVolume>0.300000012</MusicVolume>\n"
      "        <SoundVolume>0.5</SoundVolume>\n"
      "        <VoiceVolume>0.5</VoiceVolume>\n"
      "        <Fullscreen>1</Fullscreen>\n"
      "        <Widescreem>0</Widescreem>\n"
      "        <CustomWidescreem>0</CustomWidescreem>\n"
      "        <CustomCursor>1</CustomCursor>\n"
      "    </Preferences>\n"
      "</Data>";
  std::string indented;
  for (char c : data) {
    indented += c;
    if (c == '\n') indented += "    ";
  }
  EXPECT_EQ(ReadFile(f.data / "Alice_state.xml"),
            Crlf("<GameState>\n    " + indented + "\n    <Checksum Value=\"" + Sum(data) + "\"/>\n</GameState>"));
  const std::string profiles = "<Profiles CurrentPlayer=\"Alice\">\n    <Player Name=\"Alice\"/>\n</Profiles>";
  EXPECT_EQ(
      ReadFile(f.users()),
      Crlf("<Players>\n    <Profiles CurrentPlayer=\"Alice\">\n        <Player Name=\"Alice\"/>\n    </Profiles>\n"
           "    <Checksum Value=\"" +
           Sum(profiles) + "\"/>\n</Players>"));

  // With no players: a childless Profiles, its checksum that of the self-closing tag.
  Folder g;
  Profiles none;
  g.Load(none);
  ASSERT_TRUE(none.SavePlayers());
  EXPECT_EQ(ReadFile(g.users()),
            Crlf("<Players>\n    <Profiles/>\n    <Checksum Value=\"" + Sum("<Profiles/>") + "\"/>\n</Players>"));
}

TEST(Players, ReadBackPlayersCurrentStatesAndPreferences) {
  Folder f;
  SaveTwo(f);
  Profiles p;
  f.Load(p);
  EXPECT_EQ(p.GetLastLoadResult(), "");
  ASSERT_EQ(p.GetProfilesCount(), 2);
  EXPECT_EQ(p.GetPlayers()[0]->name, "Alice");
  EXPECT_EQ(p.GetPlayers()[1]->name, "Bob");
  ASSERT_NE(p.GetCurrPlayer(), nullptr);
  EXPECT_EQ(p.GetCurrPlayer()->name, "Alice");
  EXPECT_EQ(p.GetMusicVolume(), 0.3f);
  EXPECT_EQ(p.music, 0.3f);  // selection applied it
  EXPECT_EQ(p.GetCurrPlayer()->gameState.FindState("Level")->Get(0), "2");
  EXPECT_EQ(p.GetCurrPlayer()->gameState.GetPath(), (f.data / "Alice_state.xml").string());
}

// The corruption table: what is on disk before loading, the result text, the
// players that remain, the current player and the files left in the data folder.
TEST(Players, CorruptionTable) {
  struct Case {
    const char* what;
    std::function<void(const Folder&)> damage;
    const char* result;
    std::vector<std::string> players;
    const char* current;
    std::vector<std::string> files;  // "corrupt-" stands for the folder of moved files
    std::vector<std::string> movedAside;
  };
  auto write = [](const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; };
  auto users = [](const Folder& f) { return f.data / "users.xml"; };
  auto alice = [](const Folder& f) { return f.data / "Alice_state.xml"; };
  auto bob = [](const Folder& f) { return f.data / "Bob_state.xml"; };
  const std::vector<std::string> all = {"Alice_state.xml", "Bob_state.xml", "users.xml"};
  Case cases[] = {
      {"no players file",
       [&](const Folder& f) { fs::remove(users(f)); },
       "",
       {},
       "",
       {"Alice_state.xml", "Bob_state.xml"},
       {}},
      {"zero bytes",
       [&](const Folder& f) { write(users(f), ""); },
       "profiles list corrupted",
       {},
       "",
       {"corrupt-"},
       all},
      {"no checksum",
       [&](const Folder& f) {
         write(users(f), "<Players><Profiles CurrentPlayer=\"Alice\"><Player Name=\"Alice\"/></Profiles></Players>");
       },
       "profiles list corrupted",
       {},
       "",
       {"corrupt-"},
       all},
      {"wrong checksum",
       [&](const Folder& f) {
         std::string t = ReadFile(users(f));
         t.replace(t.find("Name=\"Bob\""), 10, "Name=\"Bib\"");
         write(users(f), t);
       },
       "profiles list corrupted",
       {},
       "",
       {"corrupt-"},
       all},
      {"root only",
       [&](const Folder& f) { write(users(f), "<Players/>"); },
       "profiles list corrupted",
       {},
       "",
       all,
       {}},
      {"missing state file",
       [&](const Folder& f) { fs::remove(bob(f)); },
       "profile corrupted:Bob",
       {"Alice"},
       "Alice",
       {"Alice_state.xml", "users.xml"},
       {}},
      {"state file saved by CGameState:Save",
       [&](const Folder& f) {
         Orrery::CGameState s;
         s.AddState("x", "1");
         ASSERT_TRUE(s.Save(bob(f).string()));
       },
       "profile corrupted:Bob",
       {"Alice"},
       "Alice",
       {"Alice_state.xml", "corrupt-", "users.xml"},
       {"Bob_state.xml"}},
      {"corrupted current player",
       [&](const Folder& f) {
         std::string t = ReadFile(alice(f));
         t.replace(t.find("Value=\"2\""), 9, "Value=\"9\"");
         write(alice(f), t);
       },
       "profile corrupted:Alice",
       {"Bob"},
       "",
       {"Bob_state.xml", "corrupt-", "users.xml"},
       {"Alice_state.xml"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Folder f;
    SaveTwo(f);
    c.damage(f);
    Profiles p;
    f.Load(p);
    EXPECT_EQ(p.GetLastLoadResult(), c.result);
    std::vector<std::string> names;
    for (SPlayer* pl : p.GetPlayers()) names.push_back(pl->name);
    EXPECT_EQ(names, c.players);
    EXPECT_EQ(p.GetCurrPlayer() ? p.GetCurrPlayer()->name : "", c.current);
    if (!p.GetCurrPlayer()) {  // default settings applied
      EXPECT_EQ(p.music, 0.5f);
      EXPECT_TRUE(p.fullScreenNow);
      EXPECT_FALSE(p.wide);
    }
    std::vector<std::string> files = f.Names();
    std::vector<std::string> moved;
    for (auto& n : files) {
      if (n.rfind("corrupt-", 0) == 0) {
        for (auto& e : fs::directory_iterator(f.data / n)) moved.push_back(e.path().filename().string());
        n = "corrupt-";
      }
    }
    std::sort(moved.begin(), moved.end());
    EXPECT_EQ(files, c.files);
    EXPECT_EQ(moved, c.movedAside);
  }
}

// Two Checksum elements: the first with a Value counts. (A second Profiles or
// Data makes the file corrupted: plain_form_test.cpp.)
TEST(Players, DuplicateChecksums) {
  Folder f;
  SaveTwo(f);
  const std::string sum = Sum("<Profiles>\n    <Player Name=\"Bob\"/>\n</Profiles>");
  std::ofstream(f.data / "users.xml")
      << "<Players><Profiles><Player Name=\"Bob\"/></Profiles><Checksum/><Checksum Value=\"" << sum
      << "\"/><Checksum Value=\"1\"/>\n</Players>";
  const std::string data =
      "<Data>\n    <Tags>\n        <Tag Name=\"Default\">\n            <State Name=\"s\" Value=\"1\"/>\n        "
      "</Tag>\n    </Tags>\n    <Preferences>\n        <SoundVolume>0.25</SoundVolume>\n    </Preferences>\n</Data>";
  std::ofstream(f.data / "Bob_state.xml")
      << "<GameState>" << data << "<Checksum Value=\"" << Sum(data) << "\"/><Checksum Value=\"7\"/></GameState>";
  Profiles p;
  f.Load(p);
  EXPECT_EQ(p.GetLastLoadResult(), "");
  ASSERT_EQ(p.GetProfilesCount(), 1);
  SPlayer* b = p.GetPlayers()[0];
  EXPECT_EQ(b->name, "Bob");
  EXPECT_TRUE(b->gameState.HasState("s"));
  EXPECT_EQ(b->preferences.soundVolume, 0.25f);
}

TEST(Players, ManagerRules) {
  Folder f;
  Profiles p;
  f.Load(p);
  // Defaults without a player.
  EXPECT_EQ(p.GetMusicVolume(), 0.5f);
  EXPECT_EQ(p.GetVoiceVolume(), 0.5f);
  EXPECT_TRUE(p.GetFullScreen());
  EXPECT_TRUE(p.GetWidescreen());
  EXPECT_TRUE(p.GetShowCustomCursor());
  p.SetMusicVolume(0.9f);  // only the live game changes
  EXPECT_EQ(p.music, 0.9f);
  EXPECT_EQ(p.GetMusicVolume(), 0.5f);

  ASSERT_TRUE(p.AddPlayer("Alice"));
  ASSERT_TRUE(p.AddPlayer("Bob"));
  EXPECT_EQ(p.GetCurrPlayer(), nullptr);               // adding selects nobody
  EXPECT_EQ(p.GetPlayer("alice"), p.GetPlayers()[0]);  // case-insensitive
  p.SelectPlayerByName("alice", false);
  EXPECT_EQ(p.GetCurrPlayer(), nullptr);  // selection is case-sensitive
  EXPECT_FALSE(p.DeletePlayer("alice"));
  p.SelectPlayerByName("Alice", false);
  p.SelectPlayerByName("Nobody", false);  // unknown: no change
  ASSERT_NE(p.GetCurrPlayer(), nullptr);
  EXPECT_EQ(p.GetCurrPlayer()->name, "Alice");

  // The manager's volume is clamped, the player keeps what was asked.
  p.SetMusicVolume(1.5f);
  EXPECT_EQ(p.music, 1.0f);
  EXPECT_EQ(p.GetCurrPlayer()->preferences.musicVolume, 1.5f);

  p.SetFullScreen(false);
  EXPECT_EQ(p.ini.back(), (std::pair<std::string, int>("Windowed", 1)));
  EXPECT_FALSE(p.fullScreenNow);
  EXPECT_FALSE(p.GetFullScreen());
  p.SetWidescreen(true);
  EXPECT_EQ(p.ini.back(), (std::pair<std::string, int>("Widescreen", 1)));
  p.SetShowCustomCursor(false);
  EXPECT_EQ(p.cursorMode, 3);

  // A refused full screen is remembered as the real mode.
  p.refuseFullScreen = true;
  p.GetPlayers()[1]->preferences.fullScreen = true;
  p.SelectPlayerByName("Bob", true);
  EXPECT_FALSE(p.GetCurrPlayer()->preferences.fullScreen);

  // AddPlayer of an existing name: false, no file deleted.
  ASSERT_TRUE(p.SavePlayers());
  EXPECT_FALSE(p.AddPlayer("Bob"));
  EXPECT_TRUE(fs::exists(f.data / "Bob_state.xml"));
  // A new name replaces a stale file of that name.
  std::ofstream(f.data / "Carol_state.xml") << "old";
  ASSERT_TRUE(p.AddPlayer("Carol"));
  EXPECT_FALSE(fs::exists(f.data / "Carol_state.xml"));

  // Deleting the current player selects the first remaining one.
  EXPECT_TRUE(p.DeletePlayer("Bob"));
  EXPECT_FALSE(fs::exists(f.data / "Bob_state.xml"));
  ASSERT_NE(p.GetCurrPlayer(), nullptr);
  EXPECT_EQ(p.GetCurrPlayer()->name, "Alice");
  EXPECT_TRUE(p.DeletePlayer("Carol"));
  EXPECT_EQ(p.GetCurrPlayer()->name, "Alice");
  EXPECT_TRUE(p.DeletePlayer("Alice"));
  EXPECT_EQ(p.GetCurrPlayer(), nullptr);
}

TEST(Players, NamesNeverLeaveTheDataFolder) {
  Folder f;
  Profiles p;
  f.Load(p);
  const std::string names[] = {"../../x", "a/b", std::string(400, 'L'), "Zo\xC3\xAB \"q\" <&>"};
  for (const auto& n : names) ASSERT_TRUE(p.AddPlayer(n));
  p.SelectPlayerByName(names[3], true);
  ASSERT_TRUE(p.SavePlayers());
  for (auto& e : fs::recursive_directory_iterator(f.dir.path())) {
    if (e.path() != f.data) {
      EXPECT_EQ(e.path().parent_path(), f.data) << e.path();
    }
  }

  Profiles back;
  f.Load(back);
  EXPECT_EQ(back.GetLastLoadResult(), "");
  ASSERT_EQ(back.GetProfilesCount(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(back.GetPlayers()[i]->name, names[i]);
  ASSERT_NE(back.GetCurrPlayer(), nullptr);
  EXPECT_EQ(back.GetCurrPlayer()->name, names[3]);
}

TEST(Players, FailedWritesReportFalseAndKeepWhatWasSaved) {
  Folder f;
  SaveTwo(f);
  const std::string usersBefore = ReadFile(f.users());
  const std::string aliceBefore = ReadFile(f.data / "Alice_state.xml");
  Profiles p;
  f.Load(p);
  p.GetCurrPlayer()->gameState.AddState("More", std::string(4096, 'm'));

  // A full disk: writes beyond the file-size limit fail (EFBIG).
  EXPECT_FALSE(testsupport::WithFileSizeLimit(1024, [&] { return p.SavePlayers(); }));
  EXPECT_EQ(ReadFile(f.users()), usersBefore);
  EXPECT_EQ(ReadFile(f.data / "Alice_state.xml"), aliceBefore);

  // An unwritable folder: the data folder's place is taken by a file.
  Folder g;
  fs::remove_all(g.data);
  std::ofstream(g.data) << "not a folder";
  Profiles q;
  g.Load(q);
  ASSERT_TRUE(q.AddPlayer("Alice"));
  EXPECT_FALSE(q.SavePlayers());
  EXPECT_EQ(ReadFile(g.data), "not a folder");
}

// A player whose state grew beyond what the reader takes (a script that kept
// adding values of 1 MB) is refused alone, before its file is made, and keeps
// its earlier file; the others are written, and the players file too: it
// lists every player with a file on disk, so a player added in this run and
// refused (no file yet) is left out, and so is its name as the current
// player. The outcome names each player not saved and why.
TEST(Players, AStateTooLargeIsRefusedAloneAndTheOthersAreSaved) {
  Folder f;
  SaveTwo(f);
  const std::string bobBefore = ReadFile(f.data / "Bob_state.xml");
  Profiles p;
  f.Load(p);
  const std::string megabyte(1 << 20, 'x');
  p.GetPlayer("Alice")->gameState.AddState("Found", "Lamp");
  for (int i = 0; i < 9; ++i) p.GetPlayer("Bob")->gameState.AddState("Blob", megabyte);
  ASSERT_TRUE(p.AddPlayer("Cy"));
  ASSERT_TRUE(p.AddPlayer("Dee"));
  for (int i = 0; i < 9; ++i) p.GetPlayer("Cy")->gameState.AddState("Blob", megabyte);
  p.GetPlayer("Dee")->gameState.AddState("Found", "Key");
  p.SelectPlayerByName("Cy", true);
  EXPECT_FALSE(p.SavePlayers());
  const auto& outcome = p.GetLastSaveOutcome();
  ASSERT_EQ(outcome.notSaved.size(), 2u);
  EXPECT_EQ(outcome.notSaved[0].first, "Bob");
  EXPECT_EQ(outcome.notSaved[1].first, "Cy");
  EXPECT_NE(outcome.notSaved[0].second.find("would be larger than 8 MB to read back"), std::string::npos);
  EXPECT_EQ(outcome.playersFile, "");
  EXPECT_EQ(ReadFile(f.data / "Bob_state.xml"), bobBefore);
  EXPECT_FALSE(fs::exists(f.data / "Cy_state.xml"));

  Profiles again;
  f.Load(again);
  EXPECT_EQ(again.GetLastLoadResult(), "");
  std::vector<std::string> names;
  for (SPlayer* pl : again.GetPlayers()) names.push_back(pl->name);
  EXPECT_EQ(names, (std::vector<std::string>{"Alice", "Bob", "Dee"}));
  EXPECT_EQ(again.GetCurrPlayer(), nullptr);
  EXPECT_TRUE(again.GetPlayer("Alice")->gameState.HasState("Found"));
  EXPECT_FALSE(again.GetPlayer("Bob")->gameState.HasState("Blob"));
  EXPECT_TRUE(again.GetPlayer("Dee")->gameState.HasState("Found"));
  // A save with nothing refused reports nothing.
  EXPECT_TRUE(again.SavePlayers());
  EXPECT_TRUE(again.GetLastSaveOutcome().notSaved.empty());
}

// Every byte from 1 to 255, and UTF-8 text, in player names, tags, state names
// and values: what the game saved loads back equal, and nothing is judged
// corrupted (a lone carriage return once set every profile aside).
TEST(Players, EveryByteRoundTripsInNamesAndValues) {
  std::vector<std::string> names = {"cr\rname",
                                    "\r",
                                    "\n",
                                    "\t",
                                    " ",
                                    "  two  blanks  ",
                                    "a\r\nb\n\rc",
                                    "Zo\xC3\xAB \xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1 \xE6\x97\xA5\xE6\x9C\xAC "
                                    "\xF0\x9F\x8E\xAE"};
  for (int first = 1; first < 256; first += 8) {  // every byte, eight to a name
    std::string n;
    for (int b = first; b < first + 8 && b < 256; ++b) n += static_cast<char>(b);
    names.push_back(n);
  }
  Folder f;
  Profiles p;
  f.Load(p);
  for (const auto& n : names) ASSERT_TRUE(p.AddPlayer(n)) << SaveFiles::PlayerFileStem(n);
  p.SelectPlayerByName(names[0], true);
  Orrery::CGameState& state = p.GetCurrPlayer()->gameState;
  for (int b = 1; b < 256; ++b) {
    const std::string c(1, static_cast<char>(b));
    state.AddState("s" + c, c);                         // a value of the byte alone
    state.AddState(c, "a" + c + c + "z" + c, "t" + c);  // in tag, name and value
  }
  state.AddState("utf8", names[7], names[7]);
  ASSERT_TRUE(p.SavePlayers());

  Profiles back;
  f.Load(back);
  EXPECT_EQ(back.GetLastLoadResult(), "");
  std::vector<std::string> loaded;
  for (SPlayer* pl : back.GetPlayers()) loaded.push_back(pl->name);
  EXPECT_EQ(loaded, names);
  ASSERT_NE(back.GetCurrPlayer(), nullptr);
  EXPECT_EQ(back.GetCurrPlayer()->name, names[0]);
  const auto& want = state.GetTags();
  const auto& got = back.GetCurrPlayer()->gameState.GetTags();
  ASSERT_EQ(got.size(), want.size());
  for (const auto& [tag, states] : want) {
    ASSERT_EQ(got.count(tag), 1u) << SaveFiles::PlayerFileStem(tag);
    for (const auto& [name, rec] : states) {
      ASSERT_EQ(got.at(tag).count(name), 1u) << SaveFiles::PlayerFileStem(name);
      EXPECT_EQ(got.at(tag).at(name).Values(), rec.Values()) << SaveFiles::PlayerFileStem(name);
    }
  }
}

// Saves written before control characters were escaped hold them raw, and
// their checksums were computed over that form: they still load.
TEST(Players, FilesOfEarlierVersionsLoad) {
  Folder f;
  const std::string name = "Tab\tName";
  std::ofstream(f.users(), std::ios::binary) << SavedFile(
      "Players", "<Profiles CurrentPlayer=\"" + name + "\">\n    <Player Name=\"" + name + "\"/>\n</Profiles>");
  // A line feed inside a value is not followed by indentation.
  const std::string data =
      "<Data>\n    <Tags>\n        <Tag Name=\"Default\">\n            <State Name=\"v\" "
      "Value=\"line\nfeed\x7F &amp; more\"/>\n        </Tag>\n    </Tags>\n</Data>";
  std::ofstream(f.data / "Tab%09Name_state.xml", std::ios::binary) << Crlf(
      "<GameState>\n    <Data>\n        <Tags>\n            <Tag Name=\"Default\">\n"
      "                <State Name=\"v\" Value=\"line\nfeed\x7F &amp; more\"/>\n            </Tag>\n"
      "        </Tags>\n    </Data>\n    <Checksum Value=\"" +
      Sum(data) + "\"/>\n</GameState>");
  Profiles p;
  f.Load(p);
  EXPECT_EQ(p.GetLastLoadResult(), "");
  ASSERT_NE(p.GetCurrPlayer(), nullptr);
  EXPECT_EQ(p.GetCurrPlayer()->name, name);
  EXPECT_EQ(p.GetCurrPlayer()->gameState.FindState("v")->Get(0), "line\nfeed\x7F & more");
}

// Damaged or hostile files in the save folder: each is moved aside like any
// damaged file, with an Error row naming it and saying what is wrong, and the
// game goes on and saves again (a deep file crashed every start, a folder in
// the players file's place aborted it).
TEST(Players, RefusedFilesAreMovedAsideWithARow) {
  auto deep = [](const fs::path& p) {
    std::string text;
    for (int i = 0; i < 200000; ++i) text += "<Players>";
    std::ofstream(p, std::ios::binary) << text;
  };
  auto folder = [](const fs::path& p) {
    fs::remove(p);
    fs::create_directories(p / "inside");
  };
  auto big = [](const fs::path& p) { fs::resize_file(p, XMLDocument::kMaxFileBytes + 1); };
  auto pipe = [](const fs::path& p) {
    fs::remove(p);
    ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0);
  };
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> damage;
    const char* file;
    const char* result;
    std::vector<std::string> players;
    const char* reason;
  } cases[] = {
      {"deep players file", deep, "users.xml", "profiles list corrupted", {}, "nested more than 32 levels deep"},
      {"folder for the players file", folder, "users.xml", "profiles list corrupted", {}, "a folder, not a file"},
      {"large players file", big, "users.xml", "profiles list corrupted", {}, "larger than 8 MB"},
      {"pipe for the players file", pipe, "users.xml", "profiles list corrupted", {}, "not a regular file"},
      {"deep state file", deep, "Bob_state.xml", "profile corrupted:Bob", {"Alice"}, "nested more than 32 levels"},
      {"folder for a state file", folder, "Bob_state.xml", "profile corrupted:Bob", {"Alice"}, "a folder, not a file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Folder f;
    SaveTwo(f);
    c.damage(f.data / c.file);
    CGameLog::Instance().SetPath((f.dir / "Log.html").string());
    CGameLog::Instance().WriteSystemInfo();
    Profiles p;
    f.Load(p);
    CGameLog::Instance().SetPath("");
    EXPECT_EQ(p.GetLastLoadResult(), c.result);
    std::vector<std::string> names;
    for (SPlayer* pl : p.GetPlayers()) names.push_back(pl->name);
    EXPECT_EQ(names, c.players);
    const std::string log = ReadFile(f.dir / "Log.html");
    EXPECT_NE(log.find((f.data / c.file).string()), std::string::npos) << log;
    EXPECT_NE(log.find(c.reason), std::string::npos) << log;
    EXPECT_FALSE(fs::exists(f.data / c.file));  // moved aside
    // The game goes on: it saves, and the next start finds what it saved.
    ASSERT_TRUE(p.AddPlayer("Carol"));
    ASSERT_TRUE(p.SavePlayers());
    Profiles again;
    f.Load(again);
    EXPECT_EQ(again.GetLastLoadResult(), "");
    EXPECT_EQ(again.GetProfilesCount(), static_cast<int>(c.players.size()) + 1);
  }
}
