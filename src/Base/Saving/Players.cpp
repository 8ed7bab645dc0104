#include "src/Base/Saving/Players.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <unordered_set>

#include "Orrery/Core/Log/GameLog.h"
#include "platform/files/TextConvert.h"
#include "src/Base/Saving/SaveFiles.h"

namespace Orrery {

using Element = XMLDocument::XMLElement;
namespace fs = std::filesystem;

namespace {

const char* const kPreferenceNames[] = {"MusicVolume", "SoundVolume",      "VoiceVolume", "Fullscreen",
                                        "Widescreem",  "CustomWidescreem", "CustomCursor"};
constexpr int kPreferenceCount = 7;

std::string PreferenceText(const SPlayerPreferences& p, int i) {
  switch (i) {
    case 0: return SaveFiles::FormatFloat(p.musicVolume);
    case 1: return SaveFiles::FormatFloat(p.soundVolume);
    case 2: return SaveFiles::FormatFloat(p.voiceVolume);
    case 3: return p.fullScreen ? "1" : "0";
    case 4: return p.widescreen ? "1" : "0";
    case 5: return p.customWidescreen ? "1" : "0";
    default: return p.customCursor ? "1" : "0";
  }
}

void ReadPreference(SPlayerPreferences& p, int i, const std::string& text) {
  float* volumes[] = {&p.musicVolume, &p.soundVolume, &p.voiceVolume};
  bool* flags[] = {&p.fullScreen, &p.widescreen, &p.customWidescreen, &p.customCursor};
  if (i < 3) {
    float v = 0.0f;
    if (SaveFiles::ParseFloat(text, v)) *volumes[i] = v;
  } else {
    bool b = false;
    if (SaveFiles::ParseFlag(text, b)) *flags[i - 3] = b;
  }
}

int PreferenceIndex(const std::string& name) {
  for (int i = 0; i < kPreferenceCount; ++i)
    if (name == kPreferenceNames[i]) return i;
  return -1;
}

std::shared_ptr<Element> FirstChild(const Element& e, const std::string& name) {
  for (const auto& c : e.children)
    if (c->GetName() == name) return c;
  return nullptr;
}

// ASCII only, whatever locale a script has set.
std::string Lower(const std::string& s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string FileIdentity(const XMLDocument::SFileStamp& stamp) {
  return std::to_string(stamp.device) + ":" + std::to_string(stamp.inode);
}

const char* const kStateSuffix = "_state.xml";

}  // namespace

void SPlayerPreferences::Write(Element& root) const {
  bool found = false;
  for (const auto& data : root.children) {
    if (data->GetName() != "Data") continue;
    auto prefs = FirstChild(*data, "Preferences");
    if (!prefs) continue;
    found = true;
    for (const auto& c : prefs->children) {
      const int i = PreferenceIndex(c->GetName());
      if (i >= 0) c->SetText(PreferenceText(*this, i));
    }
  }
  if (found) return;
  auto prefs = std::make_shared<Element>("Preferences");
  for (int i = 0; i < kPreferenceCount; ++i) {
    auto c = std::make_shared<Element>(kPreferenceNames[i]);
    c->SetText(PreferenceText(*this, i));
    prefs->AddElement(c);
  }
  for (const auto& data : root.children)
    if (data->GetName() == "Data") data->AddElement(prefs);
}

void SPlayerPreferences::Read(const Element& root) {
  for (const auto& data : root.children) {
    if (data->GetName() != "Data") continue;
    auto prefs = FirstChild(*data, "Preferences");
    if (!prefs) continue;
    for (const auto& c : prefs->children) {
      const int i = PreferenceIndex(c->GetName());
      if (i >= 0) ReadPreference(*this, i, c->GetText());
    }
  }
}

SPlayer::SPlayer(std::string playerName, const std::string& statePath, const Element* loadedRoot)
    : name(std::move(playerName)), gameState(statePath, loadedRoot) {
  if (loadedRoot) preferences.Read(*loadedRoot);
}

CPlayerProfiles::CPlayerProfiles() = default;
CPlayerProfiles::~CPlayerProfiles() = default;

void CPlayerProfiles::SetPlayersFilePath(const std::string& diskPath) { mPlayersFile = diskPath; }

std::string CPlayerProfiles::GetDataFolder() const {
  const fs::path p(mPlayersFile);
  return p.has_parent_path() ? p.parent_path().string() : std::string(".");
}

std::string CPlayerProfiles::StateFilePath(const std::string& name) const {
  return (fs::path(GetDataFolder()) / (SaveFiles::PlayerFileStem(name) + kStateSuffix)).string();
}

std::vector<std::string> CPlayerProfiles::GetHeldPlayerNames() const {
  std::vector<std::string> names;
  for (const SHeldPlayer& h : mHeld) names.push_back(h.name);
  return names;
}

CPlayerProfiles::SFileOwners& CPlayerProfiles::Owners() {
  if (!mOwners) {
    mOwners = std::make_unique<SFileOwners>();
    for (auto* map : {&mOwners->byPath, &mOwners->byLowerPath, &mOwners->byFile}) map->reserve(mPlayers.size());
    for (const SPlayer* p : mPlayers) IndexFiles(p, true);
  }
  return *mOwners;
}

void CPlayerProfiles::IndexFiles(const SPlayer* player, bool add) {
  if (!mOwners) return;
  auto change = [&](std::unordered_map<std::string, SFileOwners::Users>& map, const std::string& key) {
    if (add) {
      map[key].push_back(player);
      return;
    }
    auto at = map.find(key);
    if (at == map.end()) return;
    SFileOwners::Users& users = at->second;
    auto user = std::find(users.begin(), users.end(), player);
    if (user != users.end()) users.erase(user);
    if (users.empty()) map.erase(at);
  };
  auto file = [&](const std::string& path, const XMLDocument::SFileStamp& stamp) {
    change(mOwners->byPath, path);
    change(mOwners->byLowerPath, Lower(path));
    if (stamp.size >= 0) change(mOwners->byFile, FileIdentity(stamp));
  };
  auto record = mFiles.find(player);
  const bool known = record != mFiles.end();
  file(player->gameState.GetPath(), known ? record->second.stamp : XMLDocument::SFileStamp());
  if (known && !record->second.earlierPath.empty()) file(record->second.earlierPath, record->second.earlierStamp);
}

const std::string* CPlayerProfiles::OwnerOfFile(const std::string& path, const std::string& name) {
  for (const SHeldPlayer& h : mHeld)
    if (h.name == name) return &h.name;
  const SFileOwners& owners = Owners();
  // A listed player of another name among a file's users (those `isTheirs`
  // accepts), or a held player (there are few: each is looked at as its file
  // is on disk now).
  auto listed = [&](const std::unordered_map<std::string, SFileOwners::Users>& map, const std::string& key,
                    auto&& isTheirs) -> const std::string* {
    auto at = map.find(key);
    if (at != map.end())
      for (const SPlayer* user : at->second)
        if (user->name != name && isTheirs(*user)) return &user->name;
    return nullptr;
  };
  auto held = [&](auto&& sameFile) -> const std::string* {
    for (const SHeldPlayer& h : mHeld)
      if (sameFile(h.path)) return &h.name;
    return nullptr;
  };
  const auto anyUser = [](const SPlayer&) { return true; };
  if (const std::string* owner = listed(owners.byPath, path, anyUser)) return owner;
  if (const std::string* owner = held([&](const std::string& other) { return other == path; })) return owner;
  // The entry itself, not where a link leads: deleting or replacing a link
  // leaves its target alone.
  const SaveFiles::SPathToLook entry{path, false};
  const XMLDocument::SFileStamp stamp = XMLDocument::StampOf(path, false);
  if (stamp.size >= 0) {
    // The index has the numbers the files had when this run read or wrote
    // them. Another instance of the game may have replaced a file since and
    // its next file taken the number: a match counts only when the two
    // files, held open together, are one now.
    const auto stillTheirs = [&](const SPlayer& user) {
      if (SaveFiles::AreOneFile(entry, {user.gameState.GetPath(), true})) return true;
      const auto record = mFiles.find(&user);
      return record != mFiles.end() && !record->second.earlierPath.empty() &&
             SaveFiles::AreOneFile(entry, {record->second.earlierPath, true});
    };
    if (const std::string* owner = listed(owners.byFile, FileIdentity(stamp), stillTheirs)) return owner;
    if (const std::string* owner = held([&](const std::string& other) {
          return SaveFiles::AreOneFile(entry, {other, false});
        }))
      return owner;
  }
  // Names that differ only in case are one file where the folder ignores case
  // (asked only then: it makes a probe file).
  const std::string lower = Lower(path);
  const std::string* owner = listed(owners.byLowerPath, lower, anyUser);
  if (!owner) owner = held([&](const std::string& other) { return Lower(other) == lower; });
  return owner && DataFolderIgnoresCase() ? owner : nullptr;
}

bool CPlayerProfiles::DataFolderIgnoresCase() const { return SaveFiles::FolderIgnoresCase(GetDataFolder()); }

void CPlayerProfiles::RemoveUnlessUsed(const std::string& path, const std::string& name) {
  if (!mRefusedReason.empty() || OwnerOfFile(path, name)) return;
  std::error_code ec;
  fs::remove(path, ec);
}

std::vector<std::string> CPlayerProfiles::ListedNames(const std::unordered_set<const SPlayer*>& leftOut) const {
  std::vector<std::string> names;
  for (const SPlayer* p : mPlayers)
    if (!leftOut.count(p)) names.push_back(p->name);
  for (const SHeldPlayer& h : mHeld) names.insert(names.begin() + std::min(h.position, names.size()), h.name);
  return names;
}

SPlayer* CPlayerProfiles::GetPlayer(const std::string& name) const {
  const std::string wanted = Lower(name);
  for (SPlayer* p : mPlayers)
    if (Lower(p->name) == wanted) return p;
  return nullptr;
}

SPlayer* CPlayerProfiles::FindExact(const std::string& name) const {
  auto at = mByName.find(name);
  return at != mByName.end() ? at->second.front() : nullptr;
}

bool CPlayerProfiles::SelectPlayerByName(const std::string& name, bool silent) {
  if (name.empty()) {
    mCurrent = nullptr;
    return false;
  }
  SPlayer* p = FindExact(name);
  if (!p) {
    CGameLog::Instance().Warning("No player named \"" + name + "\" to select; the current player is kept");
    return false;
  }
  mCurrent = p;
  SetMusicVolume(p->preferences.musicVolume);
  SetSoundVolume(p->preferences.soundVolume);
  SetVoiceVolume(p->preferences.voiceVolume);
  ApplyWindowMode(p->preferences.fullScreen, silent);
  SetShowCustomCursor(p->preferences.customCursor);
  // A refused switch is remembered as the mode the game really has.
  p->preferences.fullScreen = IsFullScreenNow();
  return false;
}

bool CPlayerProfiles::AddPlayer(const std::string& name) {
  if (FindExact(name)) return false;
  const std::string path = StateFilePath(name);
  if (const std::string* owner = OwnerOfFile(path, name)) {
    CGameLog::Instance().Warning("Player \"" + name + "\" not added: its state file " + path + " is that of player \"" +
                                 *owner + "\"");
    return false;
  }
  // A stale file of an earlier profile of that name is not inherited (no other
  // player uses it, as just seen), nor one of the names earlier versions gave.
  std::error_code ec;
  if (mRefusedReason.empty()) fs::remove(path, ec);
  const std::string earlier =
      (fs::path(GetDataFolder()) / (SaveFiles::EarlierPlayerFileStem(name) + kStateSuffix)).string();
  if (earlier != path) RemoveUnlessUsed(earlier, name);
  auto player = std::make_unique<SPlayer>(name, path);
  player->preferences.fullScreen = IsFullScreenNow();
  player->preferences.musicVolume = GetMusicVolume();
  player->preferences.soundVolume = GetSoundVolume();
  player->preferences.voiceVolume = GetVoiceVolume();
  player->preferences.customCursor = GetShowCustomCursor();
  mPlayers.push_back(player.get());
  mByName[name].push_back(player.get());
  mFiles[player.get()] = SFileRecord();
  IndexFiles(player.get(), true);
  mAllPlayers.push_back(std::move(player));
  return true;
}

bool CPlayerProfiles::DeletePlayer(const std::string& name) {
  SPlayer* p = FindExact(name);
  if (!p) return false;
  IndexFiles(p, false);
  mPlayers.erase(std::find(mPlayers.begin(), mPlayers.end(), p));
  std::vector<SPlayer*>& named = mByName[name];
  named.erase(named.begin());
  if (named.empty()) mByName.erase(name);
  const std::string earlier = mFiles[p].earlierPath;
  mFiles.erase(p);
  // A player of the same name listed twice shares the file: it stays.
  if (!FindExact(name)) {
    RemoveUnlessUsed(p->gameState.GetPath(), name);
    if (!earlier.empty()) RemoveUnlessUsed(earlier, name);
  }
  if (mCurrent && mCurrent->name == name)
    SelectPlayerByName(mPlayers.empty() ? std::string() : mPlayers.front()->name, false);
  return true;
}

void CPlayerProfiles::SetMusicVolume(float v) {
  ApplyVolume(EVolume::Music, v);
  if (mCurrent) mCurrent->preferences.musicVolume = v;
}
void CPlayerProfiles::SetSoundVolume(float v) {
  ApplyVolume(EVolume::Sound, v);
  if (mCurrent) mCurrent->preferences.soundVolume = v;
}
void CPlayerProfiles::SetVoiceVolume(float v) {
  ApplyVolume(EVolume::Voice, v);
  if (mCurrent) mCurrent->preferences.voiceVolume = v;
}

void CPlayerProfiles::SetFullScreen(bool on) {
  WriteSystemIni("Windowed", on ? 0 : 1);
  ApplyWindowMode(on, false);
  if (mCurrent) mCurrent->preferences.fullScreen = on;
}

void CPlayerProfiles::SetWidescreen(bool on) {
  WriteSystemIni("Widescreen", on ? 1 : 0);
  ApplyWidescreen(on);
  if (mCurrent) mCurrent->preferences.widescreen = on;
}

void CPlayerProfiles::SetShowCustomCursor(bool on) {
  ApplyCustomCursor(on);
  if (mCurrent) mCurrent->preferences.customCursor = on;
}

// Loading. Outcomes (the last load result in quotes):
// - no players file: no players, default settings, "";
// - a players file that exists but cannot be opened or read (no permission, a
//   loop of links, an input/output error): no players, default settings, the
//   file kept and nothing saved in this run, "profiles list unreadable";
// - the players file does not parse or fails its checksum (or is refused: a
//   folder or pipe in its place, too large, nested too deep): every file of the
//   data folder (and a folder or pipe in the players file's place) is moved
//   into a new "corrupt-<time>" folder there, no players, "profiles list
//   corrupted";
// - a valid players file without "Profiles": no players, nothing moved,
//   "profiles list corrupted";
// - a player's state file missing, unparsable, refused or failing its checksum:
//   that player is dropped (its file moved aside), the others load, a dropped
//   current player is not selected, "profile corrupted:<name>" of the last such
//   player;
// - a player's state file that exists but cannot be read: that player is held
//   (not in the list, its name kept in the players file, its file kept and not
//   written in this run), "profile unreadable:<name>";
// - a player whose file the load cannot tell (one file that two names lead
//   to, or a file passed over as another name's that no name reads): held as
//   well, its file left as it is, "profile corrupted:<name>".
// Each of these files gets an Error row naming it and saying what is wrong.
// Temporary files that an interrupted save left in the data folder are removed.
bool CPlayerProfiles::LoadProfiles() {
  mLastLoadResult.clear();
  mRefusedReason.clear();
  mHeld.clear();
  mHeldCurrent.clear();
  mPlayersFileRecord = SFileRecord();
  if (const int stale =
          SaveFiles::RemoveStaleTemporaryFiles(GetDataFolder(), fs::path(mPlayersFile).filename().string()))
    CGameLog::Instance().Info("Removed " + std::to_string(stale) +
                              " temporary file(s) that an interrupted save left in " + GetDataFolder());
  const SaveFiles::SCheckedFile users = SaveFiles::ReadCheckedFile(mPlayersFile, "Profiles");
  switch (users.state) {
    case SaveFiles::EFileState::Absent: break;
    case SaveFiles::EFileState::Unreadable:
      mLastLoadResult = "profiles list unreadable";
      mRefusedReason = "the players file " + mPlayersFile + " " + users.why;
      CGameLog::Instance().Error("The players file " + mPlayersFile + " " + users.why +
                                 "; it is kept as it is, and nothing is saved in this run");
      break;
    case SaveFiles::EFileState::Damaged: {
      mLastLoadResult = "profiles list corrupted";
      std::vector<std::string> files = SaveFiles::FilesIn(GetDataFolder());
      // A folder or pipe in the file's place goes too, so that the next save can write the file.
      std::error_code ec;
      if (fs::exists(mPlayersFile, ec) && !fs::is_regular_file(mPlayersFile, ec)) files.push_back(mPlayersFile);
      const std::string aside = SaveFiles::MoveAside(GetDataFolder(), files);
      CGameLog::Instance().Error("The players file " + mPlayersFile + " is damaged (" + users.why +
                                 "); its folder's files were moved to " +
                                 (aside.empty() ? std::string("(nothing moved)") : aside));
      break;
    }
    case SaveFiles::EFileState::Valid: {
      mPlayersFileRecord.bytes = users.bytes;
      mPlayersFileRecord.stamp = users.stamp;
      std::shared_ptr<Element> profiles;
      for (const auto& c : users.root->children)
        if (c->GetName() == "Profiles") profiles = c;
      if (!profiles)
        mLastLoadResult = "profiles list corrupted";
      else
        LoadListedPlayers(*profiles);
      break;
    }
  }
  if (!mCurrent) {
    SetMusicVolume(0.5f);
    SetSoundVolume(0.5f);
    SetVoiceVolume(0.5f);
    ApplyWindowMode(true, false);
    ApplyWidescreen(false);
  }
  return true;
}

void CPlayerProfiles::LoadListedPlayers(const Element& profiles) {
  mPlayers.clear();
  mByName.clear();
  mFiles.clear();
  mOwners.reset();
  mCurrent = nullptr;
  std::string wanted = profiles.GetAttributeString("CurrentPlayer");
  std::vector<std::string> names;
  for (const auto& entry : profiles.children)
    if (entry->GetName() == "Player" && entry->HasAttribute("Name")) names.push_back(entry->GetAttributeString("Name"));

  // Each name's file: its own; when that does not exist, the file the name
  // unchanged would give (when it differs), then the one earlier versions
  // gave. Never a file that another listed name's own or earlier naming
  // gives: a player literally named "Zo%C3%AB" would otherwise read (or take
  // for its left-over) "Zo%C3%AB_state.xml", which earlier versions wrote
  // for "Zo\xC3\xAB".
  struct SFound {
    std::string path;  // where the player is saved
    std::string from;  // the file read
    SaveFiles::SCheckedFile file;
    std::string identity;    // the file read, as the file system knows it
    std::string leftOver;    // an earlier naming's file beside the player's own (a save killed in between)
    std::string passedOver;  // why a file that exists was not looked at (another name's)
    std::string passedOverFile;
  };
  const fs::path folder(GetDataFolder());
  std::vector<std::string> own, earlier;
  // The listed names each path is the own or earlier file of, each name once.
  std::unordered_map<std::string, std::vector<size_t>> givenBy;
  for (size_t i = 0; i < names.size(); ++i) {
    own.push_back(StateFilePath(names[i]));
    earlier.push_back((folder / (SaveFiles::EarlierPlayerFileStem(names[i]) + kStateSuffix)).string());
    for (const std::string* path : {&own[i], &earlier[i]}) {
      std::vector<size_t>& by = givenBy[*path];
      if (std::none_of(by.begin(), by.end(), [&](size_t j) { return names[j] == names[i]; })) by.push_back(i);
    }
  }
  auto isFile = [](const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
  };
  std::vector<SFound> found;
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    SFound f;
    f.path = own[i];
    std::vector<std::string> places = {own[i]};
    auto another = [&](const std::string& place) {
      if (std::find(places.begin(), places.end(), place) != places.end()) return;
      const auto by = givenBy.find(place);
      if (by != givenBy.end())
        for (size_t j : by->second) {
          if (names[j] == name) continue;
          if (f.passedOver.empty() && isFile(place)) {
            f.passedOver = place + " is the file of player \"" + LogSafeText(names[j]) + "\"" +
                           (place == own[j] ? "" : " as earlier versions named it") + ", not taken";
            f.passedOverFile = place;
          }
          return;
        }
      places.push_back(place);
    };
    if (name.find('/') == std::string::npos && name.find('\0') == std::string::npos &&
        name.size() + std::strlen(kStateSuffix) <= 255)
      another((folder / (name + kStateSuffix)).string());
    another(earlier[i]);
    for (const std::string& place : places) {
      if (f.file.state != SaveFiles::EFileState::Absent) {
        // The player's own file was read: one of an earlier naming beside it
        // is what a save killed before removing it left.
        if (isFile(place)) {
          f.leftOver = place;
          break;
        }
        continue;
      }
      f.from = place;
      f.file = SaveFiles::ReadFileUnchecked(place);
      StateFileRead(place);
      if (f.file.state != SaveFiles::EFileState::Absent && place != own[i]) break;
    }
    // Another instance of the game saving meanwhile may have moved the
    // player's file from another naming to its own between the looks (it
    // writes the own file before it removes the other): one more look.
    if (f.file.state == SaveFiles::EFileState::Absent && places.size() > 1) {
      f.file = SaveFiles::ReadFileUnchecked(own[i]);
      StateFileRead(own[i]);
    }
    if (f.file.state == SaveFiles::EFileState::Absent) f.from = own[i];
    f.identity = f.file.stamp.size >= 0 ? FileIdentity(f.file.stamp) : f.from;
    found.push_back(std::move(f));
  }
  // Which names read one file. The numbers (device and inode) a file is read
  // with are its own only while it exists: another instance of the game
  // saving meanwhile renames new files over the ones read, and the numbers
  // it frees go to the files it writes next, so the files of two names read
  // at different moments can carry one number. The files of names that
  // seemed to share one are looked at again, all open at once
  // (SaveFiles::StampsHeldTogether), and only those one file then count as
  // one (numbers of that second look are compared among themselves only).
  {
    std::unordered_map<std::string, std::vector<size_t>> byIdentity;
    for (size_t i = 0; i < found.size(); ++i)
      if (found[i].file.state != SaveFiles::EFileState::Absent) byIdentity[found[i].identity].push_back(i);
    std::vector<size_t> again;
    for (const auto& entry : byIdentity) {
      const std::vector<size_t>& group = entry.second;
      const std::string& first = names[group.front()];
      if (std::any_of(group.begin(), group.end(), [&](size_t i) { return names[i] != first; }))
        again.insert(again.end(), group.begin(), group.end());
    }
    std::vector<SaveFiles::SPathToLook> paths;
    for (size_t i : again) paths.push_back({found[i].from, true});
    const std::vector<XMLDocument::SFileStamp> now = SaveFiles::StampsHeldTogether(paths);
    for (size_t k = 0; k < again.size(); ++k)
      found[again[k]].identity = now[k].size >= 0 ? "again " + FileIdentity(now[k]) : "gone " + found[again[k]].from;
  }
  // Who a file that several names read is given to. Its own name's: the last
  // of them, who saved it last (a file system that ignores case); the same
  // name listed twice shares it. A file that is no reader's own (the same
  // file under another name, as where case is ignored) is given to no one
  // when two names lead to it: nothing tells whose it is.
  struct SReaders {
    size_t lastOwn = SIZE_MAX, last = SIZE_MAX;
    size_t otherName = SIZE_MAX;  // a reader of another name than the last's
    bool severalNames = false;
  };
  std::unordered_map<std::string, SReaders> readers;
  for (size_t i = 0; i < found.size(); ++i) {
    if (found[i].file.state == SaveFiles::EFileState::Absent) continue;
    SReaders& r = readers[found[i].identity];
    if (r.last != SIZE_MAX && names[r.last] != names[i]) {
      r.severalNames = true;
      r.otherName = r.last;
    }
    r.last = i;
    if (found[i].from == own[i]) r.lastOwn = i;
  }

