-- The screen below: one button (up red, over green, down white) at (300, 300).
-- With STOP_ON_PRESS set, a press of it stops the screen.
local Base = {}
local Object = { __index = function(self, key) return Base[key] or function() end end }

function CBase(className, screen)
  screen:SetName("base")
  local self = setmetatable({ screen = screen }, Object)
  BUTTON = CreateButton("bUp", "bOver", "bDown", "under", screen)
  BUTTON:AttachTo(screen)
  BUTTON:SetXY(300, 300)
  BUTTON:SetAction("ButtonAction")
  return self
end

function Base:OnDefaultButtonPress(name)
  Log("base: press " .. name)
  if STOP_ON_PRESS then self.screen:Stop() end
end
function Base:OnDefaultButtonDepress(name) Log("base: release " .. name) end
function Base:OnDefaultButtonMouseEnter(name) Log("base: mouse entered " .. name) end
function Base:OnDefaultButtonMouseLeave(name) Log("base: mouse left " .. name) end
function Base:OnDefaultGainFocus() Log("base: gained the focus") end
function Base:OnDefaultLostFocus() Log("base: lost the focus") end
