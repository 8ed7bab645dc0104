-- A script's own state files (CGameState:Save and Load) in the game's folder
-- (a copy of this one under the build folder, the working folder).

function InitResources() end

function StartApplication()
  -- Refused saves: "Save" returns nothing to a script; each is a Warning row
  -- naming the file and why, and the game goes on.
  local big = CGameState("")
  for i = 1, 200000 do
    big:AddState("", "")
  end
  big:Save("Saves\\big.xml")
  Log("too large, file made: " .. tostring(IsFileExists("Saves\\big.xml")))
  local s = CGameState("")
  s:AddState("Level", "3")
  s:Save("data\\Scripts\\GameInit.lua\\slot.xml")
  Log("under a file, file made: " .. tostring(IsFileExists("data\\Scripts\\GameInit.lua\\slot.xml")))
end
