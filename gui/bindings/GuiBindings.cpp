// Script classes of the controls: "RefCounter", "GUIControl" and the controls
// built on it, with their factory functions. All luabind code of the controls
// lives here (one translation unit keeps the build light).

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "script/CheckedPointer.h"
#include "script/ScriptDocs.h"
#include "script/ScriptLuabind.h"
#include "script/ScriptNumbers.h"

#include "Orrery/Engine/RenderClipper.h"
#include "gui/ButtonEntity.h"
#include "gui/GUIControl.h"
#include "gui/ListboxEntity.h"
#include "gui/Slider.h"
#include "gui/TextEntity.h"
#include "gui/TextField.h"
#include "gui/bindings/GuiBindings.h"
#include "platform/drawing/luxSprite.h"
#include "platform/files/TextConvert.h"

using namespace luabind;
using Orrery::CButtonEntity;
using Orrery::CGUIControl;
using Orrery::CTextEntity;
using SOLVFramework::CButtonListener;

namespace {

// ---------------------------------------------------------------------------
// Control base

void Control_SetAction(CGUIControl& c, const std::string& name) { c.SetAction(name); }
// Both SetAction wrappers are registered under the one Lua name "SetAction", and luabind picks
// between them by the number and types of the call's arguments. A call with a name and an object
// arrives here, and the object travels on to CGUIControl::SetAction. The free-function form with a
// CGUIControl reference first lets luabind bind it as a method, so the Lua receiver becomes that
// first argument.
void Control_SetActionObject(CGUIControl& c, const std::string& name, const object& o) { c.SetAction(name, o); }
// Lua's SetAttribute(name, value) is overloaded on the value's type: a Lua number reaches this
// float overload and a Lua string reaches the text overload below. Both are registered under the
// same name, so luabind's argument matching decides which one runs.
void Control_SetAttributeNumber(CGUIControl& c, const std::string& name, float v) { c.SetAttribute(name, v); }
// The string form of SetAttribute, for attributes such as the "Font name" a text field reads.
// kControlDocs says a name keeps its first value.
void Control_SetAttributeText(CGUIControl& c, const std::string& name, const std::string& v) {
  c.SetAttribute(name, v);
}
// The sound is passed on by name only; per kControlDocs, "" means no sound and a name never loaded
// plays nothing.
void Control_SetActionSound(CGUIControl& c, const std::string& name) { c.SetActionSound(name); }
// The hit test is delegated to the control's own TestPoint, so a button can answer with its
// picture instead of its rectangle; the coordinates are screen pixels.
bool Control_TestPoint(CGUIControl& c, float x, float y) { return c.TestPoint(x, y); }

// One help entry per registered name, keyed exactly as a script writes the call, including the
// overload's argument list. It is handed to script::Describe once the classes are registered, so a
// renamed or added binding needs a matching entry here.
const script::SDoc kControlDocs[] = {
    {"RefCounter", "A base of the controls with nothing for scripts."},
    {"GUIControl",
     "The base of everything the player clicks (buttons, texts, sliders, check boxes, text fields): a "
     "rectangle, an action, a key and a tag. Of overlapping controls under the mouse, the one on the "
     "higher layer, then the higher screen depth, has it. Screens are controls too, but only for that "
     "rule (a screen's rectangle covers the controls below it): a screen takes no clicks and runs no "
     "action or key of its own. `Stop` on a control ends its press: the release is not heard, no action "
     "runs."},
    {"GUIControl:SetRect(x, y, width, height)",
     "Sets the clickable rectangle (top-left corner, size, in screen "
     "pixels); when the control moves it is centred on its position with "
     "the same size."},
    {"GUIControl:GetTag()", "Its tag (-1 unless set)."},
    {"GUIControl:SetTag(tag)", "Keeps a whole number with the control, for the script's own use."},
    {"GUIControl:SetAction(name)",
     "The action of a click or the key equivalent: the global function `name` (or the "
     "method `name` of the object given before). A screen runs none: give the action to a control on it."},
    {"GUIControl:SetAction(name, object)",
     "The action: the method `name` of the script object, called with the "
     "object (nil or false: the global function)."},
    {"GUIControl:IsEnabled()", "True when the action runs on a click."},
    {"GUIControl:SetEnabled(enabled)", "false: the action no longer runs (buttons show their down picture in grey)."},
    {"GUIControl:SetActionSound(name)",
     "A sound loaded with `LoadSound` played with the action; \"\" none; a name "
     "never loaded plays nothing."},
    {"GUIControl:SetAttribute(name, value)",
     "Keeps a named number or string the control reads (a text field reads "
     "\"Font name\"); a name keeps its first value (a later one: Warning "
     "row)."},
    {"GUIControl:GetKeyEquivalent()", "Its key (virtual-key number); -1 for none."},
    {"GUIControl:SetKeyEquivalent(key)",
     "A key (virtual-key number, 13 Enter, 27 Escape) that runs the action when "
     "pressed, wherever the mouse is; 0 or less for none. A screen runs none: give the key to a control on it."},
    {"GUIControl:TestPoint(x, y)",
     "True when the screen point hits the control (its rectangle, or a button's "
     "picture)."},
};

// Registers the root of the control hierarchy. RefCounter is listed before GUIControl in the same
// block because GUIControl names it, with CEntity, as a base. Every control class registered later
// in this file is built on GUIControl except the list boxes.
void RegisterControlBase(lua_State* L) {
  // Members that are overloaded in C++, or that take std::string, go through the wrappers above so
  // that each Lua name gets a single, unambiguous function pointer. The rest bind the member
  // function directly.
  module(L)[
      class_<Orrery::CRefCounter>("RefCounter"),
      class_<CGUIControl, bases<SOLVFramework::CEntity, Orrery::CRefCounter>>("GUIControl")
          .def("SetRect", &CGUIControl::SetRect)
          .def("GetTag", &CGUIControl::GetTag)
          .def("SetTag", &CGUIControl::SetTag)
          .def("SetAction", &Control_SetAction)
          .def("SetAction", &Control_SetActionObject)
          .def("IsEnabled", &CGUIControl::IsEnabled)
          .def("SetEnabled", &CGUIControl::SetEnabled)
          .def("SetActionSound", &Control_SetActionSound)
          .def("SetAttribute", &Control_SetAttributeNumber)
          .def("SetAttribute", &Control_SetAttributeText)
          .def("GetKeyEquivalent", &CGUIControl::GetKeyEquivalent)
          .def("SetKeyEquivalent", &CGUIControl::SetKeyEquivalent)
          .def("TestPoint", &Control_TestPoint)];
  // Describe runs after module(L)[...] has completed, so the docs are attached to classes that
  // already exist in the Lua state.
  script::Describe(kControlDocs);
}

// ---------------------------------------------------------------------------
// Texts

void Text_SetFont(CTextEntity& t, const std::string& name) { t.SetFont(name); }
// Sets the literal text, with no text-table lookup. kTextDocs notes that auto scale then refits it
// to its box.
void Text_SetText(CTextEntity& t, const std::string& text) { t.SetText(text); }
// Returns the text by value, so Lua receives its own string rather than a view into the entity.
std::string Text_GetText(const CTextEntity& t) { return t.GetText(); }
// The colour string is converted by ParseHexColorString before it reaches the entity. According to
// kTextDocs, "0xFFFF0000" and "FFFF0000" give the same colour, and fewer than eight digits fill
// the low ones.
void Text_SetColor(CTextEntity& t, const std::string& c) { t.SetColor(ParseHexColorString(c)); }
// The highlight colour is read the same way as SetColor; the entity uses it while it has the
// mouse.
void Text_SetHighlightColor(CTextEntity& t, const std::string& c) { t.SetHighlightColor(ParseHexColorString(c)); }
// The no-argument GetWidth: the box width when a box is set, otherwise the width of the entity's
// own text.
float Text_GetWidth(CTextEntity& t) { return t.GetWidth(); }
// The GetWidth(text) overload measures any string with this entity's font and scales without
// changing what it shows. It is registered before the no-argument form, and luabind separates the
// two by argument count.
float Text_GetWidthOf(CTextEntity& t, const std::string& text) { return t.GetWidth(text); }
// Shows or hides only this text; its children keep their own visibility state.
void Text_SetVisible(CTextEntity& t, bool v) { t.SetVisible(v); }
// The clipping rectangle becomes whole pixels (see "CRenderClipper:SetClippingRect").
void Text_EnableClipping(CTextEntity& t, double x, double y, double w, double h) {
  // All four values are checked while they are still doubles, before any narrowing. A NaN, an
  // infinity, or a number too large for a float is therefore reported as a script error under the
  // name "CTextEntity:EnableClipping" instead of being cast first.
  script::RequirePixelArguments("CTextEntity:EnableClipping", {x, y, w, h});
  // The narrowing to float happens only after RequirePixelArguments has returned, so each cast
  // receives a value the check accepted.
  t.EnableClipping(static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h));
}
// Splits the text into pages that each fit a width x height box in this entity's font, as
// kTextDocs describes. The pages come back by value as a vector of strings.
std::vector<std::string> Text_ExplodeText(CTextEntity& t, const std::string& text, float w, float h) {
  return t.ExplodeText(text, w, h);
}

