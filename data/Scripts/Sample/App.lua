-- The application in the sample game: Escape ends the game (Escape typed into
-- the developer console does not: the open console takes the whole keyboard).
-- The engine's calls about the window and its messages are answered here.

local VK_ESCAPE = 27

SAMPLE_START_TIME = 0

-- Runs once per frame on the global timer.
function SampleAppPoll()
  if Input_KeyDown(VK_ESCAPE) and not (SampleIntro and SampleIntro.IsPlaying()) then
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

-- The game went to full screen or to a window (Alt+Enter, or a script); the
-- engine keeps the choice in the current player's options.
function FullScreenChange()
  Log("full screen: " .. (APP:IsFullScreen() and "on" or "off"))
end

-- A message from the engine for the player (full screen is not possible, say):
-- shown on a screen of its own with "OK".
function DisplayMessage(title, text)
  ScreenKit.Message(title, text)
end
