-- A dialog over the whole picture on a higher layer than the screen below.
local Dialog = {}
local Object = { __index = function(self, key) return Dialog[key] or function() end end }

function CDialog(className, screen)
  screen:SetName("dialog")
  screen:SetLayer(5)
  screen:SetRect(0, 0, 1024, 768)
  screen:SetXY(512, 384)
  return setmetatable({ screen = screen }, Object)
end

function Dialog:OnDefaultGainFocus() Log("dialog: gained the focus") end
function Dialog:OnDefaultLostFocus() Log("dialog: lost the focus") end
function Dialog:OnDefaultBeforeDestroy() Log("dialog: deleted") end
