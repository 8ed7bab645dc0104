-- Flat shapes of the sample game's scene helpers (sprite entities).
dofile("../../../data/Scripts/Sample/Scene.lua")
-- The whole logical screen in one colour, so the window's picture shows where
-- the 1024x768 screen lands in each window mode.
function InitResources() end

function StartApplication()
  Scene.Rect(0, 0, SCR_W, SCR_H, "0xFF3070B0", -1000)
  -- A first start (no player yet) is full screen; the player of some runs
  -- chooses a window at once.
  if os.getenv("WINDOW_MODES_PLAY_WINDOWED") == "1" then GM:SetFullScreen(false) end
end

-- Every switch of the window mode is written where the test waits for it.
function FullScreenChange()
  local file = io.open(os.getenv("XDG_DATA_HOME") .. "/mode.txt", "w")
  file:write(APP:IsFullScreen() and "full" or "windowed")
  file:close()
end
function AppFocusLost() end
function AppFocusGain() end
