// Text entities (measuring, fitting, paging) and buttons (pictures, listener,
// handlers, hit tests).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Orrery/Core/Log/GameLog.h"
#include "framework/EntityManager.h"
#include "gui/ButtonEntity.h"
#include "gui/TextEntity.h"
#include "platform/drawing/luxSprite.h"
#include "platform/pictures/TextureLoad.h"
#include "platform/text/TextTable.h"
#include "platform/text/luxFont.h"
#include "script/ScriptHost.h"
#include "support/FakeGuiInput.h"
#include "support/FakeResourceBackend.h"
#include "support/FileText.h"
#include "support/TempDir.h"

using Orrery::CButtonEntity;
using Orrery::CTextEntity;

namespace {

const std::string kFont = std::string(LUMARIS_SOURCE_DIR) + "/data/Font/comics.fnt";

struct TextFixture : ::testing::Test {
  FakeResourceBackend fake;
  TextFixture() { fake.resources[kFont] = testsupport::ReadFile(kFont); }
  CEntityManager list;
  FakeGuiInput input;
  CTextEntity* Make(const std::string& text) {
    CTextEntity* t = Orrery::CreateTextEntityWOLocalization(kFont, text);
    EXPECT_NE(nullptr, t->GetFont());
    return t;
  }
};

TEST_F(TextFixture, MissingKeyShowsNoStringMarker) {
  CTextEntity* t = Orrery::CreateTextEntity(kFont, "NO_SUCH_KEY_15");
  EXPECT_EQ("$ NO STRING $NO_SUCH_KEY_15", t->GetText());
}

TEST_F(TextFixture, NewTextStartsInTheFontColour) {
  CTextEntity* t = Make("hello");
  ASSERT_NE(nullptr, t->GetFont());
  EXPECT_EQ(t->GetFont()->GetColor(), t->GetCurrentColor());
  // A font that is not white: the new text draws in its colour, not in white,
  // and its highlight stays white.
  luxFont* font = t->GetFont();
  const uint32_t fontColour = font->GetColor();
  font->SetColor(0xFF20C040u);
  CTextEntity* green = Make("green");
  font->SetColor(fontColour);
  EXPECT_EQ(0xFF20C040u, green->GetCurrentColor());
  EXPECT_EQ(0xFF20C040u, green->GetNormalColor());
  green->OnMouseOver(true);
  EXPECT_EQ(0xFFFFFFFFu, green->GetCurrentColor());
  green->OnMouseOver(false);
  EXPECT_EQ(0xFF20C040u, green->GetCurrentColor());
}

// A text's colours from scripts are hexadecimal digits, with or without "0x":
// fewer than eight digits are the low ones.
TEST_F(TextFixture, ScriptColoursAreHexadecimalWithOrWithoutThePrefix) {
  CTextEntity* t = Make("colours");
  CScriptHost& host = CScriptHost::Instance();
  host.SetGlobal("text", t);
  const struct {
    const char* text;
    uint32_t colour;
  } cases[] = {{"0xFF", 0x000000FFu}, {"0xFF0000", 0x00FF0000u}, {"FF0000", 0x00FF0000u}, {"0x80FF00FF", 0x80FF00FFu}};
  for (const auto& c : cases) {
    ASSERT_TRUE(
        host.DoString(std::string("text:SetColor('") + c.text + "'); text:SetHighlightColor('" + c.text + "')"));
    EXPECT_EQ(c.colour, t->GetNormalColor()) << c.text;
    t->OnMouseOver(true);
    EXPECT_EQ(c.colour, t->GetCurrentColor()) << c.text;
    t->OnMouseOver(false);
  }
  host.DoString("text = nil");
}

TEST_F(TextFixture, TextHeightWithoutABoxCountsLines) {
  CTextEntity* t = Make("many words on one line");
  const float one = t->GetTextHeight();
  EXPECT_GT(one, 0.0f);
  t->SetText("two\nlines here");
  EXPECT_FLOAT_EQ(2 * one, t->GetTextHeight());
}

TEST_F(TextFixture, WidthAppliesTheScreenScaleOnce) {
  CTextEntity* t = Make("measure");
  const float w = t->GetWidth(std::string("measure"));
  t->SetScale(1.0f);
  t->SetScaleX(2.0f);
  t->SetScaleY(2.0f);
  EXPECT_NEAR(2 * w, t->GetWidth(std::string("measure")), 0.01f);
}

TEST_F(TextFixture, AutoScaleShrinksAndNeverGrows) {
  CTextEntity* t = Make("a rather long line of text for a small box");
  const float full = t->GetWidth(t->GetText());
  t->SetBorderSize(full / 2, 0);
  t->SetAutoScale(true);
  EXPECT_NEAR(0.5f, t->GetScale(), 0.02f);
  t->SetText("short");
  EXPECT_NEAR(0.5f, t->GetScale(), 0.02f);
  t->SetScale(1.0f);
  EXPECT_EQ(1.0f, t->GetScale());
}

TEST_F(TextFixture, ExplodeTextPagesBySentences) {
  CTextEntity* t = Make("");
  const std::string text = "One fish. Two fish! Red fish?";
  const float lineWidth = t->GetWidth(std::string(" Two fish! Red fish?")) * 4;
  const float lineHeight = t->GetTextHeight();  // empty text: one line
  EXPECT_EQ(1u, t->ExplodeText(text, lineWidth, lineHeight * 3).size());
  const float narrow = t->GetWidth(std::string(" Two fish!")) + 1;
  std::vector<std::string> pages = t->ExplodeText(text, narrow, lineHeight * 0.5f);
  EXPECT_EQ(3u, pages.size());
  EXPECT_TRUE(t->ExplodeText("", 100, 100).empty());
}

TEST_F(TextFixture, OverWideWordsEndUp) {
  CTextEntity* t = Make("");
  // A word (or a text without blanks) wider than the box takes a line of its own.
  std::vector<std::string> pages = t->ExplodeText("Supercalifragilistic word", 5, 1000);
  ASSERT_EQ(1u, pages.size());
  pages = t->ExplodeText("\xE6\xBC\xA2\xE5\xAD\x97\xE6\xBC\xA2\xE5\xAD\x97", 1, 1);
  EXPECT_FALSE(pages.empty());
}

// ---------------------------------------------------------------------------

struct ListenerLog : SOLVFramework::CButtonListener {
  std::vector<std::string> events;
  void ButtonPress(const std::string& n) override { events.push_back("press " + n); }
  void ButtonDepress(const std::string& n) override { events.push_back("depress " + n); }
  void ButtonMouseEnter(const std::string& n) override { events.push_back("enter " + n); }
  void ButtonMouseLeave(const std::string& n) override { events.push_back("leave " + n); }
};

struct ButtonFixture : ::testing::Test {
  CEntityManager list;
  FakeGuiInput input;
  luxSprite up{nullptr, 0, 0, 40, 20}, over{nullptr, 0, 0, 40, 20}, down{nullptr, 0, 0, 40, 20};
  CButtonEntity* Make(const std::string& name, SOLVFramework::CButtonListener* l) {
    auto* b = new CButtonEntity(&up, &over, &down, name, l);
    b->SetRect(0, 0, 40, 20);
    b->SetXY(100, 100);
    b->UseRectTestpointOnly(true);
    list.Update(0);
    return b;
  }
  void Frame() {
    list.Update(0.016f);
    input.EndFrame();
  }
};

TEST_F(ButtonFixture, PictureTable) {
  CButtonEntity* b = Make("B", nullptr);
  struct Case {
    bool pressed, over, enabled;
    const luxSprite* expect;
  };
  const Case cases[] = {{false, false, true, b->GetSpriteUp()},
                        {false, true, true, b->GetSpriteOver()},
                        {true, true, true, b->GetSpriteDown()},
                        {true, false, true, b->GetSpriteDown()},
                        {false, false, false, b->GetSpriteDown()}};
  for (const Case& c : cases) {
    b->SetPressed(c.pressed);
    b->SetOver(c.over);
    b->SetEnabled(c.enabled);
    b->Render();
    EXPECT_EQ(c.expect, b->GetCurrentSprite());
  }
  EXPECT_EQ(0x80FFFFFFu, CButtonEntity::DrawColor(0x80123456u, 1.0f, true));
  EXPECT_EQ(0x40A5A5A5u, CButtonEntity::DrawColor(0x80123456u, 0.5f, false));
  // Every corner is put back after the draw.
  b->GetSpriteUp()->SetVertexColor(0xFF010203u, 2);
  b->SetPressed(false);
  b->SetOver(false);
  b->SetEnabled(true);
  b->Render();
  EXPECT_EQ(0xFF010203u, b->GetSpriteUp()->GetColor(2));
}

// A button given back one of its own pictures (a script's
// b:SetSpriteUp(b:GetSpriteUp())) keeps it: the button freed its old copy and
// then copied the picture given, that freed copy (AddressSanitizer: use after
// free; found by the generated lifecycle programs, seed 5234).
TEST_F(ButtonFixture, OwnPictureGivenBackIsKept) {
  CButtonEntity* b = Make("B", nullptr);
  b->GetSpriteUp()->SetVertexColor(0xFF102030u, 0);
  b->GetSpriteDown()->SetVertexColor(0xFF405060u, 0);
  b->SetSpriteUp(b->GetSpriteUp());
  b->SetSpriteOver(b->GetSpriteDown());
  b->SetSpriteDown(b->GetSpriteDown());
  const struct {
    const luxSprite* picture;
    uint32_t colour;
  } kept[] = {{b->GetSpriteUp(), 0xFF102030u}, {b->GetSpriteOver(), 0xFF405060u}, {b->GetSpriteDown(), 0xFF405060u}};
  for (const auto& k : kept) {
    ASSERT_NE(nullptr, k.picture);
    EXPECT_EQ(k.colour, k.picture->GetColor(0));
    EXPECT_EQ(40.0f, k.picture->GetWidth());
  }
  b->Render();
  EXPECT_EQ(b->GetSpriteUp(), b->GetCurrentSprite());
}

TEST_F(ButtonFixture, ListenerHearsPressDepressThenActionAndChangesOnly) {
  CScriptHost& host = CScriptHost::Instance();
  host.DoString(
      "order = '' function OnB() order = order .. 'action' end "
      "function EnterB() order = order .. 'E' end function LeaveB() order = order .. 'L' end");
  ListenerLog log;
  CButtonEntity* b = Make("B", &log);
  b->SetAction("OnB");
  b->SetEventHandlerOnEnter("EnterB");
  b->SetEventHandlerOnLeave("LeaveB");
  input.Move(100, 100);
  Frame();
  Frame();
  input.Press();
  Frame();
  input.Release();
  Frame();
  input.Move(500, 500);
  Frame();
  Frame();
  EXPECT_EQ((std::vector<std::string>{"enter B", "press B", "depress B", "leave B"}), log.events);
  host.DoString("__o = order");
  lua_State* L = host.GetState();
  lua_getglobal(L, "__o");
  EXPECT_STREQ("EactionL", lua_tostring(L, -1));
  lua_pop(L, 1);
}

TEST_F(ButtonFixture, CoveredButtonHearsOneLeave) {
  ListenerLog log;
  CButtonEntity* below = Make("Below", &log);
  CButtonEntity* above = Make("Above", nullptr);
  above->SetLayer(1);
  input.Move(100, 100);
  for (int i = 0; i < 5; ++i) Frame();
  int leaves = 0;
  for (const std::string& e : log.events) leaves += e == "leave Below";
  EXPECT_LE(leaves, 1);
  EXPECT_FALSE(below->IsMouseOver());
  // A button that has the mouse and is then covered hears one leave, however
  // many frames the pointer stays over both.
  above->Destroy();
  Frame();
  Frame();
  log.events.clear();
  Make("Cover", nullptr)->SetLayer(1);
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_EQ((std::vector<std::string>{"leave Below"}), log.events);
}

// Go with the pointer on the button: the handler and the listener hear the
// enter from Go, and the next mouse step, which takes the hover back, adds none.
TEST_F(ButtonFixture, GoUnderThePointerEntersOnce) {
  CScriptHost& host = CScriptHost::Instance();
  host.DoString("entered = 0 function EnterGo() entered = entered + 1 end");
  ListenerLog log;
  CButtonEntity* b = Make("B", &log);
  b->SetEventHandlerOnEnter("EnterGo");
  input.Move(100, 100);
  Frame();
  b->Stop();
  Frame();
  b->Go();
  EXPECT_TRUE(b->IsMouseOver());
  Frame();
  Frame();
  EXPECT_TRUE(b->IsMouseOverControl());
  EXPECT_EQ((std::vector<std::string>{"enter B", "leave B", "enter B"}), log.events);
  host.DoString("__e = entered");
  lua_State* L = host.GetState();
  lua_getglobal(L, "__e");
  EXPECT_EQ(2, lua_tonumber(L, -1));
  lua_pop(L, 1);
}

TEST_F(ButtonFixture, StopClearsPressSoGoFiresNothing) {
  CScriptHost& host = CScriptHost::Instance();
  host.DoString("stopped = 0 function OnStopped() stopped = stopped + 1 end");
  CButtonEntity* b = Make("B", nullptr);
  b->SetAction("OnStopped");
  input.Move(100, 100);
  input.Press();
  Frame();
  b->Stop();
  input.Release();
  Frame();
  b->Go();
  input.Press();
  input.Release();
  input.EndFrame();
  Frame();
  EXPECT_FALSE(b->IsLeftPressed());
  host.DoString("__s = stopped");
  lua_State* L = host.GetState();
  lua_getglobal(L, "__s");
  EXPECT_EQ(0, lua_tonumber(L, -1));
  lua_pop(L, 1);
}

// A click within one frame whose press stops the button (a screen's Stop in
// its press callback pauses everything on it): the release comes while it is
// paused. The button lets the press go with its control base, silently (no
// depress, no action), and is not left drawn down after Go.
TEST_F(ButtonFixture, ReleaseWhilePausedByItsPressEndsThePress) {
  struct StoppingListener : ListenerLog {
    CButtonEntity* button = nullptr;
    void ButtonPress(const std::string& n) override {
      ListenerLog::ButtonPress(n);
      button->CEntity::Stop();  // pauses it as its screen's Stop does, telling it nothing
    }
  } log;
  CButtonEntity* b = Make("B", &log);
  log.button = b;
  input.Move(100, 100);
  Frame();
  input.Press();
  input.Release();
  Frame();
  EXPECT_FALSE(b->IsPressed());
  EXPECT_FALSE(b->IsLeftPressed());
  b->CEntity::Go();
  Frame();
  Frame();
  EXPECT_FALSE(b->IsPressed());
  EXPECT_EQ((std::vector<std::string>{"enter B", "press B"}), log.events);
}

// A release the button hears, then a stop: the click was whole when it was let
// go, so its action runs (a depress callback that hides the screen); before,
// the stop inside the depress notice took the click back. A button that
// disables itself while hidden and is hidden with its button down hears no
// release while hidden, and none when it is shown again (before, the release
// came then, with the action).
TEST_F(ButtonFixture, ReleasesHeardAndUnheardTable) {
  struct Case {
    const char* what;
    bool stopOnDepress;
    bool hideWhilePressed;
    std::vector<std::string> events;
    int actions;
  };
  const Case cases[] = {
      {"a depress that stops the button keeps the click",
       true,
       false,
       {"enter B", "press B", "depress B", "leave B", "enter B"},
       1},
      {"hidden while pressed, disabled while hidden", false, true, {"enter B", "press B"}, 0},
  };
  CScriptHost& host = CScriptHost::Instance();
  host.DoString("actions = 0 function OnAct() actions = actions + 1 end");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    struct StoppingListener : ListenerLog {
      CButtonEntity* button = nullptr;
      bool stop = false;
      void ButtonDepress(const std::string& n) override {
        ListenerLog::ButtonDepress(n);
        if (stop) button->Stop();
      }
    } log;
    CButtonEntity* b = Make("B", &log);
    log.button = b;
    log.stop = c.stopOnDepress;
    b->SetAction("OnAct");
    b->DisableIfHidden(true);
    host.DoString("actions = 0");
    input.Move(100, 100);
    Frame();
    input.Press();
    Frame();
    if (c.hideWhilePressed) b->Hide();
    Frame();
    input.Release();
    Frame();
    Frame();
    b->Show();
    b->Go();
    Frame();
    Frame();
    EXPECT_EQ(c.events, log.events);
    EXPECT_FALSE(b->IsPressed());
    host.DoString("__a = actions");
    lua_State* L = host.GetState();
    lua_getglobal(L, "__a");
    EXPECT_EQ(c.actions, lua_tonumber(L, -1));
    lua_pop(L, 1);
    b->Destroy();
    Frame();
  }
}

