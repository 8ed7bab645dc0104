-- os.exit from a script: the script that called it stops there (a pcall
-- cannot hold it, nor a coroutine), one Info row says who asked, and the game
-- ends in the engine's own order: the rest of the frame, the last callbacks,
-- the finalizers of what the scripts hold (which may still call the engine),
-- then the state closes and the log last; the game's exit code is the first
-- os.exit's. Each case is an input file <case>.txt with <case>-expect.txt;
-- SCRIPT_EXIT_AT picks a start-up script or, for the game program itself,
-- a delayed chunk. From GameInit.lua, the start makes no console after it
-- (its making would call RegisterConsoleCommands).
local quit = os.exit  -- kept before any call: the same, the engine's
if CONSTANTS_WENT_ON then Log("Constants.lua went on after os.exit") end
Log("GameInit.lua ran")
if os.getenv("SCRIPT_EXIT_AT") == "gameinit" then
  function RegisterConsoleCommands() Log("RegisterConsoleCommands ran") end os.exit(11)
  Log("GameInit.lua went on after os.exit")
end

function InitResources() end

-- A value held to the end whose finalizer (__gc) runs as the game ends: it
-- writes a row, fails, or makes the current screen first.
function Keep(kind)
  KEPT = newproxy(true)
  getmetatable(KEPT).__gc = function()
    if kind == "raise" then error("a finalizer's error as the game ended") end
    if kind == "screen" then GM:SetCurrentScreen(CreateScreen()) end
    Log("the finalizer (" .. kind .. ") ran as the game ended")
  end
end

function StartApplication()
  Log("StartApplication ran")
  local at = os.getenv("SCRIPT_EXIT_AT")
  if at == "timer" then
    Keep("screen")
    GTimerDoString("os.exit(3)", 0.1)
  elseif at == "false" then
    Keep("log")
    GTimerDoString("os.exit(false)", 0.1)
  end
end

-- A scripted screen whose callbacks are `handlers` (data/Scripts/Probe.lua).
function Probe(handlers)
  PROBE_HANDLERS = handlers
  return CreateScriptedScreen("data/Scripts/Probe.lua", "CProbe")
end

-- os.exit through pcall, again and again: none comes back.
function ExitHard(code)
  for i = 1, 3 do pcall(os.exit, code) end
  Log("went on after os.exit")
end

-- A screen whose third update calls os.exit.
function ExitFromCallback(code)
  local updates = 0
  GM:SetCurrentScreen(Probe({OnDefaultUpdate = function()
    updates = updates + 1
    if updates == 3 then ExitHard(code) end
  end}))
end

-- os.exit inside coroutines: a wrapped one inside a resumed one.
function ExitInCoroutine(code)
  local ok, err = coroutine.resume(coroutine.create(function()
    local wrapped = coroutine.wrap(function()
      pcall(os.exit, code)
      Log("the wrapped coroutine went on after os.exit")
    end)
    pcall(wrapped)
    Log("the resumed coroutine went on after os.exit")
  end))
  Log("the resumer went on after os.exit")
end

-- A finalizer that calls os.exit: it runs at the next frame's start.
function ExitFromFinalizer(code)
  local p = newproxy(true)
  getmetatable(p).__gc = function()
    os.exit(code)
    Log("the finalizer went on after os.exit")
  end
  p = nil
  collectgarbage()
end

-- os.exit during the end of the game: a last callback, then a finalizer.
function ExitAtTheEnd()
  GM:SetCurrentScreen(Probe({OnDefaultBeforeDestroy = function()
    os.exit(8)
    Log("the last callback went on after os.exit")
  end}))
  LATE = newproxy(true)
  getmetatable(LATE).__gc = function()
    os.exit(9)
    Log("the finalizer went on after os.exit")
  end
  Keep("screen")
end

-- The os.exit a script kept in a local before any call.
function ExitSaved(code)
  quit(code)
  Log("went on after the saved os.exit")
end

-- Codes os.exit refuses: the script's error, and the game goes on.
function BadExits()
  local values = {0 / 0, 1 / 0, 2 ^ 31, {}, "x"}
  for i = 1, #values do
    local ok, err = pcall(function() os.exit(values[i]) end)
    Log("refused: " .. tostring(err))
  end
end

-- The developer console's lines run as script text.
function ProcessConsoleCommand(console, line)
  local chunk = loadstring(line)
  chunk()
  return "ran"
end

-- A scripted screen whose file calls os.exit as the engine runs it: the
-- screen has no script object, which is the stop, not an error.
function ExitFromScreenFile()
  GM:SetCurrentScreen(CreateScriptedScreen("data/Scripts/Exiting.lua", "CExiting"))
  Log("went on after the screen's file")
end

-- os.exit where Lua runs no hook: inside a hook's body (a debugging
-- script's), through pcall, or through a binding that runs a scripted
-- screen's file which calls it. The body goes no further: it would make a
-- screen and save the players after os.exit.
function ExitInHookBody(how)
  debug.sethook(function()
    debug.sethook()
    if how == "pcall" then
      pcall(os.exit, 5)
    else
      GM:SetCurrentScreen(CreateScriptedScreen("data/Scripts/Exiting.lua", "CExiting"))
    end
    Log("the hook's body went on after os.exit")
    GM:SetCurrentScreen(Probe({}))
    GM:SavePlayers()
  end, "", 1)
  local x = 1
  Log("went on after the hooked line")
end

-- An xpcall whose message handler never returns: the stop goes past it.
function ExitPastAHandler(code)
  xpcall(function() os.exit(code) end, function(m) while true do end end)
  Log("went on after xpcall")
end
