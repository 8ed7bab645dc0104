// Script classes of the controls: "RefCounter", "GUIControl" and the controls
// built on it, with their factory functions. All luabind code of the controls
// lives here (one translation unit keeps the build light).

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "script/CheckedPointer.h"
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
void Control_SetActionObject(CGUIControl& c, const std::string& name, const object& o) { c.SetAction(name, o); }
void Control_SetAttributeNumber(CGUIControl& c, const std::string& name, float v) { c.SetAttribute(name, v); }
void Control_SetAttributeText(CGUIControl& c, const std::string& name, const std::string& v) {
  c.SetAttribute(name, v);
}
void Control_SetActionSound(CGUIControl& c, const std::string& name) { c.SetActionSound(name); }
bool Control_TestPoint(CGUIControl& c, float x, float y) { return c.TestPoint(x, y); }

void RegisterControlBase(lua_State* L) {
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
}

// ---------------------------------------------------------------------------
// Texts

void Text_SetFont(CTextEntity& t, const std::string& name) { t.SetFont(name); }
void Text_SetText(CTextEntity& t, const std::string& text) { t.SetText(text); }
std::string Text_GetText(const CTextEntity& t) { return t.GetText(); }
void Text_SetColor(CTextEntity& t, const std::string& c) { t.SetColor(ParseHexColorString(c)); }
void Text_SetHighlightColor(CTextEntity& t, const std::string& c) { t.SetHighlightColor(ParseHexColorString(c)); }
float Text_GetWidth(CTextEntity& t) { return t.GetWidth(); }
float Text_GetWidthOf(CTextEntity& t, const std::string& text) { return t.GetWidth(text); }
void Text_SetVisible(CTextEntity& t, bool v) { t.SetVisible(v); }
std::vector<std::string> Text_ExplodeText(CTextEntity& t, const std::string& text, float w, float h) {
  return t.ExplodeText(text, w, h);
}

void RegisterTexts(lua_State* L) {
  module(L)[
      class_<CTextEntity, bases<CGUIControl, Orrery::CRenderClipper>, Orrery::ScriptRef<CTextEntity>>("CTextEntity")
          .def(constructor<const std::string&>())
          .def("SetFont", &Text_SetFont)
          .def("SetText", &Text_SetText)
          .def("GetText", &Text_GetText)
          .def("EnableClipping", &CTextEntity::EnableClipping)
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
}

// ---------------------------------------------------------------------------
// Buttons

CButtonEntity* CreateButtonByName(const std::string& up, const std::string& over, const std::string& down,
                                  const std::string& name, CButtonListener* listener) {
  return new CButtonEntity(up, over, down, name, listener);
}
CButtonEntity* CreateButtonBySprite(luxSprite* up, luxSprite* over, luxSprite* down, const std::string& name,
                                    CButtonListener* listener) {
  return new CButtonEntity(up, over, down, name, listener);
}
std::string Button_GetName(const CButtonEntity& b) { return b.GetName(); }
std::string Button_GetTitle(const CButtonEntity& b) { return b.GetTitle(); }
void Button_SetTitle(CButtonEntity& b, const std::string& t) { b.SetTitle(t); }
void Button_SetUpName(CButtonEntity& b, const std::string& n) { b.SetSpriteUp(n); }
void Button_SetOverName(CButtonEntity& b, const std::string& n) { b.SetSpriteOver(n); }
void Button_SetDownName(CButtonEntity& b, const std::string& n) { b.SetSpriteDown(n); }
void Button_SetUp(CButtonEntity& b, luxSprite* s) { b.SetSpriteUp(s); }
void Button_SetOver(CButtonEntity& b, luxSprite* s) { b.SetSpriteOver(s); }
void Button_SetDown(CButtonEntity& b, luxSprite* s) { b.SetSpriteDown(s); }
void Button_OnEnter(CButtonEntity& b, const std::string& n) { b.SetEventHandlerOnEnter(n); }
void Button_OnEnterObject(CButtonEntity& b, const std::string& n, const object& o) { b.SetEventHandlerOnEnter(n, o); }
void Button_OnLeave(CButtonEntity& b, const std::string& n) { b.SetEventHandlerOnLeave(n); }
void Button_OnLeaveObject(CButtonEntity& b, const std::string& n, const object& o) { b.SetEventHandlerOnLeave(n, o); }

void RegisterButtons(lua_State* L) {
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
}

// ---------------------------------------------------------------------------
// Slider, check box, text field

using Orrery::CCheckBox;
using Orrery::CSlider;
using Orrery::CTextField;

// Any finite value is stored as given; anything else is the script's error.
void Slider_SetValue(CSlider& s, double value) {
  if (!(std::fabs(value) <= std::numeric_limits<float>::max()) || !s.SetValue(static_cast<float>(value)))
    throw std::invalid_argument("Slider:SetValue: " + script::NumberText(value) + " is not a value a slider holds");
}
void Slider_SetBackground(CSlider& s, const std::string& n) { s.SetBackgroundTexture(n); }
void Slider_SetFill(CSlider& s, const std::string& n) { s.SetFillTexture(n); }
void Slider_SetKnob(CSlider& s, const std::string& n) { s.SetKnobTexture(n); }
void Slider_SetNumbers(CSlider& s, const std::string& n, float w, float h) { s.SetNumbersTexture(n, w, h); }
void CheckBox_SetOn(CCheckBox& c, const std::string& n) { c.SetOnTexture(n); }
void CheckBox_SetOff(CCheckBox& c, const std::string& n) { c.SetOffTexture(n); }
std::string Field_GetText(const CTextField& f) { return f.GetText(); }
void Field_SetText(CTextField& f, const std::string& t) { f.SetText(t); }

void RegisterValueControls(lua_State* L) {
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
}

// ---------------------------------------------------------------------------
// List boxes

using Orrery::CListboxEntityEx;
using SOLVFramework::CGUIEntity;
using SOLVFramework::CListboxEntity;

void List_SetFont(CListboxEntityEx& l, const std::string& n) { l.SetFont(n); }
void List_SetSelectFont(CListboxEntityEx& l, const std::string& n) { l.SetSelectFont(n); }
void List_AddItem(CListboxEntityEx& l, const std::string& t, int id) { l.AddItem(t, id); }
std::string List_GetSelectedName(const CListboxEntityEx& l) { return l.GetSelectedName(); }
void List_SetColor(CListboxEntityEx& l, const std::string& c) { l.SetColor(ParseHexColorString(c)); }
void List_SetSelectSprite(CListboxEntityEx& l, luxSprite* s) { l.SetSelectSprite(s); }

void RegisterListBoxes(lua_State* L) {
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
}

}  // namespace

void RegisterGuiBindings(lua_State* L) {
  RegisterControlBase(L);
  RegisterTexts(L);
  RegisterValueControls(L);
  RegisterListBoxes(L);
  RegisterButtons(L);
}