// Help entries for CTextEntity and its two factory functions, handed to script::Describe after
// RegisterTexts binds them. Each key matches the Lua name and argument list of a registered member
// or function.
const script::SDoc kTextDocs[] = {
    {"CTextEntity",
     "A text drawn with a bitmap font, centred on its position or laid out in a box; it takes its "
     "highlight colour while it has the mouse and runs its action on a click."},
    {"CTextEntity(name)",
     "Makes a text entity named `name`, owned by the script and not in the engine: place it with a "
     "screen's `AttachElement` (or use `CreateTextEntityWOLocalization`)."},
    {"CTextEntity:SetFont(font)",
     "Draws with that font (its file, as \"data/Font/comics.fnt\"), in the font's "
     "colour; a font that does not load draws nothing (one Warning row per name; "
     "for a Font declaration's name it gives the file to write)."},
    {"CTextEntity:SetText(text)",
     "Shows the text as given (no text table), then fits it to its box when auto scale is "
     "on."},
    {"CTextEntity:GetText()", "The text shown."},
    {"CTextEntity:EnableClipping(x, y, width, height)",
     "Draws only inside that rectangle, given relative to the "
     "parent's screen position (the screen without a parent); a NaN, infinite or huge number is an error."},
    {"CTextEntity:SetTextAlignment(alignment)",
     "A sum of: 0 left, 1 right, 2 centre (the default); 0 top, 4 bottom, 8 "
     "middle; 128 justified lines in a box."},
    {"CTextEntity:GetHeight()", "The font's line height times the larger screen scale, in pixels."},
    {"CTextEntity:GetTextHeight()",
     "The height of the text wrapped at its box width, in pixels; without a box, of its lines as "
     "drawn (line feeds + 1)."},
    {"CTextEntity:GetWidth(text)",
     "The width of `text` as this text draws it on the screen (font, own scale and screen scale, "
     "the screen scale counted once), in pixels."},
    {"CTextEntity:GetWidth()", "Its box width when it has a box, else the width of its own text, in pixels."},
    {"CTextEntity:SetTracking(tracking)", "The space added between letters, replacing the font's."},
    {"CTextEntity:GetTracking()", "The space between letters (its own, or the font's)."},
    {"CTextEntity:SetBorderSize(width, height)",
     "Lays the text out in a box of that size centred on its position "
     "(lines wrap at the width); -1 for no box."},
    {"CTextEntity:SetColor(color)",
     "The text colour, hexadecimal digits with or without 0x: \"0xFFFF0000\" and "
     "\"FFFF0000\" are opaque red; fewer than eight digits are the low ones."},
    {"CTextEntity:SetScale(scale)", "Its own text scale (times the font's and the screen scale)."},
    {"CTextEntity:GetScale()", "Its own text scale."},
    {"CTextEntity:SetVisible(visible)", "Shows or hides the text (its children keep their own state)."},
    {"CTextEntity:SetSpacing(spacing)", "The line spacing factor, replacing the font's (1 is the font's line height)."},
    {"CTextEntity:GetSpacing()", "The line spacing factor (its own, or the font's)."},
    {"CTextEntity:ExplodeText(text, width, height)",
     "The text cut at sentence ends into pages that each fill a box of "
     "width x height pixels in this font (a `vector_string`)."},
    {"CTextEntity:SetAutoScale(on)", "true: the text scale shrinks (never grows) so that the text fits its box."},
    {"CTextEntity:SetHighlightColor(color)", "The colour while the text has the mouse, as `SetColor` reads it."},
    {"CreateTextEntity(font, key)",
     "Makes a text in the engine showing the text table's text for `key` (see "
     "`SetStringTable`), read once: a table loaded later does not change it; a key the table "
     "lacks shows \"$ NO STRING $\" and the key, with no log row. `font`: a font file; the text "
     "draws in the font's colour from the start (highlight white)."},
    {"CreateTextEntityWOLocalization(font, text)",
     "Makes a text in the engine showing `text` as given. `font`: a font "
     "file, as \"data/Font/comics.fnt\" (a Font declaration's name is not "
     "one: its Warning row gives the file); the text draws in the font's colour from the start "
     "(highlight white)."},
};

