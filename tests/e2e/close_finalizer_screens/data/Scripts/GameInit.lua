-- Finalizers that run while the game ends (of a proxy alive at the end, of an
-- object of a class the script declared, of a proxy another finalizer made)
-- make scripted screens and levels and give the engine script values to keep.
-- What they make is deleted after the script state closed: its last notices
-- call no script and read nothing of the closed state (input: one file per
-- form, AtTheEnd).
function InitResources() end
function StartApplication() end
function GetLevelResourcePath(name) return "data/Levels/" .. name end

local function Shelf()
  return CreateScriptedScreen("data/Scripts/Screens/Shelf.lua", "CShelf")
end

-- What a finalizer makes, by name.
local Makers = {
  ["a screen made current"] = function() GM:SetCurrentScreen(Shelf()) end,
  ["a screen"] = function() Shelf() end,
  ["a level"] = function() load_level("Bay", "data/Scripts/Levels/Bay.lua") end,
  -- Script values the engine keeps: a button's action and handler objects, a
  -- sequence's end-action object, the object of a music's end call; a screen
  -- made current and a level too.
  ["values kept"] = function()
    local button = CreateButton("", "", "", "late", nil)
    button:SetAction("Run", { Run = function() end })
    button:SetEventHandlerOnEnter("Run", { Run = function() end })
    button:SetEventHandlerOnLeave("Run", { Run = function() end })
    local sequence = CreateCompositionSequence()
    sequence:SetEndAction("Run", { Run = function() end })
    local screen = Shelf()
    screen:AttachElement(sequence)
    GM:SetCurrentScreen(screen)
    PlayMusic("none", false, "Run", { Run = function() end })
    load_level("Bay", "data/Scripts/Levels/Bay.lua")
  end,
}

local function Make(what)
  Makers[what]()
  Log("finalizer made: " .. what)
end

class "Keeper"
function Keeper:__init(what) self.what = what end
function Keeper:__finalize() Make(self.what) end

-- Keeps a value alive to the end whose finalizer makes `what`: a proxy's
-- ("proxy"), an object's of the class Keeper ("class"), or a proxy's that the
-- finalizer of another proxy made, in the close's second round ("round").
function AtTheEnd(what, how)
  if how == "class" then
    KEEP = Keeper(what)
  elseif how == "round" then
    KEEP = newproxy(true)
    getmetatable(KEEP).__gc = function()
      LATER = newproxy(true)
      getmetatable(LATER).__gc = function() Make(what) end
    end
  else
    KEEP = newproxy(true)
    getmetatable(KEEP).__gc = function() Make(what) end
  end
end
