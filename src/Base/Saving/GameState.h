#pragma once
// A player's progress as the scripts see it: named string values grouped under
// tags. The engine stores names and values without interpreting them. A state
// holds at least one value (removing its last value removes the state); a tag may
// be empty. Tags and names are kept in ascending byte order, which is also the
// order they are written in.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Orrery/Saving/XMLDocument.h"
#include "platform/core/LiveObject.h"

namespace Orrery {

// Scripts hold states (a player's "gameState", their own "CGameState"): a live
// object, as each of its records is.
class CGameState : public CLiveObject {
 public:
  // The tag used when none is named ("Default"; the script global DEFAULT_TAG_NAME).
  static const std::string kDefaultTag;

  // The values of one state, in the order they were added; duplicates allowed.
  // A script holds the stored record itself (GetState: adding to it changes
  // the state), so it is a live object: once the state lets it go (RemoveState,
  // Clear, Load, the state's assignment or deletion), a script's use of it is
  // the deleted-object error, never a read of freed memory.
  class CGameStateRecord : public CLiveObject {
   public:
    void AddValue(const std::string& value) { mValues.push_back(value); }
    bool HasValue(const std::string& value) const;
    int GetSize() const { return static_cast<int>(mValues.size()); }
    // Index below GetSize(); callers check it (scripts get an error).
    const std::string& Get(int index) const { return mValues[static_cast<size_t>(index)]; }
    const std::vector<std::string>& Values() const { return mValues; }

   private:
    friend class CGameState;
    std::vector<std::string> mValues;
  };

  using Record = CGameStateRecord;
  using Tag = std::map<std::string, Record>;

  CGameState() = default;
  // Records the path and loads the file when it can be read.
  explicit CGameState(const std::string& path);
  // Records the path and takes the states of an already loaded document's root
  // (none: empty).
  CGameState(const std::string& path, const XMLDocument::XMLElement* loadedRoot);

  // Takes the other state's tags and states; the path stays this state's own.
  void AssignStates(const CGameState& other) { mTags = other.mTags; }

  void AddState(const std::string& name, const std::string& value, const std::string& tag = kDefaultTag);
  // For single-valued states: creates or replaces the value. A state with several
  // values is left alone and an Error row is logged.
  void SetState(const std::string& name, const std::string& value, const std::string& tag = kDefaultTag);
  bool HasState(const std::string& name, const std::string& tag = kDefaultTag) const;
  // The stored record, or null when the state does not exist.
  Record* FindState(const std::string& name, const std::string& tag = kDefaultTag);
  // Removes the state; the tag is created (empty) when it was missing.
  void RemoveState(const std::string& name, const std::string& tag = kDefaultTag);
  // Removes every value equal to `value`; the state goes with its last value.
  // Returns false (and changes nothing) when the state does not exist.
  bool RemoveStateValue(const std::string& name, const std::string& value, const std::string& tag = kDefaultTag);
  // Empty tag: everything; otherwise empties that tag (creating it).
  void Clear(const std::string& tag = std::string());

  const std::string& GetPath() const { return mPath; }
  const std::map<std::string, Tag>& GetTags() const { return mTags; }

  // Replaces the content by the file's states; false (nothing changed) when the
  // file is missing or cannot be read or parsed (a Warning row when it exists
  // but cannot be read, or the reader refuses it: a folder, too large, nested
  // too deep). A file that is not XML is read in the plain form (nothing
  // escaped, XMLDocument::LoadUnescaped).
  bool Load(const std::string& path);
  // Fills the state from a loaded document's root ("Data"/"Tags"/...).
  void ReadFromRoot(const XMLDocument::XMLElement& root);
  // Writes a "GameState" file holding only the states (no preferences, no checksum).
  bool Save(const std::string& path) const;
  // The bytes a file of this state holds at the least: each tag's line and
  // each value's line, with its markup, indentation and line end, the tag
  // names, the state names (one per value) and the values. Known without
  // writing the file, so a state too large for the reader is refused before
  // its file takes memory.
  size_t WrittenBytesAtLeast() const;
  // The elements such a file holds at the least: one a tag, one a value, and
  // "GameState", "Data" and "Tags".
  size_t WrittenElementsAtLeast() const;
  // Whether a file of this state would be beyond what the reader takes (by
  // the two counts above, XMLDocument's bounds), and why ("larger than 8 MB",
  // "too many nodes or attributes", as XMLDocument::FitsTheReader says it);
  // nothing of the file is made.
  bool TooLargeToReadBack(std::string* why = nullptr) const;
  // Appends "Data" with "Tags" to the parent; returns the "Data" element.
  std::shared_ptr<XMLDocument::XMLElement> WriteToElement(XMLDocument::XMLElement& parent) const;

 private:
  std::map<std::string, Tag> mTags;
  std::string mPath;
};

}  // namespace Orrery
