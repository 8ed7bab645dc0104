#pragma once
// The level editor: a development overlay for arranging a scene's objects by
// hand. A click selects an object; handles around it move, resize and rotate it
// with the mouse; a panel of buttons nudges it by a pixel, changes its depth by
// one and turns it by a degree; the mouse wheel changes its depth. Every object
// touched is recorded first, so the changes can be undone one at a time
// (Ctrl+Z) or all at once (the reset button, Ctrl+R). The editor builds its
// handles, buttons and labels as objects of the edited scene, all named "ed_...",
// and removes them when it is switched off. It saves nothing: the changes live
// in the running scene only.
//
// The edited scene is a level's play field or a game screen's own objects. A
// host (see LevelEditorHost.h) creates the editor, forwards the mouse and
// switches it on. Every object the editor remembers (the selection, the undo
// steps, its own controls) is held weakly: an object deleted meanwhile is never
// written to.

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "gui/Listeners.h"
#include "platform/core/LiveObject.h"

class CPlayField;

namespace SOLVFramework {
class CEntity;
}

namespace Orrery {
class CAnimation;
class CGameObjectBase;
class CGameScreen;
class CTextEntity;
}  // namespace Orrery

// What the editor needs of the scene it edits.
class CEditedScene {
 public:
  virtual ~CEditedScene() = default;
  // The scene's entity; null once it has gone.
  virtual SOLVFramework::CEntity* Entity() const = 0;
  // A new object of the scene at (x, y) with depth z, angle 0 and scale 1; it owns the picture.
  virtual Orrery::CGameObjectBase* CreateObject(const std::string& name, Orrery::CAnimation* picture, float x, float y,
                                                float z) = 0;
  // Removes and destroys the named object; nothing when the scene holds none.
  virtual void DeleteObject(const std::string& name) = 0;
  // The greatest screen depth of the scene's objects, -1 without any.
  virtual float MaxObjectZ() = 0;
  // The hit test skips this name from now on.
  virtual void IgnoreOnTestPoint(const std::string& name) = 0;
  // The scene's object under the screen point (the pixel hit test), or none.
  virtual Orrery::CGameObjectBase* ObjectAt(float x, float y) = 0;
};

std::unique_ptr<CEditedScene> MakeEditedScene(CPlayField* field);
std::unique_ptr<CEditedScene> MakeEditedScene(Orrery::CGameScreen* screen);

class CLevelEditor : public SOLVFramework::CButtonListener {
 public:
  enum EDragMode { kNoDrag = 0, kMove = 1, kSize = 2, kRotate = 3, kMovePanel = 4 };
  // Undo steps kept; older ones are dropped.
  static constexpr std::size_t kMaxUndoSteps = 200;

  explicit CLevelEditor(std::unique_ptr<CEditedScene> scene);
  ~CLevelEditor() override;
  CLevelEditor(const CLevelEditor&) = delete;
  CLevelEditor& operator=(const CLevelEditor&) = delete;

  // On: builds the panel, handles, buttons and labels above the scene's
  // topmost object. Off: removes them. The selection, the undo steps and the
  // edited names stay.
  void SetEnabled(bool on);
  bool IsEnabled() const { return mEnabled; }

  // A mouse-button press or release over a scene object (the object may be
  // none for a release: every release ends a drag). The mouse position is the
  // frame's (Orrery::GuiInput).
  void OnObjectMouseButton(bool pressed, Orrery::CGameObjectBase* object);
  // The mouse moved to (x, y) with the button held.
  void OnMouseDrag(float x, float y);
  // Once per frame while on: the wheel, Ctrl+Z (undo one step; not while
  // dragging) and Ctrl+R (undo all).
  void UpdateInput();
  // The editor's buttons.
  void ButtonPress(const std::string& name) override;
  // Places the handles around the selection and shows its values.
  void UpdateHandles();
  // Restores every recorded step, newest first.
  void UndoAll();

  // The selection; none when nothing was selected or the object has gone.
  Orrery::CGameObjectBase* GetSelection() const;
  int GetDragMode() const { return mDragMode; }
  std::size_t GetUndoCount() const { return mUndo.size(); }
  const std::vector<std::string>& GetEditedNames() const { return mEditedNames; }
  CEditedScene& GetScene() { return *mScene; }
  // The label with the selected object's name (none while the editor is off).
  Orrery::CTextEntity* GetNameLabel() const;

 private:
  struct SSnapshot {
    Orrery::CLiveHandle<Orrery::CGameObjectBase> object;
    float x, y, scaleX, scaleY, angle;
  };
  using ObjectRef = Orrery::CLiveHandle<Orrery::CGameObjectBase>;
  using TextRef = Orrery::CLiveHandle<Orrery::CTextEntity>;

  // Records the selection once per selection: one undo step, its name listed.
  void Record();
  static void Restore(const SSnapshot& step);
  // A live object, or none (deleted, or destroyed and waiting for deletion).
  template <class T>
  static T* Live(const Orrery::CLiveHandle<T>& ref);
  Orrery::CGameObjectBase* MakeControl(const std::string& name, Orrery::CAnimation* picture, float x, float y, float z);
  void MakeButton(const std::string& name, const std::string& picture, float x, float y, float z);
  void MakeValueLabel(int index, const std::string& name, float x, float y);
  void ShowValue(int index, const std::string& text);
  void PlaceHandles(float left, float top, float right, float bottom, float cx, float cy);

  std::unique_ptr<CEditedScene> mScene;
  bool mEnabled = false;
  ObjectRef mControlBase;
  ObjectRef mSelection;
  TextRef mNameLabel;
  TextRef mValueLabels[4];                 // x, y, depth, angle
  ObjectRef mSizers[4], mMover, mRotator;  // the handles
  float mGrabX = 0, mGrabY = 0;
  float mPressScaleX = 0, mPressScaleY = 0;
  float mPressAngle = 0;
  int mDragMode = kNoDrag;
  struct SControl {
    std::string name;
    ObjectRef object;
  };
  std::vector<SControl> mCreatedControls;
  std::deque<std::unique_ptr<SSnapshot>> mUndo;  // newest last
  bool mRecorded = false;
  std::vector<std::string> mEditedNames;
};
