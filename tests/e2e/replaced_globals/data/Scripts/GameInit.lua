-- Lua's library functions that the engine used for its own steps, replaced
-- by a game's script: debug.traceback (the traceback of every error row, taken
-- in the message handler) and collectgarbage (the collections after a scripted
-- screen goes). The engine calls none of them: its rows keep Lua's traceback,
-- and no script code runs in its own steps, where the scripts' memory bound
-- (64 MB here, app.ini) does not apply.
function InitResources() end
function StartApplication() end

local count = collectgarbage
CALLED = {}
local function called(name) CALLED[#CALLED + 1] = name end
HOARD = {}

local TRACEBACKS = {
  -- Takes 256 MB and keeps it.
  hungry = function(message)
    called("hungry traceback")
    for i = 1, 64 do HOARD[#HOARD + 1] = string.rep("x", 4194304) .. i end
    return message
  end,
  failing = function() called("failing traceback") error("the replaced traceback failed") end,
  number = 42,
}

-- debug.traceback becomes `kind` ("gone": the debug table is removed), then
-- the engine calls a function that fails.
function ReplaceTraceback(kind)
  KIND = kind
  if kind == "gone" then debug = nil else debug.traceback = TRACEBACKS[kind] end
  Timer("Fails", 0, nil)
end
function Fails() error("reported after debug.traceback became " .. KIND) end

-- collectgarbage replaced; a scripted screen whose object holds a value with a
-- finalizer is destroyed: the engine's collections find the object.
function ReplaceCollect()
  collectgarbage = function() called("collectgarbage") end
  HELD_SCREEN = CreateScriptedScreen("data/Scripts/Held.lua", "CHeld")
  GM:SetCurrentScreen(HELD_SCREEN)
end
function DropHeld()
  GM:SetCurrentScreen(CreateScreen())
  HELD_SCREEN:Destroy()
  HELD_SCREEN = nil
end

function Report()
  Log("replaced functions the engine called: " .. (#CALLED == 0 and "none" or table.concat(CALLED, ", ")))
  Log("script memory within its bound: " .. tostring(count("count") < 64 * 1024))
end