// A button is hit on the 1024-pixel picture only, the wide screen's strips
// (drawn over the scene) included: x 1023 hits, 1023.5 and 1300 miss.
TEST_F(ButtonFixture, HitBoundByTheLogicalWidthAndOpacity) {
  CButtonEntity* b = Make("B", nullptr);
  b->SetRect(0, 0, 2000, 20);
  b->SetXY(1000, 100);
  EXPECT_TRUE(b->TestPoint(1023, 100));
  EXPECT_FALSE(b->TestPoint(1023.5f, 100));
  EXPECT_FALSE(b->TestPoint(1300, 100));
  b->SetOpacity(0.0005f);
  EXPECT_FALSE(b->TestPoint(1000, 100));
}

// The three hit rules: the picture's opaque pixels (the default), the rectangle
// or an opaque pixel (UseRectAndTextureTestpoint), the rectangle alone.
TEST_F(ButtonFixture, HitRulesOfRectangleAndPicture) {
  // A 40 x 20 picture from the button's position, opaque on its left half; the
  // rectangle 10 x 10 around the position.
  std::vector<uint8_t> alpha(40 * 20, 0);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) alpha[static_cast<size_t>(y * 40 + x)] = 0xFF;
  HTEXTURE tex = reinterpret_cast<HTEXTURE>(0x7101);
  SetTextureAlpha(tex, 40, 20, alpha);
  luxSprite picture(tex, 0, 0, 40, 20);
  auto* b = new CButtonEntity(&picture, &picture, &picture, "B", nullptr);
  b->SetRect(0, 0, 10, 10);
  b->SetXY(100, 100);
  list.Update(0);
  struct Case {
    float x, y;
    bool pixels, rectOrPixels, rect;
  };
  const Case cases[] = {
      {97, 97, false, true, true},      // in the rectangle, off the picture
      {110, 110, true, true, false},    // an opaque pixel outside the rectangle
      {102, 102, true, true, true},     // both
      {130, 110, false, false, false},  // a transparent pixel outside the rectangle
      {200, 200, false, false, false},  // neither
  };
  for (const Case& c : cases) {
    b->UseRectAndTextureTestpoint(false);
    b->UseRectTestpointOnly(false);
    EXPECT_EQ(c.pixels, b->TestPoint(c.x, c.y)) << c.x << "," << c.y;
    b->UseRectAndTextureTestpoint(true);
    EXPECT_EQ(c.rectOrPixels, b->TestPoint(c.x, c.y)) << c.x << "," << c.y;
    b->UseRectAndTextureTestpoint(false);
    b->UseRectTestpointOnly(true);
    EXPECT_EQ(c.rect, b->TestPoint(c.x, c.y)) << c.x << "," << c.y;
  }
  b->Destroy();
  list.Update(0);
  ForgetTextureAlpha(tex);
}

