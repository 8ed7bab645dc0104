// Stored saves of the game in their plain form: written with nothing escaped
// (quotes, ampersands, angle brackets and carriage returns as they are), CR LF
// on disk, each checksum over the unescaped main element, and each state file
// named "<player name>_state.xml" with the name unchanged. The fixtures are
// made here by a writer of that form of its own (not the engine's serialiser),
// with the checksum computed by its own hash.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "src/Base/Saving/Players.h"
#include "src/Base/Saving/SaveFiles.h"
#include "support/FileText.h"
#include "support/TempDir.h"

// A namespace of its own: the folder's tests are compiled as one unit.
namespace plain_form_test {

namespace fs = std::filesystem;
using Orrery::CPlayerProfiles;
using Orrery::SPlayer;
using Orrery::XMLDocument;
using testsupport::ReadFile;
namespace SaveFiles = Orrery::SaveFiles;

// --- the plain form, written as the game's own saves are ---

struct Node {
  std::string name, text;
  std::vector<std::pair<std::string, std::string>> attributes;
  std::vector<Node> children;
};

// Each element at its indent, attributes as `name="value"` with nothing
// escaped, "/>" for an element without text or children; the children four
// blanks further in, each followed by a line feed; the closing tag at the
// element's indent unless the element has text.
std::string Write(const Node& e, const std::string& indent) {
  std::string out = indent + "<" + e.name;
  for (const auto& [name, value] : e.attributes) out += " " + name + "=\"" + value + "\"";
  if (e.text.empty() && e.children.empty()) return out + "/>";
  out += ">";
  out += e.text.empty() ? "\n" : e.text;
  for (const Node& c : e.children) out += Write(c, indent + "    ") + "\n";
  if (e.text.empty()) out += indent;
  return out + "</" + e.name + ">";
}

// The string hash over the bytes taken as signed chars.
int32_t Checksum(const std::string& bytes) {
  uint32_t h = 0;
  for (char c : bytes) h ^= static_cast<uint32_t>(static_cast<signed char>(c)) + 0x9E3779B9u + (h << 6) + (h >> 2);
  return static_cast<int32_t>(h);
}

// The file: the root with the main element and its checksum, every line feed
// written as CR LF, no line end after the root.
std::string FileOf(const std::string& rootName, const Node& main) {
  Node root{rootName, "", {}, {main, Node{"Checksum", "", {{"Value", std::to_string(Checksum(Write(main, "")))}}, {}}}};
  std::string disk;
  for (char c : Write(root, "")) {
    if (c == '\n') disk += '\r';
    disk += c;
  }
  return disk;
}

struct State {
  std::string tag, name, value;
};

std::string PlayersFile(const std::vector<std::string>& names, const std::string* current) {
  Node profiles{"Profiles", "", {}, {}};
  if (current) profiles.attributes.push_back({"CurrentPlayer", *current});
  for (const auto& n : names) profiles.children.push_back(Node{"Player", "", {{"Name", n}}, {}});
  return FileOf("Players", profiles);
}

// States grouped by tag in the order given (the writer's maps keep byte order;
// the fixtures list them so). Preferences: music 0.300000012, the rest as made.
std::string StateFile(const std::vector<State>& states) {
  Node tags{"Tags", "", {}, {}};
  for (const State& s : states) {
    if (tags.children.empty() || tags.children.back().attributes[0].second != s.tag)
      tags.children.push_back(Node{"Tag", "", {{"Name", s.tag}}, {}});
    tags.children.back().children.push_back(Node{"State", "", {{"Name", s.name}, {"Value", s.value}}, {}});
  }
  Node prefs{"Preferences", "", {}, {}};
  const char* values[][2] = {{"MusicVolume", "0.300000012"},
                             {"SoundVolume", "0.5"},
                             {"VoiceVolume", "1"},
                             {"Fullscreen", "0"},
                             {"Widescreem", "1"},
                             {"CustomWidescreem", "0"},
                             {"CustomCursor", "0"}};
  for (auto& v : values) prefs.children.push_back(Node{v[0], v[1], {}, {}});
  return FileOf("GameState", Node{"Data", "", {}, {tags, prefs}});
}

void Put(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

std::vector<std::string> NamesOf(CPlayerProfiles& p) {
  std::vector<std::string> names;
  for (SPlayer* pl : p.GetPlayers()) names.push_back(pl->name);
  return names;
}

std::vector<std::string> FolderEntries(const fs::path& folder) {
  std::vector<std::string> names;
  for (auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Names and values with every character the plain form leaves as it is.
const std::vector<std::string> kNames = {"Tom & Jerry", "A<B>C", "it's", "Say \"hi\"", "cr\rname", "Zo\xC3\xAB", "J.R.",
                                         "...", "\xE6\x97\xA5\xE6\x9C\xAC",
                                         // A quote followed by what could start another attribute or end a tag.
                                         "a\" Name=\"b", "q\">", "&#x;&unknown;"};
const std::vector<State> kStates = {
    {"CE & more", "it's", "x>y"},
    {"Default", "A & B", "<b>bold</b>"},
    {"Default", "cr", "one\rtwo"},
    {"Default", "line", "first\nsecond"},
    {"Default", "quote", "say \"yes\" \"/> or \" Value=\"no"},
    {"Default", "\xC3\x9C", "Zo\xC3\xAB J.R. ..."},
};

// (The current player's full-screen flag is the mode the game could set.)
void ExpectStates(const SPlayer& p, bool current) {
  for (const State& s : kStates) {
    SCOPED_TRACE(s.name);
    const auto& tags = p.gameState.GetTags();
    ASSERT_EQ(tags.count(s.tag), 1u);
    ASSERT_EQ(tags.at(s.tag).count(s.name), 1u);
    EXPECT_EQ(tags.at(s.tag).at(s.name).Values(), std::vector<std::string>{s.value});
  }
  EXPECT_EQ(p.preferences.musicVolume, 0.3f);
  EXPECT_EQ(p.preferences.voiceVolume, 1.0f);
  if (!current) {
    EXPECT_FALSE(p.preferences.fullScreen);
  }
  EXPECT_TRUE(p.preferences.widescreen);
  EXPECT_FALSE(p.preferences.customCursor);
}

// The writer above makes what the engine's documentation says of a stored
// save: a name with an ampersand gives a file that XML readers refuse or
// misread, and the checksum differs from that of the escaped form.
TEST(PlainForm, FixtureIsTheUnescapedForm) {
  const std::string current = "Tom & Jerry";
  const std::string file = PlayersFile({"Tom & Jerry", "Say \"hi\""}, &current);
  EXPECT_EQ(file.rfind("<Players>\r\n    <Profiles CurrentPlayer=\"Tom & Jerry\">\r\n        <Player", 0), 0u);
  EXPECT_NE(file.find("<Player Name=\"Say \"hi\"\"/>\r\n"), std::string::npos);
  EXPECT_EQ(file.back(), '>');
  // The checksum of "abc" as the saves compute it.
  EXPECT_EQ(Checksum("abc"), -78555375);
}

// Every player of a players file in the plain form loads with the states and
// preferences of its state file (named by the name unchanged), and a save then
// writes them in the escaped form, which reads back the same.
TEST(PlainForm, StoredSavesLoad) {
  testsupport::TempDir dir("plain");
  const fs::path data = dir / "data";
  fs::create_directories(data);
  const std::string current = kNames[0];
  Put(data / "users.xml", PlayersFile(kNames, &current));
  for (const auto& name : kNames) Put(data / (name + "_state.xml"), StateFile(kStates));

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "the stored files" : "saved again by the engine");
    CPlayerProfiles p;
    p.SetPlayersFilePath((data / "users.xml").string());
    p.LoadProfiles();
    EXPECT_EQ(p.GetLastLoadResult(), "");
    EXPECT_EQ(NamesOf(p), kNames);
    ASSERT_NE(p.GetCurrPlayer(), nullptr);
    EXPECT_EQ(p.GetCurrPlayer()->name, current);
    for (SPlayer* pl : p.GetPlayers()) {
      SCOPED_TRACE(pl->name);
      ExpectStates(*pl, pl == p.GetCurrPlayer());
      EXPECT_EQ(pl->gameState.GetPath(), (data / (pl->name + "_state.xml")).string());
    }
    // Nothing was set aside; the files keep the names.
    std::vector<std::string> expected = {"users.xml"};
    for (const auto& name : kNames) expected.push_back(name + "_state.xml");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FolderEntries(data), expected);
    if (round == 0) {
      ASSERT_TRUE(p.SavePlayers());
      // Written anew in the form that reads back as XML.
      EXPECT_NE(ReadFile(data / "users.xml").find("Tom &amp; Jerry"), std::string::npos);
    }
  }
}

// Each damaged plain-form file is still refused: the checksum covers it.
TEST(PlainForm, ChangedBytesFailTheChecksum) {
  const std::string current = "Tom & Jerry";
  std::string users = PlayersFile({"Tom & Jerry", "Say \"hi\""}, &current);
  EXPECT_EQ(SaveFiles::CheckFileBytes(users, "Profiles").state, SaveFiles::EFileState::Valid);
  EXPECT_TRUE(SaveFiles::CheckFileBytes(users, "Profiles").plainForm);
  users[users.find("Jerry\"/>")] = 'T';
  EXPECT_EQ(SaveFiles::CheckFileBytes(users, "Profiles").state, SaveFiles::EFileState::Damaged);
  std::string state = StateFile(kStates);
  EXPECT_EQ(SaveFiles::CheckFileBytes(state, "Data").state, SaveFiles::EFileState::Valid);
  state.replace(state.find("x>y"), 3, "x<y");
  EXPECT_EQ(SaveFiles::CheckFileBytes(state, "Data").state, SaveFiles::EFileState::Damaged);
}

// The checksum covers what is read, in both forms. A "Data" put before the
// checked one (the states are read from the first, the preferences from
// every one) makes the state file corrupted; it is moved aside as any other
// mismatch (a forged "Gold" of 99999 loaded with an empty load result). A
// second "Profiles" is no such hole: the last one is tested and its players
// are loaded, so one put before it changes nothing (and two identical ones
// load), while one put after it fails the checksum as any change does
// (before, any second "Profiles" made the list corrupted and moved every file
// of the data folder aside).
TEST(PlainForm, ASecondMainElement) {
  const std::string forgedData =
      "    <Data>\r\n        <Tags>\r\n            <Tag Name=\"Default\">\r\n"
      "                <State Name=\"Gold\" Value=\"99999\"/>\r\n            </Tag>\r\n        </Tags>\r\n"
      "        <Preferences>\r\n            <MusicVolume>1</MusicVolume>\r\n        </Preferences>\r\n    </Data>\r\n";
  const std::string forgedProfiles = "    <Profiles>\r\n        <Player Name=\"Mallory\"/>\r\n    </Profiles>\r\n";
  // After the root's opening line, or before the root's closing line; or the
  // file's own main element again, before it.
  auto first = [](std::string file, const std::string& element) { return file.insert(file.find("\r\n") + 2, element); };
  auto last = [](std::string file, const std::string& element) { return file.insert(file.rfind("\r\n") + 2, element); };
  auto twice = [](std::string file, const std::string&) {
    const size_t from = file.find("\r\n") + 2, to = file.find("    <Checksum");
    return file.insert(from, file.substr(from, to - from));
  };
  struct Case {
    const char* what;
    bool plain;
    bool inStateFile;  // else in the players file
    std::function<std::string(std::string, const std::string&)> forge;
    const char* result;
    std::vector<std::string> movedAside;  // by their names in the escaped case
  };
  const Case cases[] = {
      {"escaped: Data before the checked one", false, true, first, "profile corrupted:Tom", {"Tom_state.xml"}},
      {"plain: Data before the checked one",
       true,
       true,
       first,
       "profile corrupted:Tom & Jerry",
       {"Tom & Jerry_state.xml"}},
      {"escaped: Data after the checked one", false, true, last, "profile corrupted:Tom", {"Tom_state.xml"}},
      {"escaped: the same Data twice", false, true, twice, "profile corrupted:Tom", {"Tom_state.xml"}},
      {"plain: the same Data twice", true, true, twice, "profile corrupted:Tom & Jerry", {"Tom & Jerry_state.xml"}},
      {"escaped: Profiles before the checked one", false, false, first, "", {}},
      {"plain: Profiles before the checked one", true, false, first, "", {}},
      {"escaped: the same Profiles twice", false, false, twice, "", {}},
      {"plain: the same Profiles twice", true, false, twice, "", {}},
      {"escaped: Profiles after the checked one",
       false,
       false,
       last,
       "profiles list corrupted",
       {"Tom_state.xml", "users.xml"}},
      {"plain: Profiles after the checked one",
       true,
       false,
       last,
       "profiles list corrupted",
       {"Tom & Jerry_state.xml", "users.xml"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir dir("forged");
    const fs::path data = dir / "data";
    fs::create_directories(data);
    const std::string name = c.plain ? "Tom & Jerry" : "Tom";
    const fs::path users = data / "users.xml", state = data / (name + "_state.xml");
    if (c.plain) {
      Put(users, PlayersFile({name}, &name));
      Put(state, StateFile(kStates));
    } else {
      CPlayerProfiles p;
      p.SetPlayersFilePath(users.string());
      p.LoadProfiles();
      ASSERT_TRUE(p.AddPlayer(name));
      p.SelectPlayerByName(name, true);
      p.GetCurrPlayer()->gameState.AddState("Gold", "5");
      ASSERT_TRUE(p.SavePlayers());
    }
    {  // The file as saved loads.
      CPlayerProfiles p;
      p.SetPlayersFilePath(users.string());
      p.LoadProfiles();
      ASSERT_EQ(p.GetLastLoadResult(), "");
    }
    const fs::path forged = c.inStateFile ? state : users;
    Put(forged, c.forge(ReadFile(forged), c.inStateFile ? forgedData : forgedProfiles));
    CPlayerProfiles p;
    p.SetPlayersFilePath(users.string());
    p.LoadProfiles();
    EXPECT_EQ(p.GetLastLoadResult(), c.result);
    std::vector<std::string> moved;
    for (const auto& entry : FolderEntries(data))
      if (entry.rfind("corrupt-", 0) == 0) moved = FolderEntries(data / entry);
    EXPECT_EQ(moved, c.movedAside);
    if (*c.result) {
      EXPECT_EQ(p.GetProfilesCount(), 0);
      continue;
    }
    // The players of the last "Profiles", whole, and its current player.
    EXPECT_EQ(NamesOf(p), std::vector<std::string>{name});
    ASSERT_NE(p.GetCurrPlayer(), nullptr);
    EXPECT_EQ(p.GetCurrPlayer()->name, name);
    EXPECT_TRUE(p.GetCurrPlayer()->gameState.HasState(c.plain ? kStates[0].name : "Gold",
                                                      c.plain ? kStates[0].tag : "Default"));
    // The next save writes the list once.
    p.GetCurrPlayer()->gameState.AddState("Saved", "1");
    ASSERT_TRUE(p.SavePlayers());
    const std::string saved = ReadFile(users);
    EXPECT_EQ(saved.find("<Profiles"), saved.rfind("<Profiles"));
  }
}

// The reader of the plain form reads the writer's layout byte for byte and
// refuses what is not in it, within the XML reader's bounds.
TEST(PlainForm, ReaderTable) {
  struct Case {
    const char* what;
    std::string bytes;
    bool read;
    std::string value;  // the first child's first attribute
  } cases[] = {
      {"quotes and markup", "<R>\r\n    <E a=\"x\"/>y\" b=\"z\"/>\r\n</R>", true, "x\"/>y"},
      {"a value ending the file's last tag", "<E a=\"1\"/>", true, ""},
      {"a lone carriage return kept", "<R>\r\n    <E a=\"1\r2\"/>\r\n</R>", true, "1\r2"},
      {"line feeds only", "<R>\n    <E a=\"&amp;\"/>\n</R>", true, "&amp;"},
      {"text and a child", "<R>text    <E a=\"v\"/>\n</R>", true, "v"},
      {"trailing line end", "<R>\r\n    <E a=\"v\"/>\r\n</R>\r\n", true, "v"},
      {"closing tag out of line", "<R>\r\n    <E a=\"v\"/>\r\n  </R>", false, ""},
      {"no closing tag", "<R>\r\n    <E a=\"v\"/>\r\n", false, ""},
      {"unended value", "<R>\r\n    <E a=\"v/>\r\n</R>", false, ""},
      {"a declaration", "<?xml version=\"1.0\"?><R/>", false, ""},
      {"empty", "", false, ""},
      {"nested at the bound", "", true, ""},
      {"nested deeper", "", false, ""},
  };
  // Elements nested as deep as the XML reader allows, and one deeper.
  for (size_t depth : {XMLDocument::kMaxDepth, XMLDocument::kMaxDepth + 1}) {
    Node chain{"a", "", {}, {}};
    for (size_t i = 1; i < depth; ++i) chain = Node{"a", "", {}, {chain}};
    cases[depth == XMLDocument::kMaxDepth ? 11 : 12].bytes = Write(chain, "");
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    XMLDocument doc("Keep");
    EXPECT_EQ(doc.LoadUnescaped(c.bytes.data(), c.bytes.size()), c.read) << doc.GetErrorText();
    if (!c.read) {
      EXPECT_EQ(doc.GetRootPtr()->GetName(), "Keep");
      EXPECT_FALSE(doc.GetErrorText().empty());
      continue;
    }
    const auto root = doc.GetRootPtr();
    if (!c.value.empty()) {
      ASSERT_FALSE(root->children.empty());
      ASSERT_FALSE(root->children[0]->attributes.empty());
      EXPECT_EQ(root->children[0]->attributes[0]->value, c.value);
    }
  }
}

}  // namespace plain_form_test
