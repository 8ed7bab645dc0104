#include "src/Base/Saving/Players.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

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
  return (fs::path(GetDataFolder()) / (SaveFiles::PlayerFileStem(name) + "_state.xml")).string();
}

SPlayer* CPlayerProfiles::GetPlayer(const std::string& name) const {
  const std::string wanted = Lower(name);
  for (SPlayer* p : mPlayers)
    if (Lower(p->name) == wanted) return p;
  return nullptr;
}

SPlayer* CPlayerProfiles::FindExact(const std::string& name) const {
  for (SPlayer* p : mPlayers)
    if (p->name == name) return p;
  return nullptr;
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
  std::error_code ec;
  fs::remove(path, ec);  // a stale file of an earlier profile of that name is not inherited
  auto player = std::make_unique<SPlayer>(name, path);
  player->preferences.fullScreen = IsFullScreenNow();
  player->preferences.musicVolume = GetMusicVolume();
  player->preferences.soundVolume = GetSoundVolume();
  player->preferences.voiceVolume = GetVoiceVolume();
  player->preferences.customCursor = GetShowCustomCursor();
  mPlayers.push_back(player.get());
  mAllPlayers.push_back(std::move(player));
  return true;
}

bool CPlayerProfiles::DeletePlayer(const std::string& name) {
  SPlayer* p = FindExact(name);
  if (!p) return false;
  mPlayers.erase(std::find(mPlayers.begin(), mPlayers.end(), p));
  std::error_code ec;
  fs::remove(p->gameState.GetPath(), ec);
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
//   player.
// Each damaged file gets an Error row naming it and saying what is wrong.
bool CPlayerProfiles::LoadProfiles() {
  mLastLoadResult.clear();
  XMLDocument users("");
  users.LoadFile(mPlayersFile);
  if (users.GetErrorId() != 2) {
    if (SaveFiles::IsChecksumCorrupted(users, "Profiles")) {
      mLastLoadResult = "profiles list corrupted";
      std::vector<std::string> files = SaveFiles::FilesIn(GetDataFolder());
      // A folder or pipe in the file's place goes too, so that the next save can write the file.
      if (users.GetErrorId() == XMLDocument::kErrorNotAFile) files.push_back(mPlayersFile);
      const std::string aside = SaveFiles::MoveAside(GetDataFolder(), files);
      CGameLog::Instance().Error("The players file " + mPlayersFile + " is damaged (" + SaveFiles::DamageReason(users) +
                                 "); its folder's files were moved to " +
                                 (aside.empty() ? std::string("(nothing moved)") : aside));
    } else {
      std::shared_ptr<Element> profiles;
      for (const auto& c : users.GetRootPtr()->children)
        if (c->GetName() == "Profiles") profiles = c;
      if (!profiles) {
        mLastLoadResult = "profiles list corrupted";
      } else {
        mPlayers.clear();
        mCurrent = nullptr;
        std::string wanted = profiles->GetAttributeString("CurrentPlayer");
        std::vector<std::string> corrupted;
        for (const auto& entry : profiles->children) {
          if (entry->GetName() != "Player" || !entry->HasAttribute("Name")) continue;
          const std::string name = entry->GetAttributeString("Name");
          const std::string path = StateFilePath(name);
          XMLDocument state("");
          state.LoadFile(path);
          const bool missing = state.GetErrorId() == 2;
          if (missing || SaveFiles::IsChecksumCorrupted(state, "Data")) {
            if (name == wanted) wanted.clear();
            mLastLoadResult = "profile corrupted:" + name;
            if (!missing) corrupted.push_back(path);
            CGameLog::Instance().Error("The state file of player \"" + LogSafeText(name) + "\" " +
                                       (missing ? "is missing or unreadable (" : "is damaged (") +
                                       SaveFiles::DamageReason(state) + "): " + path);
            continue;
          }
          auto player = std::make_unique<SPlayer>(name, path, state.GetRootPtr().get());
          mPlayers.push_back(player.get());
          mAllPlayers.push_back(std::move(player));
        }
        if (!corrupted.empty()) {
          const std::string aside = SaveFiles::MoveAside(GetDataFolder(), corrupted);
          if (!aside.empty()) CGameLog::Instance().Error("Corrupted state files were moved to " + aside);
        }
        if (!wanted.empty()) SelectPlayerByName(wanted, true);
      }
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
  bool ok = true;
  std::vector<std::string> names;
  for (SPlayer* p : mPlayers) {
    names.push_back(p->name);
    XMLDocument state("GameState");
    WriteStateDocument(*p, state);
    std::string error;
    if (!state.SaveFile(p->gameState.GetPath(), &error, false)) {
      CGameLog::Instance().Error("Cannot save player \"" + LogSafeText(p->name) + "\": " + error);
      ok = false;
    }
  }
  // The state files' renames reach the disk before the players file can list them.
  XMLDocument::SyncFolder(GetDataFolder());
  if (!ok) {
    // The players file on disk still matches the state files it lists.
    CGameLog::Instance().Error("The players file was not rewritten: " + mPlayersFile);
    return false;
  }
  XMLDocument users("Players");
  WritePlayersDocument(names, mCurrent ? &mCurrent->name : nullptr, users);
  std::string error;
  if (!users.SaveFile(mPlayersFile, &error)) {
    CGameLog::Instance().Error("Cannot save the players file: " + error);
    return false;
  }
  return true;
}

}  // namespace Orrery
