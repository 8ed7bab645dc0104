-- Script code the engine runs from inside its own walks and its teardown:
-- focus notices that move the focus while it moves, button handlers run while
-- a screen stops or starts its children, the last callbacks of the game and
-- the finalizers of values still held when it ends. Each misuse is a script
-- error or a Warning row, and the game goes on (input: focus.txt, walks.txt,
-- end.txt).
function InitResources() end
function StartApplication() end

-- What a call gives, in a word: "ok", "deleted" (the deleted-object error) or the error.
local function Outcome(f, ...)
  local ok, err = pcall(f, ...)
  if ok then return "ok" end
  if string.find(tostring(err), "deleted engine object", 1, true) then return "deleted" end
  return tostring(err)
end

-- A scripted screen named `name` whose callbacks are `handlers` (data/Scripts/Probe.lua).
function Probe(name, handlers)
  PROBE_HANDLERS = handlers
  local screen = CreateScriptedScreen("data/Scripts/Probe.lua", "CProbe")
  screen:SetName(name)
  return screen
end

local function Once(f)
  local done = false
  return function(...)
    if done then return end
    done = true
    return f(...)
  end
end

-- --- The focus ------------------------------------------------------------------

-- The old top's lost notice, while an entity is pushed, pushes that entity
-- itself, takes it off, makes it the current screen or destroys it; each
-- pushed entity is deleted at the next update.
local lostRoutes = {
  {"SetFocusTo", function(target) SetFocusTo(target) end},
  {"ReleaseFocus", function(target) ReleaseFocus(target) end},
  {"SetCurrentScreen", function(target) GM:SetCurrentScreen(target) end},
  {"Destroy", function(target) target:Destroy() end},
}

function PushFromLostNotice(only)
  for i, route in ipairs(lostRoutes) do
    if not only or i == only then
      local target = CreateScreen()
      local top = Probe("top " .. route[1], {OnDefaultLostFocus = Once(function() route[2](target) end)})
      GM:SetCurrentScreen(top)
      SetFocusTo(target)
      target:Destroy()
    end
  end
end

-- Every focus route once more, after deletions.
function FocusAfterDeletions(tag)
  local screen = CreateScreen()
  SetFocusTo(screen)
  ReleaseFocus(screen)
  GM:SetCurrentScreen(screen)
  GM:SetCurrentScreen(nil)
  Log("focus after " .. tag .. ": the game goes on")
end

-- An entity pushed through another value of it (its child's GetParent()),
-- whose own value the old top's lost notice lets go and collects.
function PushCollectedDuringLostNotice()
  local top = Probe("collector", {OnDefaultLostFocus = Once(function()
    PUSHED_OWNER = nil
    collectgarbage()
    collectgarbage()
  end)})
  GM:SetCurrentScreen(top)
  PUSHED_OWNER = Sprite()
  local child = Sprite()
  child:AttachTo(PUSHED_OWNER)
  local held = child:GetParent()
  Log("pushed and collected: SetFocusTo " .. Outcome(SetFocusTo, held) .. ", then GetX " .. Outcome(held.GetX, held))
end

-- The top of the focus stack, the script's own, is collected (its destructor
-- leaves the focus stack): the screen below gets the focus and tries the
-- collected one through another value of it.
function GainAfterCollectedTop()
  local below = Probe("below the collected", {OnDefaultGainFocus = function()
    local held = HELD_TOP
    if not held then return end
    HELD_TOP = nil
    Log("gain after the top was collected: SetFocusTo " .. Outcome(SetFocusTo, held) .. ", SetX " ..
        Outcome(held.SetX, held, 1))
  end})
  GM:SetCurrentScreen(below)
  local top = Sprite()
  local child = Sprite()
  child:AttachTo(top)
  HELD_TOP = child:GetParent()
  SetFocusTo(top)
  top = nil
  collectgarbage()
  collectgarbage()
end

-- The current screen is deleted: the screen below becomes current, and its
-- gain notice hands the dying screen back to the engine.
local gainRoutes = {
  {"SetCurrentScreen", function(dying) GM:SetCurrentScreen(dying) end},
  {"SetFocusTo", function(dying) SetFocusTo(dying) end},
  {"ReleaseFocus", function(dying) ReleaseFocus(dying) end},
  {"ScreenShow", function(dying) dying:ScreenShow() end},
  {"AttachTo", function(dying) CreateScreen():AttachTo(dying) end},
}

function GainDuringDeletion(i)
  local route = gainRoutes[i]
  local dying
  local below = Probe("below " .. route[1], {OnDefaultGainFocus = function()
    if not dying then return end
    local d = dying
    dying = nil
    Log("gain during deletion, " .. route[1] .. ": " .. Outcome(route[2], d))
  end})
  GM:SetCurrentScreen(below)
  dying = Probe("dying " .. route[1], {})
  GM:SetCurrentScreen(dying)
  dying:Destroy()
end

function CurrentAfterDeletion(i)
  local current = GM:GetCurrentScreen()
  Log("current after deletion " .. i .. ": " .. (current and current:GetName() or "none"))
end

-- --- Walks over a screen's children -------------------------------------------------

