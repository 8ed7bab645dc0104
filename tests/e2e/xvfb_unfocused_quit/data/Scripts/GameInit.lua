-- A game whose player is saved at the exit, and which says when its frames stop
-- after the window lost the focus.
function Mark(name)
  local file = io.open(os.getenv("XDG_DATA_HOME") .. "/" .. name, "w")
  file:write("1")
  file:close()
end

function InitResources() end

function StartApplication()
  GM:SetFullScreen(false)  -- a first start is full screen; this game plays in a window
  GM:AddPlayer("Quitter")
  GM:SetCurrPlayer("Quitter")
  Mark("started")
end

-- The engine keeps the frames running for one second after a focus loss, then
-- stops them until the window is active again. This action runs in that last
-- frame (the same delay on the same timer).
function AppFocusLost()
  Mark("lost")
  GTimerDoString('Mark("asleep")', 1.0)
end

function AppFocusGain() end
function FullScreenChange() end
