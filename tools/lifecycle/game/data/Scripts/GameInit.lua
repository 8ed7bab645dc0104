-- The game of the generated lifecycle programs (tools/lifecycle/lifecycle.py).
-- A program is the runner's input file: each line runs one operation through
-- Op at its frame, or is the runner's input (the mouse, keys, the window's
-- focus). Values live in the slots S[1..]; a script error of an operation is
-- expected (its object may be gone) and only counted.
--
-- Programs with callbacks (lifecycle.py --callbacks) also give the engine's
-- callbacks bodies: Body(name, k, f) makes f the k-th operation of the
-- callback `name` (a global function the engine calls, a method of the
-- level's, the logic's, a scripted screen's or the handler H's object, an
-- action, a finalizer's or a coroutine's body). Run runs a callback's
-- operations in order, each protected unless it was given as one that raises
-- (its error then leaves the callback, as a script's own error does), up to
-- MaxDepth callbacks deep, then the game's default answer.
-- Programs replace library functions (debug.traceback, tostring, pcall, ...)
-- with raising, memory-hungry or non-function values: the game's own code
-- keeps the library's functions, taken here, and Reset puts the originals back.
local pairs, rawset, next = pairs, rawset, next
local pcall, error, tostring, type, rawget, setmetatable, getmetatable, newproxy, ipairs, select, loadstring =
  pcall, error, tostring, type, rawget, setmetatable, getmetatable, newproxy, ipairs, select, loadstring
local collectgarbage, format, rep, gmatch, getenv, stderr, Log, coroutine_wrap, coroutine_yield, coroutine_create, coroutine_resume =
  collectgarbage, string.format, string.rep, string.gmatch, os.getenv, io.stderr, Log, coroutine.wrap, coroutine.yield,
  coroutine.create, coroutine.resume
-- The values programs may replace (lifecycle.py's REPLACED), by their path.
Replaceable = {}
for _, path in ipairs({ "debug.traceback", "debug.getinfo", "tostring", "tonumber", "print", "collectgarbage",
                        "error", "pcall", "xpcall", "type", "select", "unpack", "next", "pairs", "ipairs",
                        "rawget", "setmetatable", "getmetatable", "loadstring", "require", "assert",
                        "string.format", "string.rep", "string.sub", "table.concat", "table.insert",
                        "coroutine.create", "coroutine.wrap", "coroutine.resume", "os.getenv", "io.write",
                        "debug", "string", "coroutine", "table" }) do
  local table_, key = path:match("^(%w+)%.(%w+)$")
  Replaceable[path] = table_ and { _G[table_], key, _G[table_][key] } or { _G, path, _G[path] }
end
-- The library's tables first (a program may have replaced `debug` or `string`
-- whole), then their functions; also the debug hook, where the library has one.
local sethook = debug.sethook
-- The io library's metatable of file handles, whose __gc programs replace
-- (the kind file-gc): its own closes the file.
local fileMeta = getmetatable(io.stdout)
local fileGc = fileMeta and rawget(fileMeta, "__gc")
function RestoreGlobals()
  if fileMeta then rawset(fileMeta, "__gc", fileGc) end
  for _, r in pairs(Replaceable) do
    if r[1] == _G then rawset(_G, r[2], r[3]) end
  end
  for _, r in pairs(Replaceable) do
    if r[1] ~= _G then rawset(r[1], r[2], r[3]) end
  end
  if sethook then pcall(sethook) end
end
-- A memory-hungry replacement: up to 560 MB of strings held at once (past the
-- scripts' 512 MB bound, where an allocation fails), then let go. The largest
-- Lua heap it saw is written for lifecycle.py, which fails a program whose
-- scripts outgrew the bound. 8 runs a start at most: a callback that replaces
-- a function with it every frame made each frame copy gigabytes (under the
-- sanitizers a batch then outran its time), and later runs add nothing.
HungryRuns, MaxHungryRuns = 0, 8
function Hungry()
  HungryRuns = HungryRuns + 1
  if HungryRuns > MaxHungryRuns then return end
  local t, peak = {}, 0
  pcall(function()
    for i = 1, 560 do
      t[i] = rep("x", 1048576 - 64) .. i
      if i % 16 == 0 then peak = collectgarbage("count") end
    end
  end)
  t = nil
  stderr:write(format("lifecycle-memory %d\n", peak))
end
-- The scripts' memory filled up to the bound (the kind gc-alloc, run in a
-- game whose app.ini lowers the bound): strings of 64 KB, then 1 KB, then 64
-- bytes until an allocation fails (nothing is made between the fills). The
-- table holds them; letting it go frees them.
local function fillWith(t, size)
  while true do t[#t + 1] = rep("f", size - 24) .. #t end
end
function Fill()
  local t = {}
  pcall(fillWith, t, 65536)
  pcall(fillWith, t, 1024)
  pcall(fillWith, t, 64)
  return t
end
-- Values kept to the end of the start (the kind close-finalizer): Reset lets
-- go of the slots, not of these, so their finalizers run in the close's rounds.
Kept = {}
-- The finalizers of those values a start runs at most: a class function's
-- body that keeps one whose finalizer makes a scripted screen would make
-- one at the close for each screen the start made (up to MaxBodyRuns, each
-- loading the screen's file), minutes of a start on a loaded machine.
KeptRuns, MaxKeptRuns = 0, 50
function KeptRun()
  KeptRuns = KeptRuns + 1
  return KeptRuns <= MaxKeptRuns
end
-- Calls of debug hooks: a hook lets itself go after this many.
HookCalls = 0
S = {}
OpErrors = 0
-- Callbacks called, bodies run (of callbacks, finalizers, coroutines) and
-- operations run (at the top, and in bodies), for lifecycle.py.
Counts = { callbacks = 0, bodies = 0, operations = 0 }
Bodies = {}
Depth, MaxDepth, MaxOps = 0, 2, 4
-- Set at the end of a run whose callbacks (or finalizers) at the end are left
-- out: their bodies no longer run.
QuietCallbacks, QuietFinalizers = false, false
-- LIFECYCLE_VERBOSE set: every body's error is a row of Log.html (for a look at a program).
Verbose = getenv("LIFECYCLE_VERBOSE") ~= nil
-- Bodies run by a program at most: a body that makes what calls it again
-- (a level whose every frame makes another level) would double its work each
-- frame, a hang of the script's own making.
BodyRuns, MaxBodyRuns = 0, 600
-- What an operation that answers for its callback returns first.
Returning = {}

function Op(f)
  Counts.operations = Counts.operations + 1
  local ok, message = pcall(f)
  if not ok then
    OpErrors = OpErrors + 1
    Log("op error: " .. tostring(message))
  end
end

function Body(name, k, f, raises)
  Bodies[name] = Bodies[name] or {}
  Bodies[name][k] = { f = f, raises = raises }
end

-- The game's own answers, after a callback's operations.
Defaults = {}

function Run(name, ...) return RunAs(QuietCallbacks, name, ...) end

function RunAs(quiet, name, ...)
  Counts.callbacks = Counts.callbacks + 1
  local ops, default = Bodies[name], Defaults[name]
  if quiet or ops == nil or Depth >= MaxDepth or BodyRuns >= MaxBodyRuns then
    if default then return default(...) end
    return
  end
  BodyRuns = BodyRuns + 1
  Counts.bodies = Counts.bodies + 1
  Depth = Depth + 1
  local answered, answer, failed, failure = false, nil, false, nil
  for k = 1, MaxOps do
    local op = ops[k]
    if op then
      Counts.operations = Counts.operations + 1
      local ok, first, second = pcall(op.f, ...)
      if not ok and op.raises then
        failed, failure = true, first
        break
      elseif ok and first == Returning then
        answered, answer = true, second
      elseif not ok then
        OpErrors = OpErrors + 1
        if Verbose then Log("body error: " .. name .. " " .. k .. ": " .. tostring(first)) end
      end
    end
  end
  Depth = Depth - 1
  if failed then error(failure, 0) end
  if answered then return answer end
  if default then return default(...) end
end

function Fire(name, ...) return Run(name, ...) end

-- An object whose every method is a callback: the level's, the logic's, the
-- scripted screens' and H, the object handed to actions and end calls.
-- This: the screen of the scripted screen whose callback ran last.
function Dispatching(fields)
  return setmetatable(fields or {}, {
    __index = function(self, key)
      return function(me, ...)
        if type(me) == "table" and rawget(me, "screen") then This = rawget(me, "screen") end
        return Run(key, ...)
      end
    end,
  })
end
H = Dispatching()
Logic = Dispatching()

-- A proxy whose finalizer is a callback, and a coroutine that runs a
-- callback's operations one at a time.
function Proxy(name)
  local p = newproxy(true)
  getmetatable(p).__gc = function() RunAs(QuietFinalizers, name) end
  return p
end

function Co(name)
  return coroutine_wrap(function(...)
    Counts.callbacks = Counts.callbacks + 1
    if Bodies[name] then Counts.bodies = Counts.bodies + 1 end
    for k = 1, MaxOps do
      local op = (Bodies[name] or {})[k]
      if op and not QuietCallbacks and BodyRuns < MaxBodyRuns then
        BodyRuns = BodyRuns + 1
        Counts.operations = Counts.operations + 1
        pcall(op.f, ...)
        coroutine_yield(k)
      end
    end
  end)
end

function Resume(c) return c() end

-- Last: the value an operation works on (marked with Use), for the callbacks
-- that run inside that operation.
function Use(x)
  Last = x
  return x
end

-- Every global function the engine calls, and the names programs give actions,
-- end calls and timers.
for _, name in ipairs({ "InitResources", "StartApplication", "AppFocusLost", "AppFocusGain", "FullScreenChange",
                        "DisplayMessage", "RegisterConsoleCommands", "ProcessConsoleCommand", "GetAutocompletion",
                        "ScreenDidFinish", "ScreenButtonMouseEnter", "ScreenButtonMouseLeave", "IsCollectorsEdition",
                        "GetLevelResourcePath", "OnEnd", "Cb1", "Cb2", "Cb3", "Cb4", "Cb5", "Cb6", "Cb7", "Cb8" }) do
  _G[name] = function(...) return Run(name, ...) end
end

function Defaults.StartApplication()
  LoadSound("click", "data\\Sounds\\click.wav")
  LoadVoice("chime", "data\\Sounds\\chime.wav")
  LoadMusic("tune", "data\\Sounds\\chime.wav")
  LoadAmbientSound("sea", "data\\Sounds\\click.wav")
  GM:SetCurrentScreen(CreateScreen())
end
function Defaults.GetLevelResourcePath(name) return "data\\Levels\\" .. tostring(name) end
function Defaults.IsCollectorsEdition() return false end
function Defaults.ProcessConsoleCommand() return "" end
function Defaults.GetAutocompletion() return "" end
function Defaults.GetAdditionalLogic() return Logic end
function Defaults.CreateFlyAnim() return 0.1 end
function Defaults.IsAllTaskObjectsFound() return false end

-- The scripted screens' and the level's class functions (the engine calls them
-- by the names the files define) are callbacks too.
-- Past MaxMade script objects a program's levels and screens get none (the
-- engine then skips their callbacks): levels that make levels every frame
-- would otherwise call more callbacks each frame than a run has time for.
Made, MaxMade = 0, 40
function ClassFunction(name, default)
  Defaults[name] = function(...)
    Made = Made + 1
    if Made > MaxMade then return nil end
    return default(...)
  end
  _G[name] = function(...) return Run(name, ...) end
end

-- Between two programs run in one start: their values and bodies let go, a new screen.
function Reset()
  S, This, Last = {}, nil, nil
  Bodies, Depth, MaxDepth, BodyRuns, Made = {}, 0, 2, 0, 0
  QuietCallbacks, QuietFinalizers = false, false
  RestoreGlobals()
  HookCalls = 0
  collectgarbage()
  GM:SetCurrentScreen(CreateScreen())
end

-- The end of a run whose callbacks of the shut-down, or finalizers run while
-- the game ends, are left out: their bodies no longer run.
function Quieten(callbacks, finalizers)
  QuietCallbacks, QuietFinalizers = callbacks, finalizers
  S = {}
  collectgarbage()
end

-- The counts so far, for lifecycle.py.
function Report()
  stderr:write(format("lifecycle-counts callbacks %d bodies %d operations %d\n", Counts.callbacks,
                                Counts.bodies, Counts.operations))
end

-- The bodies of the callbacks of the start (lines of frame 0, given by lifecycle.py).
for line in gmatch(getenv("LIFECYCLE_START") or "", "[^\n]+") do
  local f = loadstring(line)
  if f then pcall(f) end
end

-- A coroutine suspended inside a function of its own, for the debug library's readers.
function LcCo()
  local co = coroutine_create(function() coroutine_yield() end)
  coroutine_resume(co)
  return co
end
