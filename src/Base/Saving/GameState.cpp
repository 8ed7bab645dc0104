#include "src/Base/Saving/GameState.h"

#include <algorithm>

#include "Orrery/Core/Log/GameLog.h"
#include "platform/files/TextConvert.h"
#include "src/Base/Saving/SaveFiles.h"

namespace Orrery {

using Element = XMLDocument::XMLElement;

const std::string CGameState::kDefaultTag = "Default";

bool CGameState::CGameStateRecord::HasValue(const std::string& value) const {
  return std::find(mValues.begin(), mValues.end(), value) != mValues.end();
}

CGameState::CGameState(const std::string& path) : mPath(path) { Load(path); }

CGameState::CGameState(const std::string& path, const Element* loadedRoot) : mPath(path) {
  if (loadedRoot) ReadFromRoot(*loadedRoot);
}

void CGameState::AddState(const std::string& name, const std::string& value, const std::string& tag) {
  mTags[tag][name].mValues.push_back(value);
}

void CGameState::SetState(const std::string& name, const std::string& value, const std::string& tag) {
  Record* rec = FindState(name, tag);
  if (!rec) {
    AddState(name, value, tag);
    return;
  }
  if (rec->GetSize() == 1) {
    rec->mValues[0] = value;
    return;
  }
  // A caller error: the record stays as it is.
  CGameLog::Instance().WriteMarkup(
      ELogLevel::Error, "Assertion failed: (rec.GetSize() == 1)<br>" +
                            CGameLog::Escape("src/Base/Saving/GameState(" + std::to_string(__LINE__) + ") " +
                                             __PRETTY_FUNCTION__ + ": state \"" + name + "\" of tag \"" + tag +
                                             "\" holds " + std::to_string(rec->GetSize()) + " values"));
}

bool CGameState::HasState(const std::string& name, const std::string& tag) const {
  auto t = mTags.find(tag);
  return t != mTags.end() && t->second.count(name) != 0;
}

CGameState::Record* CGameState::FindState(const std::string& name, const std::string& tag) {
  auto t = mTags.find(tag);
  if (t == mTags.end()) return nullptr;
  auto s = t->second.find(name);
  return s == t->second.end() ? nullptr : &s->second;
}

void CGameState::RemoveState(const std::string& name, const std::string& tag) { mTags[tag].erase(name); }

bool CGameState::RemoveStateValue(const std::string& name, const std::string& value, const std::string& tag) {
  Record* rec = FindState(name, tag);
  if (!rec) return false;
  auto& v = rec->mValues;
  v.erase(std::remove(v.begin(), v.end(), value), v.end());
  if (v.empty()) RemoveState(name, tag);
  return true;
}

void CGameState::Clear(const std::string& tag) {
  if (tag.empty()) {
    mTags.clear();
  } else {
    mTags[tag].clear();
  }
}

namespace {

// What saves of this file that were killed left beside it goes (the folder
// would fill with them, one a kill): a later save or load removes them.
void RemoveStaleTemporaryFiles(const std::string& path, const std::string& diskPath) {
  if (const int removed = XMLDocument::RemoveStaleTemporaryFilesOf(diskPath))
    CGameLog::Instance().Info("Removed " + std::to_string(removed) + " temporary file(s) that an interrupted save of " +
                              LogSafeText(path) + " left");
}

}  // namespace

bool CGameState::Load(const std::string& path) {
  const std::string diskPath = XMLDocument::ResolvePath(path);
  RemoveStaleTemporaryFiles(path, diskPath);
  std::string bytes, why;
  const int error = XMLDocument::ReadFileBytes(diskPath, bytes, why);
  if (error != 0) {
    // A missing file is the script's to handle; one that is there but cannot
    // be read, or that the reader refuses outright (a folder, too large), is
    // worth a row.
    if (error != 2) CGameLog::Instance().Warning("Game state not loaded from " + LogSafeText(path) + ": " + why);
    return false;
  }
  XMLDocument doc("");
  if (!doc.LoadFromMemory(bytes.data(), bytes.size())) {
    // A file written with nothing escaped (a quote inside a value) is not XML:
    // read in that plain form.
    XMLDocument plain("");
    if (!plain.LoadUnescaped(bytes.data(), bytes.size(), &SaveFiles::SaveFileAttributes())) {
      if (doc.GetErrorId() == XMLDocument::kErrorTooDeep || doc.GetErrorId() == XMLDocument::kErrorTooLarge)
        CGameLog::Instance().Warning("Game state not loaded from " + LogSafeText(path) + ": " + doc.GetErrorText());
      return false;
    }
    doc = plain;
  }
  ReadFromRoot(*doc.GetRootPtr());
  return true;
}

void CGameState::ReadFromRoot(const Element& root) {
  mTags.clear();
  const Element* data = nullptr;
  for (const auto& c : root.children) {
    if (c->GetName() == "Data") {
      data = c.get();
      break;
    }
  }
  if (!data) return;
  for (const auto& tags : data->children) {
    if (tags->GetName() != "Tags") continue;
    for (const auto& tagElement : tags->children) {
      // Elements lacking a name or value were never written by us: skipped.
      if (!tagElement->HasAttribute("Name")) continue;
      const std::string tag = tagElement->GetAttributeString("Name");
      for (const auto& state : tagElement->children) {
        if (!state->HasAttribute("Name") || !state->HasAttribute("Value")) continue;
        AddState(state->GetAttributeString("Name"), state->GetAttributeString("Value"), tag);
      }
    }
  }
}

size_t CGameState::WrittenBytesAtLeast() const {
  // The lines every tag and every value takes in the file, as the writer lays
  // them out below "GameState" and "Data" and "Tags" (CR LF line ends), with
  // nothing escaped. An empty tag is one line:
  //             <Tag Name="..."/>
  // and each value one line of its own, its state's name repeated:
  //                 <State Name="..." Value="..."/>
  // Escaping, a tag's closing line and the rest of the file only add to it.
  constexpr size_t kTagLine = 12 + sizeof("<Tag Name=\"\"/>") - 1 + 2;
  constexpr size_t kValueLine = 16 + sizeof("<State Name=\"\" Value=\"\"/>") - 1 + 2;
  size_t bytes = 0;
  for (const auto& [tagName, states] : mTags) {
    bytes += kTagLine + tagName.size();
    for (const auto& [name, rec] : states) {
      bytes += rec.mValues.size() * (kValueLine + name.size());
      for (const auto& value : rec.mValues) bytes += value.size();
    }
  }
  return bytes;
}

size_t CGameState::WrittenElementsAtLeast() const {
  size_t elements = 3;
  for (const auto& [tagName, states] : mTags) {
    elements += 1;
    for (const auto& [name, rec] : states) elements += rec.mValues.size();
  }
  return elements;
}

bool CGameState::TooLargeToReadBack(std::string* why) const {
  // A value's line (43 bytes at least) is longer than 8 MB shared among as
  // many elements as the reader takes (34 bytes each), and holds two
  // attributes: a state of values passes 8 MB before either bound. A tag's
  // line may be shorter (28 bytes), so a great many tags can reach the bound
  // on elements within 8 MB.
  std::string beyond;
  if (WrittenBytesAtLeast() > XMLDocument::kMaxFileBytes)
    beyond = "larger than " + std::to_string(XMLDocument::kMaxFileBytes >> 20) + " MB";
  else if (WrittenElementsAtLeast() > XMLDocument::kMaxNodes)
    beyond = "too many nodes or attributes";
  if (beyond.empty()) return false;
  if (why) *why = beyond;
  return true;
}

std::shared_ptr<Element> CGameState::WriteToElement(Element& parent) const {
  auto data = std::make_shared<Element>("Data");
  auto tags = std::make_shared<Element>("Tags");
  data->AddElement(tags);
  for (const auto& [tagName, states] : mTags) {
    auto tag = std::make_shared<Element>("Tag");
    tag->AddAttribute("Name", tagName);
    for (const auto& [name, rec] : states) {
      for (const auto& value : rec.mValues) {
        auto state = std::make_shared<Element>("State");
        state->AddAttribute("Name", name);
        state->AddAttribute("Value", value);
        tag->AddElement(state);
      }
    }
    tags->AddElement(tag);
  }
  parent.AddElement(data);
  return data;
}

bool CGameState::Save(const std::string& path) const {
  const std::string diskPath = XMLDocument::ResolvePath(path);
  RemoveStaleTemporaryFiles(path, diskPath);
  // A refusal is a row (a script's "Save" returns nothing): the file stays as it was.
  const auto refused = [&](const std::string& why) {
    CGameLog::Instance().Warning("Game state not saved to " + LogSafeText(path) + ": " + LogSafeText(why, 1024) +
                                 "; the file is left as it was");
    return false;
  };
  // A file the reader would refuse is not made at all (the writer refuses it
  // too, but only once it is made, which a state grown without end would take
  // all the memory for).
  std::string beyond;
  if (TooLargeToReadBack(&beyond)) return refused("not written: it would be " + beyond + " to read back");
  XMLDocument doc("GameState");
  WriteToElement(*doc.GetRootPtr());
  std::string error;
  if (!doc.SaveFile(diskPath, &error)) return refused(error);
  return true;
}

}  // namespace Orrery
