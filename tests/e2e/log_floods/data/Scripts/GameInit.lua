-- A screen whose class forgot its "OnDefaultUpdate": the engine calls it every
-- frame. The log names the screen and the callback once and counts the rest.
function InitResources() end

function StartApplication()
  CreateScriptedScreen("data/Scripts/Broken.lua", "CBroken")
end
