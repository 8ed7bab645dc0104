#pragma once
// The level editor's host in the running game: an entity attached to the edited
// scene that owns the editor, turns the frame's mouse into the editor's presses,
// releases and drags (over the scene's objects, the pixel hit test) and runs its
// per-frame input. While it is open a play field hears no mouse (no object
// under it, no presses), so a click selects an object instead of finding it;
// the level runs on (its update and timer, effectors, physics). The host goes
// away with its scene. Input typed into a shown developer console does not reach it.
//
// The developer console's "edit" command of the sample game opens and closes it
// through the script functions "OpenLevelEditor", "CloseLevelEditor" and
// "IsLevelEditorOpen".

#include <memory>
#include <string>

#include "framework/Entity.h"
#include "src/Editor/LevelEditor.h"

class CLevelEditorHost : public SOLVFramework::CEntity {
 public:
  // Joins the scene entity's list, attached to it, and switches the editor on.
  CLevelEditorHost(std::unique_ptr<CLevelEditor> editor, SOLVFramework::CEntity* scene, CPlayField* field);
  // Switches the editor off when its scene is still there and Close did not.
  ~CLevelEditorHost() override;

  void Update(float dt) override;
  void Render() override {}

  // Switches the editor off and destroys the host.
  void Close();
  CLevelEditor& GetEditor() { return *mEditor; }

 private:
  void SwitchOff();

  std::unique_ptr<CLevelEditor> mEditor;
  Orrery::CLiveHandle<CPlayField> mField;
  bool mHeld = false;
  bool mSwitchedOff = false;  // SwitchOff ran (it runs once)
  float mLastX = 0.0f, mLastY = 0.0f;
};

// Opens the editor on the current screen: a level's play field, or else a game
// screen's own objects. The result is a line for the console: what is edited,
// or why nothing is.
std::string OpenLevelEditor();
// Closes the open editor; false when none is open.
bool CloseLevelEditor();
bool IsLevelEditorOpen();
// The open editor's host, or none.
CLevelEditorHost* GetLevelEditorHost();
