// The level editor on a play field: its controls, selection, handles, buttons,
// the wheel, undo (one step per selection, the cap, not while dragging) and
// objects deleted while the editor remembers them.
#include <cmath>
#include <filesystem>

#include "LevelTestSupport.h"
#include "gui/TextEntity.h"
#include "platform/core/LUX_Impl.h"
#include "platform/text/luxFont.h"
#include "screens/GameScreen.h"
#include "src/Editor/LevelEditor.h"
#include "src/Editor/LevelEditorHost.h"
#include "src/Game/PlayField.h"
#include "support/FakeGuiInput.h"

namespace {

constexpr float kPi = 3.14159265f;

class LevelEditorTest : public leveltest::LevelTest {
 protected:
  void SetUp() override {
    leveltest::LevelTest::SetUp();
    if (IsSkipped()) return;
    // The editor's pictures are the repository's own: the game's folder (the
    // working folder too, as in the game) is the source folder.
    lux = static_cast<LUX_Impl*>(visualtest::Platform());
    oldFolder = lux->_AppFolder();
    oldWorkingFolder = std::filesystem::current_path();
    lux->_SetAppFolder(LUMARIS_SOURCE_DIR);
    std::filesystem::current_path(LUMARIS_SOURCE_DIR);
    field = new CPlayField(nullptr);
    list.Update(0);
  }
  void TearDown() override {
    editor.reset();
    if (lux) {
      lux->_SetAppFolder(oldFolder);
      std::filesystem::current_path(oldWorkingFolder);
    }
    leveltest::LevelTest::TearDown();
  }
  CGameObject* Make(const std::string& name, float x, float y, float z = 1.0f, int w = 40, int h = 20) {
    return field->CreateObject(name, leveltest::Picture(w, h), x, y, z, 0, 1, 1);
  }
  void Open() {
    editor = std::make_unique<CLevelEditor>(MakeEditedScene(field));
    editor->SetEnabled(true);
    list.Update(0);
  }
  // A press (and release) with the mouse at (x, y) on the object.
  void Click(Orrery::CGameObjectBase* object, float x, float y) {
    input.Move(x, y);
    editor->OnObjectMouseButton(true, object);
    editor->OnObjectMouseButton(false, object);
  }
  void Select(Orrery::CGameObjectBase* object) { Click(object, object->GetScrX(), object->GetScrY()); }
  // Grabs the named control with the mouse at (x, y) and leaves the button down.
  void Grab(const std::string& control, float x, float y) {
    input.Move(x, y);
    editor->OnObjectMouseButton(true, field->GetObject(control));
  }
  void Drag(float x, float y) {
    input.Move(x, y);
    editor->OnMouseDrag(x, y);
  }
  void Release() { editor->OnObjectMouseButton(false, nullptr); }
  void MoveBy(Orrery::CGameObjectBase* object, float dx, float dy) {
    Select(object);
    const float x = object->GetScrX(), y = object->GetScrY();
    Grab("ed_mover", x, y);
    Drag(x + dx, y + dy);
    Release();
  }
  void CtrlKey(int key) {
    input.held.insert(17);
    input.down.insert(key);
    editor->UpdateInput();
    input.EndFrame();
    input.held.erase(17);
  }
  luxVector Where(const std::string& name) {
    Orrery::CGameObjectBase* o = field->GetObject(name);
    return o ? luxVector(o->GetScrX(), o->GetScrY()) : luxVector(-1, -1);
  }