-- A screen whose first child is a button: stopping it (the screen's
-- ScreenHide, ScreenDestroy) runs its leave handler when it has the mouse, and
-- starting it (ScreenShow, the mouse over it) its enter handler, while the
-- screen walks its children. The handlers let go of the later children (the
-- script's own, hung with AttachTo) and collect them, destroy them, or walk the
-- screen again.
local walkRoutes = {
  {"collect", function(case)
    case.sprite, case.text = nil, nil
    collectgarbage()
    collectgarbage()
  end},
  {"destroy children", function(case) case.screen:DestroyChildren() end},
  {"hide again", function(case) case.screen:ScreenHide() end},
  {"show again", function(case) case.screen:ScreenShow() end},
  {"destroy screen", function(case) case.screen:ScreenDestroy() end},
  {"collect, then walk again", function(case)
    case.sprite, case.text = nil, nil
    collectgarbage()
    case.screen:ScreenHide()
    case.screen:ScreenShow()
  end},
}

local function WalkCase(route, how)
  local case = {}
  case.screen = CreateScreen()
  case.button = CreateButton("", "", "", "walker", nil)
  case.button:SetRect(0, 0, 1024, 768)
  case.button:AttachTo(case.screen)
  case.sprite = Sprite()
  case.sprite:AttachTo(case.screen)
  case.text = CTextEntity("later")
  case.text:AttachTo(case.screen)
  local handler = {Run = Once(function() route[2](case) end)}
  if how == "stop" then
    case.button:SetOver(true)
    case.button:SetEventHandlerOnLeave("Run", handler)
    case.screen:ScreenHide()
  else
    case.screen:ScreenHide()
    case.button:SetEventHandlerOnEnter("Run", handler)
    case.screen:ScreenShow()
  end
  Log("walk " .. how .. ", " .. route[1] .. ": the game goes on")
  case.screen:Destroy()
end

-- Every route (or the one numbered `only`, stopping or starting as `onlyHow` says).
function WalkCases(only, onlyHow)
  for i, route in ipairs(walkRoutes) do
    for _, how in ipairs({"stop", "go"}) do
      if (not only or i == only) and (not onlyHow or how == onlyHow) then WalkCase(route, how) end
    end
  end
end

-- --- The end of the game ------------------------------------------------------------

-- Reaches the application, the game manager and the entity list, and makes
-- entities of every kind.
function LastCallback(who)
  local screen = CreateScreen()
  Log(who .. ": " .. table.concat({
    Outcome(APP.SetCustomCursor, APP, "CursorDefault"),
    Outcome(APP.SetCursorMode, APP, 1),
    Outcome(GetEngine().SetCursor, GetEngine(), "cursor"),
    Outcome(GM.SetCurrentScreen, GM, nil),
    Outcome(GM.SetCurrentScreen, GM, screen),
    Outcome(SetFocusTo, screen),
    Outcome(function() CreateSpriteEntity():SetSprite("none") end),
    Outcome(function() Sprite():AttachTo(screen) end),
    Outcome(Probe, "made at the end", {}),
  }, " "))
end

ENDING = false
local finishes = 0

function ScreenDidFinish(screen)
  if not ENDING then return end
  finishes = finishes + 1
  if finishes <= 2 then LastCallback("finish notice at the end") end
end

-- Every part (or the one named `only`: "last", "finalizer", "endless").
function EndOfGame(only)
  ENDING = true
  if not only or only == "last" then
    local last = Probe("last", {OnDefaultBeforeDestroy = function() LastCallback("before destroy") end})
    GM:SetCurrentScreen(last)
  end
  if not only or only == "finalizer" then
    KEEP = newproxy(true)
    getmetatable(KEEP).__gc = function() LastCallback("finalizer") end
    -- What else a finalizer may do as the state closes: collect, keep script
    -- values in the engine, make a value with a finalizer of its own, fail.
    KEEP_MORE = newproxy(true)
    getmetatable(KEEP_MORE).__gc = function()
      collectgarbage()
      local button = CreateButton("", "", "", "late", nil)
      button:SetAction("Run", {Run = function() end})
      button:SetEventHandlerOnEnter("Run", {Run = function() end})
      local sequence = CreateCompositionSequence()
      sequence:SetEndAction("Run", {Run = function() end})
      CreateScreen():AttachElement(sequence)
      PlayMusic("none", false, "Run", {Run = function() end})
      local late = newproxy(true)
      getmetatable(late).__gc = function() Log("a proxy a finalizer made at the end: finalized too") end
      Log("second finalizer: a class made after it " .. Outcome(function() return LateClass():Get() end))
      error("a finalizer's error")
    end
    -- A chain: each finalizer makes the next proxy, kept.
    local function Chain()
      CHAIN = newproxy(true)
      getmetatable(CHAIN).__gc = Chain
    end
    Chain()
    -- A class the script makes after the values above: it stays whole until
    -- their finalizers ran.
    class "LateClass"
    function LateClass:__init() self.value = 1 end
    function LateClass:Get() return self.value end
  end
  if not only or only == "endless" then
    -- Each deleted one makes another: the end still comes.
    local function Endless()
      Probe("endless", {OnDefaultBeforeDestroy = Endless})
    end
    Endless()
  end
end
