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

  -- A save killed while it wrote leaves "<file>.tmp-" and six letters beside
  -- the file (made here as files of such names); a later save or load of that
  -- file removes them: by the constructor's load, Load and Save in turn.
  s:Save("Saves\\slot.xml")
  s:Save("Saves\\other.xml.tmp-a1B2c3")
  local forms = {
    {"CGameState(path)", function() return CGameState("Saves\\slot.xml"):HasState("Level") end},
    {"Load", function() return CGameState(""):Load("Saves\\slot.xml") end},
    {"Save", function() s:Save("Saves\\slot.xml"); return true end},
  }
  for _, form in ipairs(forms) do
    s:Save("Saves\\slot.xml.tmp-a1B2c3")
    local made = IsFileExists("Saves\\slot.xml.tmp-a1B2c3")
    local ok = form[2]()
    Log(form[1] .. ": " .. tostring(ok) .. ", left: " .. tostring(made) .. " -> " ..
        tostring(IsFileExists("Saves\\slot.xml.tmp-a1B2c3")) .. ", another file's kept: " ..
        tostring(IsFileExists("Saves\\other.xml.tmp-a1B2c3")))
  end
end
