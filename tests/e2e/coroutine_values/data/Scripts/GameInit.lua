-- Values the engine keeps, made inside coroutines that then end and are
-- collected (their threads freed, the memory taken over by other values):
-- each coroutine, one run through coroutine.wrap and one through
-- coroutine.create and resume, declares a class, sets the button's action and
-- its enter and leave handlers to an object of its own, gives a composition
-- and a music an end object, makes a level and begins its play field's loop.
-- Later frames use each: the input clicks the button, the classes make
-- instances, the loops go on, the composition and the musics end; the game
-- ends itself once both musics have ended, and the state closes with the
-- classes still declared.
function InitResources() end
function GetLevelResourcePath(name) return "data\\Levels\\" .. name end

local ended = {composition = {wrap = 0, resume = 0}, PlayMusic = 0, MusicEntity = 0}
local threads = {}
LOOPS = {}

-- The button's owner, made inside a coroutine.
local function ButtonOwner()
  local owner = {name = "co"}
  function owner:Clicked() Log("button: clicked " .. self.name) end
  function owner:Entered() Log("button: entered " .. self.name) end
  function owner:Left() Log("button: left " .. self.name) end
  return owner
end

local function Body(form, className, base)
  -- A class declared inside the coroutine.
  class(className)
  local cls = _G[className]
  function cls:__init(n) self.n = n end
  function cls:Value() return self.n + base end
  -- The button's action and handlers, the last coroutine's owner kept.
  local owner = ButtonOwner()
  BUTTON:SetAction("Clicked", owner)
  BUTTON:SetEventHandlerOnEnter("Entered", owner)
  BUTTON:SetEventHandlerOnLeave("Left", owner)
  -- A composition's end object.
  local group = CreateAutoRegisterEntity()
  local sequence = CreateCompositionSequence()
  sequence:AttachTo(group)
  sequence:SetDuration(0.25)
  sequence:SetEndAction("Ended", {Ended = function() ended.composition[form] = ended.composition[form] + 1 end})
  sequence:Play()
  -- A music's end object: the global form in one coroutine, the entity's in the other.
  local listener = {}
  if form == "wrap" then
    function listener:Ended() ended.PlayMusic = ended.PlayMusic + 1 end
    PlayMusic("endA", false, "Ended", listener)
  else
    function listener:Ended() ended.MusicEntity = ended.MusicEntity + 1 end
    MUSIC = CreateMusicEntity("endB")
    MUSIC:PlayMusic(false, "Ended", listener)
  end
  -- A level made here, its play field's loop begun here and walked on later.
  local level = CLevelScreen("Lost", "data/Scripts/Lost.lua")
  local field = CPlayField(level)
  for i = 1, 3 do field:CreateObject("o" .. i, CreateEmptyAnimation(4, 4), 10 * i, 10, 0, 0, 1, 1) end
  local loop = field:GetObjects()
  loop()
  LOOPS[form] = {loop = loop, level = level, field = field}
  if form == "resume" then coroutine.yield() end
end

-- Memory the collected threads had, taken over by strings of 0xFF bytes.
local function TakeFreedMemory()
  collectgarbage()
  collectgarbage()
  FILL = {}
  for round = 1, 4 do
    for size = 1, 1200 do FILL[#FILL + 1] = string.rep("\255", size) .. round end
  end
end

function StartApplication()
  assert(LoadMusic("endA", "data\\Sounds\\click.wav"))
  assert(LoadMusic("endB", "data\\Sounds\\click.wav"))
  BUTTON = CreateButton("bUp", "bOver", "bDown", "co", nil)
  BUTTON:SetXY(150, 150)
  -- Weak references show the threads collected.
  threads = setmetatable({}, {__mode = "v"})
  local wrapped = coroutine.wrap(function() Body("wrap", "Shell", 0) end)
  threads.wrap = wrapped
  wrapped()
  wrapped = nil
  local co = coroutine.create(function() Body("resume", "Pearl", 1) end)
  threads.resume = co
  assert(coroutine.resume(co))
  assert(coroutine.resume(co))
  co = nil
  TakeFreedMemory()
  Log("coroutines ended and collected: wrap " .. (threads.wrap and "alive" or "dead") .. ", resume " ..
      (threads.resume and "alive" or "dead"))
  GTimerDoString("CheckEnds()", 0.05)
end

function UseClasses()
  Log("classes: Shell " .. Shell(42):Value() .. ", Pearl " .. Pearl(42):Value())
end

function UseLoops()
  local function Rest(loop)
    local names = {}
    for i = 1, 3 do
      local object = loop()
      names[i] = object and object:GetName() or "nil"
    end
    return table.concat(names, " ")
  end
  Log("loops: wrap " .. Rest(LOOPS.wrap.loop) .. ", resume " .. Rest(LOOPS.resume.loop))
  LOOPS_USED = true
end

-- Polled on the game's timer until the input's steps are done and the
-- musics and compositions have ended; then the game ends.
function CheckEnds()
  if not LOOPS_USED or ended.PlayMusic == 0 or ended.MusicEntity == 0 or ended.composition.wrap == 0 or
     ended.composition.resume == 0 then
    GTimerDoString("CheckEnds()", 0.05)
    return
  end
  Log("composition ended: wrap " .. ended.composition.wrap .. ", resume " .. ended.composition.resume)
  Log("musics ended: PlayMusic " .. ended.PlayMusic .. ", MusicEntity " .. ended.MusicEntity)
  APP:Exit()
end
