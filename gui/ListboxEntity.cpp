/*
 * Holds two parts. The first is a clickable entity base that keeps every live instance in
 * gGUIEntityList, centres a rectangle on its screen position and turns the frame's mouse into
 * hover, press and release notices. The second is a list box on that base, whose left press
 * selects the shown row under the mouse and tells its listener. The extended list box draws the
 * rows that fit in the rectangle, each mLineHeight tall at the entity's scale from the rectangle's
 * top, and marks the selected one with a second font and a sprite.
 */
#include "gui/ListboxEntity.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Orrery/Engine/AutoRegisterEntity.h"
#include "Orrery/Engine/ResourceNames.h"
#include "framework/Engine.h"
#include "gui/GUIControl.h"
#include "gui/GuiInput.h"
#include "platform/drawing/luxSprite.h"
#include "platform/resources/ResourceManager.h"
#include "platform/resources/luxScriptResources.h"
#include "platform/text/luxFont.h"

namespace SOLVFramework {

std::vector<CGUIEntity*> gGUIEntityList;

CGUIEntity::CGUIEntity() { gGUIEntityList.push_back(this); }

CGUIEntity::~CGUIEntity() {
  auto it = std::find(gGUIEntityList.begin(), gGUIEntityList.end(), this);
  if (it != gGUIEntityList.end()) gGUIEntityList.erase(it);
}

bool CGUIEntity::TestPoint(float x, float y) { return mRect.x1 <= x && x < mRect.x2 && mRect.y1 <= y && y < mRect.y2; }

void CGUIEntity::SetRectSize(float width, float height) {
  mRect.x1 = GetScrX() - width * 0.5f;
  mRect.x2 = mRect.x1 + width;
  mRect.y1 = GetScrY() - height * 0.5f;
  mRect.y2 = mRect.y1 + height;
  mRect.clean = false;
}

void CGUIEntity::OnPositionChanged() {
  CEntity::OnPositionChanged();
  SetRectSize(mRect.x2 - mRect.x1, mRect.y2 - mRect.y1);
}

// Another live, visible, unpaused entity under the mouse covers this one when it is on a higher
// layer, or on the same layer at a greater screen depth; at equal layer and depth neither covers
// the other. A covered entity gives up its hover and ends its step at once.
void CGUIEntity::UpdateMouse() {
  Orrery::IGuiInput& input = Orrery::GuiInput();
  float mx = 0, my = 0;
  input.GetFrameMouse(mx, my);
  const bool hit = TestPoint(mx, my);
  if (hit) {
    for (size_t i = 0; i < gGUIEntityList.size(); ++i) {
      CGUIEntity* other = gGUIEntityList[i];
      if (other == this || !other->TestPoint(mx, my) || other->IsPaused() || !other->IsVisible()) continue;
      const float layer = GetLayer(), otherLayer = other->GetLayer();
      if (layer < otherLayer || (layer == otherLayer && GetScrZ() < other->GetScrZ())) {
        if (mMouseOver) {
          OnMouseOver(false);
          mMouseOver = false;
        }
        return;
      }
    }
    if (!mMouseOver) {
      OnMouseOver(true);
      mMouseOver = true;
    }
    // A press is noticed only in the frame the button goes down while this entity has the hover;
    // the release checks below run in any frame the entity is not covered.
    if (input.KeyDown(Orrery::kLeftButton)) {
      OnLeftButton(true);
      mLeftPressed = true;
    }
    if (input.KeyDown(Orrery::kRightButton)) {
      OnRightButton(true);
      mRightPressed = true;
    }
  } else if (mMouseOver) {
    OnMouseOver(false);
    mMouseOver = false;
  }
  if (mLeftPressed && input.KeyReleased(Orrery::kLeftButton)) {
    OnLeftButton(false);
    mLeftPressed = false;
  }
  if (mRightPressed && input.KeyReleased(Orrery::kRightButton)) {
    OnRightButton(false);
    mRightPressed = false;
  }
}

CListboxEntity::CListboxEntity(const std::string& name, CListboxListener* listener) : mListener(listener) {
  SetName(name);
  CEngine* engine = GetEngine();
  luxScriptResources* resources = engine ? engine->GetResourceScriptManager() : nullptr;
  // With the "Main" font found, the row height follows it: a font 40 high gives 40 x 0.5 + 15 =
  // 35. Without that font the 35 default stays.
  if (luxFont* main = resources ? resources->FindFont("Main") : nullptr) mLineHeight = main->GetHeight() * 0.5f + 15;
}

CListboxEntity::~CListboxEntity() = default;

void CListboxEntity::RemoveAllItems() {
  mItems.clear();
  mSelected = -1;
}

void CListboxEntity::AddItem(const std::string& text, int id) {
  if (!text.empty()) mItems.push_back({id, text});
}

void CListboxEntity::SetSelectedPos(int index) {
  if (index >= 0 && static_cast<size_t>(index) < mItems.size()) mSelected = index;
}

std::string CListboxEntity::GetSelectedName() const {
  return mSelected >= 0 && static_cast<size_t>(mSelected) < mItems.size() ? mItems[mSelected].text : std::string();
}

// Example: scale 1, line height 35 and a rectangle 100 high give 100 / 35 = 2.86, ceil 3, minus 1,
// so 2 rows. At 70 high the quotient is exactly 2, so only 1 row, because row 1 would end on the
// bottom edge. A zero, negative or NaN row height shows no rows.
int CListboxEntity::VisibleRows() const {
  const float row = GetScale() * mLineHeight;
  if (!(row > 0.0f)) return 0;
  const float h = mRect.y2 - mRect.y1;
  // The rows whose bottom lies strictly above the rectangle's bottom: row r
  // (from 0) when (r + 1) x row < h, so their number is the largest n with
  // n < h / row, ceil(h / row) - 1, at least 0,
  // saturated at the int range, NaN as 0. (A loop counted them one by one:
  // two billion turns a frame for a script's height of 2^31 rows, and an int
  // overflow beyond.)
  const double q = std::ceil(static_cast<double>(h / row)) - 1.0;
  if (!(q > 0.0)) return 0;
  return q < 2147483647.0 ? static_cast<int>(q) : std::numeric_limits<int>::max();
}

void CListboxEntity::OnLeftButton(bool down) {
  if (!down) return;
  float mx = 0, my = 0;
  Orrery::GuiInput().GetFrameMouse(mx, my);
  const float row = mLineHeight * GetScale();
  if (row > 0.0f) {
    // The row index is counted from the rectangle's top: top 100, row 35 and the mouse at 180 give
    // 2.29, so row 2 is chosen when at least three items are shown.
    const float at = (my - mRect.y1) / row;
    // Only a shown row can be chosen.
    if (at >= 0.0f && at < static_cast<float>(std::min<size_t>(mItems.size(), VisibleRows())))
      mSelected = static_cast<int>(at);
  }
  // The listener hears every press, including one below the shown rows that leaves the selection
  // unchanged.
  if (CListboxListener* l = mListener.Get()) l->ListboxClicked(GetName(), "11111");
}

}  // namespace SOLVFramework

