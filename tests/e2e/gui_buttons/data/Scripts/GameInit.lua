-- Buttons drawn on black whose pictures the expectation file probes while the
-- input moves, presses and releases the mouse over them.
--   plain     (150, 150) as the picture is
--   disabled  (300, 150) the down picture in grey
--   turned    (500, 300) turned a quarter clockwise and scaled by 2: hit by its pixels
--   rect      (800, 300) turned and scaled the same: hit by its 80 x 80 rectangle only
--   captioned (150, 400) with the caption "A" in the block font, yellow, cyan
--             while the button has the mouse
-- and, under a parent at half opacity, a button, a slider's track (the white
-- picture) and a check box's off picture (the red one): every picture fades.
function InitResources() end

-- Each button's action is the method Clicked of a table naming it.
local Owner = {}
Owner.__index = Owner
function Owner:Clicked()
  Log("clicked " .. self.name)
end

local function Button(name, x, y)
  local b = CreateButton("bUp", "bOver", "bDown", name, nil)
  b:SetAction("Clicked", setmetatable({name = name}, Owner))
  b:SetXY(x, y)
  return b
end

function StartApplication()
  Button("plain", 150, 150)
  Button("disabled", 300, 150):SetEnabled(false)
  local turned = Button("turned", 500, 300)
  turned:SetAngle(math.pi / 2)
  turned:SetScale(2)
  local rect = CreateButton("bUp", "bOver", "bDown", "rect", nil)
  rect:SetAction("Clicked", setmetatable({name = "rect"}, Owner))
  rect:SetRect(0, 0, 80, 80)
  rect:UseRectTestpointOnly(true)
  rect:SetXY(800, 300)
  rect:SetAngle(math.pi / 2)
  rect:SetScale(2)

  local captioned = Button("captioned", 150, 400)
  local caption = captioned:GetCaption()
  caption:SetFont("data/Font/blocks.fnt")
  caption:SetColor("0xFFFFFF00")
  caption:SetHighlightColor("0xFF00FFFF")
  captioned:SetTitle("A")

  local half = CreateAutoRegisterEntity()
  half:SetOpacity(0.5)
  Button("faded", 150, 600):AttachTo(half)
  local slider = CreateSlider()
  slider:AttachTo(half)
  slider:SetRect(0, 0, 128, 16)
  slider:SetXY(400, 600)
  slider:SetBackgroundTexture("data\\Texture\\button_down.png")
  local box = CreateCheckBox()
  box:AttachTo(half)
  box:SetRect(0, 0, 32, 32)
  box:SetXY(600, 600)
  box:SetOffTexture("data\\Texture\\button_up.png")
end