  LUX_Impl* lux = nullptr;
  std::string oldFolder;
  std::filesystem::path oldWorkingFolder;
  CPlayField* field = nullptr;
  std::unique_ptr<CLevelEditor> editor;
  FakeGuiInput input;
};

TEST_F(LevelEditorTest, ControlsAreBuiltAboveTheSceneAndRemovedAgain) {
  Make("a", 100, 100, 7.6f);
  Open();
  const char* controls[] = {"ed_control_base", "ed_sizer_0",    "ed_sizer_1",   "ed_sizer_2",    "ed_sizer_3",
                            "ed_mover",        "ed_rotator",    "ed_bttn_left", "ed_bttn_up",    "ed_bttn_right",
                            "ed_bttn_down",    "ed_bttn_push",  "ed_bttn_pop",  "ed_bttn_clock", "ed_bttn_counterclock",
                            "ed_bttn_save",    "ed_bttn_reset", "object_x",     "object_y",      "object_z",
                            "object_a"};
  for (const char* name : controls) EXPECT_TRUE(field->HasObject(name)) << name;
  Orrery::CGameObjectBase* base = field->GetObject("ed_control_base");
  ASSERT_NE(nullptr, base);
  EXPECT_FLOAT_EQ(880, base->GetScrX());
  EXPECT_FLOAT_EQ(80, base->GetScrY());
  EXPECT_FLOAT_EQ(207, base->GetScrZ());  // the topmost depth cut to 7, + 200
  EXPECT_GT(base->GetAnimation()->GetWidth(), 0.0f) << "the editor's pictures load";
  // Buttons sit on the panel; the labels are left out of the hit test.
  EXPECT_EQ(base, field->GetObject("ed_bttn_right")->GetParent());
  EXPECT_FLOAT_EQ(880 + 21, field->GetObject("ed_bttn_right")->GetScrX());
  EXPECT_TRUE(field->IsIgnoredOnTestPoint("object_x"));
  // Handles wait off the screen until something is selected.
  EXPECT_GT(-5000.0f, Where("ed_mover").x);

  Select(field->GetObject("a"));
  editor->SetEnabled(false);
  list.Update(0);
  for (const char* name : controls) EXPECT_FALSE(field->HasObject(name)) << name;
  EXPECT_EQ(1u, field->GetObjects().size());
  EXPECT_EQ(field->GetObject("a"), editor->GetSelection());
  // And on again: the same controls once more, no duplicates warned about.
  editor->SetEnabled(true);
  list.Update(0);
  EXPECT_EQ(1u + std::size(controls), field->GetObjects().size());
  EXPECT_EQ(0u, NewErrors());
}

// The name label's line stands wholly on the screen, its top 10 pixels down:
// a text is placed by the middle of its line.
TEST_F(LevelEditorTest, TheNameLabelIsNotCutAtTheTop) {
  Open();
  Orrery::CTextEntity* label = editor->GetNameLabel();
  ASSERT_NE(nullptr, label);
  EXPECT_EQ("Editing..", label->GetText());
  const luxFont* font = label->GetFont();
  ASSERT_NE(nullptr, font) << "the editor's font loads";
  const float lineHeight = font->GetHeight() * label->DrawScale();
  EXPECT_GT(lineHeight, 20.0f) << "a font this small never reached the edge";
  EXPECT_NEAR(10.0f, label->GetScrY() - lineHeight * 0.5f, 1.0f);
  EXPECT_FLOAT_EQ(10.0f, label->GetScrX());
}

TEST_F(LevelEditorTest, ButtonsNudgeTheSelectionAndRecordOnce) {
  struct {
    const char* button;
    float dx, dy, dz, degrees;
  } cases[] = {
      {"ed_bttn_left", -1, 0, 0, 0}, {"ed_bttn_right", 1, 0, 0, 0},         {"ed_bttn_up", 0, -1, 0, 0},
      {"ed_bttn_down", 0, 1, 0, 0},  {"ed_bttn_push", 0, 0, 1, 0},          {"ed_bttn_pop", 0, 0, -1, 0},
      {"ed_bttn_clock", 0, 0, 0, 1}, {"ed_bttn_counterclock", 0, 0, 0, -1}, {"ed_bttn_save", 0, 0, 0, 0},
  };
  CGameObject* a = Make("a", 100, 100, 2);
  Open();
  Select(a);
  for (const auto& c : cases) {
    editor->UndoAll();
    editor->ButtonPress(c.button);
    EXPECT_FLOAT_EQ(100 + c.dx, a->GetScrX()) << c.button;
    EXPECT_FLOAT_EQ(100 + c.dy, a->GetScrY()) << c.button;
    EXPECT_FLOAT_EQ(2 + c.dz, a->GetZ()) << c.button;
    EXPECT_NEAR(c.degrees * kPi / 180, a->GetAngle(), 1e-6) << c.button;
    EXPECT_EQ(std::string(c.button) == "ed_bttn_save" ? 0u : 1u, editor->GetUndoCount()) << c.button;
    a->SetZ(2);  // depth is not part of an undo step
  }
}

TEST_F(LevelEditorTest, ThreeNudgesAndAResetMakeOneStep) {
  CGameObject* a = Make("a", 100, 100);
  Open();
  Select(a);
  for (int i = 0; i < 3; ++i) editor->ButtonPress("ed_bttn_right");
  EXPECT_FLOAT_EQ(103, a->GetScrX());
  EXPECT_EQ(1u, editor->GetUndoCount());
  editor->ButtonPress("ed_bttn_reset");
  EXPECT_FLOAT_EQ(100, a->GetScrX());
  EXPECT_EQ(0u, editor->GetUndoCount());
  EXPECT_EQ(std::vector<std::string>{"a"}, editor->GetEditedNames());
  // Ctrl+R does the same; after it the next change is recorded again.
  editor->ButtonPress("ed_bttn_down");
  EXPECT_EQ(1u, editor->GetUndoCount());
  CtrlKey('R');
  EXPECT_FLOAT_EQ(100, a->GetScrY());
  EXPECT_EQ(0u, editor->GetUndoCount());
}

TEST_F(LevelEditorTest, UndoGivesBackTheNewestStepFirst) {
  CGameObject* a = Make("a", 100, 100);
  CGameObject* b = Make("b", 300, 100);
  Open();
  MoveBy(a, 50, 20);
  MoveBy(b, -30, 40);
  EXPECT_FLOAT_EQ(150, a->GetScrX());
  EXPECT_FLOAT_EQ(270, b->GetScrX());
  EXPECT_EQ(2u, editor->GetUndoCount());
  CtrlKey('Z');
  EXPECT_FLOAT_EQ(300, b->GetScrX());
  EXPECT_FLOAT_EQ(100, b->GetScrY());
  EXPECT_FLOAT_EQ(150, a->GetScrX());
  CtrlKey('Z');
  EXPECT_FLOAT_EQ(100, a->GetScrX());
  EXPECT_FLOAT_EQ(100, a->GetScrY());
  EXPECT_EQ(0u, editor->GetUndoCount());
  CtrlKey('Z');  // nothing left: nothing changes
  EXPECT_FLOAT_EQ(100, a->GetScrX());
  EXPECT_EQ((std::vector<std::string>{"a", "b"}), editor->GetEditedNames());
  // Z without Ctrl is no undo.
  MoveBy(a, 5, 0);
  input.down.insert('Z');
  editor->UpdateInput();
  input.EndFrame();
  EXPECT_FLOAT_EQ(105, a->GetScrX());
}

TEST_F(LevelEditorTest, TheUndoStackKeepsTwoHundredSteps) {
  std::vector<CGameObject*> objects;
  for (int i = 0; i < 201; ++i) objects.push_back(Make("o" + std::to_string(i), 10.0f + i, 300));
  Open();
  for (CGameObject* o : objects) {
    Select(o);
    editor->ButtonPress("ed_bttn_down");
  }
  EXPECT_EQ(CLevelEditor::kMaxUndoSteps, editor->GetUndoCount());
  editor->UndoAll();
  EXPECT_FLOAT_EQ(301, objects[0]->GetScrY()) << "the first step was dropped";
  EXPECT_FLOAT_EQ(300, objects[1]->GetScrY());
  EXPECT_FLOAT_EQ(300, objects[200]->GetScrY());
}

TEST_F(LevelEditorTest, NoUndoWhileDragging) {
  CGameObject* a = Make("a", 100, 100);
  Open();
  Select(a);
  Grab("ed_mover", 100, 100);
  Drag(140, 100);
  EXPECT_EQ(CLevelEditor::kMove, editor->GetDragMode());
  CtrlKey('Z');
  EXPECT_FLOAT_EQ(140, a->GetScrX());
  EXPECT_EQ(1u, editor->GetUndoCount());
  // A release anywhere ends the drag; then the step is undone.
  Release();
  EXPECT_EQ(CLevelEditor::kNoDrag, editor->GetDragMode());
  CtrlKey('Z');
  EXPECT_FLOAT_EQ(100, a->GetScrX());
}

TEST_F(LevelEditorTest, HandlesOnScaledAndRotatedObjects) {
  // Corners of the object's unrotated box (its picture times its own scale,
  // cut to whole pixels, halves rounded toward zero); the rotator on the top
  // edge. A rotated object keeps the handles of its unrotated box.
  struct {
    float x, y, scaleX, scaleY, degrees;
    float left, top, right, bottom;
  } cases[] = {
      {200, 200, 1, 1, 0, 180, 190, 220, 210},  {200.7f, 150.2f, 2, 1.5f, 0, 160, 135, 240, 165},
      {200, 200, 1, 1, 30, 180, 190, 220, 210}, {300, 300, 0.5f, 3, 90, 290, 270, 310, 330},
      {300, 300, -1, 1, 0, 320, 290, 280, 310},  // mirrored: left and right swap
  };
  for (const auto& c : cases) {
    CGameObject* o = Make("o", c.x, c.y, 1, 40, 20);
    o->SetScaleX(c.scaleX);
    o->SetScaleY(c.scaleY);
    o->SetAngle(c.degrees * kPi / 180);
    Open();
    Select(o);
    const float expect[6][2] = {{c.left, c.top},
                                {c.right, c.top},
                                {c.right, c.bottom},
                                {c.left, c.bottom},
                                {std::trunc(c.x), std::trunc(c.y)},
                                {std::trunc(c.x), c.top}};
    const char* names[6] = {"ed_sizer_0", "ed_sizer_1", "ed_sizer_2", "ed_sizer_3", "ed_mover", "ed_rotator"};
    list.Update(0);
    for (int i = 0; i < 6; ++i) {
      EXPECT_FLOAT_EQ(expect[i][0], Where(names[i]).x) << names[i] << " at " << c.x << " " << c.degrees;
      EXPECT_FLOAT_EQ(expect[i][1], Where(names[i]).y) << names[i] << " at " << c.x << " " << c.degrees;
      // The hit test finds the handle at its place, above the object.
      Orrery::CGameObjectBase* hit = field->FindObjectByPos(luxVector(expect[i][0], expect[i][1]));
      EXPECT_EQ(names[i], hit ? hit->GetName() : std::string("none")) << c.x << " " << c.degrees;
    }
    editor->SetEnabled(false);
    field->DeleteObject("o");
    editor.reset();
    list.Update(0);
  }
}

TEST_F(LevelEditorTest, SizeAndRotateHandlesFollowTheMouse) {
  CGameObject* a = Make("a", 200, 200, 1, 40, 20);
  a->SetScale(1.5f);
  Open();
  Select(a);
  // The right-bottom corner dragged to twice its distance doubles the scale;
  // across the centre it mirrors.
  Grab("ed_sizer_2", 230, 215);
  Drag(260, 230);
  EXPECT_FLOAT_EQ(3.0f, a->GetScaleX());
  EXPECT_FLOAT_EQ(3.0f, a->GetScaleY());
  Drag(170, 185);
  EXPECT_FLOAT_EQ(-1.5f, a->GetScaleX());
  EXPECT_FLOAT_EQ(-1.5f, a->GetScaleY());
  Release();
  EXPECT_EQ(1u, editor->GetUndoCount());
  // The rotator 90 pixels right of the centre: about 90 degrees from the angle at the press.
  a->SetAngle(0.25f);
  Grab("ed_rotator", 200, 185);
  Drag(290, 185);
  EXPECT_NEAR(0.25f + kPi / 2, a->GetAngle(), 1e-4);
  Release();
  CtrlKey('Z');
  EXPECT_FLOAT_EQ(1.5f, a->GetScaleX());
  EXPECT_FLOAT_EQ(0.0f, a->GetAngle());
}

TEST_F(LevelEditorTest, ASizeHandleGrabbedOnTheCentreLineLeavesThatAxis) {
  struct {
    float grabX, grabY, toX, toY;
    float scaleX, scaleY;
  } cases[] = {
      {200, 220, 240, 240, 1, 2},  // grab offset x is 0: x keeps its scale
      {230, 200, 260, 250, 2, 1},  // grab offset y is 0
      {200, 200, 260, 250, 1, 1},  // both 0: nothing changes
  };
  CGameObject* a = Make("a", 200, 200, 1, 40, 20);
  Open();
  Select(a);
  for (const auto& c : cases) {
    a->SetScale(1);
    Grab("ed_sizer_2", c.grabX, c.grabY);
    Drag(c.toX, c.toY);
    Release();
    EXPECT_TRUE(std::isfinite(a->GetScaleX()) && std::isfinite(a->GetScaleY()));
    EXPECT_FLOAT_EQ(c.scaleX, a->GetScaleX()) << c.grabX << " " << c.grabY;
    EXPECT_FLOAT_EQ(c.scaleY, a->GetScaleY()) << c.grabX << " " << c.grabY;
  }
}

TEST_F(LevelEditorTest, TheWheelChangesDepthAndRecordsOnce) {
  CGameObject* a = Make("a", 100, 100, 4);
  Open();
  input.wheel = 1;
  editor->UpdateInput();  // no selection: nothing
  EXPECT_FLOAT_EQ(4, a->GetZ());
  Select(a);
  for (int notches : {1, -3}) {
    input.wheel = notches;
    editor->UpdateInput();
    input.EndFrame();
  }
  EXPECT_FLOAT_EQ(2, a->GetZ());
  EXPECT_EQ(1u, editor->GetUndoCount());
}

TEST_F(LevelEditorTest, HandlesWithoutASelectionAndThePanel) {
  CGameObject* a = Make("a", 100, 100);
  Open();
  // The mover pressed with nothing selected sets no drag: a drag moves nothing.
  Grab("ed_mover", 100, 100);
  EXPECT_EQ(CLevelEditor::kNoDrag, editor->GetDragMode());
  Drag(150, 150);
  Release();
  EXPECT_FLOAT_EQ(100, a->GetScrX());
  EXPECT_EQ(0u, editor->GetUndoCount());
  // The panel is dragged by where it was grabbed.
  Grab("ed_control_base", 890, 70);
  EXPECT_EQ(CLevelEditor::kMovePanel, editor->GetDragMode());
  Drag(600, 400);
  Release();
  EXPECT_FLOAT_EQ(590, Where("ed_control_base").x);
  EXPECT_FLOAT_EQ(410, Where("ed_control_base").y);
  EXPECT_FLOAT_EQ(590 - 62, Where("ed_bttn_left").x);
  EXPECT_EQ(0u, editor->GetUndoCount());
}

TEST_F(LevelEditorTest, ObjectsDeletedWhileRememberedAreNeverWritten) {
  // Each case deletes an object the editor holds, then uses every path that
  // would write to it. Destroyed (waiting for the entity list) counts as gone too.
  for (bool deleteNow : {true, false}) {
    CGameObject* a = Make("a", 100, 100);
    CGameObject* b = Make("b", 300, 100);
    Open();
    MoveBy(a, 10, 0);
    MoveBy(b, 10, 0);  // b is selected and remembered
    Grab("ed_sizer_1", 330, 90);
    b->Destroy();
    if (deleteNow) list.Update(0);
    Drag(350, 80);  // a drag that had begun on it
    Release();
    for (const char* button : {"ed_bttn_right", "ed_bttn_push", "ed_bttn_clock", "ed_bttn_save"})
      editor->ButtonPress(button);
    input.wheel = 2;
    editor->UpdateInput();
    input.EndFrame();
    EXPECT_EQ(nullptr, editor->GetSelection());
    EXPECT_EQ(2u, editor->GetUndoCount()) << "nothing recorded without a live selection";
    EXPECT_GT(-5000.0f, Where("ed_sizer_1").x) << "no handles around a deleted object";
    // Undo passes over b's step to a's.
    CtrlKey('Z');
    EXPECT_FLOAT_EQ(100, a->GetScrX());
    EXPECT_EQ(0u, editor->GetUndoCount());

    // The same through the reset: a is deleted, b is restored.
    CGameObject* c = Make("c", 500, 100);
    MoveBy(c, 0, 10);
    Select(a);
    editor->ButtonPress("ed_bttn_down");
    a->Destroy();
    if (deleteNow) list.Update(0);
    editor->UndoAll();
    EXPECT_FLOAT_EQ(100, c->GetScrY());
    EXPECT_EQ(0u, editor->GetUndoCount());

    editor->SetEnabled(false);
    editor.reset();
    field->DeleteObject("c");
    list.Update(0);
    EXPECT_TRUE(field->GetObjects().empty());
  }
  EXPECT_EQ(0u, NewErrors());
}

TEST_F(LevelEditorTest, TheHostTurnsTheFramesMouseIntoSelectionAndDrags) {
  CGameObject* a = Make("a", 200, 200);
  auto* host = new CLevelEditorHost(std::make_unique<CLevelEditor>(MakeEditedScene(field)), field, field);
  list.Update(0);
  EXPECT_TRUE(field->IsEdited()) << "the level hears no presses while editing";
  CLevelEditor& ed = host->GetEditor();
  auto frame = [&] {
    list.Update(1.0f / 60);
    input.EndFrame();
  };
  // A press on the object selects it; a press on its centre handle and a move drag it.
  input.Move(190, 200);
  input.Press();
  frame();
  input.Release();
  frame();
  EXPECT_EQ(a, ed.GetSelection());
  input.Press();
  input.Move(200, 200);
  frame();
  input.Move(250, 230);
  frame();
  EXPECT_EQ(CLevelEditor::kMove, ed.GetDragMode());
  // Released away from every object: the drag ends all the same.
  input.Move(600, 600);
  frame();
  input.Release();
  frame();
  EXPECT_EQ(CLevelEditor::kNoDrag, ed.GetDragMode());
  EXPECT_FLOAT_EQ(600, a->GetScrX());
  input.held.insert(17);
  input.down.insert('Z');
  frame();
  input.held.erase(17);
  EXPECT_FLOAT_EQ(200, a->GetScrX());

  host->Close();
  list.Update(0);
  EXPECT_FALSE(field->IsEdited());
  EXPECT_TRUE(field->IsActive());
  EXPECT_FALSE(field->HasObject("ed_control_base"));

  // A host whose play field goes away goes with it and touches nothing of it.
  new CLevelEditorHost(std::make_unique<CLevelEditor>(MakeEditedScene(field)), field, field);
  list.Update(0);
  field->Destroy();
  list.Update(0);
  list.Update(0);
  EXPECT_EQ(0u, NewErrors());
}

// An editor closed and opened again on the same play field: each opening and
// closing pairs up, whenever the closed editor's host is deleted. (The host
// switched off at Close and again at its deletion, a frame later: an editor
// opened in between lost the play field's mouse to the level, which found the
// objects the editor's presses selected.)
TEST_F(LevelEditorTest, ClosingAndOpeningAgainPairUp) {
  Make("a", 200, 200);
  auto open = [&] {
    return new CLevelEditorHost(std::make_unique<CLevelEditor>(MakeEditedScene(field)), field, field);
  };
  const struct {
    const char* how;
    int framesBetween;  // between the close and the opening again
  } cases[] = {{"in one frame", 0}, {"a frame later", 1}, {"two frames later", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    CLevelEditorHost* first = open();
    list.Update(0);
    ASSERT_TRUE(field->IsEdited());
    first->Close();
    for (int i = 0; i < c.framesBetween; ++i) list.Update(0);
    CLevelEditorHost* second = open();
    list.Update(0);
    list.Update(0);
    EXPECT_TRUE(field->IsEdited()) << "the second editor has the mouse";
    EXPECT_TRUE(field->HasObject("ed_control_base"));
    second->Close();
    list.Update(0);
    list.Update(0);
    EXPECT_FALSE(field->IsEdited());
    EXPECT_FALSE(field->HasObject("ed_control_base"));
  }
  EXPECT_EQ(0u, NewErrors());
}

// While the editor is open the level runs on as without it: its
// "OnDefaultUpdate" and its play field's timer go on, as effectors and physics
// do; only the mouse is the editor's, so no object under the mouse, no cursor
// call and no press reach the level. (The host switched the whole play field
// off: those two stopped while the rest of the level ran.)
TEST_F(LevelEditorTest, TheLevelRunsOnWhileEditedAndOnlyTheMouseIsTheEditors) {
  ASSERT_TRUE(Run(R"(
    trace, updates, ticks = {}, 0, 0
    local function name(o) return o and o:GetName() or 'nil' end
    edited = {}
    function edited:OnDefaultUpdate(dt) updates = updates + 1 end
    function edited:OnDefaultMouseMove(from, to) end
    function edited:OnUpdateCursorOverObject(o) if o then trace[#trace + 1] = 'cursor ' .. name(o) end end
    function edited:OnDefaultObjectMouseEnter(o) trace[#trace + 1] = 'enter ' .. name(o) end
    function edited:OnDefaultObjectMouseLeave(o) trace[#trace + 1] = 'leave ' .. name(o) end
    function edited:OnObjectMouseDown(o, button) trace[#trace + 1] = 'down ' .. name(o) .. ' ' .. button end
    function edited:OnDefaultObjectMouseUp(o) trace[#trace + 1] = 'up ' .. name(o) end
    function edited:OnDefaultToolApply(tool) trace[#trace + 1] = 'tool "' .. tool .. '"' end
    function Tick() ticks = ticks + 1 end
  )"));
  leveltest::FakeLevel level;
  lua_State* L = host.GetState();
  lua_getglobal(L, "edited");
  level.script.value = luabind::object(luabind::from_stack(L, -1));
  lua_pop(L, 1);
  auto* scene = new CPlayField(&level);
  list.Update(0);
  scene->CreateObject("a", leveltest::Picture(40, 20), 200, 200, 1, 0, 1, 1);
  auto frame = [&] {
    list.Update(1.0f / 60);
    input.EndFrame();
  };
  struct SCase {
    bool open;
    const char* trace;  // the mouse's callbacks while it goes over "a", presses and leaves
  } cases[] = {
      {false, "enter a|cursor a|cursor a|down a 1|cursor a|up a|leave a"},
      {true, ""},
      {false, "enter a|cursor a|cursor a|down a 1|cursor a|up a|leave a"},
  };
  CLevelEditorHost* editing = nullptr;
  for (const SCase& c : cases) {
    if (c.open && !editing)
      editing = new CLevelEditorHost(std::make_unique<CLevelEditor>(MakeEditedScene(scene)), scene, scene);
    if (!c.open && editing) {
      editing->Close();
      editing = nullptr;
    }
    input.Move(600, 600);
    frame();
    ASSERT_TRUE(Run("trace, updates, ticks = {}, 0, 0 Timer('Tick', 0, play_field:GetTimer())"));
    input.Move(200, 200);
    frame();
    input.Press();
    frame();
    input.Release();
    frame();
    input.Move(600, 600);
    frame();
    SCOPED_TRACE(c.open ? "editor open" : "editor closed");
    EXPECT_EQ(c.trace, String("table.concat(trace, '|')"));
    EXPECT_EQ(4, Number("updates"));
    EXPECT_EQ(1, Number("ticks"));
    if (editing) {
      Orrery::CGameObjectBase* selected = editing->GetEditor().GetSelection();
      EXPECT_EQ("a", selected ? selected->GetName() : "none") << "the press went to the editor";
    }
  }
  level.script.value = luabind::object();
  EXPECT_EQ(0u, NewErrors());
}

TEST_F(LevelEditorTest, AGameScreensOwnObjectsAreEditedToo) {
  auto* screen = new Orrery::CGameScreen("Shore");
  list.Update(0);
  Orrery::CGameObjectBase* shell = screen->CreateObject("shell", leveltest::Picture(40, 20), 300, 300, 3.5f, 0, 1, 1);
  editor = std::make_unique<CLevelEditor>(MakeEditedScene(screen));
  editor->SetEnabled(true);
  list.Update(0);
  CEditedScene& scene = editor->GetScene();
  ASSERT_NE(nullptr, screen->GetObject("ed_control_base"));
  EXPECT_FLOAT_EQ(203.0f, screen->GetObject("ed_control_base")->GetScrZ());
  EXPECT_EQ(shell, scene.ObjectAt(300, 300));
  editor->OnObjectMouseButton(true, scene.ObjectAt(300, 300));
  EXPECT_EQ("ed_mover", scene.ObjectAt(300, 300)->GetName());
  // The value label "object_x" lies over the panel: the hit test passes through it.
  Orrery::CGameObjectBase* atLabel = scene.ObjectAt(880 - 1, 80 - 11);
  EXPECT_EQ("ed_control_base", atLabel ? atLabel->GetName() : "none");
  editor->ButtonPress("ed_bttn_up");
  EXPECT_FLOAT_EQ(299, shell->GetScrY());
  editor->SetEnabled(false);
  list.Update(0);
  EXPECT_EQ(1u, screen->GetObjects().size());
  EXPECT_EQ(0u, NewErrors());
}

}  // namespace
