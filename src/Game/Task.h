#pragma once
// One entry of a level's task list: the key of its display text and the names
// of the scene objects to find for it. Tasks are values: the level keeps its
// own copies and books every find in them.

#include <set>
#include <string>

#include "platform/core/LiveObject.h"

// A task handed to a script by the level is a checked reference: a level's
// tasks go with the level, and a script still holding one then gets an error.
class CTask : public Orrery::CLiveObject {
 public:
  // Reports on the console when the text table has no text, or an empty text,
  // for the key (an empty key is not checked). The task is made in every case.
  explicit CTask(const std::string& textId);
  CTask(const CTask&) = default;  // no check
  CTask& operator=(const CTask&) = default;

  void AddObject(const std::string& name) { mObjectsToFind.insert(name); }
  bool HasObject(const std::string& name) const { return mObjectsToFind.count(name) != 0; }
  const std::string& GetTextSingular() const { return mTextId; }
  void SetActionObject(const std::string& name, bool on);
  bool HasActionObject() const { return !mActionObjects.empty(); }
  unsigned GetNumberOfObjects() const { return static_cast<unsigned>(mObjectsToFind.size()); }
  // The name leaves the objects to find (when there) and starts flying to the panel.
  void OnObjectFound(const std::string& name);
  // The flight of the name ended.
  void OnObjectReachPanel(const std::string& name) { mFlyingObjects.erase(name); }
  unsigned GetNumberOfObjectsWithFindAnimationPlaying() const { return static_cast<unsigned>(mFlyingObjects.size()); }

  const std::set<std::string>& GetObjectsToFind() const { return mObjectsToFind; }
  const std::set<std::string>& GetFlyingObjects() const { return mFlyingObjects; }

 private:
  std::string mTextId;
  std::set<std::string> mObjectsToFind;
  std::set<std::string> mActionObjects;
  std::set<std::string> mFlyingObjects;
};
