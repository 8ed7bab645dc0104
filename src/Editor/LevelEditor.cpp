/*
 * An in-game editor that moves, scales, rotates and reorders the objects of one scene. It reaches
 * the scene through CEditedScene, which has two adapters: one over a play field and one over a
 * game screen's own objects. Each adapter holds a live handle and acts as if the scene were gone
 * once it is destroyed. SetEnabled(true) builds the panel, handles, buttons and labels as objects
 * of that scene. Mouse presses pick a selection or a drag mode, and drags, buttons and keys change
 * the selection after recording an undo snapshot. UpdateHandles then puts the handles and value
 * labels back on the selection after each change. SetEnabled(false) deletes every control by name.
 */
#include "src/Editor/LevelEditor.h"

#include <strings.h>
#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>

#include "Orrery/Engine/Animation.h"
#include "Orrery/Engine/Application.h"
#include "Orrery/Engine/ObjectHitTest.h"
#include "framework/Engine.h"
#include "gui/ButtonEntity.h"
#include "gui/GuiInput.h"
#include "gui/TextEntity.h"
#include "platform/drawing/luxSprite.h"
#include "platform/text/luxFont.h"
#include "screens/GameScreen.h"
#include "src/Game/GameObject.h"
#include "src/Game/PlayField.h"

using Orrery::CAnimation;
using Orrery::CGameObjectBase;
using Orrery::CTextEntity;

