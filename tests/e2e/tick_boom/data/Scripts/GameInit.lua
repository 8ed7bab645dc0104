-- A screen that fails every frame, each time with another text.
function InitResources() end

function StartApplication()
  CreateScriptedScreen("data/Scripts/Tick.lua", "CTick")
end
