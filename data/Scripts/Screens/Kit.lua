-- Helpers of the sample's screens: a screen over the whole picture with a
-- backdrop, fading in; buttons with captions; texts in the sample's font.
-- Screens stand on layers from 100 up, above the sample scene, each newer one
-- above the older ones, and are made current through the screen controller GM:
-- destroying a screen makes the one below it current again. A screen's own
-- rectangle covers the whole picture, so the mouse reaches only the controls of
-- the top screen, never those of a screen (or the scene) below it.

ScreenKit = {}

ScreenKit.FONT = "data/Font/comics.fnt"
ScreenKit.layer = 100
local TEX = "data/Texture/Screens/"

-- A new current screen with the backdrop, fading in.
function ScreenKit.Open(name)
  local screen = CreateScreen()
  screen:SetName(name)
  ScreenKit.layer = ScreenKit.layer + 1
  screen:SetLayer(ScreenKit.layer)
  screen:SetRect(0, 0, SCR_W, SCR_H)
  screen:SetXY(SCR_W / 2, SCR_H / 2)
  screen:SetOpacity(0)
  screen:SetFadeSpeedMultiplier(4)
  local back = screen:CreateAnimation(TEX .. "backdrop.png")
  back:SetScale(4)
  back:SetZ(-1)
  GM:SetCurrentScreen(screen)
  screen:Show()
  return screen
end

-- A text in the sample's font, centred at (x, y) relative to the screen's centre.
function ScreenKit.Text(screen, text, x, y, colour)
  local t = CreateTextEntityWOLocalization(ScreenKit.FONT, text)
  t:AttachTo(screen)
  t:SetXY(x, y)
  t:SetZ(1)
  if colour then t:SetColor(colour) end
  return t
end

-- A button named `name` with a caption; its action is the method `action` of `owner`.
function ScreenKit.Button(screen, name, caption, x, y, owner, action)
  local b = CreateButton("buttonUp", "buttonOver", "buttonDown", name, screen)
  b:SetRect(0, 0, 200, 48)
  b:UseRectAndTextureTestpoint(true)
  b:AttachTo(screen)
  b:SetXY(x, y)
  b:SetAction(action, owner)
  b:SetActionSound("click")
  local caption_text = b:GetCaption()
  caption_text:SetFont(ScreenKit.FONT)
  caption_text:SetHighlightColor("0xFFFFE080")
  b:SetTitle(caption)
  return b
end

ScreenKit.TEX = TEX