  std::unordered_set<std::string> readFiles;
  for (const SFound& f : found)
    if (f.file.state != SaveFiles::EFileState::Absent) readFiles.insert(f.from);

  std::vector<std::string> corrupted;
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    SFound& f = found[i];
    const std::string shownName = "\"" + LogSafeText(name) + "\"";
    auto drop = [&](const std::string& why) {
      if (name == wanted) wanted.clear();
      mLastLoadResult = "profile corrupted:" + name;
      CGameLog::Instance().Error("The state file of player " + shownName + " " + why + ": " + f.from);
    };
    // A player kept out of this run: its name stays in the players file at
    // its place (and as its current player), its file is neither written nor
    // deleted.
    auto hold = [&](const std::string& file, const std::string& result, const std::string& row) {
      if (name == wanted) {
        mHeldCurrent = name;
        wanted.clear();
      }
      mLastLoadResult = result + name;
      mHeld.push_back({name, file, mPlayers.size() + mHeld.size()});
      CGameLog::Instance().Error("The state file of player " + shownName + " " + row);
    };
    // Whose a file is that the load cannot tell: the player is held, so that
    // the next save keeps it listed and its progress stays where it is.
    const std::string unplaced = "; it is left as it is, and the player stays listed but is left out of this run";
    if (f.file.state == SaveFiles::EFileState::Absent) {
      if (!f.passedOverFile.empty() && !readFiles.count(f.passedOverFile))
        hold(f.passedOverFile, "profile corrupted:",
             "is missing (" + f.passedOver + ", and no other player reads it): " + f.from + unplaced);
      else
        drop("is missing" + (f.passedOver.empty() ? std::string() : " (" + f.passedOver + ")"));
      continue;
    }
    const SReaders& r = readers[f.identity];
    if (r.lastOwn != SIZE_MAX && names[r.lastOwn] != name) {
      hold(f.from, "profile corrupted:",
           "is also that of player \"" + LogSafeText(names[r.lastOwn]) + "\"" +
               (f.from == own[i] ? ", who saved it last" : std::string()) + ": " + f.from + unplaced);
      continue;
    }
    if (r.lastOwn == SIZE_MAX && r.severalNames) {
      const std::string& other = names[r.last] != name ? names[r.last] : names[r.otherName];
      hold(f.from, "profile corrupted:",
           "is also the file player \"" + LogSafeText(other) + "\" leads to: nothing tells whose it is: " + f.from +
               unplaced);
      continue;
    }
    if (f.file.state == SaveFiles::EFileState::Unreadable) {
      hold(f.from,
           "profile unreadable:", f.file.why + ": " + f.from + "; it is kept, and the player is left out of this run");
      continue;
    }
    SaveFiles::CheckReadFile(f.file, "Data");
    if (f.file.state == SaveFiles::EFileState::Damaged) {
      drop("is damaged (" + f.file.why + ")");
      corrupted.push_back(f.from);
      continue;
    }
    auto player = std::make_unique<SPlayer>(name, f.path, f.file.root.get());
    f.file.root.reset();  // one tree at a time
    SFileRecord& record = mFiles[player.get()];
    if (f.from == f.path) {
      record.bytes = std::move(f.file.bytes);
      record.stamp = f.file.stamp;
      record.earlierPath = f.leftOver;
    } else {
      record.earlierPath = f.from;  // saved anew under its own name, then removed
    }
    if (!record.earlierPath.empty()) record.earlierStamp = XMLDocument::StampOf(record.earlierPath);
    mPlayers.push_back(player.get());
    mByName[name].push_back(player.get());
    mAllPlayers.push_back(std::move(player));
  }
  if (!corrupted.empty()) {
    const std::string aside = SaveFiles::MoveAside(GetDataFolder(), corrupted);
    if (!aside.empty()) CGameLog::Instance().Error("Corrupted state files were moved to " + aside);
  }
  if (!wanted.empty()) SelectPlayerByName(wanted, true);
}

