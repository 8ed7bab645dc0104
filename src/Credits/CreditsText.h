#pragma once
// The scrolling credits: logos, section headings from the text table and the
// names below them, moving up through a rectangle at a fixed speed and coming
// up again from the bottom once the whole roll has passed the top.

#include <memory>
#include <string>
#include <vector>

#include "Orrery/Engine/Animation.h"
#include "Orrery/Engine/AutoRegisterEntity.h"
#include "Orrery/Engine/RenderClipper.h"

namespace Orrery {

class CAnimation;

class CCreditsText : public CAutoRegisterEntity, public CRenderClipper {
 public:
  CCreditsText();
  ~CCreditsText() override;

  // The area the roll scrolls through (screen pixels); clipping on; the roll
  // starts just below the area's bottom edge.
  void SetRect(float x, float y, float w, float h);
  void Update(float dt) override;
  void Render() override;

  // One thing drawn at (x, y): a logo, or a text in the heading or line colour.
  struct SItem {
    enum Kind { Logo, Heading, Line } kind;
    float x, y;
    std::string text;     // the text drawn (headings: their display text)
    CAnimation* picture;  // logos (the roll's own; not owned here)
  };
  // What a drawing draws now, top to bottom (the first call also measures the
  // roll's height); `edition` shows the edition logo.
  std::vector<SItem> Layout(bool edition);

  float GetPosition() const { return mPosition; }
  float GetRollHeight() const { return mRollHeight; }
  bool IsMeasured() const { return mMeasured; }
  float GetSpeed() const { return mSpeed; }

 protected:
  enum ELogo { MakerLogo, GameLogo, EditionLogo };
  // A logo's height in pixels (its picture's height).
  virtual float LogoHeight(ELogo logo) const;

 private:
  float mSpeed = 30.0f;
  bool mMeasured = false;
  bool mRectSet = false;
  float mPosition = 0.0f;
  float mRollHeight = 0.0f;
  float mX = 0, mY = 0, mW = 0, mH = 0;
  COwnedPicture mGameLogo{this}, mMakerLogo{this}, mEditionLogo{this};
};

CCreditsText* CreateCreditsText();

}  // namespace Orrery
