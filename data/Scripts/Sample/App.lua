-- The application in the sample game: Escape ends the game (unless the
-- developer console is open: there Escape is only a key).

local VK_ESCAPE = 27

SAMPLE_START_TIME = 0

-- Runs once per frame on the global timer.
function SampleAppPoll()
  if Input_KeyDown(VK_ESCAPE) and not Console:IsVisible() and not (SampleIntro and SampleIntro.IsPlaying()) then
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
