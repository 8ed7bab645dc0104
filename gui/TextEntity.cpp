/*
 * Draws, measures and paginates a text label with a bitmap font obtained from the resource
 * manager, and provides the script factories that create labels. Every method that changes the
 * font's scale, tracking, spacing, rotation, colour or blend does so only for the length of one
 * call, under a FontState guard that puts the fields back. Measuring and drawing share DrawScale
 * and the tracking and spacing overrides, so a measured size matches the drawn one. AutoScale runs
 * after the text or box changes and can only shrink the label's own scale. ExplodeText cuts a long
 * text into pages, first by sentences and then by words.
 */
#include "gui/TextEntity.h"

#include <algorithm>
#include <cmath>

#include "Orrery/Core/Log/GameLog.h"
#include "Orrery/Engine/AutoRegisterEntity.h"
#include "Orrery/Engine/ResourceNames.h"
#include "framework/Engine.h"
#include "gui/ButtonEntity.h"
#include "gui/GuiInput.h"
#include "platform/core/LUX.h"
#include "platform/files/FilePath.h"
#include "platform/files/TextConvert.h"
#include "platform/text/TextTable.h"
#include "platform/text/luxFont.h"

namespace Orrery {

namespace {

// The font's drawing state, put back when the guard goes.
class FontState {
 public:
  // Captures every font field that drawing or measuring in this file overwrites.
  explicit FontState(luxFont* f)
      : font(f),
        scale(f->scale),
        tracking(f->tracking),
        spacing(f->lineSpacing),
        justify(f->justifyWidth),
        rotation(f->rotation),
        colour(f->GetColor()),
        blend(f->GetGlyphBlend()) {}
  // Restores them on every way out, including AutoScale's early returns after it has set the scale
  // to 1.
  ~FontState() {
    font->scale = scale;
    font->tracking = tracking;
    font->lineSpacing = spacing;
    font->justifyWidth = justify;
    font->rotation = rotation;
    font->SetColor(colour);
    font->SetGlyphBlend(blend);
  }
  FontState(const FontState&) = delete;
  FontState& operator=(const FontState&) = delete;

 private:
  luxFont* font;
  float scale, tracking, spacing, justify, rotation;
  uint32_t colour;
  int blend;
};

// Joins with one blank between elements; an empty vector gives an empty string.
std::string Join(const std::vector<std::string>& lines) {
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) out += ' ';
    out += lines[i];
  }
  return out;
}

}  // namespace

CTextEntity::CTextEntity(const std::string& name) { SetName(name); }

CTextEntity::~CTextEntity() = default;

luxFont* CTextEntity::GetFont() const { return mFont.Get(); }

void CTextEntity::SetFont(const std::string& name) {
  // Colours change only when the font loads; a missing font leaves them as they were.
  if (luxFont* f = LoadFont(name)) mNormalColor = mHighlightColor = mCurrentColor = f->GetColor();
}

void CTextEntity::SetFontKeepHighlight(const std::string& name) {
  if (luxFont* f = LoadFont(name)) mNormalColor = mCurrentColor = f->GetColor();
}

luxFont* CTextEntity::LoadFont(const std::string& name) {
  // The flag is set before the lookup, so a failed lookup reported here is not reported again by
  // ReportNoFont.
  mFontNamed = true;
  mFont = CResourceManager::Instance()->GetFont(name, true);
  luxFont* f = GetFont();
  if (!f) WarnMissingFont(name);
  return f;
}

void CTextEntity::SetText(const std::string& text) {
  mText = text;
  AutoScale();
}

void CTextEntity::Update(float /*dt*/) {
  if (KeyEquivalentPressed()) PerformAction();
  UpdateMouse();
}

void CTextEntity::OnMouseOver(bool over) {
  if (IsPaused()) return;
  // While paused, the colour stays as it was when the pause began.
  mCurrentColor = over ? mHighlightColor : mNormalColor;
}

// The x and y are relative to the parent's screen position, or absolute when there is no parent.
void CTextEntity::EnableClipping(float x, float y, float width, float height) {
  float px = 0, py = 0;
  if (CEntity* parent = GetParent()) {
    px = parent->GetScrX();
    py = parent->GetScrY();
  }
  SetClippingRect(x + px, y + py, width, height);
}

float CTextEntity::DrawScale() const {
  luxFont* f = GetFont();
  // For example, font scale 0.5 × max screen scale 2 × text scale 0.8 gives 0.8. With no font, the
  // font factor is 1.
  return (f ? f->scale : 1.0f) * GetMaxScrScale() * mTextScale;
}

float CTextEntity::GetHeight() const {
  luxFont* f = GetFont();
  return f ? f->GetHeight() * GetMaxScrScale() : 0.0f;
}

float CTextEntity::GetTracking() const {
  if (mTrackingOverride) return mTracking;
  luxFont* f = GetFont();
  return f ? f->tracking : 0.0f;
}

