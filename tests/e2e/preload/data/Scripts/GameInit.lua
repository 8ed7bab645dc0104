-- The background preloader in the running game: the next screen's pictures
-- are listed and recorded, a level stand-in renews its own folder and drives
-- the preloader every frame; the game ends once every picture is a texture.
-- (One frame is 0.01 s of game time here, 100 frames per second; loading
-- starts after 3 s.)
local NEXT = "Data\\Texture\\NEXT"
local expected = 0
local frames = 0

function InitResources()
end

function Poll()
  frames = frames + 1
  local count = SamplePreloadedCount()
  if count >= expected then
    Log("preloaded " .. count .. " of " .. expected)
    -- Loading waits for the 3 s delay: never before frame 300.
    Log("after the delay " .. tostring(frames >= 300))
    APP:Exit()
    return
  end
  GTimerDoString("Poll()", 0)
end

function StartApplication()
  Log("enabled " .. tostring(IsPreloadManagerEnabled()))
  local files = GResourcePreloadManager:ParseFolder(NEXT)
  expected = files:size()
  local names = {}
  for i = 0, expected - 1 do names[#names + 1] = files:get(i) end
  table.sort(names)
  Log("listed " .. expected .. ": " .. table.concat(names, " "))
  GResourcePreloadManager:PreloadTextures(NEXT, files)
  SampleLevelOpened("data/Texture/Level")
  GTimerDoString("Poll()", 0)
end