TEST_F(ButtonFixture, TitleAndCaption) {
  CButtonEntity* b = Make("B", nullptr);
  EXPECT_EQ("", b->GetTitle());
  EXPECT_TRUE(list.GetPending().empty());
  b->SetTitle("Play %s %n");
  EXPECT_EQ("Play %s %n", b->GetTitle());
  ASSERT_NE(nullptr, b->GetCaption());
  EXPECT_EQ(b, b->GetCaption()->GetParent());
}

TEST_F(ButtonFixture, ACaptionWithoutAFontSaysSoOnce) {
  testsupport::TempDir dir("caption_font");
  CGameLog::Instance().SetPath((dir / "Log.html").string());
  CGameLog::Instance().WriteSystemInfo();
  FakeResourceBackend fake;
  CButtonEntity* b = Make("play", nullptr);
  b->SetTitle("Play <now>");
  for (int frame = 0; frame < 3; ++frame) b->GetCaption()->Render();
  // A caption whose font was asked for by a name that does not exist is
  // reported under the font's name only.
  CButtonEntity* quit = Make("quit", nullptr);
  quit->SetTitle("Quit");
  quit->GetCaption()->SetFont("data/Font/none.fnt");
  quit->GetCaption()->Render();
  const std::string log = testsupport::ReadFile(dir / "Log.html");
  const std::string row = "The caption of button 'play' has no font, so its text 'Play &lt;now&gt;' is not drawn";
  EXPECT_EQ(log.find(row), log.rfind(row));
  EXPECT_NE(std::string::npos, log.find(row)) << log;
  EXPECT_NE(std::string::npos, log.find("Font data/Font/none.fnt was not found"));
  EXPECT_EQ(std::string::npos, log.find("button 'quit'"));
  CGameLog::Instance().SetPath("");
}

}  // namespace
