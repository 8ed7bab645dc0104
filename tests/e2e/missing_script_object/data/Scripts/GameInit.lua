-- A level and a screen whose class functions give no script object: each says
-- so once, with the reason, and the game goes on (frames, clicks, finds).
function InitResources() end

function GetLevelResourcePath(name) return "data/Levels/" .. name end

function StartApplication()
  load_level("Cove", "data\\Scripts\\Levels\\Cove.lua")
  Log("start: went on after the level")
  local shelf = CreateScriptedScreen("data/Scripts/Screens/Shelf.lua", "CShelf")
  Log("start: the screen is made: " .. tostring(shelf ~= nil))
end