// CTextEntity is registered with two bases, CGUIControl and CRenderClipper, so scripts can call
// members of both on a text. The third template argument is luabind's holder type, which holds the
// instances created by the Lua constructor.
void RegisterTexts(lua_State* L) {
  // CTextEntity(name) builds a text that per kTextDocs is owned by the script, whereas
  // CreateTextEntity and CreateTextEntityWOLocalization make one in the engine. The two GetWidth
  // entries are told apart by argument count.
  module(L)[
      class_<CTextEntity, bases<CGUIControl, Orrery::CRenderClipper>, Orrery::ScriptOwnedRef<CTextEntity>>(
          "CTextEntity")
          .def(constructor<const std::string&>())
          .def("SetFont", &Text_SetFont)
          .def("SetText", &Text_SetText)
          .def("GetText", &Text_GetText)
          .def("EnableClipping", &Text_EnableClipping)
          .def("SetTextAlignment", &CTextEntity::SetTextAlignment)
          .def("GetHeight", &CTextEntity::GetHeight)
          .def("GetTextHeight", &CTextEntity::GetTextHeight)
          .def("GetWidth", &Text_GetWidthOf)
          .def("GetWidth", &Text_GetWidth)
          .def("SetTracking", &CTextEntity::SetTracking)
          .def("GetTracking", &CTextEntity::GetTracking)
          .def("SetBorderSize", &CTextEntity::SetBorderSize)
          .def("SetColor", &Text_SetColor)
          .def("SetScale", &CTextEntity::SetScale)
          .def("GetScale", &CTextEntity::GetScale)
          .def("SetVisible", &Text_SetVisible)
          .def("SetSpacing", &CTextEntity::SetSpacing)
          .def("GetSpacing", &CTextEntity::GetSpacing)
          .def("ExplodeText", &Text_ExplodeText)
          .def("SetAutoScale", &CTextEntity::SetAutoScale)
          .def("SetHighlightColor", &Text_SetHighlightColor),
      def("CreateTextEntity", &Orrery::CreateTextEntity),
      def("CreateTextEntityWOLocalization", &Orrery::CreateTextEntityWOLocalization)];
  // Attaches the text docs once the class and both factory functions exist.
  script::Describe(kTextDocs);
}

// ---------------------------------------------------------------------------
// Buttons