float CTextEntity::GetSpacing() const {
  if (mSpacingOverride) return mSpacing;
  luxFont* f = GetFont();
  return f ? f->lineSpacing : 1.0f;
}

// Line count × font height × draw scale × spacing; for example, 3 lines of height 20 at scale 1
// with spacing 1.2 give 72.
float CTextEntity::GetTextHeight() {
  luxFont* f = GetFont();
  if (!f) return 0.0f;
  FontState saved(f);
  const float drawScale = DrawScale();
  f->scale = drawScale;
  if (mTrackingOverride) f->tracking = mTracking;
  // Without a box only the line feeds break lines.
  const int lines = HasBox() ? f->CountWrappedLines(mBoxWidth * GetScrScaleX(), mText) : CountTextLines(mText);
  const float spacing = mSpacingOverride ? mSpacing : f->lineSpacing;
  return f->GetHeight() * drawScale * spacing * static_cast<float>(lines);
}

// With a box, this is the unscaled box width, not the width of the text.
float CTextEntity::GetWidth() { return HasBox() ? mBoxWidth : GetWidth(mText); }

float CTextEntity::GetWidth(const std::string& text) {
  luxFont* f = GetFont();
  if (!f) return 0.0f;
  FontState saved(f);
  // The draw scale already holds the screen scale.
  f->scale = DrawScale();
  if (mTrackingOverride) f->tracking = mTracking;
  f->rotation = GetScrAngle();
  return f->MeasureTextUtf8(text);
}

void CTextEntity::SetBorderSize(float width, float height) {
  mBoxWidth = width;
  mBoxHeight = height;
  AutoScale();
}

void CTextEntity::SetAutoScale(bool on) {
  mAutoScale = on;
  AutoScale();
}

// Works at font scale 1 and divides the fit by the max screen scale times the saved font scale.
// For example, a 200-pixel box, a text 400 pixels wide, and both factors 1 give a text scale of
// 0.5. With a box height, the fit is the square root of the box height over the height of the
// wrapped lines plus one.
void CTextEntity::AutoScale() {
  luxFont* f = GetFont();
  // There is no fitting without auto scale, text, a positive box width, a box height of 0 or more
  // (so -1 means no box), and a font.
  if (!mAutoScale || mText.empty() || !(mBoxWidth > 0.0f) || !(mBoxHeight >= 0.0f) || !f) return;
  const float W = mBoxWidth * GetScrScaleX();
  const float H = mBoxHeight * GetScrScaleY();
  // Read before the scale is set to 1, since the divisor needs the real font scale.
  const float savedScale = f->scale;
  FontState saved(f);
  if (mSpacingOverride) f->lineSpacing = mSpacing;
  if (mTrackingOverride) f->tracking = mTracking;
  const float M = GetMaxScrScale();
  f->scale = 1.0f;
  float fit;
  if (H == 0.0f) {
    const float width = f->MeasureTextUtf8(mText);
    if (!(width > 0.0f)) return;
    fit = W / width;
  } else {
    const int lines = f->CountWrappedLines(W, mText);
    const float room = f->GetHeight() * f->lineSpacing * static_cast<float>(lines + 1);
    if (!(room > 0.0f)) return;
    fit = std::sqrt(H / room);
  }
  const float divisor = M * savedScale;
  if (!(divisor > 0.0f)) return;
  const float candidate = fit / divisor;
  // Only a smaller finite scale is taken, so a later shorter text keeps the earlier, smaller
  // scale.
  if (std::isfinite(candidate) && candidate < mTextScale) mTextScale = candidate;
}

void CTextEntity::ReportNoFont() {
  // Set first so that Render reports once per entity.
  mNoFontReported = true;
  if (mFontNamed) return;  // the font asked for was reported missing by name
  const auto* button = dynamic_cast<const CButtonEntity*>(GetParent());
  const std::string what = button ? "The caption of button '" + LogSafeText(button->GetName()) + "'"
                                  : "Text entity '" + LogSafeText(GetName()) + "'";
  CGameLog::Instance().Warning(what + " has no font, so its text '" + LogSafeText(mText, 80) +
                               "' is not drawn (give it one with SetFont).");
}

