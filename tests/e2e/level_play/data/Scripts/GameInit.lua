-- A tiny hidden-object level played with injected clicks: two objects to find
-- (flights of 1 s and 2 s to the panel) and one that is no task object. The
-- level logs every callback; the expectation file checks their order.
function InitResources() end

function GetLevelResourcePath(name) return "data\\Levels\\" .. name end

function StartApplication()
  -- A level whose "OnDefaultLoaded" fails: load_level raises to its caller.
  local ok, message = pcall(load_level, "Broken", "data\\Scripts\\Levels\\Broken.lua")
  Log("start: load_level raised " .. tostring(not ok) .. ", its message names the error: " ..
      tostring(tostring(message):find("loaded failed", 1, true) ~= nil))
  play_field:GetLevelScreen():DestroySelf()
  load_level("Cove", "data\\Scripts\\Levels\\Cove.lua")
end