CButtonEntity* CreateButtonByName(const std::string& up, const std::string& over, const std::string& down,
                                  const std::string& name, CButtonListener* listener) {
  // The overload of CreateButton that takes three picture names. The button is allocated here and
  // returned as a raw pointer with no adopt policy, so the Lua value does not take ownership; per
  // kButtonDocs the button goes into the engine. A nil listener reaches the constructor as a null
  // pointer.
  return new CButtonEntity(up, over, down, name, listener);
}
// The overload that takes luxSprite objects. luabind chooses it over the by-name form when the
// first three arguments are sprite userdata rather than strings.
CButtonEntity* CreateButtonBySprite(luxSprite* up, luxSprite* over, luxSprite* down, const std::string& name,
                                    CButtonListener* listener) {
  // Constructs with the sprite pointers; kButtonDocs says a spr passed this way is copied.
  return new CButtonEntity(up, over, down, name, listener);
}
// The name returned here is the one the listener hears; it comes back as a fresh string.
std::string Button_GetName(const CButtonEntity& b) { return b.GetName(); }
// Per kButtonDocs, this gives "" when the button has no caption yet.
std::string Button_GetTitle(const CButtonEntity& b) { return b.GetTitle(); }
// Sets the caption text as given, with no text table, shrunk to fit as kButtonDocs describes.
void Button_SetTitle(CButtonEntity& b, const std::string& t) { b.SetTitle(t); }
// The three SetSprite*Name wrappers and the three luxSprite wrappers below share their Lua names
// in pairs. luabind picks the string form for a Sprite name and the pointer form for a spr object.
void Button_SetUpName(CButtonEntity& b, const std::string& n) { b.SetSpriteUp(n); }
void Button_SetOverName(CButtonEntity& b, const std::string& n) { b.SetSpriteOver(n); }
void Button_SetDownName(CButtonEntity& b, const std::string& n) { b.SetSpriteDown(n); }
// The pointer form of SetSpriteUp. Per kButtonDocs the button keeps a copy of the spr it is given.
void Button_SetUp(CButtonEntity& b, luxSprite* s) { b.SetSpriteUp(s); }
void Button_SetOver(CButtonEntity& b, luxSprite* s) { b.SetSpriteOver(s); }
void Button_SetDown(CButtonEntity& b, luxSprite* s) { b.SetSpriteDown(s); }
// The one-argument handler form: the global function `name`, or the method of an object given
// earlier, is called when the mouse comes over the button.
void Button_OnEnter(CButtonEntity& b, const std::string& n) { b.SetEventHandlerOnEnter(n); }
// The two-argument handler form binds the method `name` of the given script object. It is
// registered under the same Lua name as the one-argument form.
void Button_OnEnterObject(CButtonEntity& b, const std::string& n, const object& o) { b.SetEventHandlerOnEnter(n, o); }
// The leave handler mirrors the enter handler; kButtonDocs states both hear each change of hover
// once.
void Button_OnLeave(CButtonEntity& b, const std::string& n) { b.SetEventHandlerOnLeave(n); }
void Button_OnLeaveObject(CButtonEntity& b, const std::string& n, const object& o) { b.SetEventHandlerOnLeave(n, o); }

// Help entries for CButtonEntity and both CreateButton overloads. Each keyed argument list matches
// one registered constructor or member.
const script::SDoc kButtonDocs[] = {
    {"CButtonEntity",
     "A push button: up, over and down pictures, an optional caption, a listener (a screen) and "
     "handlers for the mouse entering and leaving (both hear each change once); a click runs its "
     "action. `Stop` ends its press and hover, so nothing fires after `Go`."},
    {"CButtonEntity(up, over, down, name, listener)", "As `CreateButton`; the button goes into the engine."},
    {"CButtonEntity:GetCaption()",
     "Its caption `CTextEntity` (made on first use, without a font: give it one with "
     "`SetFont`)."},
    {"CButtonEntity:GetName()", "Its name, the one the listener hears."},
    {"CButtonEntity:SetMouseOverScale(scale)", "How much larger the over picture is drawn (1 the same)."},
    {"CButtonEntity:SetTitle(text)", "Sets the caption's text as given (no text table), shrunk to fit."},
    {"CButtonEntity:GetTitle()", "The caption's text; \"\" without a caption."},
    {"CButtonEntity:SetSpriteUp(sprite)",
     "The picture when idle: a Sprite declared in the resource script (by name) "
     "or a `spr` (copied). A name that gives no picture is replaced by the "
     "button's other pictures, with a Warning row."},
    {"CButtonEntity:SetSpriteOver(sprite)", "The picture while the mouse is over it: a Sprite name or a `spr`."},
    {"CButtonEntity:SetSpriteDown(sprite)", "The picture while pressed or disabled: a Sprite name or a `spr`."},
    {"CButtonEntity:SetPressed(pressed)", "Sets the pressed state alone (no listener, no action)."},
    {"CButtonEntity:SetOver(over)", "Sets the mouse-over state alone (no handler, no listener)."},
    {"CButtonEntity:IsPressed()", "True while pressed."},
    {"CButtonEntity:GetSpriteUp()", "Its idle picture (still the button's); nil for none."},
    {"CButtonEntity:GetSpriteOver()", "Its over picture; nil for none."},
    {"CButtonEntity:GetSpriteDown()", "Its down picture; nil for none."},
    {"CButtonEntity:UseRectAndTextureTestpoint(on)",
     "true: a click hits when it is inside the rectangle or on an opaque pixel of the "
     "picture (default: the picture's pixels alone)."},
    {"CButtonEntity:UseRectTestpointOnly(on)", "true: the rectangle alone decides a hit."},
    {"CButtonEntity:DisableIfHidden(on)", "true: while hidden it takes no mouse and no key."},
    {"CButtonEntity:IsMouseOver()", "True while the mouse is over it."},
    {"CButtonEntity:SetEventHandlerOnEnter(name)",
     "Calls the global function `name` when the mouse comes over it (or "
     "the method of the object given before)."},
    {"CButtonEntity:SetEventHandlerOnEnter(name, object)",
     "Calls the method `name` of the object when the mouse comes "
     "over it."},
    {"CButtonEntity:SetEventHandlerOnLeave(name)", "Calls the global function `name` when the mouse leaves it."},
    {"CButtonEntity:SetEventHandlerOnLeave(name, object)",
     "Calls the method `name` of the object when the mouse leaves "
     "it."},
    {"CreateButton(up, over, down, name, listener)",
     "Makes a button in the engine at (0, 0), depth 1: up, over and "
     "down are names of Sprites declared in the resource script (\"\" "
     "none) or `spr` objects; `name` is what the listener (a screen, "
     "or nil) hears. It draws nothing until it has all three; a name that "
     "gives no picture (no such Sprite, or its texture did not load) is "
     "replaced by one of the others, with a Warning row saying which."},
};