void CTextEntity::Render() {
  luxFont* f = GetFont();
  const float o = GetScrOpacity();
  // Empty or fully transparent text is skipped silently, with no missing-font warning.
  if (mText.empty() || o == 0.0f) return;
  if (!f) {
    if (!mNoFontReported) ReportNoFont();
    return;
  }
  FontState saved(f);
  if (mTrackingOverride) f->tracking = mTracking;
  if (mSpacingOverride) f->lineSpacing = mSpacing;
  // The justify bit only sets the width here; it is stripped from the alignment the font receives.
  if (mAlign & kJustify) f->justifyWidth = mBoxWidth * GetScrScaleX();
  f->SetColor(ScaleAlpha(mCurrentColor, o));
  f->SetGlyphBlend(mBlend);
  f->scale = DrawScale();

  BeginClipping();
  float x = GetScrX(), y = GetScrY();
  const float angle = GetScrAngle();
  LUX* lux = GuiPlatform();
  // The rotation is applied by a view transform around the entity, with drawing at the origin;
  // without the platform, the text is drawn unturned.
  const bool turned = angle != 0.0f && lux;
  if (turned) {
    lux->Gfx_SetViewTransform(0, 0, x, y, -angle, 1, 1);
    x = y = 0;
  }
  const int align = mAlign & ~kJustify;
  const float h = f->GetHeight() * f->scale;
  if (!HasBox()) {
    const float lines = static_cast<float>(CountTextLines(mText));
    // Vertical middle centres the whole block; for example, h 20 over 3 lines gives a top of y −
    // 30. Otherwise, the first line is centred on y.
    const float top = (align & 12) == luxFont::AlignMiddle ? y - h * lines * 0.5f : y - h * 0.5f;
    f->Render(x, top, align, mText);
  } else {
    const float W = mBoxWidth * GetScrScaleX();
    const float H = mBoxHeight * GetScrScaleY();
    // Centre alignment centres the box on x; the top is truncated to a whole pixel.
    const float left = (align & luxFont::AlignCenter) ? x - W * 0.5f : x;
    const float top = std::trunc(y - h * 0.5f);
    f->RenderFormattedInBox(left, top, W, H, align, mText);
  }
  EndClipping();
  if (turned) lux->Gfx_SetViewTransform();
}

// A sentence joins the current page while everything still fits one page. On overflow, a non-empty
// page is closed and the same sentence is retried. A sentence that overflows alone gives its first
// page, and its rest becomes the new page. The leftover is paginated once more, so it can yield
// several pages.
std::vector<std::string> CTextEntity::ExplodeText(const std::string& text, float width, float height) {
  std::vector<std::string> pages;
  const std::vector<std::string> sentences = SplitTextAfterSeparators(text, {".", "!", "?", "..."});
  std::string page;
  for (size_t i = 0; i < sentences.size();) {
    const std::string& sentence = sentences[i];
    std::vector<std::string> parts = ExplodeTextImpl(page + sentence, width, height);
    if (parts.size() <= 1) {
      page += sentence;
      ++i;
    } else if (page.empty()) {
      pages.push_back(parts[0]);
      parts.erase(parts.begin());
      page = Join(parts);
      ++i;
    } else {
      pages.push_back(page);
      page.clear();
    }
  }
  if (!page.empty())
    for (std::string& p : ExplodeTextImpl(page, width, height)) pages.push_back(std::move(p));
  return pages;
}

// Splits on single blanks, skipping empty words except the last one: a text ending in a blank, or
// an empty text, gives a final empty word.
std::vector<std::string> CTextEntity::ExplodeTextImpl(const std::string& text, float width, float height) {
  std::vector<std::string> words;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == ' ') {
      if (i > start || i == text.size()) words.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  luxFont* f = GetFont();
  // With no font, the line height is 0 and the height never starts a new page.
  const float lineHeight = f ? GetMaxScrScale() * f->scale * f->GetHeight() * f->lineSpacing * mTextScale : 0.0f;

  std::vector<std::string> pages, lines;
  auto finishLine = [&](const std::string& line) {
    // A page closes when the lines held already fill the height; for example, height 60 and line
    // height 20 close a page on the fourth line.
    if (lineHeight > 0.0f && height <= lineHeight * static_cast<float>(lines.size()) && !lines.empty()) {
      pages.push_back(Join(lines));
      lines.clear();
    }
    lines.push_back(line);
  };
  std::string line;
  bool lineStarted = false;
  for (size_t i = 0; i < words.size();) {
    const std::string& word = words[i];
    // Measured at draw scale, with a leading blank even for a line's first word; the width must be
    // strictly less than the box width.
    if (GetWidth(line + " " + word) < width) {
      line = lineStarted ? line + " " + word : word;
      lineStarted = true;
      ++i;
    } else if (!lineStarted) {
      // A word wider than the box takes a line of its own (a text without blanks too).
      finishLine(word);
      ++i;
    } else {
      finishLine(line);
      line.clear();
      lineStarted = false;
    }
  }
  if (lineStarted) finishLine(line);
  // The last page is always added, even when it is empty.
  pages.push_back(Join(lines));
  return pages;
}

namespace {
CTextEntity* MakeText(const std::string& font, const std::string& text) {
  // The name is empty; a font that fails to load leaves the colours at white.
  auto* t = new CTextEntity(std::string());
  t->SetFontKeepHighlight(font);
  t->SetText(text);
  // OnAddedToEngine runs only when queuing succeeds.
  if (QueueIntoEntityList(t)) t->OnAddedToEngine();
  return t;
}
}  // namespace

CTextEntity* CreateTextEntity(const std::string& font, const std::string& key) {
  return MakeText(font, TextTable::Instance().GetString(key));
}

CTextEntity* CreateTextEntityWOLocalization(const std::string& font, const std::string& text) {
  return MakeText(font, text);
}

}  // namespace Orrery
