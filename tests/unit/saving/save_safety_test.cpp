// What the saves never do: take a file that cannot be read for no file, write
// through whatever stands at a temporary file's name, let two players share a
// state file, or rewrite files that did not change. And what they still find:
// the files earlier versions of the engine named otherwise.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "Orrery/Core/Log/GameLog.h"
#include "src/Base/Saving/Players.h"
#include "src/Base/Saving/SaveFiles.h"
#include "support/FileText.h"
#include "support/SaveFolder.h"
#include "support/TempDir.h"

// A namespace of its own: the folder's tests are compiled as one unit.
namespace save_safety_test {

namespace fs = std::filesystem;
using Orrery::CPlayerProfiles;
using Orrery::SPlayer;
using Orrery::XMLDocument;
using testsupport::ReadFile;
namespace SaveFiles = Orrery::SaveFiles;

using Folder = testsupport::SaveFolder;

// Puts a link in a file's place (to itself: a loop of links; or to `target`),
// the file kept aside as `kept`; Mend puts it back.
void LinkInPlaceOf(const fs::path& file, const fs::path& kept, const std::string& target = "") {
  fs::rename(file, kept);
  fs::create_symlink(target.empty() ? file.filename() : fs::path(target), file);
}
void Mend(const fs::path& file, const fs::path& kept) {
  fs::remove(file);
  fs::rename(kept, file);
}

// Player (current, started twice), Alice and Bob, saved.
void SaveThree(const Folder& f) {
  CPlayerProfiles p;
  f.Load(p);
  for (const char* name : {"Player", "Alice", "Bob"}) ASSERT_TRUE(p.AddPlayer(name));
  p.SelectPlayerByName("Player", true);
  p.GetPlayer("Player")->gameState.SetState("Starts", "2", "Sample");
  p.GetPlayer("Bob")->gameState.AddState("Found", "Key");
  ASSERT_TRUE(p.SavePlayers());
}

std::vector<std::string> NamesOf(CPlayerProfiles& p) {
  std::vector<std::string> names;
  for (SPlayer* pl : p.GetPlayers()) names.push_back(pl->name);
  return names;
}

// Runs `check` with the game log in a file of the folder; returns the log.
std::string WithLog(const Folder& f, const std::function<void()>& check) {
  const fs::path log = f.dir / "Log.html";
  CGameLog::Instance().SetPath(log.string());
  CGameLog::Instance().WriteSystemInfo();
  check();
  CGameLog::Instance().SetPath("");
  return ReadFile(log);
}

// What the sample game does at start when it finds no player: it makes
// "Player" and saves. Returns what went wrong ("" when the files were kept).
std::string StartLikeTheSample(const Folder& f) {
  CPlayerProfiles p;
  f.Load(p);
  if (p.GetLastLoadResult() != "profiles list unreadable") return "load result: " + p.GetLastLoadResult();
  if (p.GetProfilesCount() != 0) return "players were loaded";
  if (!p.AddPlayer("Player")) return "AddPlayer refused";
  p.SelectPlayerByName("Player", true);
  if (p.SavePlayers()) return "SavePlayers reported a save";
  if (p.GetSavingRefusedReason().empty()) return "no reason for refusing to save";
  return std::string();
}

// A players file that exists but cannot be read is not taken for a missing
// one: an Error row names it and says why, no file is deleted or written in
// that run, and the next start with the file readable again finds every
// profile (before: an empty load, "Player" made again over the old one's
// file, and the players file replaced by one listing only it).
TEST(UnreadableFiles, PlayersFileIsKeptAndNothingIsWritten) {
  struct Case {
    const char* what;
    std::string linkTo;  // "": the link itself
    const char* reason;
  } cases[] = {
      {"a loop of links", "", "symbolic links"},
      // Reading the start of a process's memory fails with an input/output error.
      {"a read error", "/proc/self/mem", "Input/output error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Folder f;
    SaveThree(f);
    const fs::path users = f.users();
    LinkInPlaceOf(users, f.dir / "kept", c.linkTo);
    const auto before = f.Snapshot();
    std::string problem;
    const std::string log = WithLog(f, [&] { problem = StartLikeTheSample(f); });
    EXPECT_EQ(problem, "");
    EXPECT_NE(log.find(users.string()), std::string::npos) << log;
    EXPECT_NE(log.find(c.reason), std::string::npos) << log;
    EXPECT_NE(log.find("nothing is saved in this run"), std::string::npos) << log;
    EXPECT_EQ(f.Snapshot(), before);
    Mend(users, f.dir / "kept");
    CPlayerProfiles again;
    f.Load(again);
    EXPECT_EQ(again.GetLastLoadResult(), "");
    EXPECT_EQ(NamesOf(again), (std::vector<std::string>{"Player", "Alice", "Bob"}));
    EXPECT_EQ(again.GetPlayer("Player")->gameState.FindState("Starts", "Sample")->Get(0), "2");
  }
}

// The same for a players file its owner may not read (chmod 000). The super
// user reads it anyway, so a child process that gave up its privileges plays
// the player; the folder is writable for it, so only the engine's rule keeps
// the files.
TEST(UnreadableFiles, PlayersFileWithoutPermission) {
  Folder f;
  SaveThree(f);
  fs::permissions(f.dir.path(), fs::perms::all);
  fs::permissions(f.data, fs::perms::all);
  fs::permissions(f.users(), fs::perms::none);
  const auto before = f.Snapshot();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
    if (std::FILE* probe = std::fopen(f.users().c_str(), "rb")) {
      std::fclose(probe);
      _exit(4);  // the file is readable after all: no test
    }
    const std::string problem = StartLikeTheSample(f);
    if (!problem.empty()) std::fprintf(stderr, "%s\n", problem.c_str());
    _exit(problem.empty() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_NE(WEXITSTATUS(status), 3) << "privileges could not be given up";
  ASSERT_NE(WEXITSTATUS(status), 4) << "chmod 000 did not stop reading";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  fs::permissions(f.users(), fs::perms::owner_read | fs::perms::owner_write);
  std::map<std::string, std::string> after = f.Snapshot();
  EXPECT_EQ(after, before);
  CPlayerProfiles again;
  f.Load(again);
  EXPECT_EQ(NamesOf(again), (std::vector<std::string>{"Player", "Alice", "Bob"}));
}

// A state file that exists but cannot be read: its player is held out of this
// run (a row, "profile unreadable:<name>"), its name stays in the players file
// at its place, its file is neither written nor deleted, and its name cannot
// be taken; the next start with the file readable finds the player whole.
TEST(UnreadableFiles, StateFileHoldsItsPlayer) {
  Folder f;
  SaveThree(f);
  const fs::path bob = f.data / "Bob_state.xml";
  LinkInPlaceOf(bob, f.dir / "Bob kept");
  CPlayerProfiles p;
  const std::string log = WithLog(f, [&] { f.Load(p); });
  EXPECT_EQ(p.GetLastLoadResult(), "profile unreadable:Bob");
  EXPECT_NE(log.find(bob.string()), std::string::npos) << log;
  EXPECT_EQ(NamesOf(p), (std::vector<std::string>{"Player", "Alice"}));
  EXPECT_EQ(p.GetHeldPlayerNames(), std::vector<std::string>{"Bob"});
  EXPECT_FALSE(p.AddPlayer("Bob"));
  ASSERT_TRUE(p.AddPlayer("Carol"));
  p.GetPlayer("Alice")->gameState.AddState("New", "1");
  ASSERT_TRUE(p.SavePlayers());
  EXPECT_TRUE(fs::is_symlink(bob));
  Mend(bob, f.dir / "Bob kept");
  CPlayerProfiles again;
  f.Load(again);
  EXPECT_EQ(again.GetLastLoadResult(), "");
  EXPECT_EQ(NamesOf(again), (std::vector<std::string>{"Player", "Alice", "Bob", "Carol"}));
  EXPECT_EQ(again.GetCurrPlayer()->name, "Player");
  EXPECT_TRUE(again.GetPlayer("Bob")->gameState.HasState("Found"));
  EXPECT_TRUE(again.GetPlayer("Alice")->gameState.HasState("New"));
}

// A held current player stays the players file's current player.
TEST(UnreadableFiles, HeldCurrentPlayerStaysCurrent) {
  Folder f;
  SaveThree(f);
  const fs::path player = f.data / "Player_state.xml";
  LinkInPlaceOf(player, f.dir / "kept");
  {
    CPlayerProfiles p;
    f.Load(p);
    EXPECT_EQ(p.GetCurrPlayer(), nullptr);
    ASSERT_TRUE(p.SavePlayers());
  }
  Mend(player, f.dir / "kept");
  CPlayerProfiles again;
  f.Load(again);
  ASSERT_NE(again.GetCurrPlayer(), nullptr);
  EXPECT_EQ(again.GetCurrPlayer()->name, "Player");
}

// What stands at the temporary file's name of earlier versions is never
// followed or a hindrance (a planted link made the save overwrite its target
// and then put the link in the players file's place; a folder blocked every
// save), and the temporary files a killed save left are cleared at load, only
// those: no link, folder or other file.
TEST(TemporaryFiles, PlantedLinkFolderAndStaleFiles) {
  Folder f;
  SaveThree(f);
  const fs::path outside = f.dir / "outside.txt";
  std::ofstream(outside) << "precious";
  fs::create_symlink(outside, f.data / "users.xml.tmp");
  fs::create_directories(f.data / "Alice_state.xml.tmp" / "inside");
  std::ofstream(f.data / "users.xml.tmp-a1B2c3") << "<Players>";
  std::ofstream(f.data / "Bob_state.xml.tmp-zZ9zZ9") << "<Game";
  fs::create_symlink(outside, f.data / "Carol_state.xml.tmp-linked");
  std::ofstream(f.data / "notes.tmp") << "mine";
  std::ofstream(f.data / "notes.txt.tmp-a1B2c3") << "not a save's";
  fs::create_directories(f.data / "old.xml.tmp-folder");

  CPlayerProfiles p;
  f.Load(p);
  EXPECT_EQ(p.GetLastLoadResult(), "");
  EXPECT_EQ(NamesOf(p), (std::vector<std::string>{"Player", "Alice", "Bob"}));
  for (SPlayer* pl : p.GetPlayers()) pl->gameState.AddState("Again", "1");
  ASSERT_TRUE(p.SavePlayers());
  EXPECT_EQ(ReadFile(outside), "precious");
  EXPECT_FALSE(fs::is_symlink(f.users()));
  EXPECT_EQ(f.Names(),
            (std::vector<std::string>{"Alice_state.xml", "Alice_state.xml.tmp", "Bob_state.xml",
                                      "Carol_state.xml.tmp-linked", "Player_state.xml", "notes.tmp",
                                      "notes.txt.tmp-a1B2c3", "old.xml.tmp-folder", "users.xml", "users.xml.tmp"}));
  CPlayerProfiles again;
  f.Load(again);
  EXPECT_TRUE(again.GetPlayer("Bob")->gameState.HasState("Again"));
}

// A second start of the game leaves the temporary file of a save in flight in
// another running instance alone (its rename failed, and that save's change
// was lost), and removes it once that process was killed: the file's lock
// goes with the process.
TEST(TemporaryFiles, ALivingSavesFileIsKept) {
  Folder f;
  SaveThree(f);
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  std::fflush(nullptr);
  const pid_t saver = fork();
  ASSERT_GE(saver, 0);
  if (saver == 0) {
    std::string temp;
    const int fd = XMLDocument::CreateTemporaryFile((f.data / "Bob_state.xml").string(), temp);
    const char made = fd >= 0 ? 'y' : 'n';
    if (write(ready[1], &made, 1) != 1) _exit(1);
    for (;;) pause();
  }
  close(ready[1]);
  char made = 0;
  ASSERT_EQ(read(ready[0], &made, 1), 1);
  close(ready[0]);
  auto temporaries = [&] {
    std::vector<std::string> names;
    for (const auto& name : f.Names())
      if (XMLDocument::IsTemporaryFileName(name)) names.push_back(name);
    return names;
  };
  const bool held = made == 'y' && temporaries().size() == 1;
  CPlayerProfiles second;
  f.Load(second);
  const size_t whileSaving = temporaries().size();
  kill(saver, SIGKILL);
  waitpid(saver, nullptr, 0);
  ASSERT_TRUE(held);
  EXPECT_EQ(whileSaving, 1u);
  CPlayerProfiles third;
  f.Load(third);
  EXPECT_EQ(temporaries(), std::vector<std::string>{});
  EXPECT_EQ(third.GetLastLoadResult(), "");
}

// Two names cut to one file by the naming of earlier versions (the same 64
// first bytes and equal 32-bit hashes) now have files of their own: adding the
// second keeps the first's progress.
TEST(SharedFiles, NamesThatEarlierVersionsCutToOneFile) {
  const std::string prefix(64, 'N');
  std::unordered_map<uint32_t, std::string> seen;
  std::string first, second;
  std::mt19937 random(42);
  while (second.empty()) {
    std::string name = prefix;
    for (int i = 0; i < 20; ++i) name += static_cast<char>('a' + random() % 26);
    const uint32_t hash = SaveFiles::HashBytes(name);
    auto [at, fresh] = seen.emplace(hash, name);
    if (!fresh && at->second != name) first = at->second, second = name;
  }
  ASSERT_EQ(SaveFiles::EarlierPlayerFileStem(first), SaveFiles::EarlierPlayerFileStem(second));
  Folder f;
  {
    CPlayerProfiles p;
    f.Load(p);
    ASSERT_TRUE(p.AddPlayer(first));
    p.GetPlayer(first)->gameState.AddState("Level", "9");
    ASSERT_TRUE(p.SavePlayers());
    ASSERT_TRUE(p.AddPlayer(second));
    ASSERT_TRUE(p.SavePlayers());
  }
  {
    CPlayerProfiles p;
    f.Load(p);
    EXPECT_EQ(p.GetLastLoadResult(), "");
    EXPECT_EQ(NamesOf(p), (std::vector<std::string>{first, second}));
    EXPECT_TRUE(p.GetPlayer(first)->gameState.HasState("Level"));
    EXPECT_FALSE(p.GetPlayer(second)->gameState.HasState("Level"));
  }
  // Only the one file earlier versions wrote for both: nothing tells whose it
  // is, so it is given to neither (it went to the last listed) and kept, and
  // both names stay listed (before: the next save's players file left them
  // out, and the file with them).
  const fs::path shared = f.data / (SaveFiles::EarlierPlayerFileStem(first) + "_state.xml");
  fs::rename(f.data / (SaveFiles::PlayerFileStem(first) + "_state.xml"), shared);
  fs::remove(f.data / (SaveFiles::PlayerFileStem(second) + "_state.xml"));
  const std::string kept = ReadFile(shared);
  CPlayerProfiles p;
  const std::string log = WithLog(f, [&] { f.Load(p); });
  EXPECT_EQ(p.GetLastLoadResult(), "profile corrupted:" + second);
  EXPECT_EQ(p.GetProfilesCount(), 0);
  EXPECT_NE(log.find("as earlier versions named it, not taken"), std::string::npos) << log;
  EXPECT_EQ(ReadFile(shared), kept);
  EXPECT_EQ(p.GetHeldPlayerNames(), (std::vector<std::string>{first, second}));
  ASSERT_TRUE(p.AddPlayer("Other"));
  ASSERT_TRUE(p.SavePlayers());
  CPlayerProfiles again;
  WithLog(f, [&] { f.Load(again); });
  EXPECT_EQ(again.GetHeldPlayerNames(), (std::vector<std::string>{first, second}));
  EXPECT_EQ(NamesOf(again), std::vector<std::string>{"Other"});
  EXPECT_EQ(ReadFile(shared), kept);
}

// A name whose file another listed player uses is refused, and nothing of
// that player is deleted: a second name of the other's file (as names that
// differ in case are where the file system ignores case: a hard link here), or
// a held player's. A link to another's file is only a link: it is removed and
// the name gets a file of its own. Names that differ only in case have files
// of their own where the file system tells them apart.
TEST(SharedFiles, AddPlayerRefusesAnotherPlayersFile) {
  Folder f;
  SaveThree(f);
  fs::create_hard_link(f.data / "Bob_state.xml", f.data / "bob_state.xml");
  fs::create_symlink("Alice_state.xml", f.data / "Alias_state.xml");
  const std::string alice = ReadFile(f.data / "Alice_state.xml");
  auto before = f.Snapshot();
  CPlayerProfiles p;
  f.Load(p);
  std::string log = WithLog(f, [&] { EXPECT_FALSE(p.AddPlayer("bob")); });
  EXPECT_NE(log.find("is that of player &quot;Bob&quot;"), std::string::npos) << log;
  EXPECT_EQ(f.Snapshot(), before);
  EXPECT_TRUE(p.AddPlayer("Alias"));
  EXPECT_FALSE(fs::is_symlink(f.data / "Alias_state.xml"));
  EXPECT_EQ(ReadFile(f.data / "Alice_state.xml"), alice);
  EXPECT_FALSE(SaveFiles::FolderIgnoresCase(f.data.string()));
  EXPECT_TRUE(p.AddPlayer("alice"));  // a file of its own here
  ASSERT_TRUE(p.SavePlayers());
  CPlayerProfiles again;
  f.Load(again);
  EXPECT_EQ(NamesOf(again), (std::vector<std::string>{"Player", "Alice", "Bob", "Alias", "alice"}));
  EXPECT_EQ(ReadFile(f.data / "Alice_state.xml"), alice);
}

// Where the data folder ignores case, names that differ only in case are one
// file, also before either was saved: the second is refused, and nothing of
// the first is deleted. (This machine's folder tells them apart; the profiles
// are told it does not.)
TEST(SharedFiles, AddPlayerWhereTheFolderIgnoresCase) {
  struct CaseBlindProfiles : CPlayerProfiles {
    bool DataFolderIgnoresCase() const override { return true; }
  };
  Folder f;
  SaveThree(f);
  const auto before = f.Snapshot();
  CaseBlindProfiles p;
  f.Load(p);
  ASSERT_TRUE(p.AddPlayer("Carol"));  // not saved yet: no file
  std::string log;
  log = WithLog(f, [&] {
    EXPECT_FALSE(p.AddPlayer("CAROL"));
    EXPECT_FALSE(p.AddPlayer("bob"));
  });
  EXPECT_NE(log.find("is that of player &quot;Carol&quot;"), std::string::npos) << log;
  EXPECT_NE(log.find("is that of player &quot;Bob&quot;"), std::string::npos) << log;
  EXPECT_EQ(f.Snapshot(), before);
  p.GetPlayer("Carol")->gameState.AddState("Mine", "Carol");
  ASSERT_TRUE(p.SavePlayers());
  CPlayerProfiles again;
  f.Load(again);
  EXPECT_EQ(NamesOf(again), (std::vector<std::string>{"Player", "Alice", "Bob", "Carol"}));
  EXPECT_TRUE(again.GetPlayer("Bob")->gameState.HasState("Found"));
  EXPECT_TRUE(again.GetPlayer("Carol")->gameState.HasState("Mine"));
}

// Whose files are whose is known between calls: a name added after players
// were loaded again, deleted or saved is refused exactly when a listed player
// uses its file (where the folder ignores case, as above; and a second name, a
// hard link, of the new file a save made), and of a name listed twice, the
// second keeps the file when the first is deleted.
TEST(SharedFiles, AddPlayerAfterLoadsDeletesAndSaves) {
  struct CaseBlindProfiles : CPlayerProfiles {
    bool DataFolderIgnoresCase() const override { return true; }
  };
  Folder f;
  SaveThree(f);
  CaseBlindProfiles p;
  f.Load(p);
  ASSERT_TRUE(p.AddPlayer("Carol"));  // never saved: gone at the next load
  f.Load(p);
  EXPECT_TRUE(p.AddPlayer("CAROL"));
  EXPECT_TRUE(p.DeletePlayer("Bob"));
  EXPECT_TRUE(p.AddPlayer("BOB"));

  const fs::path alice = f.data / "Alice_state.xml";
  const XMLDocument::SFileStamp loaded = XMLDocument::StampOf(alice.string());
  p.GetPlayer("Alice")->gameState.AddState("More", "1");
  ASSERT_TRUE(p.SavePlayers());
  ASSERT_NE(XMLDocument::StampOf(alice.string()).inode, loaded.inode);  // a new file
  fs::create_hard_link(alice, f.data / "Ally_state.xml");
  const std::string log = WithLog(f, [&] { EXPECT_FALSE(p.AddPlayer("Ally")); });
  EXPECT_NE(log.find("is that of player &quot;Alice&quot;"), std::string::npos) << log;
  EXPECT_TRUE(fs::exists(f.data / "Ally_state.xml"));

  const std::vector<std::string> twice = {"Alice", "Player", "Alice"};
  XMLDocument users("Players");
  CPlayerProfiles::WritePlayersDocument(twice, nullptr, users);
  ASSERT_TRUE(XMLDocument::WriteFileAtomically(f.users(), users.GetFileBytes()));
  f.Load(p);
  ASSERT_EQ(NamesOf(p), twice);
  EXPECT_TRUE(p.DeletePlayer("Alice"));
  EXPECT_TRUE(fs::exists(alice));
  EXPECT_FALSE(p.AddPlayer("ALICE"));
  EXPECT_TRUE(p.DeletePlayer("Alice"));
  EXPECT_FALSE(fs::exists(alice));
  EXPECT_EQ(NamesOf(p), std::vector<std::string>{"Player"});
}

// Names longer than a file name can hold: each has a file of its own, and
// a long name's file name stays within the limit with its temporary suffix.
TEST(SharedFiles, LongNames) {
  const std::string common(230, 'L');
  const std::vector<std::string> names = {common + "1", common + "2", std::string(600, 'x'),
                                          std::string(120, 'y') + std::string(60, '/')};
  Folder f;
  {
    CPlayerProfiles p;
    f.Load(p);
    for (const auto& n : names) {
      ASSERT_TRUE(p.AddPlayer(n));
      p.GetPlayer(n)->gameState.AddState("Mine", n.substr(n.size() - 1));
    }
    ASSERT_TRUE(p.SavePlayers());
  }
  for (const auto& name : f.Names()) EXPECT_LE(name.size() + std::strlen(".tmp-123456"), 255u) << name;
  CPlayerProfiles p;
  f.Load(p);
  EXPECT_EQ(p.GetLastLoadResult(), "");
  EXPECT_EQ(NamesOf(p), names);
  for (const auto& n : names) EXPECT_EQ(p.GetPlayer(n)->gameState.FindState("Mine")->Get(0), n.substr(n.size() - 1));
}

// A file that two listed names lead to (as "Alice" and "alice" where the file
// system ignores case, saved by a version that allowed both) holds what the
// later of them saved: it is that player's, and the other is left out of the
// run with a row, but stays listed (before: the next save's players file
// left it out).
TEST(SharedFiles, OneFileForTwoListedNamesGoesToTheLastSaver) {
  Folder f;
  {
    CPlayerProfiles p;
    f.Load(p);
    ASSERT_TRUE(p.AddPlayer("Alice"));
    ASSERT_TRUE(p.AddPlayer("alice"));
    p.GetPlayers()[1]->gameState.AddState("Owner", "alice");  // GetPlayer would find Alice
    ASSERT_TRUE(p.SavePlayers());
  }
  fs::remove(f.data / "Alice_state.xml");
  fs::create_hard_link(f.data / "alice_state.xml", f.data / "Alice_state.xml");
  CPlayerProfiles p;
  const std::string log = WithLog(f, [&] { f.Load(p); });
  EXPECT_EQ(p.GetLastLoadResult(), "profile corrupted:Alice");
  EXPECT_EQ(NamesOf(p), std::vector<std::string>{"alice"});
  EXPECT_TRUE(p.GetPlayers()[0]->gameState.HasState("Owner"));
  EXPECT_NE(log.find("who saved it last"), std::string::npos) << log;
  EXPECT_TRUE(fs::exists(f.data / "Alice_state.xml"));  // not moved aside: it is alice's
  EXPECT_EQ(p.GetHeldPlayerNames(), std::vector<std::string>{"Alice"});
  p.GetPlayers()[0]->gameState.AddState("Saved", "1");
  ASSERT_TRUE(p.SavePlayers());
  fs::remove(f.data / "Alice_state.xml");  // one file again, as where case is ignored
  fs::create_hard_link(f.data / "alice_state.xml", f.data / "Alice_state.xml");
  CPlayerProfiles again;
  WithLog(f, [&] { f.Load(again); });
  EXPECT_EQ(again.GetHeldPlayerNames(), std::vector<std::string>{"Alice"});
  EXPECT_EQ(NamesOf(again), std::vector<std::string>{"alice"});
  EXPECT_TRUE(again.GetPlayers()[0]->gameState.HasState("Saved"));
}

// Another instance of the game saving while this one loads renames new files
// over the ones the load has read, and the numbers (device and inode) the file
// system freed go to the files it writes next: two players' files read at
// different moments carry one number. The load's hook plays that instance:
// once Alice's file is read, it is replaced by a new one, and Bob's file is
// written into the file Alice's was (a hard link to it: its number). Every
// player loads with its own progress, and a save lists them all (before: "The
// state file of player "Alice" is also that of player "Bob", who saved it
// last", Alice left out, and the next save's players file without her).
class CReplacingReader : public CPlayerProfiles {
 public:
  CReplacingReader(fs::path data, std::string after) : mData(std::move(data)), mAfter(std::move(after)) {}

 protected:
  void StateFileRead(const std::string& path) override {
    if (mDone || fs::path(path).filename() != mAfter + "_state.xml") return;
    mDone = true;
    const fs::path read = mData / (mAfter + "_state.xml"), bob = mData / "Bob_state.xml",
                   numbered = mData / "Bob_state.xml.new", fresh = mData / "fresh";
    const std::string bobBytes = ReadFile(bob);
    fs::create_hard_link(read, numbered);  // the number the file read has
    fs::copy_file(read, fresh);
    fs::rename(fresh, read);                                                  // the file read replaced by a new one
    std::ofstream(numbered, std::ios::binary | std::ios::trunc) << bobBytes;  // the same file, Bob's bytes
    fs::rename(numbered, bob);
  }

 private:
  fs::path mData;
  std::string mAfter;
  bool mDone = false;
};

TEST(ConcurrentSaves, AFileReplacedBetweenTwoReadsIsNotAnothers) {
  Folder f;
  SaveThree(f);
  CReplacingReader p(f.data, "Alice");
  const std::string log = WithLog(f, [&] { f.Load(p); });
  EXPECT_EQ(p.GetLastLoadResult(), "");
  ASSERT_EQ(NamesOf(p), (std::vector<std::string>{"Player", "Alice", "Bob"})) << log;
  EXPECT_TRUE(p.GetPlayer("Bob")->gameState.HasState("Found"));
  EXPECT_FALSE(p.GetPlayer("Alice")->gameState.HasState("Found"));
  EXPECT_EQ(log.find("is also"), std::string::npos) << log;
  p.GetPlayer("Alice")->gameState.AddState("Found", "Lamp");
  ASSERT_TRUE(p.SavePlayers());
  CPlayerProfiles again;
  f.Load(again);
  EXPECT_EQ(again.GetLastLoadResult(), "");
  EXPECT_EQ(NamesOf(again), (std::vector<std::string>{"Player", "Alice", "Bob"}));
}

// The same after the load: the profiles know their players' files by the
// numbers they had when this run read or wrote them. Another instance
// replaced Alice's file since, and the number it freed went to a file of a
// name this run then adds: the name is not refused as Alice's, and Alice's
// file stays (before: "not added: its state file ... is that of player
// "Alice"").
TEST(ConcurrentSaves, AddPlayerAfterAFileWasReplaced) {
  Folder f;
  SaveThree(f);
  CPlayerProfiles p;
  f.Load(p);
  ASSERT_TRUE(p.AddPlayer("Dan"));  // the index of the players' files is made
  const fs::path alice = f.data / "Alice_state.xml", carol = f.data / "Carol_state.xml";
  const std::string aliceBytes = ReadFile(alice);
  fs::create_hard_link(alice, carol);
  fs::copy_file(alice, f.data / "fresh");
  fs::rename(f.data / "fresh", alice);
  EXPECT_TRUE(p.AddPlayer("Carol"));
  EXPECT_EQ(ReadFile(alice), aliceBytes);
  // A second name of a listed player's file is still refused.
  fs::create_hard_link(f.data / "Bob_state.xml", f.data / "Erin_state.xml");
  EXPECT_FALSE(p.AddPlayer("Erin"));
}

// Files named by earlier versions (every byte but letters, digits, blank, '_'
// and '-' as %XX, long names cut with a hash) are found, and the next save
// moves them to the present names. A save killed between writing the present
// file and removing the earlier one leaves both: the present one is read, and
// the earlier one goes at the next save.
TEST(EarlierFiles, FoundAndMovedToThePresentNames) {
  const std::vector<std::string> names = {"Zo\xC3\xAB", "J.R.", std::string(100, 'z'), "Tab\tName", "."};
  Folder f;
  {
    CPlayerProfiles p;
    f.Load(p);
    for (const auto& n : names) {
      ASSERT_TRUE(p.AddPlayer(n));
      p.GetPlayer(n)->gameState.AddState("Mine", n);
    }
    ASSERT_TRUE(p.SavePlayers());
  }
  for (const auto& n : names)
    fs::rename(f.data / (SaveFiles::PlayerFileStem(n) + "_state.xml"),
               f.data / (SaveFiles::EarlierPlayerFileStem(n) + "_state.xml"));
  EXPECT_TRUE(fs::exists(f.data / "J%2ER%2E_state.xml"));
  {
    // The interrupted save: Zoë's present file, newer, beside the earlier one.
    const std::string path = (f.data / "Zo\xC3\xAB_state.xml").string();
    SPlayer zoe("Zo\xC3\xAB", path);
    zoe.gameState.AddState("Mine", "Zo\xC3\xAB");
    zoe.gameState.AddState("Mine", "newer");
    XMLDocument doc("GameState");
    CPlayerProfiles::WriteStateDocument(zoe, doc);
    ASSERT_TRUE(doc.SaveFile((f.data / "Zo\xC3\xAB_state.xml").string()));
  }
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    CPlayerProfiles p;
    f.Load(p);
    EXPECT_EQ(p.GetLastLoadResult(), "");
    EXPECT_EQ(NamesOf(p), names);
    for (size_t i = 1; i < names.size(); ++i)
      EXPECT_EQ(p.GetPlayer(names[i])->gameState.FindState("Mine")->Get(0), names[i]);
    EXPECT_EQ(p.GetPlayer(names[0])->gameState.FindState("Mine")->Values(),
              (std::vector<std::string>{"Zo\xC3\xAB", "newer"}));
    ASSERT_TRUE(p.SavePlayers());
  }
  std::vector<std::string> expected = {"users.xml"};
  for (const auto& n : names) expected.push_back(SaveFiles::PlayerFileStem(n) + "_state.xml");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(f.Names(), expected);
}

// A name's "unchanged" place can be another name's file of the earlier
// naming: a player literally named "Zo%C3%AB" looks in "Zo%C3%AB_state.xml",
// where earlier versions saved "Zo\xC3\xAB". That file is Zo\xC3\xAB's
// whenever Zo\xC3\xAB is listed: the literal name never reads it nor takes it
// for a left-over of its own (its own deleted file gave it Zo\xC3\xAB's
// progress and dropped Zo\xC3\xAB), and alone it still reads it as its
// stored save. Each case loads twice: as found, then after a save.
TEST(EarlierFiles, NeverAnotherListedNamesFile) {
  const std::string zoe = "Zo\xC3\xAB", literal = "Zo%C3%AB";
  const std::string earlierZoe = "Zo%C3%AB_state.xml", ownZoe = "Zo\xC3\xAB_state.xml",
                    ownLiteral = "Zo%25C3%25AB_state.xml";
  ASSERT_EQ(SaveFiles::EarlierPlayerFileStem(zoe) + "_state.xml", earlierZoe);
  ASSERT_EQ(SaveFiles::PlayerFileStem(literal) + "_state.xml", ownLiteral);
  struct Case {
    const char* what;
    std::vector<std::string> listed;
    std::vector<std::pair<std::string, std::string>> files;  // file, whose progress it holds
    const char* result;
    std::vector<std::pair<std::string, std::string>> loaded;  // player, whose progress it has
    std::vector<std::string> filesAfterSave;
  } cases[] = {
      {"the literal name's own file deleted",
       {zoe, literal},
       {{earlierZoe, zoe}},
       "profile corrupted:Zo%C3%AB",
       {{zoe, zoe}},
       {ownZoe, "users.xml"}},
      {"the same, listed the other way round",
       {literal, zoe},
       {{earlierZoe, zoe}},
       "profile corrupted:Zo%C3%AB",
       {{zoe, zoe}},
       {ownZoe, "users.xml"}},
      {"both files there",
       {zoe, literal},
       {{earlierZoe, zoe}, {ownLiteral, literal}},
       "",
       {{literal, literal}, {zoe, zoe}},
       {ownLiteral, ownZoe, "users.xml"}},
      {"the literal name alone, its stored save",
       {literal},
       {{earlierZoe, literal}},
       "",
       {{literal, literal}},
       {ownLiteral, "users.xml"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Folder f;
    XMLDocument users("Players");
    CPlayerProfiles::WritePlayersDocument(c.listed, nullptr, users);
    ASSERT_TRUE(users.SaveFile(f.users()));
    for (const auto& [file, whose] : c.files) {
      SPlayer holder(whose, (f.data / file).string());
      holder.gameState.AddState("Progress", whose);
      XMLDocument doc("GameState");
      CPlayerProfiles::WriteStateDocument(holder, doc);
      ASSERT_TRUE(doc.SaveFile((f.data / file).string()));
    }
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(round == 0 ? "as found" : "after a save");
      CPlayerProfiles p;
      const std::string log = WithLog(f, [&] { f.Load(p); });
      EXPECT_EQ(p.GetLastLoadResult(), round == 0 ? c.result : "");
      std::vector<std::pair<std::string, std::string>> loaded;
      for (SPlayer* pl : p.GetPlayers()) {
        const auto* progress = pl->gameState.FindState("Progress");
        loaded.emplace_back(pl->name, progress ? progress->Get(0) : "(none)");
      }
      std::sort(loaded.begin(), loaded.end());
      EXPECT_EQ(loaded, c.loaded);
      if (round == 0 && *c.result) {
        EXPECT_NE(log.find("not taken"), std::string::npos) << log;
      }
      for (SPlayer* pl : p.GetPlayers()) pl->gameState.AddState("Saved", "1");
      ASSERT_TRUE(p.SavePlayers());
      EXPECT_EQ(f.Names(), c.filesAfterSave);
    }
  }
}

// A player read from the file of another naming (the earlier naming of this
// engine, or a stored save's name unchanged) whose save is then refused (her
// state grew beyond what the reader takes, or the disk is full with room for
// the players file only) keeps that file, and the players file still lists
// her, as current player too: the next start finds her with her progress, and
// a later save moves her to her own file. Before, the refused player counted
// as one without a file (none at her own name), so the players file was
// written without her and her progress lay in a file no start read again.
TEST(EarlierFiles, AReadersRefusedSaveKeepsHerListed) {
  const std::string zoe = "Zo\xC3\xAB", tom = "Tom\\Jerry";
  struct Case {
    const char* what;
    std::string name, file;  // the name, the file of another naming she is read from
    bool fullDisk;           // refused by the disk, else by her state's size
  } cases[] = {
      {"earlier naming, state too large", zoe, "Zo%C3%AB_state.xml", false},
      {"earlier naming, full disk", zoe, "Zo%C3%AB_state.xml", true},
      {"stored save's name unchanged, state too large", tom, "Tom\\Jerry_state.xml", false},
      {"stored save's name unchanged, full disk", tom, "Tom\\Jerry_state.xml", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Folder f;
    const std::string own = SaveFiles::PlayerFileStem(c.name) + "_state.xml";
    ASSERT_NE(own, c.file);
    XMLDocument users("Players");
    CPlayerProfiles::WritePlayersDocument({c.name, "Bob"}, &c.name, users);
    ASSERT_TRUE(users.SaveFile(f.users()));
    for (const auto& [whose, file] :
         {std::make_pair(c.name, c.file), std::make_pair(std::string("Bob"), std::string("Bob_state.xml"))}) {
      SPlayer holder(whose, (f.data / file).string());
      holder.gameState.AddState("Progress", whose);
      XMLDocument doc("GameState");
      CPlayerProfiles::WriteStateDocument(holder, doc);
      ASSERT_TRUE(doc.SaveFile((f.data / file).string()));
    }
    const std::string hers = ReadFile(f.data / c.file);
    {
      CPlayerProfiles p;
      f.Load(p);
      ASSERT_EQ(p.GetLastLoadResult(), "");
      ASSERT_EQ(NamesOf(p), (std::vector<std::string>{c.name, "Bob"}));
      SPlayer& her = *p.GetPlayer(c.name);
      p.GetPlayer("Bob")->gameState.AddState("Found", "Key");
      if (c.fullDisk) {
        her.gameState.AddState("More", std::string(8192, 'm'));
        // Room for the players file and Bob's, not for hers.
        EXPECT_FALSE(testsupport::WithFileSizeLimit(4096, [&] { return p.SavePlayers(); }));
      } else {
        for (int i = 0; i < 9; ++i) her.gameState.AddState("Blob", std::string(1 << 20, 'x'));
        EXPECT_FALSE(p.SavePlayers());
      }
      const auto& outcome = p.GetLastSaveOutcome();
      ASSERT_EQ(outcome.notSaved.size(), 1u);
      EXPECT_EQ(outcome.notSaved[0].first, c.name);
      EXPECT_EQ(outcome.playersFile, "");
    }
    EXPECT_EQ(ReadFile(f.data / c.file), hers);
    EXPECT_FALSE(fs::exists(f.data / own));
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(round == 0 ? "after the refused save" : "after a save of hers");
      CPlayerProfiles p;
      f.Load(p);
      EXPECT_EQ(p.GetLastLoadResult(), "");
      ASSERT_EQ(NamesOf(p), (std::vector<std::string>{c.name, "Bob"}));
      ASSERT_NE(p.GetCurrPlayer(), nullptr);
      EXPECT_EQ(p.GetCurrPlayer()->name, c.name);
      const auto* progress = p.GetCurrPlayer()->gameState.FindState("Progress");
      ASSERT_NE(progress, nullptr);
      EXPECT_EQ(progress->Get(0), c.name);
      EXPECT_TRUE(p.GetPlayer("Bob")->gameState.HasState("Found"));
      ASSERT_TRUE(p.SavePlayers());
    }
    EXPECT_EQ(f.Names(), (std::vector<std::string>{"Bob_state.xml", own, "users.xml"}));
  }
}

// Another instance saving while this one loads may move a player's file
// from the earlier naming to its own between the load's looks: the own file
// was not there yet, and the earlier one is gone when the load looks there.
// The load looks at the own file once more and finds the player (before:
// "profile corrupted:" and the player left out of the next save).
class CMovingReader : public CPlayerProfiles {
 protected:
  void StateFileRead(const std::string& path) override {
    if (mDone || fs::path(path).filename() != "Zo\xC3\xAB_state.xml") return;
    mDone = true;
    const fs::path own(path), earlier = own.parent_path() / "Zo%C3%AB_state.xml";
    fs::copy_file(earlier, own);
    fs::remove(earlier);
  }

 private:
  bool mDone = false;
};

TEST(ConcurrentSaves, AFileMovedToItsOwnNameBetweenTheLooks) {
  Folder f;
  const std::string zoe = "Zo\xC3\xAB";
  XMLDocument users("Players");
  CPlayerProfiles::WritePlayersDocument({zoe}, &zoe, users);
  ASSERT_TRUE(users.SaveFile(f.users()));
  SPlayer holder(zoe, (f.data / "Zo%C3%AB_state.xml").string());
  holder.gameState.AddState("Progress", "9");
  XMLDocument doc("GameState");
  CPlayerProfiles::WriteStateDocument(holder, doc);
  ASSERT_TRUE(doc.SaveFile((f.data / "Zo%C3%AB_state.xml").string()));
  CMovingReader p;
  WithLog(f, [&] { f.Load(p); });
  EXPECT_EQ(p.GetLastLoadResult(), "");
  ASSERT_EQ(NamesOf(p), std::vector<std::string>{zoe});
  EXPECT_TRUE(p.GetPlayers()[0]->gameState.HasState("Progress"));
}

// A save writes only the files whose bytes changed since this run read or
// wrote them, or that changed on disk since (a rename makes a new file).
TEST(ChangedOnly, SavesWriteOnlyWhatChanged) {
  Folder f;
  SaveThree(f);
  auto inodes = [&] {
    std::map<std::string, uint64_t> ids;
    for (auto& e : fs::directory_iterator(f.data))
      ids[e.path().filename().string()] = XMLDocument::StampOf(e.path()).inode;
    return ids;
  };
  CPlayerProfiles p;
  f.Load(p);
  const auto loaded = inodes();
  ASSERT_TRUE(p.SavePlayers());
  EXPECT_EQ(inodes(), loaded);  // nothing changed: nothing written

  p.GetPlayer("Alice")->gameState.AddState("Found", "Lamp");
  ASSERT_TRUE(p.SavePlayers());
  auto now = inodes();
  EXPECT_NE(now["Alice_state.xml"], loaded.at("Alice_state.xml"));
  EXPECT_EQ(now["Bob_state.xml"], loaded.at("Bob_state.xml"));
  EXPECT_EQ(now["users.xml"], loaded.at("users.xml"));

  p.SelectPlayerByName("Bob", true);
  fs::remove(f.data / "Player_state.xml");  // behind the engine's back
  ASSERT_TRUE(p.SavePlayers());
  const auto later = inodes();
  EXPECT_NE(later.at("users.xml"), now["users.xml"]);
  EXPECT_EQ(later.at("Alice_state.xml"), now["Alice_state.xml"]);
  ASSERT_EQ(later.count("Player_state.xml"), 1u);
  CPlayerProfiles again;
  f.Load(again);
  EXPECT_EQ(again.GetLastLoadResult(), "");
  EXPECT_EQ(again.GetCurrPlayer()->name, "Bob");
  EXPECT_TRUE(again.GetPlayer("Alice")->gameState.HasState("Found"));
}

}  // namespace save_safety_test