// CButtonEntity is registered with CGUIControl as its only base and ScriptRef as its holder type.
// It has two constructors that mirror the two CreateButton overloads, differing in whether the
// pictures are names or luxSprite objects.
void RegisterButtons(lua_State* L) {
  // Every overloaded Lua name here (the SetSprite* trio and the two event handlers) is registered
  // once per wrapper. This relies on luabind's overload resolution by argument type and count at
  // call time.
  module(L)[
      class_<CButtonEntity, bases<CGUIControl>, Orrery::ScriptRef<CButtonEntity>>("CButtonEntity")
          .def(constructor<const std::string&, const std::string&, const std::string&, const std::string&,
                           CButtonListener*>())
          .def(constructor<luxSprite*, luxSprite*, luxSprite*, const std::string&,
                           CButtonListener*>())
          .def("GetCaption", &CButtonEntity::GetCaption)
          .def("GetName", &Button_GetName)
          .def("SetMouseOverScale", &CButtonEntity::SetMouseOverScale)
          .def("SetTitle", &Button_SetTitle)
          .def("GetTitle", &Button_GetTitle)
          .def("SetSpriteUp", &Button_SetUpName)
          .def("SetSpriteOver", &Button_SetOverName)
          .def("SetSpriteDown", &Button_SetDownName)
          .def("SetSpriteUp", &Button_SetUp)
          .def("SetSpriteOver", &Button_SetOver)
          .def("SetSpriteDown", &Button_SetDown)
          .def("SetPressed", &CButtonEntity::SetPressed)
          .def("SetOver", &CButtonEntity::SetOver)
          .def("IsPressed", &CButtonEntity::IsPressed)
          .def("GetSpriteUp", &CButtonEntity::GetSpriteUp)
          .def("GetSpriteOver", &CButtonEntity::GetSpriteOver)
          .def("GetSpriteDown", &CButtonEntity::GetSpriteDown)
          .def("UseRectAndTextureTestpoint", &CButtonEntity::UseRectAndTextureTestpoint)
          .def("UseRectTestpointOnly", &CButtonEntity::UseRectTestpointOnly)
          .def("DisableIfHidden", &CButtonEntity::DisableIfHidden)
          .def("IsMouseOver", &CButtonEntity::IsMouseOver)
          .def("SetEventHandlerOnEnter", &Button_OnEnter)
          .def("SetEventHandlerOnEnter", &Button_OnEnterObject)
          .def("SetEventHandlerOnLeave", &Button_OnLeave)
          .def("SetEventHandlerOnLeave", &Button_OnLeaveObject),
      def("CreateButton", &CreateButtonByName),
      def("CreateButton", &CreateButtonBySprite)];
  // Button docs are attached last, after their registration, as RegisterGuiBindings registers
  // buttons after every other control.
  script::Describe(kButtonDocs);
}

// ---------------------------------------------------------------------------
// Slider, check box, text field

using Orrery::CCheckBox;
using Orrery::CSlider;
using Orrery::CTextField;

