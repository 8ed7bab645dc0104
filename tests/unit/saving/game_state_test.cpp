#include "src/Base/Saving/GameState.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Orrery/Core/Log/GameLog.h"
#include "support/FileText.h"
#include "support/TempDir.h"

using Orrery::CGameState;
using Orrery::XMLDocument;

namespace {

std::string Serialise(const CGameState& s) {
  XMLDocument doc("GameState");
  s.WriteToElement(*doc.GetRootPtr());
  return doc.GetRootPtr()->GetString("");
}

}  // namespace

TEST(GameState, DuplicatesLastValueRemovalAndSet) {
  CGameState s;
  s.AddState("Found", "Key");
  s.AddState("Found", "Key");
  ASSERT_TRUE(s.HasState("Found"));
  EXPECT_EQ(s.FindState("Found")->GetSize(), 2);

  // Removing a value present twice removes both and, being the last, the state.
  EXPECT_TRUE(s.RemoveStateValue("Found", "Key"));
  EXPECT_FALSE(s.HasState("Found"));
  EXPECT_FALSE(s.RemoveStateValue("Found", "Key"));  // a missing state: reported, nothing made

  s.SetState("Level", "1");  // missing: created with one value
  s.SetState("Level", "2");  // single value: replaced
  ASSERT_EQ(s.FindState("Level")->GetSize(), 1);
  EXPECT_EQ(s.FindState("Level")->Get(0), "2");

  // A multi-valued state is a caller error: left usable and unchanged.
  s.AddState("Level", "3");
  s.SetState("Level", "9");
  ASSERT_EQ(s.FindState("Level")->GetSize(), 2);
  EXPECT_EQ(s.FindState("Level")->Get(0), "2");
  EXPECT_EQ(s.FindState("Level")->Get(1), "3");
  EXPECT_FALSE(s.HasState("Level", "Other"));
  EXPECT_EQ(s.FindState("Level", "Other"), nullptr);  // looking creates nothing
  EXPECT_EQ(s.GetTags().count("Other"), 0u);
}

TEST(GameState, KeyOrderAndWrittenForm) {
  CGameState s;
  s.AddState("b", "1", "Default");
  s.AddState("a", "1", "Default");
  s.AddState("A", "1", "Default");
  s.AddState("x", "2");
  s.AddState("x", "1");
  s.AddState("z", "v", "CE");
  s.RemoveState("gone", "Empty");  // leaves the tag behind, empty
  EXPECT_EQ(Serialise(s),
            "<GameState>\n"
            "    <Data>\n"
            "        <Tags>\n"
            "            <Tag Name=\"CE\">\n"
            "                <State Name=\"z\" Value=\"v\"/>\n"
            "            </Tag>\n"
            "            <Tag Name=\"Default\">\n"
            "                <State Name=\"A\" Value=\"1\"/>\n"
            "                <State Name=\"a\" Value=\"1\"/>\n"
            "                <State Name=\"b\" Value=\"1\"/>\n"
            "                <State Name=\"x\" Value=\"2\"/>\n"
            "                <State Name=\"x\" Value=\"1\"/>\n"
            "            </Tag>\n"
            "            <Tag Name=\"Empty\"/>\n"
            "        </Tags>\n"
            "    </Data>\n"
            "</GameState>");
  CGameState empty;
  EXPECT_EQ(Serialise(empty), "<GameState>\n    <Data>\n        <Tags/>\n    </Data>\n</GameState>");
}

TEST(GameState, ClearForms) {
  CGameState s;
  s.AddState("a", "1");
  s.AddState("b", "1", "CE");
  s.Clear("CE");
  EXPECT_FALSE(s.HasState("b", "CE"));
  EXPECT_TRUE(s.HasState("a"));
  EXPECT_EQ(s.GetTags().count("CE"), 1u);
  s.Clear("");  // the empty tag means everything
  EXPECT_TRUE(s.GetTags().empty());
}

