-- A delayed call that schedules itself again from its own callback, on the
-- current screen's timer, at 30 frames a second. The call waits for the frame
-- after the one that scheduled it to start counting, and runs in the frame
-- after the one that used its delay up: a delay of 1 s comes every 31 frames
-- (1.033 s), a delay of 1 s less a frame and a half every 30.
FRAME = 0
local last = {}

function InitResources()
end

local function Beat(name, delay)
  if last[name] then Log(string.format("%s: %d frames after the one before", name, FRAME - last[name])) end
  last[name] = FRAME
  Timer(name, delay, nil)
end

function EverySecond() Beat("EverySecond", 1) end
function Steady() Beat("Steady", 1 - 1.5 / 30) end

function StartApplication()
  local clock = CreateScriptedScreen("data/Scripts/Clock.lua", "CClock")
  GM:SetCurrentScreen(clock)
  EverySecond()
  Steady()
end
