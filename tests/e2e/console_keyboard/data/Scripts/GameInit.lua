-- What the game sees of the keyboard while the developer console is shown:
-- nothing. A text field has the keys (the sample's profile name), a button
-- runs on Enter, and a screen logs every frame the keys the game saw go down
-- (STEP, set by input.txt, names the frame). The console logs the lines it runs.

function RegisterConsoleCommands() end

function ProcessConsoleCommand(console, line)
  Log("console ran: " .. line)
  return ""
end

function InitResources() end

STEP = "start"

function FieldEnter() Log("field: enter") end
function ButtonEnter() Log("button: enter key") end

function StartApplication()
  FIELD = CreateTextField()
  FIELD:SetRect(0, 0, 200, 30)
  FIELD:SetXY(300, 400)
  FIELD:SetEditable(true)
  FIELD:SetAction("FieldEnter")
  local button = CreateButton("", "", "", "ok", nil)
  button:SetRect(0, 0, 50, 50)
  button:SetXY(600, 400)
  button:SetKeyEquivalent(13)
  button:SetAction("ButtonEnter")
  CreateScriptedScreen("data/Scripts/Screens/Watch.lua", "CWatch")
end
