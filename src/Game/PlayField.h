#pragma once
// The interactive area of a level: holds the level's scene objects by name,
// tracks the object under the mouse with the pixel hit test, turns presses into
// calls of the level script (object pressed, tool applied, button released) and
// carries the held tool's name, the names the hit test skips and a timer.
// Scripts reach it as "play_field". It draws nothing: its objects draw themselves.

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Orrery/Core/Timer/Timer.h"
#include "framework/Entity.h"
#include "platform/core/LiveObject.h"
#include "platform/core/luxTypes.h"
#include "src/Game/ScriptedGameScreen.h"

class CGameObject;
class CTask;

// What a play field needs of its level.
class CPlayFieldLevel {
 public:
  virtual ~CPlayFieldLevel() = default;
  // The screen the play field's objects are registered on (none: not registered).
  virtual Orrery::CGameScreen* GetLevelGameScreen() = 0;
  // The level's script object, to which the play field's callbacks go.
  virtual const CScriptedGameScreen::SScriptObject* GetScriptObject() = 0;
  virtual CScriptedGameScreen* GetPanel() = 0;
  virtual CScriptedGameScreen* GetInventory() = 0;
  // True, with a Warning row, for a find the level ignores: the object is
  // already flying to the panel, or its find is under way. Nothing else of the
  // find runs then.
  virtual bool RefusesFind(CGameObject* object) = 0;
  // The level's bookkeeping of a find (task, flight to the panel). False when
  // the level refused it (RefusesFind, asked again: a script run since, a
  // leave handler, may have found the object): the find's callback is not
  // called then.
  virtual bool OnObjectFound(CGameObject* object) = 0;
};

class CPlayField : public SOLVFramework::CEntity {
 public:
  // Joins the entity list and becomes the script global "play_field".
  explicit CPlayField(CPlayFieldLevel* level);
  // Saves the players (objects are not destroyed here).
  ~CPlayField() override;

  void Update(float dt) override;
  void Render() override {}
  void Stop() override;
  void Go() override;
  void OnChildDestroyed(SOLVFramework::CEntity* destroyed) override;
  // Resumes the movies whose parents run (called by the level when it gains the focus).
  void OnFocusGained() override;
  virtual void OnMouseButton(int button, bool pressed);

  // A new object (angle in degrees); an existing name returns that object with a warning.
  CGameObject* CreateObject(const std::string& name, Orrery::CAnimation* picture, float x, float y, float z,
                            float angle, float hscale, float vscale);
  CGameObject* GetObject(const std::string& name);  // none for a name not held
  bool HasObject(const std::string& name);
  const std::vector<CGameObject*>& GetObjects();
  void RemoveObject(const std::string& name);
  void DeleteObject(const std::string& name);
  CGameObject* FindObjectByPos(const luxVector& point);
  CGameObject* GetObjectUnderMouse() const { return mUnderMouse; }
  // The level, or null once a level that can be deleted is gone.
  CPlayFieldLevel* GetLevel() const { return !mLevelToken || mLevelToken->alive ? mLevel : nullptr; }

  // While the level editor is open on it the level runs on (its update, its
  // timer), but the mouse is the editor's: no object under the mouse, no
  // cursor call, no presses.
  void SetEdited(bool edited) { mEdited = edited; }
  bool IsEdited() const { return mEdited; }

  void SetTool(const std::string& name) { mTool = name; }
  const std::string& GetTool() const { return mTool; }
  // "OnDefaultObjectMouseLeave", the level's bookkeeping, "OnDefaultObjectFound".
  // A script error in the level's bookkeeping is thrown on (CLevelScreen): it
  // belongs to the script that called this. A find the level refuses (the
  // object is already flying to the panel) calls nothing.
  void OnObjectFound(CGameObject* object);
  // A tool found: "OnDefaultToolFound"(object) at once, or at the timer's next
  // update when the level has no script object yet (the name is not used).
  void OnToolFound(const std::string& name, CGameObject* object);

  void IgnoreOnTestPoint(const std::string& name) { mIgnored.insert(name); }
  void DoNotIgnoreOnTestPoint(const std::string& name) { mIgnored.erase(name); }
  bool IsIgnoredOnTestPoint(const std::string& name) const { return mIgnored.count(name) != 0; }
  void IgnoreTaskObjectsOnTestPoint(const CTask& task);
  void DoNotIgnoreTaskObjectsOnTestPoint(const CTask& task);

  // One tracking step of the object under the mouse (also run by every Update).
  void UpdateObjectUnderMouse();
  // The greatest / least screen depth among the held objects; -1 with none.
  float GetMaxObjectZ();
  float GetMinObjectZ();
  Orrery::Timer& GetTimer() { return mTimer; }
  void ShowWrongObjectEffect() {}

  static bool sTrackObjectUnderMouse;

 private:
  template <class... A>
  void Call(const char* callback, const A&... args);
  // Lets go of held objects that were destroyed or deleted by other means.
  void DropGone();
  void Erase(CGameObject* object);
  void Erase(std::size_t position);
  template <class Pick>
  float ObjectZ(Pick pick);

  std::vector<CGameObject*> mObjects;
  std::vector<std::shared_ptr<Orrery::SLifeToken>> mTokens;  // one per object
  std::map<std::string, CGameObject*> mIndex;
  CPlayFieldLevel* mLevel;
  std::shared_ptr<Orrery::SLifeToken> mLevelToken;  // when the level is a live object
  CGameObject* mUnderMouse = nullptr;
  float mLastMouseX = 0.0f, mLastMouseY = 0.0f;
  std::string mTool;
  bool mEdited = false;
  std::set<std::string> mIgnored;
  std::string mOwnerText;  // how script errors name the level (made at the first callback)
  std::set<std::string> mReportedMissing;
  Orrery::Timer mTimer;
};
