-- Each case once stopped the whole program on an assertion of the physics
-- library; now the call gives a Warning row and the game goes on. One case runs
-- per frame, so the world steps between them.

local function Object(name, x, y, scaleX, scaleY)
  return play_field:CreateObject(name, CreateEmptyAnimation(64, 64), x or 500, y or 300, 0.5, 0, scaleX or 1, scaleY or 1)
end
-- An object with a body (no shape yet).
local function Body(name, x, y, scaleX, scaleY)
  local object = Object(name, x, y, scaleX, scaleY)
  object:RegisterPhysicsObject()
  return object, object:GetPhysicsObject()
end

local CASES = {
  { "a weld joint of an object with itself, got from CreateObject of a name held", function()
    local first = Object("twin")
    local again = Object("twin")  -- the same object
    first:RegisterPhysicsObject()
    return again:GetPhysicsObject():WeldJoin(first)
  end },
  { "a distance joint with itself", function()
    local object, body = Body("rod")
    return body:DistanceJoin(object)
  end },
  { "a revolute joint with itself", function()
    local object, body = Body("hinge")
    return body:RevoluteJoin(object)
  end },
  { "a body at x NaN", function()
    local object = Object("nowhere", 0 / 0, 300)
    object:RegisterPhysicsObject()
    return object:GetPhysicsObject()
  end },
  { "a body turned by NaN", function()
    local object = Object("turned")
    object:SetAngle(0 / 0)
    object:RegisterPhysicsObject()
    return object:GetPhysicsObject()
  end },
  { "a body beyond the world at a tiny world scale", function()
    local object = Object("far")
    SetWorldScale(1e-38)
    object:RegisterPhysicsObject()
    SetWorldScale(1)
    return object:GetPhysicsObject()
  end },
  { "a box of a NaN scale", function()
    local object, body = Body("blurred", 500, 300, 0 / 0, 1)
    object:SetAsBox()
    return body:IsSensor()
  end },
  { "a circle of an infinite mass", function()
    local object, body = Body("giant", 500, 300, 1e30, 1e30)
    object:SetAsCircle()
    body:SetActive(true)
  end },
  { "a dynamic box moved far from its point by its hot spot", function()
    local object, body = Body("kite")
    object:SetAsBox()
    body:SetHotSpot(-1e6, -1e6)
    body:ResetMassData()
    body:SetActive(true)
  end },
  { "a hot spot that turns a mirrored box inside out", function()
    local object, body = Body("mirror", 500, 300, -1, 1)
    object:SetAsBox()
    body:SetHotSpot(10, 10)
    body:SetActive(true)
  end },
  { "a far ground made dynamic", function()
    local object, body = Body("shelf")
    object:SetAsGround()
    body:SetHotSpot(-1e6, 0)  -- a static body is never weighed
    body:SetType(2)
  end },
  { "a density below 0", function()
    local object, body = Body("cork")
    object:SetAsBox()
    body:SetDensity(-1)
  end },
}

local Methods = {}
local Level = { __index = function(self, key) return Methods[key] or function() end end }

function Guards(name)
  local self = setmetatable({ next = 1 }, Level)
  -- A box that falls all along: the world still steps after every case.
  local object, body = Body("stone", 100, 100)
  object:SetAsBox()
  body:SetActive(true)
  return self
end

function Methods:OnDefaultUpdate(dt)
  local case = CASES[self.next]
  if case then
    self.next = self.next + 1
    local ok, result = pcall(case[2])
    Log("case " .. case[1] .. ": " .. (ok and "went on, giving " .. tostring(result) or "error " .. tostring(result)))
  elseif self.next == #CASES + 1 then
    self.next = self.next + 1
    Log("after the cases the stone has fallen: " .. tostring(play_field:GetObject("stone"):GetY() > 100))
  end
end
