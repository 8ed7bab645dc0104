#pragma once
// A text label drawn with a bitmap font: centred on the entity's position or laid
// out in a box, with its own colour and highlight colour (shown while it has the
// mouse), letter- and line-spacing overrides, a scale, optional clipping and
// optional fitting to its box. A text is a control, so it can be clicked. Texts
// are data: they are drawn as they are, never read as a format.

#include <string>
#include <vector>

#include "Orrery/Engine/RenderClipper.h"
#include "gui/GUIControl.h"
#include "platform/resources/ResourceManager.h"

class luxFont;

namespace Orrery {

class CTextEntity : public CGUIControl, public CRenderClipper {
 public:
  // Alignment bits besides the font's (horizontal & 3, vertical & 12).
  static constexpr int kJustify = 128;

  explicit CTextEntity(const std::string& name);
  ~CTextEntity() override;

  void Update(float dt) override;
  void Render() override;
  void OnMouseOver(bool over) override;

  // The font of that name; normal, highlight and current colour take its colour.
  void SetFont(const std::string& name);
  // The factories' font setting: only the normal and current colours take the
  // font's colour, so a new text draws in its own colour.
  void SetFontKeepHighlight(const std::string& name);
  luxFont* GetFont() const;

  void SetText(const std::string& text);
  const std::string& GetText() const { return mText; }
  void EnableClipping(float x, float y, float width, float height);
  void SetTextAlignment(int align) { mAlign = align; }
  int GetTextAlignment() const { return mAlign; }
  float GetHeight() const;
  float GetTextHeight();
  float GetWidth();
  float GetWidth(const std::string& text);
  void SetTracking(float t) {
    mTracking = t;
    mTrackingOverride = true;
  }
  float GetTracking() const;
  void SetBorderSize(float width, float height);
  float GetBoxWidth() const { return mBoxWidth; }
  float GetBoxHeight() const { return mBoxHeight; }
  void SetColor(uint32_t colour) { mNormalColor = mCurrentColor = colour; }
  void SetHighlightColor(uint32_t colour) { mHighlightColor = colour; }
  uint32_t GetCurrentColor() const { return mCurrentColor; }
  uint32_t GetNormalColor() const { return mNormalColor; }
  void SetScale(float s) { mTextScale = s; }
  float GetScale() const { return mTextScale; }
  void SetSpacing(float s) {
    mSpacing = s;
    mSpacingOverride = true;
  }
  float GetSpacing() const;
  void SetAutoScale(bool on);
  // Shrinks the text scale so that the text fits its box (never grows it).
  void AutoScale();
  // The text cut into pages that each fit a box of width x height.
  std::vector<std::string> ExplodeText(const std::string& text, float width, float height);

  // The font scale used while drawing and measuring.
  float DrawScale() const;

 private:
  // Takes the font of that name (a warning row when there is none).
  luxFont* LoadFont(const std::string& name);
  // One warning row for a text that is not drawn because it has no font (a
  // button's caption given a title but never a font).
  void ReportNoFont();
  bool HasBox() const { return mBoxWidth != -1.0f && mBoxHeight != -1.0f; }
  std::vector<std::string> ExplodeTextImpl(const std::string& text, float width, float height);

  CResourceManager::FontHandle mFont;
  std::string mText;
  int mAlign = 2;
  float mBoxWidth = -1.0f, mBoxHeight = -1.0f;
  uint32_t mNormalColor = 0xFFFFFFFFu, mHighlightColor = 0xFFFFFFFFu, mCurrentColor = 0xFFFFFFFFu;
  float mTracking = 0.0f;
  float mSpacing = 1.0f;
  bool mTrackingOverride = false, mSpacingOverride = false;
  float mTextScale = 1.0f;
  int mBlend = 2;
  bool mAutoScale = false;
  bool mFontNamed = false;  // a font was asked for by name (a missing one was reported then)
  bool mNoFontReported = false;
};

// The script factories: queued into the entity list with OnAddedToEngine run.
// The text is the text table's string for the key ("$ NO STRING $" + key when
// missing), or the text as given.
CTextEntity* CreateTextEntity(const std::string& font, const std::string& key);
CTextEntity* CreateTextEntityWOLocalization(const std::string& font, const std::string& text);

}  // namespace Orrery