namespace {

// One degree in radians. The rotate buttons step by it, and a rotator drag turns one degree per
// pixel.
constexpr float kDegree = 0.017453292f;
// With no selection, the handles are parked at this point, outside any screen.
constexpr float kOffScreen = -10000.0f;
const char* const kFont = "data/Font/comics.fnt";
// The panel's name. Later controls are attached to the object of this name, and a press on it
// drags the whole panel.
const char* const kControlBase = "ed_control_base";
// The top-left corner of the selected object's name.
constexpr float kNameLabelLeft = 10.0f, kNameLabelTop = 10.0f;

std::string Picture(const std::string& file) { return "data/Texture/Editor/" + file; }

// Compares only the first strlen(prefix) bytes, ignoring case; a text shorter than the prefix
// never matches.
bool StartsWithNoCase(const std::string& text, const char* prefix) {
  const std::size_t n = std::char_traits<char>::length(prefix);
  return text.size() >= n && strncasecmp(text.c_str(), prefix, n) == 0;
}

bool EqualsNoCase(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

std::string NumberText(float value) {
  std::ostringstream out;
  // The classic locale keeps '.' as the decimal point whatever the global locale is.
  out.imbue(std::locale::classic());
  out << value;
  return out.str();
}

// The play field of a level.
class CPlayFieldScene : public CEditedScene {
 public:
  explicit CPlayFieldScene(CPlayField* field) : mField(field) {}
  SOLVFramework::CEntity* Entity() const override { return Field(); }
  CGameObjectBase* CreateObject(const std::string& name, CAnimation* picture, float x, float y, float z) override {
    CPlayField* field = Field();
    // With no live field no object takes the picture, so it is deleted here.
    if (!field) {
      delete picture;
      return nullptr;
    }
    return field->CreateObject(name, picture, x, y, z, 0.0f, 1.0f, 1.0f);
  }
  void DeleteObject(const std::string& name) override {
    // DeleteObject is called only for a name the field still holds.
    if (CPlayField* field = Field())
      if (field->HasObject(name)) field->DeleteObject(name);
  }
  float MaxObjectZ() override {
    CPlayField* field = Field();
    // -1 stands for a field that is gone.
    return field ? field->GetMaxObjectZ() : -1.0f;
  }
  void IgnoreOnTestPoint(const std::string& name) override {
    if (CPlayField* field = Field()) field->IgnoreOnTestPoint(name);
  }
  CGameObjectBase* ObjectAt(float x, float y) override {
    CPlayField* field = Field();
    return field ? field->FindObjectByPos(luxVector(x, y)) : nullptr;
  }

 private:
  CPlayField* Field() const {
    CPlayField* field = mField.Get();
    // A field that is destroyed but not yet released counts as gone.
    return field && !field->IsDestroyed() ? field : nullptr;
  }
  Orrery::CLiveHandle<CPlayField> mField;
};

// A game screen's own objects (a screen without a play field).
class CGameScreenScene : public CEditedScene {
 public:
  explicit CGameScreenScene(Orrery::CGameScreen* screen) : mScreen(screen) {}
  SOLVFramework::CEntity* Entity() const override { return Screen(); }
  CGameObjectBase* CreateObject(const std::string& name, CAnimation* picture, float x, float y, float z) override {
    Orrery::CGameScreen* screen = Screen();
    if (!screen) {
      delete picture;
      return nullptr;
    }
    return screen->CreateObject(name, picture, x, y, z, 0.0f, 1.0f, 1.0f);
  }
  void DeleteObject(const std::string& name) override {
    if (Orrery::CGameScreen* screen = Screen())
      if (screen->HasObject(name)) screen->DeleteObject(name);
  }
  // Returns the largest screen z among the live objects, or -1 when the screen is gone or has
  // none. The first live object sets z, so objects that all lie below -1 still give their own
  // maximum.
  float MaxObjectZ() override {
    Orrery::CGameScreen* screen = Screen();
    float z = -1.0f;
    bool any = false;
    if (screen)
      for (CGameObjectBase* object : screen->GetObjects()) {
        if (!object || object->IsDestroyed()) continue;
        z = any ? std::max(z, object->GetScrZ()) : object->GetScrZ();
        any = true;
      }
    return z;
  }
  // The screen keeps no list of ignored names, so this adapter keeps one and passes it to
  // FindObjectByPos.
  void IgnoreOnTestPoint(const std::string& name) override { mIgnored.insert(name); }
  CGameObjectBase* ObjectAt(float x, float y) override {
    Orrery::CGameScreen* screen = Screen();
    return screen ? Orrery::FindObjectByPos(x, y, screen->GetObjects(), mIgnored) : nullptr;
  }

 private:
  Orrery::CGameScreen* Screen() const {
    Orrery::CGameScreen* screen = mScreen.Get();
    return screen && !screen->IsDestroyed() ? screen : nullptr;
  }
  Orrery::CLiveHandle<Orrery::CGameScreen> mScreen;
  std::set<std::string> mIgnored;
};

struct SButton {
  const char* name;
  const char* picture;
  float x, y, z;
};

// The panel's buttons: name, picture, place on the panel and depth above it.
const SButton kButtons[] = {
    {"ed_bttn_left", "minus_x.png", -62, -48, 130}, {"ed_bttn_up", "minus_y.png", -50, -64, 135},
    {"ed_bttn_right", "plus_x.png", 21, -47, 133},  {"ed_bttn_down", "plus_y.png", -50, 15, 132},
    {"ed_bttn_push", "plus_z.png", -121, -50, 107}, {"ed_bttn_pop", "minus_z.png", -121, 5, 109},
    {"ed_bttn_clock", "plus_a.png", 29, -50, 112},  {"ed_bttn_counterclock", "minus_a.png", 29, 5, 122},
    {"ed_bttn_save", "save.png", -90, 32, 120},     {"ed_bttn_reset", "reset.png", -6, 32, 121},
};

struct SLabel {
  const char* name;
  float x, y;
};
// The four value labels in the index order UpdateHandles fills: x, y, z, then angle.
const SLabel kLabels[] = {{"object_x", -1, -11}, {"object_y", -1, 10}, {"object_z", -87, -2}, {"object_a", 80, -2}};

}  // namespace

std::unique_ptr<CEditedScene> MakeEditedScene(CPlayField* field) { return std::make_unique<CPlayFieldScene>(field); }

std::unique_ptr<CEditedScene> MakeEditedScene(Orrery::CGameScreen* screen) {
  return std::make_unique<CGameScreenScene>(screen);
}

CLevelEditor::CLevelEditor(std::unique_ptr<CEditedScene> scene) : mScene(std::move(scene)) {}

// The scene's objects belong to the scene: only the editor's own lists go.
CLevelEditor::~CLevelEditor() = default;

template <class T>
T* CLevelEditor::Live(const Orrery::CLiveHandle<T>& ref) {
  // A destroyed object is treated like one that is gone, so callers only need to test for null.
  T* object = ref.Get();
  return object && !object->IsDestroyed() ? object : nullptr;
}

CGameObjectBase* CLevelEditor::GetSelection() const { return Live(mSelection); }

CTextEntity* CLevelEditor::GetNameLabel() const { return Live(mNameLabel); }

// Every control made is listed by name for SetEnabled(false) to delete. Once the panel exists,
// later controls are attached to it and follow when it is dragged. The panel itself is made while
// mControlBase is still empty.
CGameObjectBase* CLevelEditor::MakeControl(const std::string& name, CAnimation* picture, float x, float y, float z) {
  CGameObjectBase* object = mScene->CreateObject(name, picture, x, y, z);
  if (!object) return nullptr;
  mCreatedControls.push_back({name, ObjectRef(object)});
  if (CGameObjectBase* base = Live(mControlBase))
    if (object != base) object->AttachTo(base);
  return object;
}

void CLevelEditor::MakeButton(const std::string& name, const std::string& file, float x, float y, float z) {
  // Three frames of equal height stacked from the top: up, over, down.
  CAnimation::TextureHandle texture = Orrery::CResourceManager::Instance()->GetTexture(Picture(file));
  float w = 0, h = 0;
  Orrery::GetPictureSize(texture.Get(), w, h);
  // For example, a picture 120 high gives frames of 40. With 121, the leftover pixel row at the
  // bottom is never shown.
  const float frame = std::floor(h / 3.0f);
  auto* picture = new CAnimation(texture, 3, 0.0f, 0.0f, 0.0f, w, frame);
  picture->SetHotSpot(w * 0.5f, frame * 0.5f);
  CGameObjectBase* object = MakeControl(name, picture, x, y, z);
  if (!object) return;
  auto* button = new Orrery::CButtonEntity(static_cast<const luxSprite*>(nullptr), nullptr, nullptr, name, this);
  luxSprite* sprites[3] = {};
  for (int i = 0; i < 3; ++i) {
    sprites[i] = new luxSprite(texture.Get(), 0.0f, frame * static_cast<float>(i), w, frame);
    sprites[i]->SetHotSpot(w * 0.5f, frame * 0.5f);
  }
  button->SetSpriteUp(sprites[0]);
  button->SetSpriteOver(sprites[1]);
  button->SetSpriteDown(sprites[2]);
  for (luxSprite* s : sprites) delete s;
  button->AttachTo(object);
  button->SetVisible(true);
}

void CLevelEditor::MakeValueLabel(int index, const std::string& name, float x, float y) {
  CAnimation* picture = CAnimation::CreateByTextureName("data/Texture/Common/area.png");
  picture->SetVertexColor(0x01FFFFFFu, -1);  // white, almost fully transparent
  CGameObjectBase* object = MakeControl(name, picture, x, y, 1000.0f);
  if (!object) return;
  // The label's backing object is left out of the scene's hit tests, so ObjectAt finds what lies
  // beneath it.
  mScene->IgnoreOnTestPoint(name);
  CTextEntity* text = Orrery::CreateTextEntityWOLocalization(kFont, "");
  text->SetName(name);
  text->SetTextAlignment(luxFont::AlignCenter);
  text->SetScale(0.6f);  // the values fit between the panel's buttons
  text->AttachTo(object);
  // The index is 0 to 3, matching kLabels and the order of UpdateHandles.
  mValueLabels[index] = TextRef(text);
}

void CLevelEditor::SetEnabled(bool on) {
  // Enabling twice, or disabling twice, does nothing.
  if (on == mEnabled) return;
  if (!on) {
    // The name label is not listed among the controls, so it is destroyed on its own.
    if (CTextEntity* label = Live(mNameLabel)) label->Destroy();
    mNameLabel = TextRef();
    // The panel (made first) goes last, so that each control leaves the scene by its name.
    for (auto it = mCreatedControls.rbegin(); it != mCreatedControls.rend(); ++it)
      if (Live(it->object)) mScene->DeleteObject(it->name);
    mCreatedControls.clear();
    mControlBase = ObjectRef();
    mDragMode = kNoDrag;
    mEnabled = false;
    return;
  }
  SOLVFramework::CEntity* sceneEntity = mScene->Entity();
  // Without a live scene nothing is made, and the editor stays disabled.
  if (!sceneEntity) return;
  mEnabled = true;
  // Controls go above the scene's highest object, so they draw over what they edit: handles at top
  // to top+80, the panel at top+200. An empty scene gives a top of -1.
  const float top = std::trunc(mScene->MaxObjectZ());

  CGameObjectBase* base =
      MakeControl(kControlBase, CAnimation::CreateByTextureName(Picture("glass.png")), 880, 80, top + 200);
  if (base) base->SetScrXY(880, 80);
  mControlBase = ObjectRef(base);

  if (auto* app = dynamic_cast<Orrery::CApplication*>(SOLVFramework::GetEngine()))
    app->SetCustomCursor("CursorDefault");

  const char* const sizers[4] = {"ed_sizer_0", "ed_sizer_1", "ed_sizer_2", "ed_sizer_3"};
  for (int i = 0; i < 4; ++i)
    mSizers[i] = ObjectRef(MakeControl(sizers[i], CAnimation::CreateByTextureName(Picture("rect.png")), kOffScreen,
                                       kOffScreen, top + 5.0f * static_cast<float>(i)));
  mMover = ObjectRef(
      MakeControl("ed_mover", CAnimation::CreateByTextureName(Picture("move.png")), kOffScreen, kOffScreen, top + 80));
  mRotator = ObjectRef(MakeControl("ed_rotator", CAnimation::CreateByTextureName(Picture("rotator.png")), kOffScreen,
                                   kOffScreen, top + 60));

  for (const SButton& b : kButtons) MakeButton(b.name, b.picture, b.x, b.y, b.z);

  CTextEntity* name = Orrery::CreateTextEntityWOLocalization(kFont, "Editing..");
  name->SetName("object_name");
  name->SetTextAlignment(luxFont::AlignLeft);
  name->SetZ(top + 1);
  // The name label hangs on the scene entity, not the panel, so it stays put when the panel is
  // dragged.
  name->AttachTo(sceneEntity);
  // A text's position is the middle of its line: the label's top stands 10
  // pixels below the screen's top edge, whatever the font's size (at 10, the
  // middle of the line, the font's upper half would be cut off).
  const luxFont* font = name->GetFont();
  const float lineHeight = font ? font->GetHeight() * name->DrawScale() : 0.0f;
  // For example, a font 30 high at scale 1 puts the text's middle at 10 + 15 = 25.
  name->SetScrXY(kNameLabelLeft, kNameLabelTop + std::ceil(lineHeight * 0.5f));
  mNameLabel = TextRef(name);

  for (int i = 0; i < 4; ++i) MakeValueLabel(i, kLabels[i].name, kLabels[i].x, kLabels[i].y);
  // This moves the handles onto a selection kept from before, or leaves them off screen.
  UpdateHandles();
}

void CLevelEditor::OnObjectMouseButton(bool pressed, CGameObjectBase* object) {
  // A release ends any drag but leaves the undo step open.
  if (!pressed) {
    mDragMode = kNoDrag;
    return;
  }
  if (!object) return;
  float mx = 0, my = 0;
  Orrery::GuiInput().GetFrameMouse(mx, my);
  const std::string& name = object->GetName();
  // A press on a control (an "ed_" name in any case) only picks a drag mode; it never changes the
  // selection.
  if (StartsWithNoCase(name, "ed_")) {
    if (EqualsNoCase(name, kControlBase)) {
      // The grab offset keeps the panel from jumping so its centre sits under the pointer.
      mGrabX = mx - object->GetScrX();
      mGrabY = my - object->GetScrY();
      mDragMode = kMovePanel;
      return;
    }
    CGameObjectBase* selection = GetSelection();
    if (!selection) return;
    // For handle drags the offset is taken from the selection's centre, and its scale and angle at
    // the press are kept. A size drag scales by the ratio of the pointer's distance to this
    // offset.
    mGrabX = mx - selection->GetScrX();
    mGrabY = my - selection->GetScrY();
    mPressScaleX = selection->GetScaleX();
    mPressScaleY = selection->GetScaleY();
    mPressAngle = selection->GetAngle();
    if (EqualsNoCase(name, "ed_mover"))
      mDragMode = kMove;
    else if (StartsWithNoCase(name, "ed_sizer_") && name.size() == 10 && name[9] >= '0' && name[9] <= '3')
      mDragMode = kSize;
    else if (EqualsNoCase(name, "ed_rotator"))
      mDragMode = kRotate;
    return;
  }
  mSelection = ObjectRef(object);
  // A new selection starts a new undo step at its first change.
  mRecorded = false;
  UpdateHandles();
  if (CTextEntity* label = Live(mNameLabel)) label->SetText(name);
}

void CLevelEditor::Record() {
  CGameObjectBase* selection = GetSelection();
  // mRecorded stays true until an undo, UndoAll or a new selection. Every change to one selection
  // in between is therefore a single undo step. Past kMaxUndoSteps the oldest step is dropped.
  // Each edited name is listed once in mEditedNames.
  if (!selection || mRecorded) return;
  mUndo.push_back(std::make_unique<SSnapshot>(SSnapshot{ObjectRef(selection), selection->GetScrX(),
                                                        selection->GetScrY(), selection->GetScrScaleX(),
                                                        selection->GetScrScaleY(), selection->GetAngle()}));
  if (mUndo.size() > kMaxUndoSteps) mUndo.pop_front();
  mRecorded = true;
  const std::string& name = selection->GetName();
  if (std::find(mEditedNames.begin(), mEditedNames.end(), name) == mEditedNames.end()) mEditedNames.push_back(name);
}

void CLevelEditor::Restore(const SSnapshot& step) {
  CGameObjectBase* object = Live(step.object);
  if (!object) return;  // deleted since: nothing to write to
  object->SetScrXY(step.x, step.y);
  object->SetScrScaleX(step.scaleX);
  object->SetScrScaleY(step.scaleY);
  object->SetAngle(step.angle);
}

void CLevelEditor::OnMouseDrag(float x, float y) {
  // A handle drag records before its first change. A panel drag changes no object and is not
  // recorded.
  if (mDragMode == kMove || mDragMode == kSize || mDragMode == kRotate) Record();
  CGameObjectBase* selection = GetSelection();
  if (selection && mDragMode == kMove) {
    selection->SetScrXY(x - mGrabX, y - mGrabY);
  } else if (selection && mDragMode == kSize) {
    // A corner dragged away from the centre enlarges in proportion; crossing
    // the centre mirrors. An axis grabbed on the centre line has no proportion.
    const float dx = x - selection->GetScrX();
    const float dy = y - selection->GetScrY();
    // For example, a sizer grabbed 40 pixels right of the centre at scale 1 gives scale 2 when
    // dragged to 80, and -1 at -40.
    if (mGrabX != 0.0f) selection->SetScaleX(dx / mGrabX * mPressScaleX);
    if (mGrabY != 0.0f) selection->SetScaleY(dy / mGrabY * mPressScaleY);
  } else if (selection && mDragMode == kRotate) {
    // The angle is the angle at the press plus one degree per pixel the pointer lies right of the
    // centre. A pointer 30 pixels right adds 30 degrees.
    selection->SetAngle((x - selection->GetScrX()) * kDegree + mPressAngle);
  } else if (mDragMode == kMovePanel) {
    if (CGameObjectBase* base = Live(mControlBase)) base->SetScrXY(x - mGrabX, y - mGrabY);
  }
  UpdateHandles();
}

void CLevelEditor::ButtonPress(const std::string& name) {
  CGameObjectBase* selection = GetSelection();
  if (!selection) return;
  // The save and reset buttons are not recorded; the save button changes nothing here.
  if (name != "ed_bttn_save" && name != "ed_bttn_reset") Record();
  if (name == "ed_bttn_left")
    selection->SetScrX(selection->GetScrX() - 1.0f);
  else if (name == "ed_bttn_up")
    selection->SetScrY(selection->GetScrY() - 1.0f);
  else if (name == "ed_bttn_right")
    selection->SetScrX(selection->GetScrX() + 1.0f);
  else if (name == "ed_bttn_down")
    selection->SetScrY(selection->GetScrY() + 1.0f);
  else if (name == "ed_bttn_push")
    selection->SetZ(selection->GetZ() + 1.0f);
  else if (name == "ed_bttn_pop")
    selection->SetZ(selection->GetZ() - 1.0f);
  else if (name == "ed_bttn_clock")
    selection->SetAngle(selection->GetAngle() + kDegree);
  else if (name == "ed_bttn_counterclock")
    selection->SetAngle(selection->GetAngle() - kDegree);
  else if (name == "ed_bttn_reset")
    UndoAll();
  UpdateHandles();
}

void CLevelEditor::UpdateInput() {
  Orrery::IGuiInput& input = Orrery::GuiInput();
  // Each wheel step moves the selection one unit in z, recorded like any other change.
  const int wheel = input.WheelDelta();
  if (wheel != 0) {
    if (CGameObjectBase* selection = GetSelection()) {
      Record();
      selection->SetZ(selection->GetZ() + static_cast<float>(wheel));
      UpdateHandles();
    }
  }
  const bool ctrl = input.KeyHeld(17);
  // Undo runs only while no drag is under way.
  if (ctrl && input.KeyDown('Z') && !mUndo.empty() && mDragMode == kNoDrag) {
    // One step of an object that still exists; steps of deleted objects are dropped on the way.
    while (!mUndo.empty()) {
      std::unique_ptr<SSnapshot> step = std::move(mUndo.back());
      mUndo.pop_back();
      if (Live(step->object)) {
        Restore(*step);
        break;
      }
    }
    // The next change starts a new undo step.
    mRecorded = false;
    UpdateHandles();
    return;
  }
  if (ctrl && input.KeyDown('R')) UndoAll();
  // Ctrl+S would save: the editor keeps its changes in the running scene only.
}

void CLevelEditor::UndoAll() {
  // Snapshots are restored newest first, so each object ends in its oldest recorded state.
  // Snapshots of deleted objects are skipped by Restore and then dropped.
  while (!mUndo.empty()) {
    Restore(*mUndo.back());
    mUndo.pop_back();
  }
  mRecorded = false;
  UpdateHandles();
}

void CLevelEditor::PlaceHandles(float left, float top, float right, float bottom, float cx, float cy) {
  // The corners run clockwise from the top left, and sizer i goes to corner i. The rotator sits at
  // the top edge's centre.
  const float corners[4][2] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
  for (int i = 0; i < 4; ++i)
    if (CGameObjectBase* sizer = Live(mSizers[i])) sizer->SetScrXY(corners[i][0], corners[i][1]);
  if (CGameObjectBase* mover = Live(mMover)) mover->SetScrXY(cx, cy);
  if (CGameObjectBase* rotator = Live(mRotator)) rotator->SetScrXY(cx, top);
}

void CLevelEditor::ShowValue(int index, const std::string& text) {
  if (CTextEntity* label = Live(mValueLabels[index])) label->SetText(text);
}

void CLevelEditor::UpdateHandles() {
  CGameObjectBase* selection = GetSelection();
  if (!selection) {
    // Nothing selected, or the selection has gone: no handles on the screen.
    PlaceHandles(kOffScreen, kOffScreen, kOffScreen, kOffScreen, kOffScreen, kOffScreen);
    return;
  }
  // Positions and sizes are cut to whole pixels. For example, centre 200 and width 101 give 101 /
  // 2 = 50, so the left edge is 150 and the right 250.
  const int cx = static_cast<int>(selection->GetScrX());
  const int cy = static_cast<int>(selection->GetScrY());
  const CAnimation* picture = selection->GetAnimation();
  const int w = static_cast<int>((picture ? picture->GetWidth() : 0.0f) * selection->GetScaleX());
  const int h = static_cast<int>((picture ? picture->GetHeight() : 0.0f) * selection->GetScaleY());
  PlaceHandles(static_cast<float>(cx - w / 2), static_cast<float>(cy - h / 2), static_cast<float>(cx + w / 2),
               static_cast<float>(cy + h / 2), static_cast<float>(cx), static_cast<float>(cy));
  ShowValue(0, std::to_string(cx));
  ShowValue(1, std::to_string(cy));
  ShowValue(2, NumberText(selection->GetZ()));
  // The angle is shown in whole degrees, rounded down: -0.5 degrees shows as -1.
  ShowValue(3, std::to_string(static_cast<int>(std::floor(selection->GetAngle() * 57.295776f))));
}
