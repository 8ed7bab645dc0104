-- Delayed script calls on the global timer (one frame is 0.1 s in this test).
function InitResources()
end

function StartApplication()
  GTimerDoString("Log('zero delay ran')", 0)
  Log("scheduling returned")
  GTimerDoString("Log('first of two')", 0.25)
  GTimerDoString("Log('second of two')", 0.25)
  Timer("NoSuchFunction", 0, nil)
  GTimerDoString("Log('after the missing function')", 0.35)
end

function PauseNow()
  GTimerDoString("Log('paused call ran')", 0.3)
  GTimerPause()
  Log("paused " .. tostring(GTimerPaused()))
end

function ClearNow()
  GTimerDoString("Log('cleared call ran')", 0.1)
  GTimerDoString("Log('cleared call ran too')", 0.1)
  GTimerClear()
  Log("paused after clear " .. tostring(GTimerPaused()))
end

function ContinueNow()
  Log("continued")
  GTimerContinue()
end

-- Calls on a screen's timer (nil picks the current screen's): they run while the
-- screen lives and die with it.
function ScreenCallRan()
  Log("screen call ran")
end

function DoomedCallRan()
  Log("doomed screen call ran")
end

function ScreenTimers()
  kept = CreateScreen()
  GM:SetCurrentScreen(kept)
  Timer("ScreenCallRan", 0.2, nil)
  doomed = CreateScreen()
  GM:SetCurrentScreen(doomed)
  Timer("DoomedCallRan", 0.2, nil)
  TimerDoString("Log('doomed screen chunk ran')", 0.2, nil)
end

function DestroyDoomed()
  doomed:Destroy()
  Log("doomed screen destroyed")
end
