-- Every route by which the engine or luabind raises a script error, under
-- every way a script runs it (pcall, xpcall, a coroutine resumed or wrapped,
-- and unprotected in chunks the input file runs and in a function the engine
-- calls): the message is the plain text after the line that raised it
-- ("data/Scripts/GameInit.lua:NN: ..."), as Lua's error() writes it, and no C++
-- name. The objects are made and
-- destroyed in StartApplication; from frame 2 on the script holds deleted ones.
-- The particles and their picture are those of tests/e2e/visual_entities.
-- The engine calls InitResources: a wrong argument in it is its Error row,
-- with the line, as on every other route.
function InitResources() GetRandomFloat(1) end

local DELETED = "attempt to use a deleted engine object (it was destroyed and removed earlier)"
local RANGE = "; a number from -2147483648 to 4294967295 is expected"

function StartApplication()
  live = CreateAutoRegisterEntity()
  dead = CreateAutoRegisterEntity()
  deadWithField = CreateAutoRegisterEntity()
  deadWithField.speed = 3  -- a field of its own: its methods are found through luabind
  anim = CreateAnimationEntity()
  box = CreateCheckBox()
  liveParticles = CreateParticleSystemEntity("data\\Particles\\burst.psi", "dotSprite")
  local deadParticles = CreateParticleSystemEntity("data\\Particles\\burst.psi", "dotSprite")
  deadSystem = deadParticles:GetParticleSystem()
  effector = CreateAnimationEffector()
  GM:AddPlayer("Routes")
  player = GM:GetPlayer("Routes")
  dead:Destroy()
  deadWithField:Destroy()
  deadParticles:Destroy()
end

-- Each route on a line of its own: its name, what raises, what the script is
-- told after the line.
Routes = {
  {"a method of a deleted object", function() return dead:GetName() end, DELETED},
  {"a fast method of a deleted object", function() return dead:GetX() end, DELETED},
  {"a fast method through luabind's look-up", function() return deadWithField:GetX() end, DELETED},
  {"a deleted object as an argument", function() live:AttachTo(dead) end, DELETED},
  {"a property of a deleted object read", function() return deadSystem.info end, DELETED},
  {"a property of a deleted object written", function() deadSystem.info = liveParticles:GetParticleSystem().info end, DELETED},
  {"an operator with a deleted object", function() return dead < live end, DELETED},
  {"a deleted object concatenated", function() return "x" .. dead end, DELETED},
  {"a number an integer argument refuses", function() box:SetTag(0/0) end, "GUIControl:SetTag: argument 1 (tag) is NaN" .. RANGE},
  {"a number a fast method refuses", function() anim:SetFrame(1e300) end, "SetFrame: argument 1 is 1.0000000000000001e+300, out of range" .. RANGE},
  {"a number a binding refuses itself", function() Sprite():SetColor(-1/0) end, "Sprite:SetColor: argument 1 is minus infinite" .. RANGE},
  {"a runtime_error", function() RunnerThrow("runtime_error") end, "a runtime error"},
  {"a logic_error", function() RunnerThrow("logic_error") end, "a logic error"},
  {"an out_of_range", function() RunnerThrow("out_of_range") end, "an index out of range"},
  {"an invalid_argument", function() RunnerThrow("invalid_argument") end, "an invalid argument"},
  {"a bad_alloc", function() RunnerThrow("bad_alloc") end, "not enough memory"},
  {"luabind's cast_failed", function() RunnerThrow("cast_failed") end, "unable to make cast"},
  {"a bad_cast", function() RunnerThrow("bad_cast") end, "the engine could not do it (bad_cast)"},
  {"a plain exception", function() RunnerThrow("exception") end, "the engine could not do it (exception)"},
  {"a text thrown", function() RunnerThrow("text") end, "a plain text"},
  {"an exception of no standard kind", function() RunnerThrow("number") end, "the engine could not do it (an error of an unknown kind)"},
  -- luabind's own errors: wrong arguments, properties, classes.
  {"a method's argument of the wrong type", function() effector:SetKey(1, "a", 2) end, "AnimationEffector:SetKey: argument 2 (time) must be a number, got string; it takes AnimationEffector:SetKey(track: number, time: number, value: number)"},
  {"a function given too few arguments", function() GetRandomFloat(1) end, "GetRandomFloat: takes 2 arguments, got 1 (number); it takes GetRandomFloat(min: number, max: number)"},
  {"a method called with a dot", function() effector.Play(5) end, "AnimationEffector:Play: no AnimationEffector to call it on (call it with a colon: object:Play(...)), got number"},
  {"a method of several forms", function() effector:AttachTo(true) end, "AutoRegAnimationEffector:AttachTo: no form of it takes (boolean); its forms:\n  AutoRegAnimationEffector:AttachTo(target: string)\n  AutoRegAnimationEffector:AttachTo(target: CEntity?)"},
  {"a constructor of several forms", function() return Vector("a") end, "Vector: no form of it takes (string); its forms:\n  Vector(x: number, y: number)\n  Vector()"},
  {"a property given the wrong type", function() Vector().x = "a" end, "Vector.x must be a number, got string"},
  {"a read-only property set", function() player.name = "x" end, "SPlayer.name is read only: a script can read it, not set it"},
  {"a class's missing member", function() return CEntity.Nope end, "CEntity has no member 'Nope'"},
  {"a class without a constructor called", function() return CEntity() end, "CEntity has no constructor: a script cannot make one by calling the class"},
  {"class() given no name", function() class(1) end, "class: takes the class's name as a string, as in class 'Name', got number"},
  {"property() given nothing", function() property() end, "property: takes the function that reads the property and, for one that can be set, the one that sets it (1 or 2 arguments), got no argument"},
  {"super() called", function() super() end, "super() is not available: call the base class's __init directly, as Base.__init(self, ...)"},
}

-- Runs every route in every protected way and logs what pcall gave, every
-- message that differs from the one wanted, and the count.
function CheckRoutes()
  local differing = 0
  for _, route in ipairs(Routes) do
    local name, raise, text = route[1], route[2], route[3]
    local info = debug.getinfo(raise, "S")
    local want = info.short_src .. ":" .. info.linedefined .. ": " .. text
    local got = {}
    got.pcall = select(2, pcall(raise))
    xpcall(raise, function(m) got.xpcall = m return m end)
    got.resume = select(2, coroutine.resume(coroutine.create(raise)))
    -- A wrapped coroutine's error gets the line of the wrapper's caller in
    -- front, as Lua gives every error through coroutine.wrap.
    local wrapped = select(2, pcall(function() return coroutine.wrap(raise)() end))
    got.wrap = type(wrapped) == "string" and wrapped:sub(-#want) or wrapped
    Log(name .. ": " .. tostring(got.pcall))
    for _, form in ipairs({"pcall", "xpcall", "resume", "wrap"}) do
      if got[form] ~= want then
        differing = differing + 1
        Log(name .. " under " .. form .. " differs: " .. tostring(got[form]))
      end
    end
  end
  Log("routes checked: " .. #Routes .. ", differing: " .. differing)
end