namespace Orrery {

CListboxEntityEx::CListboxEntityEx(const std::string& name, SOLVFramework::CListboxListener* listener)
    : CListboxEntity(name, listener) {
  // The extended list box draws its selection sprite in opaque white instead of the base's colour.
  mSelectionColor = 0xFFFFFFFFu;
}

CListboxEntityEx::~CListboxEntityEx() = default;

void CListboxEntityEx::SetFont(const std::string& name) {
  mFontName = name;
  // Setting the font also resets the selection font to it; SetSelectFont called afterwards gives
  // the selection its own font.
  mSelectFontName = name;
}

void CListboxEntityEx::SetSelectSprite(const luxSprite* sprite) {
  // The list box keeps its own copy, so the caller's sprite may go away; null removes the marker.
  mSelectSprite.reset(sprite ? new luxSprite(*sprite) : nullptr);
}

void CListboxEntityEx::Render() {
  if (mItems.empty()) return;
  const float S = GetScale();
  const float h = mRect.y2 - mRect.y1;
  const float cx = GetScrX(), cy = GetScrY();
  const float o = GetScrOpacity();
  const float top = cy - h * 0.5f;
  CResourceManager::FontHandle fontHandle = CResourceManager::Instance()->GetFont(mFontName, true);
  luxFont* font = fontHandle.Get();
  // With the main font missing, nothing is drawn, not even the selection marker.
  if (!font) {
    WarnMissingFont(mFontName);
    return;
  }
  CResourceManager::FontHandle selectHandle =
      CResourceManager::Instance()->GetFont(mSelectFontName.empty() ? mFontName : mSelectFontName, true);
  luxFont* selectFont = selectHandle.Get();
  // The font's colour and scale are changed for this draw and restored at the end, so the font
  // leaves this call as it came in.
  const uint32_t colour = font->GetColor();
  const float scale = font->scale;
  font->SetColor(ScaleAlpha(mTextColor, o));
  font->scale = S;
  // Only rows that both fit in the rectangle and have an item are drawn.
  const int rows = std::min<int>(VisibleRows(), static_cast<int>(mItems.size()));
  for (int r = 0; r < rows; ++r) {
    const float y = top + S * static_cast<float>(r) * mLineHeight;
    const float textY = y + S * mTextOffsetY;
    const std::string& text = mItems[r].text;
    if (r != mSelected) {
      font->Render(cx, textY, luxFont::AlignCenter, text);
      continue;
    }
    // On the selected row the text is drawn in the selection font, in white faded by the opacity,
    // and the sprite is centred on the row. With mSelectionUnderText the sprite is drawn first so
    // the text lies over it; otherwise the text is drawn first and the sprite over it.
    if (selectFont) {
      const uint32_t selColour = selectFont->GetColor();
      const float selScale = selectFont->scale;
      selectFont->SetColor(ScaleAlpha(0xFFFFFFFFu, o));
      selectFont->scale = S;
      if (!mSelectionUnderText) selectFont->Render(cx, textY, luxFont::AlignCenter, text);
      selectFont->SetColor(selColour);
      selectFont->scale = selScale;
    }
    if (mSelectSprite) {
      mSelectSprite->SetVertexColor(ScaleAlpha(mSelectionColor, o), -1);
      mSelectSprite->DrawTransformed(cx, top + S * (static_cast<float>(r) + 0.5f) * mLineHeight, 0, 1, S);
    }
    if (mSelectionUnderText && selectFont) selectFont->Render(cx, textY, luxFont::AlignCenter, text);
  }
  font->SetColor(colour);
  font->scale = scale;
}

CListboxEntityEx* CreateListBoxEntityEx(const std::string& name, SOLVFramework::CListboxListener* listener) {
  auto* box = new CListboxEntityEx(name, listener);
  // The entity gets its engine-added call only when it was queued; the box is returned either way.
  if (QueueIntoEntityList(box)) box->OnAddedToEngine();
  return box;
}

}  // namespace Orrery
