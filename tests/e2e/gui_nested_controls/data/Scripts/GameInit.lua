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

function StartApplication()
  local outer = Button("outer", 150, 150)
  Button("above", 24, 0, outer):SetZ(1)
  local outer2 = Button("outer2", 150, 300)
  Button("under", 24, 0, outer2):SetZ(-1)

  local slidehost = Button("slidehost", 150, 450)
  local slider = Act(CreateSlider(), "slider")
  slider:SetContinuous(false)
  slider:AttachTo(slidehost)
  slider:SetRect(0, 0, 40, 16)
  slider:SetXY(0, 0)
  slider:SetZ(1)

  local boxhost = Button("boxhost", 400, 150)
  local box = Act(CreateCheckBox(), "box")
  box:AttachTo(boxhost)
  box:SetRect(0, 0, 32, 32)
  box:SetXY(0, 0)
  box:SetZ(1)

  local fieldhost = Button("fieldhost", 400, 300)
  local field = Act(CreateTextField(), "field")
  field:AttachTo(fieldhost)
  field:SetRect(0, 0, 48, 24)
  field:SetXY(0, 0)
  field:SetZ(1)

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

  local labelled = Button("labelled", 850, 450)
  local label = Act(Text("B"), "label B")
  label:AttachTo(labelled)
  label:SetRect(0, 0, 16, 24)
  label:SetXY(0, 0)
  label:SetZ(1)
end
