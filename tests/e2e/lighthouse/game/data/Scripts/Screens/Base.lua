-- What every scripted screen (the level's panel and inventory) answers: the
-- engine calls these on the screen's script object and reports a missing one.
ScreenBase = {}
ScreenBase.__index = ScreenBase

function ScreenBase.New(class, screen)
  return setmetatable({ class = class, screen = screen }, class)
end

function ScreenBase:OnDefaultUpdate(dt) end
function ScreenBase:OnDefaultObjectMouseEnter(object) end
function ScreenBase:OnDefaultObjectMouseLeave(object) end
function ScreenBase:OnObjectMouseDown(object) end
function ScreenBase:OnDefaultObjectMouseUp(object) end
function ScreenBase:OnDefaultGainFocus() end
function ScreenBase:OnDefaultLostFocus() end
function ScreenBase:OnDefaultButtonPress(button) end
function ScreenBase:OnDefaultButtonDepress(button) end
function ScreenBase:OnDefaultButtonMouseEnter(button) end
function ScreenBase:OnDefaultButtonMouseLeave(button) end
function ScreenBase:OnListboxClicked(listbox, row) end
function ScreenBase:OnDefaultBeforeDestroy() end
