-- What the script reference says of screens, run: a screen takes no clicks and
-- runs no action or key of its own; its Stop and Go leave its controls'
-- presses alone (ScreenHide ends them); a closing screen keeps the focus and
-- the mouse until its fade-out ends; CreateScriptedScreen runs its file at
-- every call; a text keeps its text after SetStringTable. input.txt drives it,
-- expect.txt checks the rows and a screenshot.
SetStringTable("data\\Texts\\english.txt")

function InitResources() end

local actions = 0
function PlainAction() Log("plain screen: action") end
function TextAction()
  actions = actions + 1
  Log("text: action " .. actions)
end
function ButtonAction() Log("base: the button's action") end

function StartApplication()
  -- A plain screen given an action, a key (A) and a rectangle.
  local plain = CreateScreen()
  plain:SetName("plain")
  plain:SetRect(0, 0, 200, 100)
  plain:SetXY(150, 100)
  plain:SetAction("PlainAction")
  plain:SetKeyEquivalent(65)
  -- A text given the same kind of action and a key (B): it runs them.
  TEXT = CreateTextEntity("data/Font/blocks.fnt", "HELLO")
  TEXT:SetRect(0, 0, 100, 30)
  TEXT:SetXY(150, 600)
  TEXT:SetAction("TextAction")
  TEXT:SetKeyEquivalent(66)

  -- Another language: the text made before keeps its text.
  SetStringTable("data\\Texts\\french.txt")
  Log("after the switch the text shows " .. TEXT:GetText() .. ", the table gives " .. GetString("HELLO"))

  -- Two screens of one file: the file runs for each.
  CreateScriptedScreen("data/Scripts/Screens/Counter.lua", "CCounter")
  CreateScriptedScreen("data/Scripts/Screens/Counter.lua", "CCounter")

  BASE = CreateScriptedScreen("data/Scripts/Screens/Base.lua", "CBase")
  GM:SetCurrentScreen(BASE)
end

function OpenDialog()
  DIALOG = CreateScriptedScreen("data/Scripts/Screens/Dialog.lua", "CDialog")
  GM:SetCurrentScreen(DIALOG)
end

function LogCurrent(tag)
  Log(tag .. ": the current screen is " .. GM:GetCurrentScreen():GetName())
end