// Any finite value is stored as given; anything else is the script's error.
void Slider_SetValue(CSlider& s, double value) {
  // The value is rejected unless its magnitude fits a float, and the negated <= comparison also
  // rejects NaN, since every comparison with NaN is false. For example, 1e39 exceeds the float
  // maximum (about 3.4e38) and fails, while 2.5 passes and is stored even though it lies outside
  // 0..1. The float cast runs only for values that passed, and a false return from SetValue is
  // reported the same way. luabind turns the thrown std::invalid_argument into a Lua error that
  // carries its message.
  if (!(std::fabs(value) <= std::numeric_limits<float>::max()) || !s.SetValue(static_cast<float>(value)))
    throw std::invalid_argument("Slider:SetValue: " + script::NumberText(value) + " is not a value a slider holds");
}
// Each texture setter takes a picture file name and forwards it unchanged; the wrapper exists only
// to give luabind a std::string parameter.
void Slider_SetBackground(CSlider& s, const std::string& n) { s.SetBackgroundTexture(n); }
void Slider_SetFill(CSlider& s, const std::string& n) { s.SetFillTexture(n); }
void Slider_SetKnob(CSlider& s, const std::string& n) { s.SetKnobTexture(n); }
// The numbers picture is a strip of 10 frames, each frameWidth x frameHeight pixels. Per
// kValueControlDocs, frame 0 is shown at value 0 and frame 9 at value 1.
void Slider_SetNumbers(CSlider& s, const std::string& n, float w, float h) { s.SetNumbersTexture(n, w, h); }
// The on and off pictures are each stretched over the check box's rectangle, as kValueControlDocs
// states.
void CheckBox_SetOn(CCheckBox& c, const std::string& n) { c.SetOnTexture(n); }
void CheckBox_SetOff(CCheckBox& c, const std::string& n) { c.SetOffTexture(n); }
// Returns the typed text by value. The field is exposed to Lua as "Text", which is a different
// class from CTextEntity.
std::string Field_GetText(const CTextField& f) { return f.GetText(); }
// Replaces the field's whole text.
void Field_SetText(CTextField& f, const std::string& t) { f.SetText(t); }

// Help entries for Slider, CheckBox, the text field bound as "Text", and their three factory
// functions.
const script::SDoc kValueControlDocs[] = {
    {"Slider",
     "A value from 0 to 1 set by dragging a knob along a horizontal track (the control's rectangle): "
     "background, fill left of the knob, knob and a numbers picture."},
    {"Slider:GetValue()", "Its value, 0 at the left end to 1 at the right."},
    {"Slider:SetValue(value)",
     "Sets the value as given (also outside 0..1), with no action; a value that is not a "
     "finite number is an error."},
    {"Slider:GetKnobSize()", "The knob's length along the track in pixels (5 unless set)."},
    {"Slider:SetKnobSize(size)", "Sets the knob's length along the track in pixels."},
    {"Slider:IsContinuous()", "True when the value and the action follow the knob every frame of a drag."},
    {"Slider:SetContinuous(continuous)",
     "true (the default): the value changes and the action runs every frame of a "
     "drag; false: once, at the release."},
    {"Slider:IsDragging()", "True during a drag."},
    {"Slider:SetBackgroundTexture(file)",
     "The picture file stretched over the track; it fades with the slider's screen opacity, as "
     "the other pictures do."},
    {"Slider:SetFillTexture(file)", "The picture file shown left of the knob."},
    {"Slider:SetKnobTexture(file)", "The knob's picture file."},
    {"Slider:SetNumbersTexture(file, frameWidth, frameHeight)",
     "A picture file of 10 frames of that size showing the "
     "value (frame 0 at 0, 9 at 1), drawn on the knob."},
    {"Slider:GetNumbersAnimation()", "The numbers picture (`CAnimation`, still the slider's); nil for none."},
    {"CheckBox",
     "A control that shows an on or an off picture and flips between them on a click (the action then "
     "reads the new state)."},
    {"CheckBox:GetState()", "0 off, 1 (or another number set by a script) on."},
    {"CheckBox:SetState(state)", "Sets the state, with no action; any number but 0 is on."},
    {"CheckBox:SetOnTexture(file)", "The picture file stretched over its rectangle while on."},
    {"CheckBox:SetOffTexture(file)",
     "The picture file stretched over its rectangle while off; it fades with the box's screen "
     "opacity, as the on picture does."},
    {"Text",
     "A text field: a line the player types into (a player's name), drawn in the font of its \"Font name\" "
     "attribute, centred in its rectangle (the caret, while editable, just after the text); Enter runs "
     "its action."},
    {"Text:GetText()", "The text typed."},
    {"Text:SetText(text)", "Replaces the text."},
    {"Text:IsEditable()", "True when it takes typed characters."},
    {"Text:SetEditable(editable)", "true: takes typed characters and shows a caret (false unless set)."},
    {"Text:GetMaxLength()", "The most characters it takes; -1 no limit."},
    {"Text:SetMaxLength(length)", "The most characters it takes; negative: no limit."},
    {"Text:SetTracking(tracking)", "The space added between letters when it is drawn."},
    {"Text:GetAcceptsSeparatorCharacters()", "True when it takes ( ) - [ ] _ space and full stop."},
    {"Text:SetAcceptsSeparatorCharacters(accepts)",
     "Whether it takes ( ) - [ ] _ space and full stop (true unless "
     "set); letters A-Z, a-z and digits are always taken."},
    {"Text:GetAcceptsEuropeanCharacters()", "True when it takes ä å ö Ä Å Ö."},
    {"Text:SetAcceptsEuropeanCharacters(accepts)", "Whether it takes ä å ö Ä Å Ö (false unless set)."},
    {"Text:GetAcceptsCyrillicCharacters()", "True when it takes the Cyrillic letters А-я."},
    {"Text:SetAcceptsCyrillicCharacters(accepts)", "Whether it takes the Cyrillic letters А-я (false unless set)."},
    {"CreateSlider()",
     "Makes a slider in the engine: value 0, knob 5 pixels, continuous, no pictures (set its "
     "rectangle and pictures). The value runs over the rectangle's width less the knob: 0 with the "
     "knob's left end at the left edge, 1 with its right end at the right edge. The knob follows the "
     "mouse from the frame after a press, so a press and release within one frame leaves the value as it was (the "
     "action still runs)."},
    {"CreateCheckBox()", "Makes a check box in the engine, off, without pictures."},
    {"CreateTextField()",
     "Makes a text field in the engine, not editable, without a font (set the \"Font name\" "
     "attribute)."},
};

