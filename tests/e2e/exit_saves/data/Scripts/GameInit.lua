-- A game whose player "Ann" holds the value "v1" after a first start; a
-- second start changes it to "v2" and ends the game at the place EXIT_AT
-- names; a third start reads back what was saved (runs.sh).
local at = EXIT_AT

if at == "gameinit" then os.exit(11) end

local function Ann() return GM:GetCurrPlayer() end

-- "v2" for Ann, then os.exit(3): the script goes no further.
function ChangeAndExit()
  Ann().gameState:SetState("value", "v2")
  os.exit(3)
  Log("went on after os.exit")
end

-- Saved, then changed: Ann gets "v2" and a new player "Bob" comes; the
-- change is not saved by the script.
local function SaveThenChange()
  GM:SavePlayers()
  GM:AddPlayer("Bob")
  Ann().gameState:SetState("value", "v2")
end

function RegisterConsoleCommands()
  if at == "console_commands" then ChangeAndExit() end
end

function InitResources()
  if at == "init_resources" then ChangeAndExit() end
end

local function ReadBack()
  local players = GM:GetPlayers()
  local names = {}
  for i = 0, players:size() - 1 do names[#names + 1] = players:get(i).name end
  local record = Ann() and Ann().gameState:GetState("value")
  Log("read back: players " .. table.concat(names, ",") .. ", value " .. (record and record:Get(0) or "none"))
end

function StartApplication()
  if at == "first" then
    GM:AddPlayer("Ann")
    GM:SetCurrPlayer("Ann")
    Ann().gameState:SetState("value", "v1")
    Log("saved v1: " .. tostring(GM:SavePlayers()))
  elseif at == "read" then
    ReadBack()
  elseif at == "start_application" then
    ChangeAndExit()
  elseif at == "app_exit" then
    -- The close box's way from a script, at the same place.
    Ann().gameState:SetState("value", "v2")
    APP:Exit()
  elseif at == "screen_file" then
    GM:SetCurrentScreen(CreateScriptedScreen("data/Scripts/Exiting.lua", "CExiting"))
    Log("went on after the screen's file")
  elseif at == "coroutine" then
    local ok = pcall(coroutine.wrap(function() pcall(ChangeAndExit) end))
    Log("went on after os.exit in a coroutine")
  elseif at == "hook_after_save" then
    SaveThenChange()
    debug.sethook(function() os.exit(3) end, "", 1)
    local sum = 0
    for i = 1, 10 do sum = sum + i end
    Log("went on after os.exit in a hook")
  elseif at == "coroutine_after_save" then
    SaveThenChange()
    coroutine.resume(coroutine.create(function() os.exit(3) end))
    Log("went on after os.exit in a coroutine")
  elseif at == "sigterm" then
    -- A request to end the program (as at a desktop's logout) while the
    -- start runs: answered by the first frame, as the close box.
    Ann().gameState:SetState("value", "v2")
    local stat = io.open("/proc/self/stat")
    os.execute("kill -TERM " .. stat:read("*n"))
    stat:close()
  elseif at == "close_then_exit" then
    -- A frame in which the close was asked (it saved) changes the value and
    -- then ends the game.
    GTimerDoString("APP:Exit() ChangeAndExit()", 0.01)
  elseif at == "frame" then
    -- One frame later: the frame loop's answer.
    GTimerDoString("ChangeAndExit()", 0.01)
  elseif at == "last_callback" then
    -- The run ends after its frames (no save of its own): the screen's last
    -- callback changes the value and ends the game.
    EXIT_HANDLERS = {OnDefaultBeforeDestroy = ChangeAndExit}
    GM:SetCurrentScreen(CreateScriptedScreen("data/Scripts/ExitProbe.lua", "CExitProbe"))
  elseif at == "end_finalizer" then
    -- A value held to the end whose finalizer changes the value and ends the game.
    KEPT = newproxy(true)
    getmetatable(KEPT).__gc = ChangeAndExit
  end
end
