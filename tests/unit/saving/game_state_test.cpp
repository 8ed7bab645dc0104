#include "src/Base/Saving/GameState.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <vector>

#include "Orrery/Core/Log/GameLog.h"
#include "Orrery/Saving/XMLShape.h"
#include "support/FileSizeLimit.h"
#include "support/FileText.h"
#include "support/GameLogCapture.h"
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

// What a state's file holds at the least, counted without making the file:
// never more than the file the writer makes (bytes and elements), and for
// empty values nearly all of it, since each value's markup counts (empty
// values once counted as nothing, so a save of 3,000,000 of them made their
// whole file, 1.7 GB, before the writer refused it). A state the count finds
// beyond the reader's bounds is one the writer refuses too, for the same
// reason (and CGameState::Save refuses it, writing nothing); one just within
// them is saved.
TEST(GameState, WrittenSizeAtLeastCountsTheMarkup) {
  struct Case {
    const char* what;
    std::function<void(CGameState&)> fill;
    const char* beyond;  // the count's verdict, "" for none
  } cases[] = {
      {"nothing", [](CGameState&) {}, ""},
      {"one empty tag", [](CGameState& s) { s.Clear("T"); }, ""},
      {"empty values",
       [](CGameState& s) {
         for (int i = 0; i < 1000; ++i) s.AddState("", "");
       },
       ""},
      {"empty tags",
       [](CGameState& s) {
         for (int i = 0; i < 1000; ++i) s.Clear(std::to_string(i));
       },
       ""},
      {"values to escape",
       [](CGameState& s) {
         s.AddState("a&b", "<\"x\">\r\n\t", "t&");
         s.AddState(" ", " ");
       },
       ""},
      {"tags, states and values",
       [](CGameState& s) {
         for (int i = 0; i < 50; ++i)
           s.AddState("State" + std::to_string(i % 7), std::string(i, 'v'), "Tag" + std::to_string(i % 3));
       },
       ""},
      {"195,000 empty values (just within 8 MB)",
       [](CGameState& s) {
         for (int i = 0; i < 195000; ++i) s.AddState("", "");
       },
       ""},
      {"200,000 empty values",
       [](CGameState& s) {
         for (int i = 0; i < 200000; ++i) s.AddState("", "");
       },
       "larger than 8 MB"},
      {"250,000 empty tags of three letters (within 8 MB)",
       [](CGameState& s) {
         static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_";
         for (int i = 0; i < 250000; ++i) s.Clear({kLetters[i % 64], kLetters[i / 64 % 64], kLetters[i / 4096]});
       },
       "too many nodes or attributes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CGameState s;
    c.fill(s);
    std::string why;
    EXPECT_EQ(s.TooLargeToReadBack(&why), *c.beyond != '\0');
    EXPECT_EQ(why, c.beyond);
    XMLDocument doc("GameState");
    s.WriteToElement(*doc.GetRootPtr());
    const std::string file = doc.GetFileBytes();
    EXPECT_LE(s.WrittenBytesAtLeast(), file.size());
    Orrery::XMLShape::SShape unbounded{SIZE_MAX, SIZE_MAX, SIZE_MAX, SIZE_MAX};
    EXPECT_LE(s.WrittenElementsAtLeast(), Orrery::XMLShape::Measure(file.c_str(), unbounded).nodes);
    std::string refused;
    EXPECT_EQ(XMLDocument::FitsTheReader(file, "f", &refused), *c.beyond == '\0');
    if (*c.beyond) {
      EXPECT_EQ(refused, std::string("not written: f would be ") + c.beyond + " to read back");
      // A script's own state file is refused alike, nothing written.
      testsupport::TempDir dir;
      EXPECT_FALSE(s.Save((dir / "state.xml").string()));
      EXPECT_FALSE(std::filesystem::exists(dir / "state.xml"));
    }
    if (std::string(c.what).find("empty values") != std::string::npos) {
      EXPECT_GE(s.WrittenBytesAtLeast(), file.size() - 200);
    }
  }
}

// Before: a refused Save (too large to read back, a failed write) wrote no row,
// and a script's "Save" returns nothing, so a script author never learnt of
// it. Each refusal is a Warning row naming the file and why; an old file
// stays as it was.
TEST(GameState, ARefusedSaveIsAWarningRowNamingTheFileAndWhy) {
  testsupport::GameLogCapture log;
  testsupport::TempDir dir("gamestate-refused");
  std::ofstream(dir / "a file") << "not a folder";
  const struct {
    const char* what;
    std::string path;
    std::function<void(CGameState&)> fill;
    std::size_t fileSizeLimit;  // 0: none
    std::string why;
  } cases[] = {
      {"too large to read back", (dir / "large.xml").string(),
       [](CGameState& s) {
         for (int i = 0; i < 200000; ++i) s.AddState("", "");
       },
       0, "not written: it would be larger than 8 MB to read back"},
      {"a full disk", (dir / "full.xml").string(), [](CGameState& s) { s.AddState("long", std::string(1 << 20, 'v')); },
       256 << 10,  // room for the log
       "cannot write " + (dir / "full.xml").string() + ".tmp-"},
      {"a folder that cannot be made", (dir / "a file" / "state.xml").string(), [](CGameState&) {}, 0,
       "cannot create " + (dir / "a file" / "state.xml").string() + ".tmp-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const bool hasOldFile = static_cast<bool>(std::ofstream(c.path) << "the old file");
    CGameState s;
    s.AddState("kept", "1");
    c.fill(s);
    bool saved = true;
    {
      std::optional<testsupport::FileSizeLimit> limit;
      if (c.fileSizeLimit != 0) limit.emplace(c.fileSizeLimit);
      saved = s.Save(c.path);
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(1u,
              log.Count(CGameLog::LevelLabel(ELogLevel::Warning) + "Game state not saved to " + c.path + ": " + c.why))
        << log.Text();
    if (hasOldFile) {
      EXPECT_EQ("the old file", testsupport::ReadFile(c.path));
    }
  }
}

// Before: a kill during a script's own Save left "<file>.tmp-XXXXXX" beside the
// file, and nothing ever removed it (a folder filled with one a kill). A later
// save or load of that file removes the temporary files its saves left: only
// names of its own pattern, only regular files, and never one a living save
// holds locked. A file of another name, the "<file>.tmp" of earlier versions
// (a script may have named a file so), links and folders stay.
TEST(GameState, ASaveOrLoadRemovesTheTemporaryFilesThatKilledSavesOfItsFileLeft) {
  namespace fs = std::filesystem;
  const struct {
    const char* call;
    std::function<void(const std::string& path)> run;
  } calls[] = {
      {"Save",
       [](const std::string& path) {
         CGameState s;
         s.AddState("Level", "3");
         s.Save(path);
       }},
      {"Load", [](const std::string& path) { CGameState().Load(path); }},
      {"the constructor's load", [](const std::string& path) { CGameState made(path); }},
  };
  for (const auto& c : calls) {
    SCOPED_TRACE(c.call);
    testsupport::GameLogCapture log;
    testsupport::TempDir dir("gamestate-stale");
    const fs::path slot = dir / "slot.xml";
    CGameState s;
    s.AddState("Level", "3");
    ASSERT_TRUE(s.Save(slot.string()));
    for (const char* name : {"slot.xml.tmp-a1B2c3", "slot.xml.tmp-Zz9Zz9", "slot.xml.tmp-locked", "slot.xml.tmp",
                             "slot.xml.tmp-a1B2c", "other.xml.tmp-a1B2c3", "slot.xml.tmp-abcdef-x"})
      std::ofstream(dir / name) << "<GameState>";
    fs::create_directories(dir / "slot.xml.tmp-folder");
    fs::create_symlink(slot, dir / "slot.xml.tmp-linked");
    // A save in flight in another process holds its file locked.
    const int held = ::open((dir / "slot.xml.tmp-locked").c_str(), O_RDONLY);
    ASSERT_EQ(0, ::flock(held, LOCK_EX));
    c.run(slot.string());
    ::close(held);
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir.path())) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ((std::vector<std::string>{"other.xml.tmp-a1B2c3", "slot.xml", "slot.xml.tmp", "slot.xml.tmp-a1B2c",
                                        "slot.xml.tmp-abcdef-x", "slot.xml.tmp-folder", "slot.xml.tmp-linked",
                                        "slot.xml.tmp-locked"}),
              left);
    EXPECT_EQ(1u, log.Count("Removed 2 temporary file(s) that an interrupted save of " + slot.string() + " left"));
    // The file itself is whole.
    CGameState back;
    ASSERT_TRUE(back.Load(slot.string()));
    EXPECT_TRUE(back.HasState("Level"));
  }
}

// A look that found nothing is not made again while the folder stays as it
// was (a file read again and again costs one look at its folder's stamp): a
// temporary file left there afterwards is found all the same, also when the
// folder's time says it changed long ago.
TEST(GameState, ATemporaryFileLeftAfterALoadIsRemovedByTheNextOne) {
  namespace fs = std::filesystem;
  testsupport::TempDir dir("gamestate-stale-later");
  const fs::path slot = dir / "slot.xml";
  CGameState s;
  s.AddState("Level", "3");
  ASSERT_TRUE(s.Save(slot.string()));
  const auto setFolderTime = [&](int secondsAgo) {
    const timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - secondsAgo, 0}};
    ASSERT_EQ(0, ::utimensat(AT_FDCWD, dir.path().c_str(), times, 0));
  };
  const struct {
    const char* when;
    int folderSecondsAgo;  // after the file was left; -1: as the system left it
  } cases[] = {{"just now", -1}, {"an hour ago", 3600}, {"a minute before the look that found none", 7260}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.when);
    // A look that leaves nothing, in a folder that changed long ago: the next
    // look at an unchanged folder is spared.
    setFolderTime(7200);
    ASSERT_TRUE(CGameState().Load(slot.string()));
    std::ofstream(dir / "slot.xml.tmp-a1B2c3") << "<GameState>";
    if (c.folderSecondsAgo >= 0) setFolderTime(c.folderSecondsAgo);
    ASSERT_TRUE(CGameState().Load(slot.string()));
    EXPECT_FALSE(fs::exists(dir / "slot.xml.tmp-a1B2c3"));
  }
}
