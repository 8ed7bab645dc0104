// The players file and a player's state file, as the loader reads them: the
// bytes before the first zero byte are the players file, the rest the state
// file. Both are checked against their checksums, in the escaped form and in
// the plain form (nothing escaped); whatever they hold (checksum or not) is
// then saved the way the game saves it, and what was saved must read back
// equal with a valid checksum.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Orrery/Saving/XMLDocument.h"
#include "src/Base/Saving/Players.h"
#include "src/Base/Saving/SaveFiles.h"

using Orrery::CPlayerProfiles;
using Orrery::SPlayer;
using Orrery::SPlayerPreferences;
using Orrery::XMLDocument;
namespace SaveFiles = Orrery::SaveFiles;

namespace {

// What the game writes, read back as the loader reads it (without a file).
bool ReadBack(const XMLDocument& written, XMLDocument& back, const char* mainElement) {
  const std::string bytes = written.GetFileBytes();
  return back.LoadFromMemory(bytes.data(), bytes.size()) && !SaveFiles::IsChecksumCorrupted(back, mainElement);
}

bool Same(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

bool SamePreferences(const SPlayerPreferences& a, const SPlayerPreferences& b) {
  return Same(a.musicVolume, b.musicVolume) && Same(a.soundVolume, b.soundVolume) &&
         Same(a.voiceVolume, b.voiceVolume) && a.fullScreen == b.fullScreen && a.widescreen == b.widescreen &&
         a.customWidescreen == b.customWidescreen && a.customCursor == b.customCursor;
}

bool SameStates(const SPlayer& a, const SPlayer& b) {
  const auto& x = a.gameState.GetTags();
  const auto& y = b.gameState.GetTags();
  if (x.size() != y.size()) return false;
  for (auto i = x.begin(), j = y.begin(); i != x.end(); ++i, ++j) {
    if (i->first != j->first || i->second.size() != j->second.size()) return false;
    for (auto s = i->second.begin(), t = j->second.begin(); s != i->second.end(); ++s, ++t)
      if (s->first != t->first || s->second.Values() != t->second.Values()) return false;
  }
  return true;
}

// The tree the loader takes: a checked file's, else what the XML reader makes
// of the bytes (checksum or not).
std::shared_ptr<XMLDocument::XMLElement> Read(const char* data, size_t size, const char* mainElement) {
  const SaveFiles::SCheckedFile checked = SaveFiles::CheckFileBytes(std::string(data, size), mainElement);
  if (checked.state == SaveFiles::EFileState::Valid) {
    // A plain reading gives back every byte it read.
    if (checked.plainForm) {
      std::string lf;
      for (size_t i = 0; i < size; ++i)
        if (!(data[i] == '\r' && i + 1 < size && data[i + 1] == '\n')) lf += data[i];
      const std::string again = checked.root->GetString("", XMLDocument::Escaping::None);
      if (lf.compare(0, again.size(), again) != 0 || lf.find_first_not_of(" \t\r\n", again.size()) != std::string::npos)
        __builtin_trap();
    }
    return checked.root;
  }
  XMLDocument doc("");
  return doc.LoadFromMemory(data, size) ? doc.GetRootPtr() : nullptr;
}

void PlayersFile(const char* data, size_t size) {
  const auto read = Read(data, size, "Profiles");
  if (!read) return;
  std::shared_ptr<XMLDocument::XMLElement> profiles;
  for (const auto& c : read->children)
    if (c->GetName() == "Profiles") profiles = c;
  if (!profiles) return;
  std::vector<std::string> names;
  for (const auto& entry : profiles->children)
    if (entry->GetName() == "Player" && entry->HasAttribute("Name")) names.push_back(entry->GetAttributeString("Name"));
  const bool hasCurrent = profiles->HasAttribute("CurrentPlayer");
  const std::string current = profiles->GetAttributeString("CurrentPlayer");

  XMLDocument saved("Players");
  CPlayerProfiles::WritePlayersDocument(names, hasCurrent ? &current : nullptr, saved);
  XMLDocument back("");
  if (!ReadBack(saved, back, "Profiles")) __builtin_trap();
  const auto& root = *back.GetRootPtr();
  if (root.children.empty() || root.children[0]->GetName() != "Profiles") __builtin_trap();
  const auto& again = *root.children[0];
  if (again.HasAttribute("CurrentPlayer") != hasCurrent || again.GetAttributeString("CurrentPlayer") != current)
    __builtin_trap();
  if (again.children.size() != names.size()) __builtin_trap();
  for (size_t i = 0; i < names.size(); ++i)
    if (again.children[i]->GetAttributeString("Name") != names[i]) __builtin_trap();
}

void StateFile(const char* data, size_t size) {
  const auto root = Read(data, size, "Data");
  if (!root) return;
  const SPlayer player("fuzz", "fuzz_state.xml", root.get());

  XMLDocument saved("GameState");
  CPlayerProfiles::WriteStateDocument(player, saved);
  XMLDocument back("");
  if (!ReadBack(saved, back, "Data")) __builtin_trap();
  const SPlayer again("fuzz", "fuzz_state.xml", back.GetRootPtr().get());
  if (!SameStates(player, again) || !SamePreferences(player.preferences, again.preferences)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  const void* zero = std::memchr(text, 0, size);
  const size_t split = zero ? static_cast<size_t>(static_cast<const char*>(zero) - text) : size;
  PlayersFile(text, split);
  if (split < size) StateFile(text + split + 1, size - split - 1);
  return 0;
}
