#pragma once
// The control into which the player types a short line, such as a player name.
// Typed characters come from the platform's text input as code points, pass a
// filter of character classes and are kept as UTF-8; Backspace removes the last
// character, Enter runs the action, and a caret blinks while it is editable. The
// font is named by the control's "Font name" attribute.

#include <cstdint>
#include <optional>
#include <string>

#include "gui/GUIControl.h"

namespace Orrery {

class CTextField : public CGUIControl {
 public:
  static constexpr float kCaretPeriod = 1.2f;

  CTextField() = default;

  void Update(float dt) override;
  void Render() override;
  void OnLeftButton(bool down) override {}

  const std::string& GetText() const { return mText; }
  void SetText(const std::string& text);
  bool IsEditable() const { return mEditable; }
  void SetEditable(bool on) { mEditable = on; }
  int GetMaxLength() const { return mMaxLength; }
  void SetMaxLength(int length) { mMaxLength = length < 0 ? -1 : length; }
  void SetTracking(float t) { mTracking = t; }
  bool GetAcceptsSeparatorCharacters() const { return mSeparators; }
  void SetAcceptsSeparatorCharacters(bool on) { mSeparators = on; }
  bool GetAcceptsEuropeanCharacters() const { return mEuropean; }
  void SetAcceptsEuropeanCharacters(bool on) { mEuropean = on; }
  bool GetAcceptsCyrillicCharacters() const { return mCyrillic; }
  void SetAcceptsCyrillicCharacters(bool on) { mCyrillic = on; }

  // Whether the filter lets the code point in with the current options.
  bool Accepts(uint32_t codePoint) const;
  bool IsCaretVisible() const;
  float GetCaretTime() const { return mCaretTime; }
  // The number of characters (code points) of the text.
  int Length() const;

 private:
  // The font name from the "Font name" attribute; a number there is logged once.
  std::string FontName();

  bool mEditable = false;
  float mCaretTime = 0.0f;
  bool mSeparators = true;
  bool mEuropean = false;
  bool mCyrillic = false;
  std::string mText;
  int mMaxLength = -1;
  std::optional<float> mTracking;
  bool mFontNameReported = false;
};

CTextField* CreateTextField();

}  // namespace Orrery