TEST(GameState, RoundTripKeepsValueOrderAndFailedLoadKeepsContent) {
  testsupport::TempDir dir("gamestate");
  const std::string path = (dir / "sub" / "state.xml").string();
  CGameState s;
  s.AddState("x", "2");
  s.AddState("x", "1");
  s.AddState("x", "2");
  s.AddState("y", "v", "CE");
  s.RemoveState("none", "Empty");
  ASSERT_TRUE(s.Save(path));
  EXPECT_EQ(s.GetPath(), "");  // Save borrows the path only for the call
  // On disk: CR LF, no checksum.
  const std::string disk = testsupport::ReadFile(path);
  EXPECT_NE(disk.find("\r\n"), std::string::npos);
  EXPECT_EQ(disk.find("Checksum"), std::string::npos);

  CGameState back(path);
  EXPECT_EQ(back.GetPath(), path);
  const auto* rec = back.FindState("x");
  ASSERT_NE(rec, nullptr);
  ASSERT_EQ(rec->GetSize(), 3);
  EXPECT_EQ(rec->Get(0), "2");
  EXPECT_EQ(rec->Get(1), "1");
  EXPECT_EQ(rec->Get(2), "2");
  EXPECT_TRUE(back.HasState("y", "CE"));
  EXPECT_EQ(back.GetTags().count("Empty"), 0u);  // a childless Tag leaves nothing

  EXPECT_FALSE(back.Load((dir / "missing.xml").string()));
  EXPECT_TRUE(back.HasState("y", "CE"));
  std::ofstream(dir / "bad.xml") << "<GameState><Data>";
  EXPECT_FALSE(back.Load((dir / "bad.xml").string()));
  EXPECT_TRUE(back.HasState("y", "CE"));
}

TEST(GameState, LoadReadsEveryTagsButOnlyTheFirstDataAndSkipsIncompleteElements) {
  testsupport::TempDir dir("gamestate");
  const auto path = dir / "s.xml";
  std::ofstream(path) << "<GameState>\n<Data>\n"
                         "<Tags><Tag Name=\"T\"><State Name=\"a\" Value=\"1\"/></Tag></Tags>\n"
                         "<Tags><Tag Name=\"T\"><State Name=\"b\" Value=\"2\"/><State Name=\"c\"/>"
                         "<State Value=\"3\"/></Tag><Tag><State Name=\"d\" Value=\"4\"/></Tag></Tags>\n"
                         "</Data>\n<Data><Tags><Tag Name=\"U\"><State Name=\"e\" Value=\"5\"/></Tag></Tags></Data>\n"
                         "</GameState>\n";
  CGameState s(path.string());
  EXPECT_TRUE(s.HasState("a", "T"));
  EXPECT_TRUE(s.HasState("b", "T"));
  EXPECT_FALSE(s.HasState("c", "T"));
  EXPECT_EQ(s.GetTags().size(), 1u);  // no nameless tag, no second Data
}

// A script's "Save(p)" then "Load(p)" finds the same file for a relative path,
// a leading backslash (the game's folder) and an absolute path; relative ones
// are in the game's folder, the working folder.
TEST(GameState, LoadFindsWhatSaveWroteForEveryPathForm) {
  testsupport::TempDir game("gamestate-paths");
  const testsupport::WorkingFolder inGame(game.path());
  const std::string paths[] = {"Saves\\Slot1.xml", "\\Saves\\Slot2.xml", (game / "Slot3.xml").string()};
  for (const std::string& p : paths) {
    SCOPED_TRACE(p);
    CGameState s;
    s.AddState("Level", p);
    ASSERT_TRUE(s.Save(p));
    CGameState back;
    ASSERT_TRUE(back.Load(p));
    ASSERT_TRUE(back.HasState("Level"));
    EXPECT_EQ(back.FindState("Level")->Get(0), p);
  }
  EXPECT_TRUE(std::filesystem::is_regular_file(game / "Saves" / "Slot1.xml"));
  EXPECT_TRUE(std::filesystem::is_regular_file(game / "Saves" / "Slot2.xml"));
}

// A file the reader refuses (here nested 200,000 deep, which overflowed the
// stack) leaves the state as it was, with a Warning row naming the file.
TEST(GameState, RefusedFileKeepsTheStateWithARow) {
  testsupport::TempDir dir("gamestate");
  const std::string path = (dir / "deep.xml").string();
  std::string deep;
  for (int i = 0; i < 200000; ++i) deep += "<GameState>";
  std::ofstream(path, std::ios::binary) << deep;
  CGameLog::Instance().SetPath((dir / "Log.html").string());
  CGameLog::Instance().WriteSystemInfo();
  CGameState s;
  s.AddState("kept", "1");
  EXPECT_FALSE(s.Load(path));
  CGameLog::Instance().SetPath("");
  EXPECT_TRUE(s.HasState("kept"));
  EXPECT_NE(testsupport::ReadFile(dir / "Log.html")
                .find("Game state not loaded from " + path + ": elements nested more than 32 levels deep"),
            std::string::npos);
}
