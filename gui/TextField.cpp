/*
 * Implements the typed-line control: Update handles the key equivalent and mouse, then, while
 * editable, appends accepted typed code points up to the maximum length, handles Backspace and
 * Enter, and drives the caret timer. Render looks up the font by attribute every frame, sets its
 * colour, tracking and scale for drawing, and restores them afterwards. Two local helpers decode
 * and encode UTF-8, so the text is held and counted in code points.
 */
#include "gui/TextField.h"

#include <cmath>
#include <variant>

#include "Orrery/Core/Log/GameLog.h"
#include "Orrery/Engine/AutoRegisterEntity.h"
#include "Orrery/Engine/ResourceNames.h"
#include "gui/GuiInput.h"
#include "platform/text/luxFont.h"

namespace Orrery {

namespace {

// The code point starting at text[i]; i moves past it. Broken sequences give U+FFFD.
uint32_t NextCodePoint(const std::string& text, size_t& i) {
  // The caller must have i < size. For example, C3 A9 gives (0x03 << 6) | 0x29 = 0xE9. A stray
  // continuation byte consumes one byte; a truncated sequence stops at the bad byte, which is read
  // next.
  const unsigned char b = static_cast<unsigned char>(text[i++]);
  int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
  if (b >= 0x80 && b < 0xC0) return 0xFFFD;
  uint32_t cp = extra == 3 ? (b & 0x07u) : extra == 2 ? (b & 0x0Fu) : extra == 1 ? (b & 0x1Fu) : b;
  for (; extra > 0; --extra) {
    if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (static_cast<unsigned char>(text[i++]) & 0x3Fu);
  }
  return cp;
}

// The inverse of NextCodePoint; for example, 0xE9 gives C3 A9.
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

bool CTextField::Accepts(uint32_t cp) const {
  // ASCII letters and digits are always accepted; the flags add the other classes.
  if ((cp >= 'A' && cp <= 'Z') || (cp >= 'a' && cp <= 'z') || (cp >= '0' && cp <= '9')) return true;
  // ä å ö Ä Å Ö
  if (mEuropean && (cp == 0xE4 || cp == 0xE5 || cp == 0xF6 || cp == 0xC4 || cp == 0xC5 || cp == 0xD6)) return true;
  // The 32 capital and 32 small Russian letters (without Ё and ё).
  if (mCyrillic && cp >= 0x410 && cp <= 0x44F) return true;
  if (mSeparators) {
    switch (cp) {
      case '(':
      case ')':
      case '-':
      case '[':
      case ']':
      case '_':
      case ' ':
      case '.': return true;
      default: break;
    }
  }
  return false;
}

// A broken byte counts as one character.
int CTextField::Length() const {
  int n = 0;
  for (size_t i = 0; i < mText.size();) {
    NextCodePoint(mText, i);
    ++n;
  }
  return n;
}

void CTextField::SetText(const std::string& text) {
  if (text != mText) mText = text;
}

bool CTextField::IsCaretVisible() const {
  // Visible for 0.6 s, hidden for 0.6 s; for example, at t = 0.7, 2 × 0.7 / 1.2 truncates to 1,
  // which is odd, so the caret is hidden.
  return static_cast<long>(std::trunc(2.0f * mCaretTime / kCaretPeriod)) % 2 == 0;
}

void CTextField::Update(float dt) {
  if (KeyEquivalentPressed()) PerformAction();
  UpdateMouse();
  if (!mEditable) return;
  IGuiInput& input = GuiInput();
  const std::string before = mText;

  const std::string typed = input.TypedText();
  for (size_t i = 0; i < typed.size();) {
    const uint32_t cp = NextCodePoint(typed, i);
    // Once the maximum is reached, the rest of the typed text is dropped; rejected characters take
    // no room.
    if (mMaxLength >= 0 && Length() >= mMaxLength) break;
    if (!Accepts(cp)) continue;
    std::string next = mText;
    AppendUtf8(next, cp);
    SetText(next);
  }
  switch (input.ControlCharacter()) {
    case 8:
      if (!mText.empty()) {
        // The last character, however many bytes it takes.
        size_t cut = mText.size() - 1;
        while (cut > 0 && (static_cast<unsigned char>(mText[cut]) & 0xC0) == 0x80) --cut;
        SetText(mText.substr(0, cut));
      }
      break;
    case 13: PerformAction(); break;
    default: break;
  }
  // A change restarts the caret in its visible phase, so it shows right after typing.
  if (mText != before)
    mCaretTime = 0.01f;
  else
    mCaretTime += dt;
}

std::string CTextField::FontName() {
  const AttributeValue* v = FindAttribute("Font name");
  // With no attribute, the name is empty and Render draws nothing.
  if (!v) return std::string();
  if (const std::string* s = std::get_if<std::string>(v)) return *s;
  if (!mFontNameReported) {
    mFontNameReported = true;
    CGameLog::Instance().Error("Text field \"" + GetName() +
                               "\": the attribute \"Font name\" is a number, not a font name");
  }
  return std::string();
}

void CTextField::Render() {
  const std::string name = FontName();
  if (name.empty()) return;
  CResourceManager::FontHandle handle = CResourceManager::Instance()->GetFont(name, false);
  luxFont* font = handle.Get();
  if (!font) {
    WarnMissingFont(name);
    return;
  }
  const uint32_t colour = font->GetColor();
  const float scale = font->scale, tracking = font->tracking;
  font->SetColor(ScaleAlpha(colour, GetScrOpacity()));
  // Tracking changes only after SetTracking has been called.
  if (mTracking) font->tracking = *mTracking;
  font->scale = scale * GetMaxScrScale();
  // Centres one line vertically in the rectangle.
  const float top = mRectY + mRectH / 2 - font->GetHeight() * font->scale / 2;
  const float centre = mRectX + mRectW / 2;
  if (!mEditable) {
    font->Render(centre, top, luxFont::AlignCenter, mText);
  } else {
    const float w = font->MeasureTextUtf8(mText);
    // The offset uses the width without the caret, so the blinking caret does not shift the text.
    font->Render(centre - std::trunc(w / 2), top, luxFont::AlignLeft, IsCaretVisible() ? mText + "|" : mText);
  }
  font->scale = scale;
  font->tracking = tracking;
  font->SetColor(colour);
}

CTextField* CreateTextField() {
  auto* field = new CTextField();
  if (QueueIntoEntityList(field)) field->OnAddedToEngine();
  return field;
}

}  // namespace Orrery
