-- Helpers of the sample's screens: a screen over the whole picture on its
-- backdrop, fading in; buttons with captions; texts in the sample's font; a
-- text field in a frame; a message and a question with two answers.
--
-- Layers: the level stands on layer 50, the screens on the layers from 71 up
-- (each newer one above the older ones), the intro on 90. The developer console
-- stands on layer 100, above all of them.
--
-- A screen is made current through the screen controller GM: closing it makes
-- the one below current again. Its rectangle covers the whole picture, so the
-- mouse reaches only the controls of the top screen, never those of a screen
-- (or the scene) below it; the screen below (or the level) is paused besides, so
-- that its list boxes, text fields and objects take neither clicks nor keys
-- until it is on top again. Its backdrop is opaque from the first frame: only
-- its texts and controls fade in and out, so nothing below shows through them.

ScreenKit = {}

ScreenKit.FONT = "data/Font/comics.fnt"
ScreenKit.LAYER = 70          -- the layer under the first screen
ScreenKit.LAST_LAYER = 99     -- the console's layer (100) stays above every screen
local TEX = "data/Texture/Screens/"
ScreenKit.TEX = TEX

-- The screens shown, oldest first: { screen, backdrop, paused (the screen it
-- covers), field (its text field), closing }.
ScreenKit.shown = {}

-- The backdrop: the whole picture, on the screen's layer below its controls,
-- not a child of the screen, so that the screen's fade leaves it opaque.
local function Backdrop(layer)
  local back = Scene.Shape(256, 192, nil, "texBackdrop")
  back:SetScale(4)
  back:SetXY(SCR_W / 2, SCR_H / 2)
  back:SetLayer(layer)
  back:SetZ(-1)
  return back
end

-- The top screen that is not closing.
local function Top()
  for i = #ScreenKit.shown, 1, -1 do
    if not ScreenKit.shown[i].closing then return ScreenKit.shown[i] end
  end
end

local function Entry(screen)
  for i, entry in ipairs(ScreenKit.shown) do
    if entry.screen == screen then return entry, i end
  end
end

-- A new current screen on its backdrop, its controls fading in.
function ScreenKit.Open(name)
  local screen = CreateScreen()
  screen:SetName(name)
  local layer = math.min(ScreenKit.LAYER + #ScreenKit.shown + 1, ScreenKit.LAST_LAYER)
  screen:SetLayer(layer)
  screen:SetRect(0, 0, SCR_W, SCR_H)
  screen:SetXY(SCR_W / 2, SCR_H / 2)
  screen:SetOpacity(0)
  screen:SetFadeSpeedMultiplier(4)
  -- The screen it covers (a screen of the kit, or the level being played) waits below it.
  local below = Top()
  local level = LevelKit and LevelKit.current
  local paused = below and below.screen or level and level.screen
  if paused then paused:Stop() end
  table.insert(ScreenKit.shown, { screen = screen, backdrop = Backdrop(layer), paused = paused })
  GM:SetCurrentScreen(screen)
  screen:Show()
  return screen
end

-- Closes a screen: its controls fade out over its backdrop, which goes with
-- them once they are gone.
function ScreenKit.Close(screen)
  local entry = Entry(screen)
  if entry then
    if entry.closing then return end
    entry.closing = true
    if entry.paused then entry.paused:Go() end
    if not ScreenKit.polling then ScreenKitPoll() end
  end
  screen:ScreenDestroy()
end

-- Once per frame while a screen is closing: a screen that has faded out takes
-- its backdrop with it.
function ScreenKitPoll()
  local closing = false
  for i = #ScreenKit.shown, 1, -1 do
    local entry = ScreenKit.shown[i]
    if entry.closing then
      local ok, opacity = pcall(entry.screen.GetOpacity, entry.screen)
      if not ok or not opacity or opacity <= 0 then
        entry.backdrop:Destroy()
        table.remove(ScreenKit.shown, i)
      else
        closing = true
      end
    end
  end
  ScreenKit.polling = closing
  if closing then GTimerDoString("ScreenKitPoll()", 0) end
end

-- True while the top screen has a text field that takes the keyboard: keys
-- typed there are the player's text, not shortcuts.
function ScreenKit.IsTyping()
  local top = Top()
  return top ~= nil and top.field ~= nil and top.field:IsEditable()
end

-- A text in the sample's font, centred at (x, y) relative to the screen's centre.
-- With w and h it is wrapped in a w x h box centred on x.
function ScreenKit.Text(screen, text, x, y, colour, w, h)
  local t = CreateTextEntityWOLocalization(ScreenKit.FONT, text)
  t:AttachTo(screen)
  if w then
    t:SetTextAlignment(2 + 8)
    t:SetBorderSize(w, h)
  end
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

-- A text field for one line (at most maxLength characters) in a frame that shows
-- where to type; Enter runs the method `action` of `owner`. While the screen is
-- on top, the keys typed are the field's (ScreenKit.IsTyping).
function ScreenKit.Field(screen, x, y, maxLength, owner, action)
  local frame = screen:CreateAnimation(TEX .. "field.png")
  frame:SetXY(x, y)
  frame:SetZ(0.5)
  local field = CreateTextField()
  field:AttachTo(screen)
  field:SetRect(0, 0, 300, 40)
  field:SetXY(x, y)
  field:SetZ(1)
  field:SetAttribute("Font name", ScreenKit.FONT)
  field:SetMaxLength(maxLength)
  field:SetEditable(true)
  field:SetAction(action, owner)
  local entry = Entry(screen)
  if entry then entry.field = field end
  return field
end

-- The message and question screens.
ScreenKit.Dialog = {}
ScreenKit.Dialog.__index = ScreenKit.Dialog

-- A message for the player with an "OK" button; the method `method` of owner (when
-- given) runs when it is closed.
function ScreenKit.Message(title, text, owner, method)
  return ScreenKit.Ask(title, text, "OK", nil, owner, method)
end

-- A question with two answers: yesMethod of owner runs after "yes" (and
-- noMethod, when given, after "no").
function ScreenKit.Ask(title, text, yes, no, owner, yesMethod, noMethod)
  local screen = ScreenKit.Open("Dialog")
  local self = setmetatable({ screen = screen, owner = owner, yesMethod = yesMethod, noMethod = noMethod },
                            ScreenKit.Dialog)
  ScreenKit.Text(screen, title, 0, -160):SetScale(1.2)
  self.text = ScreenKit.Text(screen, text, 0, -100, nil, 640, 160)  -- the box from -115 to 45
  if no then
    ScreenKit.Button(screen, "DialogYes", yes, -110, 100, self, "OnYes")
    ScreenKit.Button(screen, "DialogNo", no, 110, 100, self, "OnNo")
  else
    ScreenKit.Button(screen, "DialogYes", yes, 0, 100, self, "OnYes")
  end
  Log("dialog: " .. title .. ": " .. text)
  return self
end

function ScreenKit.Dialog:Answer(method, answer)
  if self.answered then return end
  self.answered = true
  Log("dialog: " .. answer)
  ScreenKit.Close(self.screen)
  if self.owner and method then self.owner[method](self.owner) end
end

function ScreenKit.Dialog:OnYes() self:Answer(self.yesMethod, "yes") end
function ScreenKit.Dialog:OnNo() self:Answer(self.noMethod, "no") end
