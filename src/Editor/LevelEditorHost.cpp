#include "src/Editor/LevelEditorHost.h"

#include "Orrery/Engine/AutoRegisterEntity.h"
#include "Orrery/Engine/Console.h"
#include "Orrery/Engine/GameObjectBase.h"
#include "gui/GuiInput.h"
#include "screens/GameScreen.h"
#include "src/Base/GameManager/GameManager.h"
#include "src/Game/LevelScreen.h"
#include "src/Game/PlayField.h"

namespace {

Orrery::CLiveHandle<CLevelEditorHost> gOpenHost;

bool ConsoleShown() {
  Orrery::CConsole* console = Orrery::CConsole::InstanceIfCreated();
  return console && console->IsVisible();
}

}  // namespace

CLevelEditorHost::CLevelEditorHost(std::unique_ptr<CLevelEditor> editor, SOLVFramework::CEntity* scene,
                                   CPlayField* field)
    : mEditor(std::move(editor)), mField(field) {
  SetName("level_editor");
  if (Orrery::QueueIntoEntityList(this)) OnAddedToEngine();
  AttachTo(scene);
  // The level runs on while its objects are edited; only the mouse is the editor's.
  if (field) field->SetEdited(true);
  Orrery::GuiInput().GetFrameMouse(mLastX, mLastY);
  mEditor->SetEnabled(true);
}

CLevelEditorHost::~CLevelEditorHost() { SwitchOff(); }

void CLevelEditorHost::SwitchOff() {
  // Once: Close switches off, and the host's deletion (a frame later) must not
  // switch off again, or it takes the play field from an editor opened on it
  // since (closed and opened again, in one frame or the next).
  if (mSwitchedOff) return;
  mSwitchedOff = true;
  if (!mEditor->GetScene().Entity()) return;  // the scene has gone, and the controls with it
  mEditor->SetEnabled(false);
  if (CPlayField* field = mField.Get()) field->SetEdited(false);
}

void CLevelEditorHost::Close() {
  SwitchOff();
  Destroy();
}

void CLevelEditorHost::Update(float) {
  CEditedScene& scene = mEditor->GetScene();
  if (!scene.Entity() || ConsoleShown()) return;
  Orrery::IGuiInput& input = Orrery::GuiInput();
  float x = 0, y = 0;
  input.GetFrameMouse(x, y);
  if (input.KeyDown(1)) {
    mHeld = true;
    if (Orrery::CGameObjectBase* object = scene.ObjectAt(x, y)) mEditor->OnObjectMouseButton(true, object);
  } else if (mHeld && (x != mLastX || y != mLastY)) {
    mEditor->OnMouseDrag(x, y);
  }
  if (input.KeyReleased(1)) {
    // Every release ends a drag, over an object or not.
    mHeld = false;
    mEditor->OnObjectMouseButton(false, scene.ObjectAt(x, y));
  }
  mEditor->UpdateInput();
  mLastX = x;
  mLastY = y;
}

std::string OpenLevelEditor() {
  if (GetLevelEditorHost()) return "the editor is open already";
  CGameManager* manager = CGameManager::InstanceIfCreated();
  Orrery::CScreenEx* screen = manager ? manager->GetCurrentScreen() : nullptr;
  if (!screen || screen->IsDestroyed()) return "nothing to edit: there is no current screen";
  auto* level = dynamic_cast<CLevelScreen*>(screen);
  CPlayField* field = level ? level->GetPlayField() : nullptr;
  if (field && field->IsDestroyed()) field = nullptr;
  std::unique_ptr<CEditedScene> scene;
  SOLVFramework::CEntity* entity = nullptr;
  std::string what;
  if (field) {
    scene = MakeEditedScene(field);
    entity = field;
    what = "the play field of \"" + screen->GetName() + "\"";
  } else if (auto* gameScreen = dynamic_cast<Orrery::CGameScreen*>(screen)) {
    scene = MakeEditedScene(gameScreen);
    entity = gameScreen;
    what = "the objects of \"" + screen->GetName() + "\"";
  } else {
    return "nothing to edit: the screen \"" + screen->GetName() + "\" has no play field or game objects";
  }
  gOpenHost = Orrery::CLiveHandle<CLevelEditorHost>(
      new CLevelEditorHost(std::make_unique<CLevelEditor>(std::move(scene)), entity, field));
  return "editing " + what + " (edit again closes the editor)";
}

CLevelEditorHost* GetLevelEditorHost() {
  CLevelEditorHost* host = gOpenHost.Get();
  return host && !host->IsDestroyed() ? host : nullptr;
}

bool CloseLevelEditor() {
  CLevelEditorHost* host = GetLevelEditorHost();
  if (!host) return false;
  host->Close();
  gOpenHost = Orrery::CLiveHandle<CLevelEditorHost>();
  return true;
}

bool IsLevelEditorOpen() { return GetLevelEditorHost() != nullptr; }
