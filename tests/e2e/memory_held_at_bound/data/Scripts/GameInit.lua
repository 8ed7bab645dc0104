function InitResources() end

function StartApplication()
  GM:SetCurrentScreen(CreateScriptedScreen("data/Scripts/Holder.lua", "Holder"))
end
