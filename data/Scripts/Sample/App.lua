-- The application in the sample game: Escape ends the game.

local VK_ESCAPE = 27

SAMPLE_START_TIME = 0

-- Runs once per frame on the global timer.
function SampleAppPoll()
  if Input_KeyDown(VK_ESCAPE) then
    APP:Exit()  -- the game ends after this frame
    return
  end
  GTimerDoString("SampleAppPoll()", 0)
end

local previousStart = StartApplication
function StartApplication()
  if previousStart then previousStart() end
  SAMPLE_START_TIME = APP:GetCurrentTime()
  GTimerDoString("SampleAppPoll()", 0)
end
