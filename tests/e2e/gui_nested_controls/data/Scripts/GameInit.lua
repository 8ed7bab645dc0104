-- Controls inside controls, on black, clicked by the input file. Each control's
-- action logs "clicked NAME"; a click must reach the control on top only.
-- Buttons are 64 x 32, hot spot in the middle, their right 16 columns clear;
-- up red, over green, down white.
--   outer (150, 150) holds "above" 24 pixels to its right, one deeper (SetZ(1)):
--         where both are, "above" has the mouse
--   outer2 (150, 300) holds "under" the same way, one less deep (SetZ(-1)):
--         where both are, outer2 has the mouse
--   slidehost (150, 450) holds a slider (rectangle 40 x 16 on its middle), above it
--   boxhost (400, 150) holds a check box (32 x 32 on its middle), above it
--   fieldhost (400, 300) holds a text field (48 x 24 on its middle), above it
--   a screen (a 200 x 100 rectangle around (650, 200)) holds "onscreen" at its
--         middle, above it, and "covered" 60 pixels lower, below it (SetZ(-1))
--   captioned (650, 450) has the caption "A" (GetCaption, the block font),
--         yellow, cyan while the button has the mouse
--   labelled (850, 450) has a text of the script's own attached ("B", the
--         block font, rectangle 16 x 24), yellow, cyan while it has the mouse
function InitResources() end

local Owner = {}
Owner.__index = Owner
function Owner:Clicked()
  Log("clicked " .. self.name)
end

local function Act(control, name)
  control:SetAction("Clicked", setmetatable({name = name}, Owner))
  return control
end

local function Button(name, x, y, parent)
  local b = Act(CreateButton("bUp", "bOver", "bDown", name, nil), name)
  if parent then b:AttachTo(parent) end
  b:SetXY(x, y)
  return b
end

local function Text(letter)
  local t = CreateTextEntityWOLocalization("data/Font/blocks.fnt", letter)
  t:SetColor("0xFFFFFF00")
  t:SetHighlightColor("0xFF00FFFF")
  return t
end

-- Puts `control` (its action named `name`) inside `host`, on its middle, one
-- deeper, with a w x h rectangle.
local function Inside(host, control, name, w, h)
  Act(control, name)
  control:AttachTo(host)
  control:SetRect(0, 0, w, h)
  control:SetXY(0, 0)
  control:SetZ(1)
  return control
end

function StartApplication()
  local outer = Button("outer", 150, 150)
  Button("above", 24, 0, outer):SetZ(1)
  local outer2 = Button("outer2", 150, 300)
  Button("under", 24, 0, outer2):SetZ(-1)

  local slider = CreateSlider()
  slider:SetContinuous(false)
  Inside(Button("slidehost", 150, 450), slider, "slider", 40, 16)
  Inside(Button("boxhost", 400, 150), CreateCheckBox(), "box", 32, 32)
  Inside(Button("fieldhost", 400, 300), CreateTextField(), "field", 48, 24)

  local screen = Act(CreateScreen(), "screen")
  screen:SetRect(0, 0, 200, 100)
  screen:SetXY(650, 200)
  Button("onscreen", 0, -20, screen)  -- a button's depth is 1: above the screen
  Button("covered", 0, 30, screen):SetZ(-1)

  local captioned = Button("captioned", 650, 450)
  local caption = captioned:GetCaption()
  caption:SetFont("data/Font/blocks.fnt")
  caption:SetColor("0xFFFFFF00")
  caption:SetHighlightColor("0xFF00FFFF")
  captioned:SetTitle("A")

  Inside(Button("labelled", 850, 450), Text("B"), "label B", 16, 24)
end
