-- Every route by which the engine raises a script error, under every way a
-- script runs it (pcall, xpcall, a coroutine resumed or wrapped, and
-- unprotected in chunks the input file runs): the message is the plain text
-- after the line that raised it ("data/Scripts/GameInit.lua:NN: ..."), as Lua's
-- error() writes it, and no C++ class name. The objects are made and
-- destroyed in StartApplication; from frame 2 on the script holds deleted ones.
-- The particles and their picture are those of tests/e2e/visual_entities.
function InitResources() end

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