// Slider, CheckBox and Text are registered without constructors or holder types, so scripts obtain
// them only from CreateSlider, CreateCheckBox and CreateTextField. Each has CGUIControl as its
// only base.
void RegisterValueControls(lua_State* L) {
  // SetValue goes through the checking wrapper above, while GetValue binds the member directly;
  // every texture setter goes through a string wrapper.
  module(L)[
      class_<CSlider, bases<CGUIControl>>("Slider")
          .def("GetValue", &CSlider::GetValue)
          .def("SetValue", &Slider_SetValue)
          .def("GetKnobSize", &CSlider::GetKnobSize)
          .def("SetKnobSize", &CSlider::SetKnobSize)
          .def("IsContinuous", &CSlider::IsContinuous)
          .def("SetContinuous", &CSlider::SetContinuous)
          .def("IsDragging", &CSlider::IsDragging)
          .def("SetBackgroundTexture", &Slider_SetBackground)
          .def("SetFillTexture", &Slider_SetFill)
          .def("SetKnobTexture", &Slider_SetKnob)
          .def("SetNumbersTexture", &Slider_SetNumbers)
          .def("GetNumbersAnimation", &CSlider::GetNumbersAnimation),
      class_<CCheckBox, bases<CGUIControl>>("CheckBox")
          .def("GetState", &CCheckBox::GetState)
          .def("SetState", &CCheckBox::SetState)
          .def("SetOnTexture", &CheckBox_SetOn)
          .def("SetOffTexture", &CheckBox_SetOff),
      class_<CTextField, bases<CGUIControl>>("Text")
          .def("GetText", &Field_GetText)
          .def("SetText", &Field_SetText)
          .def("IsEditable", &CTextField::IsEditable)
          .def("SetEditable", &CTextField::SetEditable)
          .def("GetMaxLength", &CTextField::GetMaxLength)
          .def("SetMaxLength", &CTextField::SetMaxLength)
          .def("SetTracking", &CTextField::SetTracking)
          .def("GetAcceptsSeparatorCharacters", &CTextField::GetAcceptsSeparatorCharacters)
          .def("SetAcceptsSeparatorCharacters", &CTextField::SetAcceptsSeparatorCharacters)
          .def("GetAcceptsEuropeanCharacters", &CTextField::GetAcceptsEuropeanCharacters)
          .def("SetAcceptsEuropeanCharacters", &CTextField::SetAcceptsEuropeanCharacters)
          .def("GetAcceptsCyrillicCharacters", &CTextField::GetAcceptsCyrillicCharacters)
          .def("SetAcceptsCyrillicCharacters", &CTextField::SetAcceptsCyrillicCharacters),
      def("CreateSlider", &Orrery::CreateSlider),
      def("CreateCheckBox", &Orrery::CreateCheckBox),
      def("CreateTextField", &Orrery::CreateTextField)];
  // Attaches the docs for the value controls after their classes and factory functions are
  // registered.
  script::Describe(kValueControlDocs);
}

// ---------------------------------------------------------------------------
// List boxes

using Orrery::CListboxEntityEx;
using SOLVFramework::CGUIEntity;
using SOLVFramework::CListboxEntity;

// SetFont sets the font file of the rows, which kListBoxDocs says also applies to the selected row
// unless SetSelectFont overrides it.
void List_SetFont(CListboxEntityEx& l, const std::string& n) { l.SetFont(n); }
// Only the selected row's font changes; call it after SetFont if both are set.
void List_SetSelectFont(CListboxEntityEx& l, const std::string& n) { l.SetSelectFont(n); }
// The id is any integer of the script's choice and is stored with the row. Per kListBoxDocs, an
// empty text adds no row.
void List_AddItem(CListboxEntityEx& l, const std::string& t, int id) { l.AddItem(t, id); }
// The only way to read which row was clicked: per kListBoxDocs the listener is given a fixed text,
// not the row. It returns "" when nothing is selected.
std::string List_GetSelectedName(const CListboxEntityEx& l) { return l.GetSelectedName(); }
// Reads the colour string with the same parser as the text entities' SetColor.
void List_SetColor(CListboxEntityEx& l, const std::string& c) { l.SetColor(ParseHexColorString(c)); }
// Passes the sprite pointer; per kListBoxDocs the list box copies the spr and draws it on the
// selected row.
void List_SetSelectSprite(CListboxEntityEx& l, luxSprite* s) { l.SetSelectSprite(s); }

