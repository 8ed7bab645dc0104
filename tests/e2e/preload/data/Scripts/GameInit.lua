-- The background preloader in the running game: the next screen's pictures
-- are listed and recorded as a group; nothing loads while no level plays; a
-- level opens, drives the preloader every frame, and the game ends once every
-- picture is a texture. (One frame is 0.01 s of game time here, 100 frames per
-- second; loading starts 3 s after the level opened.)
local NEXT = "Data\\Texture\\NEXT"
local IDLE_FRAMES = 400  -- longer than the delay: nothing may load without a level
local expected = 0
local frames = 0
local levelFrames = 0

function InitResources()
end

function GetLevelResourcePath(name)
  return "data\\Texture\\" .. name
end

function PollLevel()
  levelFrames = levelFrames + 1
  local count = RunnerPreloadedTextures()
  if count >= expected then
    Log("preloaded " .. count .. " of " .. expected)
    Log("after the delay " .. tostring(levelFrames >= 300))
    APP:Exit()
    return
  end
  GTimerDoString("PollLevel()", 0)
end

function PollIdle()
  frames = frames + 1
  if frames < IDLE_FRAMES then
    GTimerDoString("PollIdle()", 0)
    return
  end
  Log("without a level " .. RunnerPreloadedTextures() .. " loaded")
  load_level("Quay", "data\\Scripts\\Levels\\Quay.lua")
  GTimerDoString("PollLevel()", 0)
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
  GTimerDoString("PollIdle()", 0)
end