void CPlayerProfiles::WriteStateDocument(const SPlayer& player, XMLDocument& doc) {
  Element& root = *doc.GetRootPtr();
  player.gameState.WriteToElement(root);
  player.preferences.Write(root);
  auto checksum = std::make_shared<Element>("Checksum");
  for (const auto& c : root.children)
    if (c->GetName() == "Data") checksum->AddAttribute("Value", SaveFiles::ComputeElementChecksum(c));
  root.AddElement(checksum);
}

void CPlayerProfiles::WritePlayersDocument(const std::vector<std::string>& names, const std::string* current,
                                           XMLDocument& doc) {
  auto profiles = std::make_shared<Element>("Profiles");
  auto checksum = std::make_shared<Element>("Checksum");
  doc.GetRootPtr()->AddElement(profiles);
  doc.GetRootPtr()->AddElement(checksum);
  if (current) profiles->AddAttribute("CurrentPlayer", *current);
  for (const std::string& name : names) {
    auto entry = std::make_shared<Element>("Player");
    entry->AddAttribute("Name", name);
    profiles->AddElement(entry);
  }
  checksum->AddAttribute("Value", SaveFiles::ComputeElementChecksum(profiles));
}

bool CPlayerProfiles::SavePlayers() {
  mLastSave = SSaveOutcome();
  if (!mRefusedReason.empty()) {
    CGameLog::Instance().Error("Nothing is saved in this run: " + mRefusedReason +
                               " at start, and it is kept as it is until the game starts again");
    return false;
  }
  // The state files whose bytes changed since this run read or wrote them,
  // or that changed on disk since; each player's refused or failed alone.
  std::vector<XMLDocument::SFileToWrite> changed;
  std::vector<SPlayer*> changedPlayers;
  std::unordered_set<const SPlayer*> failed;
  auto notSaved = [&](SPlayer* p, const std::string& why) {
    CGameLog::Instance().Error("Cannot save player \"" + LogSafeText(p->name) + "\": " + why);
    mLastSave.notSaved.emplace_back(p->name, why);
    failed.insert(p);
  };
  // Writes the files made so far (the folder synced) and frees their bytes.
  auto writeChanged = [&] {
    try {
      XMLDocument::WriteFilesAtomically(changed);
    } catch (const std::bad_alloc&) {
      // Those not written keep their earlier files (a temporary file left is cleared at the next load).
    }
    for (size_t i = 0; i < changed.size(); ++i) {
      SPlayer* p = changedPlayers[i];
      if (!changed[i].written) {
        notSaved(p,
                 changed[i].error.empty() ? "the game ran out of memory while its file was written" : changed[i].error);
        continue;
      }
      ChangeFileRecord(p, [&](SFileRecord& record) {
        record.bytes = std::move(changed[i].bytes);
        record.stamp = XMLDocument::StampOf(changed[i].path);
      });
    }
    changed.clear();
    changedPlayers.clear();
  };
  for (SPlayer* p : mPlayers) {
    const std::string& path = p->gameState.GetPath();
    // A state too large for the reader is refused before its file is made (a
    // script that keeps adding values to a player would have it take all the
    // memory left, at the end too).
    std::string beyond;
    if (p->gameState.TooLargeToReadBack(&beyond)) {
      notSaved(p, "not written: " + path + " would be " + beyond + " to read back");
      continue;
    }
    // Where memory runs out (the orderly end that follows, or a player grown
    // large), the files made so far are written and their bytes freed, and
    // the player's file is made again alone: every player that can be saved is.
    std::string bytes;
    bool made = false;
    for (int attempt = 0; attempt < 2 && !made; ++attempt) {
      try {
        XMLDocument state("GameState");
        WriteStateDocument(*p, state);
        bytes = state.GetFileBytes();
        made = true;
      } catch (const std::bad_alloc&) {
        if (changed.empty()) break;
        writeChanged();
      }
    }
    if (!made) {
      notSaved(p, "the game ran out of memory while its file was made");
      continue;
    }
    const SFileRecord& record = mFiles[p];
    if (!record.bytes.empty() && record.bytes == bytes && XMLDocument::StampOf(path) == record.stamp) continue;
    std::string error;
    if (!XMLDocument::FitsTheReader(bytes, path, &error)) {
      notSaved(p, error);
      continue;
    }
    XMLDocument::SFileToWrite file;
    file.path = path;
    file.bytes = std::move(bytes);
    changed.push_back(std::move(file));
    changedPlayers.push_back(p);
  }
  // Written before the players file can list them.
  writeChanged();
  // The players file lists every player whose state file is on disk: one not
  // saved now keeps its earlier file (its own, or the one of an earlier naming
  // it was read from, which the next load finds again), and one that has none
  // yet (never saved in this run) is left out, as is its name as the current
  // player.
  std::string error;
  try {
    std::unordered_set<const SPlayer*> leftOut;
    for (const SPlayer* p : failed) {
      if (XMLDocument::StampOf(p->gameState.GetPath()).size >= 0) continue;
      const auto record = mFiles.find(p);
      if (record != mFiles.end() && !record->second.earlierPath.empty() &&
          XMLDocument::StampOf(record->second.earlierPath).size >= 0)
        continue;
      leftOut.insert(p);
    }
    XMLDocument users("Players");
    const std::string* current = mCurrent && !leftOut.count(mCurrent) ? &mCurrent->name
                                 : mCurrent || mHeldCurrent.empty()   ? nullptr
                                                                      : &mHeldCurrent;
    WritePlayersDocument(ListedNames(leftOut), current, users);
    std::string bytes = users.GetFileBytes();
    if (mPlayersFileRecord.bytes.empty() || mPlayersFileRecord.bytes != bytes ||
        XMLDocument::StampOf(mPlayersFile) != mPlayersFileRecord.stamp) {
      if (XMLDocument::WriteDocumentBytes(mPlayersFile, bytes, &error)) {
        mPlayersFileRecord.bytes = std::move(bytes);
        mPlayersFileRecord.stamp = XMLDocument::StampOf(mPlayersFile);
      }
    }
  } catch (const std::bad_alloc&) {
    error = "the game ran out of memory while it was made";  // the earlier file stays
  }
  if (!error.empty()) {
    mLastSave.playersFile = error;
    CGameLog::Instance().Error("Cannot save the players file: " + error);
    return false;
  }
  // Files of earlier namings whose players now have their own files on disk
  // (each removed unless another player uses it, as these files were at the
  // save), then no longer the players' files. A player not saved now keeps it;
  // without memory for it they all stay, for a later save to remove.
  try {
    std::vector<SPlayer*> moved;
    for (SPlayer* p : mPlayers) {
      const std::string& earlier = mFiles[p].earlierPath;
      if (earlier.empty() || failed.count(p)) continue;
      std::error_code ec;
      if (!fs::equivalent(earlier, p->gameState.GetPath(), ec) || ec) RemoveUnlessUsed(earlier, p->name);
      moved.push_back(p);
    }
    for (SPlayer* p : moved) ChangeFileRecord(p, [](SFileRecord& record) { record.earlierPath.clear(); });
  } catch (const std::bad_alloc&) {
  }
  return failed.empty();
}

}  // namespace Orrery
