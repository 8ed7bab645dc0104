-- A level, a screen and a level's panel whose class functions give no script
-- object: each says so once, with the reason, and the game goes on (frames,
-- clicks, finds).
function InitResources() end

function GetLevelResourcePath(name) return "data/Levels/" .. name end

function StartApplication()
  load_level("Cove", "data\\Scripts\\Levels\\Cove.lua")
  Log("start: went on after the level")
  local shelf = CreateScriptedScreen("data/Scripts/Screens/Shelf.lua", "CShelf")
  Log("start: the screen is made: " .. tostring(shelf ~= nil))
end

-- A level whose panel has no script object (from input.txt, after the
-- clicks): the panel's "OnSceneStart" is skipped like its other callbacks.
function LoadLevelWithoutPanelObject()
  PANEL_WITHOUT_OBJECT = true
  load_level("Bay", "data/Scripts/Levels/Bay.lua")
  Log("start: went on after the level without a panel")
end
