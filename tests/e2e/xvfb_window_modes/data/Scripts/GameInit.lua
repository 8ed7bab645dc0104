-- The whole logical screen in one colour, so the window's picture shows where
-- the 1024x768 screen lands in each window mode. The colour also tells the
-- modes apart (full screen and window may have the same size): the test waits
-- for it to know that a switch is done.
local FULL_SCREEN, WINDOWED = "0xFF3070B0", "0xFF30B070"

local function ShowMode()
  SampleBackground(APP:IsFullScreen() and FULL_SCREEN or WINDOWED)
end

function InitResources() end

function StartApplication()
  ShowMode()
end

function FullScreenChange()
  ShowMode()
end
function AppFocusLost() end
function AppFocusGain() end
