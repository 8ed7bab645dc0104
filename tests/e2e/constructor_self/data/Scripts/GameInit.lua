-- Every bound constructor called by a game's scripts on what it cannot make:
-- nil, a number, a string, a table, a file handle, a proxy, an object of
-- another class, the class itself, an object of a Lua class not based on it
-- and an object of its own class already made (a level and a play field made
-- for real among them). Each is a script error naming the class, and the
-- object already made keeps its part. Lua classes based on bound classes make
-- their part once; a level's constructor runs the level's file, which cannot
-- make the level being made a second time; an object whose part was never
-- made says so when it is used, and the game goes on to its end with it.
function InitResources() end
function GetLevelResourcePath(name) return "data\\Levels\\" .. name end

-- An error without the script's line in front.
function Said(err)
  return (tostring(err):gsub("^[^:]*:%d+: ", ""))
end

class 'CNotBased'
function CNotBased:__init() end

-- Arguments that fit each form of each constructor (n: their count, nils
-- included), and what tells two forms of one count apart.
local forms = {
  {"Sprite", {n = 0}},
  {"AnimEntity", {n = 0}},
  {"CTextEntity", {"text", n = 1}},
  {"CParticleSystemEntity", {n = 0}},
  {"AnimationEffector", {n = 0}},
  {"AutoRegAnimationEffector", {n = 0}},
  {"CButtonEntity", {"", "", "", "button", nil, n = 5}},
  {"CButtonEntity", {nil, nil, nil, "button", nil, n = 5}, " of sprites"},
  {"CTask", {"task", n = 1}},
  {"CGameStateRecord", {n = 0}},
  {"CGameState", {"state.xml", n = 1}},
  {"vector_players", {n = 0}},
  {"vector_string", {n = 0}},
  {"ToolInfo", {n = 0}},
  {"Vector", {n = 0}},
  {"Vector", {1, 2, n = 2}},
  {"Rect", {n = 0}},
  {"Rect", {1, 2, 3, 4, n = 4}},
  {"b2Vec2", {1, 2, n = 2}},
  {"CLevelScreen", {"Lost", "data/Scripts/Lost.lua", n = 2}},
  {"CPlayField", {n = 1}},  -- its level, below
}

local function OddSelves(name, made)
  local proxy = newproxy(true)
  return {nil, 5, "text", {}, io.stdout, proxy, Vector(1, 2), _G[name], CNotBased(), made, n = 10}
end

KEPT = {}  -- what the game holds to its end

function StartApplication()
  GM:SetCurrentScreen(CreateScreen())
  local level = CLevelScreen("Lost", "data/Scripts/Lost.lua")
  forms[#forms][2][1] = level
  KEPT[#KEPT + 1] = level
  for _, form in ipairs(forms) do
    local name, args = form[1], form[2]
    local class = _G[name]
    local made = class(unpack(args, 1, args.n))
    KEPT[#KEPT + 1] = made
    local before = tostring(made)
    local selves = OddSelves(name, made)
    local refused, first = 0, nil
    for i = 1, selves.n do
      local ok, err = pcall(class.__init, selves[i], unpack(args, 1, args.n))
      if not ok and Said(err):find(name .. ".__init: self must be ", 1, true) == 1 then refused = refused + 1 end
      first = first or Said(err)
    end
    Log(name .. (form[3] or "") .. " of " .. args.n .. ": " .. refused .. " of " .. selves.n .. " refused, the one made " ..
        (tostring(made) == before and "kept" or "changed"))
    if name == "Sprite" or name == "CPlayField" then Log(first) end
  end
  LuaClasses()
end

function LuaClasses()
  -- Its base's constructor called twice: the second is refused and the part
  -- is the first's.
  class 'CTwice' (Sprite)
  function CTwice:__init()
    Sprite.__init(self)
    self:SetXY(3, 4)
    TWICE = Said(select(2, pcall(Sprite.__init, self)))
  end
  local twice = CTwice()
  GM:GetCurrentScreen():AttachElement(twice)
  Log("twice: " .. TWICE .. " / x " .. twice:GetX())

  -- A level's constructor runs the level's file, which asks it to make the
  -- level being made once more (data/Scripts/Again.lua).
  class 'CMyLevel' (CLevelScreen)
  function CMyLevel:__init(name, file)
    MAKING = self
    CLevelScreen.__init(self, name, file)
  end
  local level = CMyLevel("Again", "data/Scripts/Again.lua")
  MAKING = nil
  KEPT[#KEPT + 1] = level
  Log("made again: " .. AGAIN .. " / " .. level:GetName())

  -- Its base's constructor never called: the object says so when used.
  class 'CLazy' (Sprite)
  function CLazy:__init() end
  LAZY = CLazy()
end

function UseThem()
  Log("lazy: " .. Said(select(2, pcall(LAZY.SetXY, LAZY, 1, 2))))
  Log("lazy attached: " .. Said(select(2, pcall(GM:GetCurrentScreen().AttachElement, GM:GetCurrentScreen(), LAZY))))
end