// Help entries for the list box hierarchy and its factory. The SetRectSize entry carries the
// rows-versus-height rule: with 24-pixel rows, a height of 72 shows 2 rows and 73 shows 3.
const script::SDoc kListBoxDocs[] = {
    {"GUIEntity", "The base of list boxes: a rectangle that tracks the mouse among list boxes only."},
    {"ListboxEntity", "The base of `ListboxEntityEx`."},
    {"ListboxEntityEx",
     "A list box: a column of text rows with one selected row; a click selects the row under it and "
     "tells its listener: a scripted screen (`CreateScriptedScreen`) calls `OnListboxClicked(name, \"11111\")` "
     "on its script object (always that text: read the row with `GetSelectedName`); a plain screen "
     "(`CreateScreen`) calls nothing. No scrolling."},
    {"ListboxEntityEx:SetSelectSprite(sprite)",
     "The picture (a `spr`, copied) drawn on the selected row with its hot spot at the row's middle (the "
     "list box's x, the row's top plus half a row), its width as it is and its height at the list box's "
     "scale: a Sprite with `hotspot` at its middle is centred on the row, one without starts there."},
    {"ListboxEntityEx:SetRectSize(width, height)",
     "Its rectangle: width x height pixels centred on its position. A row is shown when its bottom lies "
     "strictly above the rectangle's bottom: a height of exactly n rows (n x line height x scale) shows n - 1 "
     "rows, so give a pixel more (72 with 24-pixel rows shows 2, 73 shows 3)."},
    {"ListboxEntityEx:SetFont(font)", "The font (file) of the rows, and of the selected row."},
    {"ListboxEntityEx:SetSelectFont(font)", "The font (file) of the selected row."},
    {"ListboxEntityEx:RemoveAllItems()", "Removes every row; nothing is selected."},
    {"ListboxEntityEx:AddItem(text, id)",
     "Adds a row at the end with a number of the script's choice; \"\" adds "
     "nothing."},
    {"ListboxEntityEx:SetSelectedPos(index)", "Selects the row at the index, from 0; another index changes nothing."},
    {"ListboxEntityEx:GetSelectedName()", "The selected row's text; \"\" when none is selected."},
    {"ListboxEntityEx:SetLineHeight(height)", "The height of a row in pixels."},
    {"ListboxEntityEx:GetLineHeight()", "The height of a row in pixels."},
    {"ListboxEntityEx:SetDisplaySelectionUnderText(under)",
     "true: the selection picture is drawn under the selected "
     "row's text (default: over it)."},
    {"ListboxEntityEx:SetColor(color)", "The rows' text colour, hexadecimal digits with or without 0x."},
    {"ListboxEntityEx:SetTextOffsetY(offset)", "Moves the rows' text down by that many pixels within its row."},
    {"CreateListBoxEntityEx(name, listener)",
     "Makes a list box in the engine; `name` is what the listener (a screen, "
     "or nil) hears when it is clicked."},
};

// List boxes form their own chain, CEntity to GUIEntity to ListboxEntity to ListboxEntityEx, and
// do not derive from GUIControl. The three classes are listed base-first in one block so that each
// is registered before the class naming it.
void RegisterListBoxes(lua_State* L) {
  // Only ListboxEntityEx carries methods. GUIEntity and ListboxEntity are registered bare, so that
  // luabind knows the inheritance chain up to CEntity.
  module(L)[
      class_<CGUIEntity, bases<SOLVFramework::CEntity>>("GUIEntity"),
      class_<CListboxEntity, bases<CGUIEntity>>("ListboxEntity"),
      class_<CListboxEntityEx, bases<CListboxEntity>>("ListboxEntityEx")
          .def("SetSelectSprite", &List_SetSelectSprite)
          .def("SetRectSize", &CListboxEntityEx::SetRectSize)
          .def("SetFont", &List_SetFont)
          .def("SetSelectFont", &List_SetSelectFont)
          .def("RemoveAllItems", &CListboxEntityEx::RemoveAllItems)
          .def("AddItem", &List_AddItem)
          .def("SetSelectedPos", &CListboxEntityEx::SetSelectedPos)
          .def("GetSelectedName", &List_GetSelectedName)
          .def("SetLineHeight", &CListboxEntityEx::SetLineHeight)
          .def("GetLineHeight", &CListboxEntityEx::GetLineHeight)
          .def("SetDisplaySelectionUnderText", &CListboxEntityEx::SetDisplaySelectionUnderText)
          .def("SetColor", &List_SetColor)
          .def("SetTextOffsetY", &CListboxEntityEx::SetTextOffsetY),
      def("CreateListBoxEntityEx", &Orrery::CreateListBoxEntityEx)];
  // Attaches the list box docs after the three classes and CreateListBoxEntityEx are registered.
  script::Describe(kListBoxDocs);
}

}  // namespace

// The single entry point of the file, called with the Lua state that receives every control class
// and factory.
void RegisterGuiBindings(lua_State* L) {
  // Goes first because texts, value controls and buttons all name GUIControl as a base, and
  // luabind looks up a base's registration when the derived class is registered.
  RegisterControlBase(L);
  // CTextEntity also names CRenderClipper as a base, so that class must already be registered in
  // this state when this call runs.
  RegisterTexts(L);
  // Slider, CheckBox and Text need only GUIControl, which the call above has already registered.
  RegisterValueControls(L);
  // The list boxes depend only on CEntity, not on GUIControl, so their place in this order is
  // free.
  RegisterListBoxes(L);
  // Buttons are registered last; GetCaption returns a CTextEntity, a class already registered by
  // RegisterTexts.
  RegisterButtons(L);
}
