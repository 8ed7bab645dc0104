-- Entities of the sample game's first screen: a lantern light that follows the
-- mouse and pulses when clicked (wider on the boat), and a little boat rocking
-- across the water, both moved by key-frame effectors.
--   Scene.Shape(width, height, colour [, texture]) makes a sprite entity.

local TRACK_X, TRACK_Y, TRACK_ANGLE, TRACK_OPACITY, TRACK_SCALE = 1, 2, 3, 4, 5
local MODE_LOOP, MODE_PINGPONG = 4, 8
local LEFT_BUTTON = 1

local follower, boat

-- A click on the boat makes the light pulse wider.
local function PulseScale()
  if not boat then return 1.8 end
  local mouse = Vector(MouseHolder:GetX(), MouseHolder:GetY())
  if (mouse - boat:GetPosition()):Length() < 60 then return 2.6 end
  return 1.8
end

local function PulseFollower()
  local fx = CreateAnimationEffector()
  fx:AttachTo(follower)
  fx:SetKey(TRACK_SCALE, 0, 1.0)
  fx:SetKey(TRACK_SCALE, 0.15, PulseScale())
  fx:SetKey(TRACK_SCALE, 0.3, 1.0)
  fx:SetDestroysOnEnd(true)
  fx:Play()
end

-- Looks at the mouse once per frame (the global timer runs this again each frame).
function SampleEntitiesPoll()
  if Input_KeyDown(LEFT_BUTTON) then PulseFollower() end
  GTimerDoString("SampleEntitiesPoll()", 0)
end

function ShowSampleEntities()
  -- The light hangs under the mouse holder: it follows the pointer.
  follower = Scene.Shape(28, 28, "0xFFFFE070")
  follower:SetName("MouseLight")
  follower:SetLayer(10)
  follower:AttachTo(MouseHolder)
  local halo = Scene.Shape(44, 44, "0x60FFD040")
  halo:AttachTo(follower)
  halo:SetZ(-1)

  -- The boat: a hull and a sail, carried across by one effector and rocked by another.
  boat = CreateAutoRegisterEntity()
  boat:SetName("Boat")
  boat:SetXY(300, 600)
  boat:SetLayer(5)
  local hull = Scene.Shape(90, 20, "0xFF8A5A2B")
  hull:AttachTo(boat)
  local sail = Scene.Shape(40, 50, "0xFFF4EEDC")
  sail:AttachTo(boat)
  sail:SetXY(0, -35)

  local travel = CreateAnimationEffector()
  travel:AttachTo(boat)
  travel:SetKey(TRACK_X, 0, 300)
  travel:SetKey(TRACK_X, 6, 720)
  travel:SetMode(MODE_PINGPONG)
  travel:Play()

  local rock = CreateAnimationEffector()
  rock:AttachTo(boat)
  rock:SetKey(TRACK_ANGLE, 0, -0.12)
  rock:SetKey(TRACK_ANGLE, 1, 0.12)
  rock:SetKey(TRACK_ANGLE, 2, -0.12)
  rock:SetKey(TRACK_Y, 0, 600)
  rock:SetKey(TRACK_Y, 1, 606)
  rock:SetKey(TRACK_Y, 2, 600)
  rock:SetMode(MODE_LOOP)
  rock:Play()

  GTimerDoString("SampleEntitiesPoll()", 0)
end

local previousStart = StartApplication
function StartApplication()
  if previousStart then previousStart() end
  ShowSampleEntities()
end
