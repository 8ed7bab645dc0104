/*
 * Draws the credits roll. The constructor loads three logo pictures, and SetRect fixes the
 * scrolling area and places the roll's top at the area's bottom edge. Update moves that top upward
 * by speed times time and wraps it around. Render asks Layout for every logo and text at the
 * current position and draws them clipped to the area. The first Layout also adds up the roll's
 * height, which Update needs before it can wrap; until then the roll only scrolls.
 */
#include "src/Credits/CreditsText.h"

#include <algorithm>
#include <cmath>

#include "Orrery/Engine/Animation.h"
#include "platform/resources/ResourceManager.h"
#include "platform/text/TextTable.h"
#include "platform/text/luxFont.h"
#include "script/ScriptHost.h"

namespace Orrery {
namespace {

struct SSection {
  const char* heading;
  std::vector<const char*> names;
};

// The roll's own content: the headings are text-table keys, the names are the
// people of the sample studio.
const std::vector<SSection>& Sections() {
  static const std::vector<SSection> sections = {
      {"CREDITS_PRODUCERS",
       {"Mara Quell", "Tobias Wren", "Ilse Varga", "Omar Castell", "Rin Hayashi", "Paula Strand", "Jon Amsel",
        "Lena Brook"}},
      {"CREDITS_GAME_DESIGN", {"Vera Lind", "Kasimir Holt", "Ada Penrose", "Niko Sayer", "Hedda Moor"}},
      {"CREDITS_PROGRAMMING", {"Felix Orm", "Sana Idris", "Theo Marlow"}},
      {"CREDITS_ARTISTS",
       {"Nell Archer", "Bruno Calder", "Iris Fenn", "Mateo Ruiz", "Oona Vale", "Pim de Groot", "Queenie Hart",
        "Rafael Stone", "Signe Lund", "Ulla Berg"}},
      {"CREDITS_3D_AND_ANIMATIONS", {"Wim Kessler", "Xenia Roth", "Yusuf Alam", "Zofia Nowak", "Alba Serra"}},
      {"CREDITS_QUALITY_ASSURANCE", {"Basil Crane", "Cora Lyle"}},
      {"CREDITS_MUSIC_SOUND", {"Dario Fontana", "Edda Holm", "Finn Rourke"}},
      {"CREDITS_NARRATIVE_DESIGN", {"Greta Sand", "Hugo Pell"}},
  };
  return sections;
}

const char* const kClosingNotice = "Thank you for playing!\nThe tide will turn again.";
const char* const kFont = "data/Font/comics_big.fnt";

// The hot spot goes to the picture's centre, so each logo is drawn centred on the x and y that
// Layout gives it.
CAnimation* Logo(const char* name) {
  CAnimation* picture = CAnimation::CreateByTextureName(name);
  float w = 0, h = 0;
  GetPictureSize(picture->GetTextureHandle().Get(), w, h);
  picture->SetHotSpot(w * 0.5f, h * 0.5f);
  return picture;
}

// "IsCollectorsEdition" of the scripts; a missing function counts as false
// without an error report (the roll asks every frame).
bool ScriptSaysCollectorsEdition() {
  CScriptHost& host = CScriptHost::Instance();
  // The function is called only when the global is defined; otherwise && stops before the call and
  // the answer is false.
  return host.GlobalDefined("IsCollectorsEdition", true) && host.CallFunction<bool>("IsCollectorsEdition");
}

}  // namespace

CCreditsText::CCreditsText() {
  mGameLogo.reset(Logo("data/Texture/Logo/GameLogoMini.png"));
  mMakerLogo.reset(Logo("data/Texture/Logo/QVRLogoMini.png"));
  mEditionLogo.reset(Logo("data/Texture/Logo/CEMini.png"));
}

CCreditsText::~CCreditsText() = default;

float CCreditsText::LogoHeight(ELogo logo) const {
  // Any value other than MakerLogo and GameLogo picks the edition logo.
  const CAnimation* picture = logo == MakerLogo  ? mMakerLogo.get()
                              : logo == GameLogo ? mGameLogo.get()
                                                 : mEditionLogo.get();
  float w = 0, h = 0;
  GetPictureSize(picture->GetTextureHandle().Get(), w, h);
  return h;
}

void CCreditsText::SetRect(float x, float y, float w, float h) {
  mX = x;
  mY = y;
  mW = w;
  mH = h;
  SetClippingRect(x, y, w, h);
  // The position is the roll's top edge. Starting it at the rectangle's bottom makes the roll
  // enter from below.
  mPosition = y + h;
  mRectSet = true;
}

void CCreditsText::Update(float dt) {
  // Zero, negative, NaN and infinite steps are skipped (a NaN fails dt > 0), so one bad frame time
  // cannot throw the position off or turn it into NaN.
  if (!(dt > 0.0f) || !std::isfinite(dt)) return;
  mPosition -= mSpeed * dt;
  // Wrapping waits until the height is known. For example, with mY 100 and a roll 900 high, the
  // roll's bottom leaves the top once the position drops below -800. It then restarts at the
  // rectangle's bottom edge plus half the maker logo's height.
  if (mRollHeight > 0.0f && mPosition < mY - mRollHeight) mPosition = mY + mH + LogoHeight(MakerLogo) * 0.5f;
}

std::vector<CCreditsText::SItem> CCreditsText::Layout(bool edition) {
  std::vector<SItem> items;
  // Only the first call adds to mRollHeight. Later calls lay out the same items but leave the
  // measured height alone, so it does not grow frame after frame.
  const bool measure = !mMeasured;
  auto grow = [&](float by) {
    if (measure) mRollHeight += by;
  };
  const float cx = mX + mW * 0.5f;
  float cy = mPosition;
  items.push_back({SItem::Logo, cx, cy, std::string(), mMakerLogo.get()});
  cy += LogoHeight(MakerLogo);
  grow(LogoHeight(MakerLogo));
  items.push_back({SItem::Logo, cx, cy, std::string(), mGameLogo.get()});
  cy += 0.7f * LogoHeight(GameLogo) - 100.0f;
  grow(0.7f * LogoHeight(GameLogo) + 30.0f);
  if (edition) {
    items.push_back({SItem::Logo, cx, cy, std::string(), mEditionLogo.get()});
    cy += 0.7f * LogoHeight(EditionLogo) + 20.0f;
  }
  TextTable& texts = TextTable::Instance();
  for (const SSection& s : Sections()) {
    // The heading's text is looked up in the text table on every call, so it follows the table's
    // current strings.
    items.push_back({SItem::Heading, cx, cy, texts.GetString(s.heading), nullptr});
    cy += 25.0f;
    grow(25.0f);
    for (const char* name : s.names) {
      // The y is advanced before each name is pushed. The first name therefore sits 25 + 27 = 52
      // pixels below its heading, and each further name 27 below the one before.
      cy += 27.0f;
      grow(27.0f);
      items.push_back({SItem::Line, cx, cy, name, nullptr});
    }
    // A gap of 75 pixels separates one section's last name from the next heading.
    cy += 75.0f;
    grow(75.0f);
  }
  items.push_back({SItem::Heading, cx, cy, kClosingNotice, nullptr});
  grow(27.0f);
  mMeasured = true;
  return items;
}

void CCreditsText::Render() {
  if (!mRectSet) return;  // nothing to draw before the roll has its place
  BeginClipping();
  CResourceManager::FontHandle handle = CResourceManager::Instance()->GetFont(kFont);
  luxFont* font = handle.Get();
  // The font comes from the resource manager, so its colour and scale are saved here and restored
  // after drawing.
  const uint32_t savedColor = font ? font->GetBaseColor() : 0;
  const float savedScale = font ? font->scale : 1.0f;
  if (font) font->scale = std::max(GetScrScaleX(), GetScrScaleY());
  const float opacity = std::min(1.0f, std::max(0.0f, GetScrOpacity()));
  // The opacity, clamped to 0..1, becomes the top byte of every colour. For example, 0.5 gives
  // 127, that is 0x7F000000.
  const uint32_t alpha = static_cast<uint32_t>(opacity * 255.0f) << 24;
  const uint32_t headingColor = alpha | 0x00FFFF9Bu, lineColor = alpha | 0x00FFFFFFu;
  // The layout is rebuilt every frame at the current position, with the script's current answer on
  // whether the edition logo shows.
  for (const SItem& item : Layout(ScriptSaysCollectorsEdition())) {
    if (item.kind == SItem::Logo) {
      item.picture->SetVertexColor(alpha | 0x00FFFFFFu, -1);
      // Logos are drawn at 0.7 of their size, with the same alpha as the texts.
      item.picture->DrawTransformed(item.x, item.y, 0.0f, 0.7f, 0.7f);
    } else if (font) {
      font->SetColor(item.kind == SItem::Heading ? headingColor : lineColor);
      font->Render(item.x, item.y, luxFont::AlignCenter, item.text);
    }
  }
  if (font) {
    font->SetColor(savedColor);
    font->scale = savedScale;
  }
  EndClipping();
}

CCreditsText* CreateCreditsText() { return new CCreditsText(); }

}  // namespace Orrery
