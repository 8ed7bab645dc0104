-- A gull gliding across the sky along a cubic Bézier curve: its key-frame
-- effector gets its x and y keys from MakePositionKeysBySpline. The console
-- command "fly" gives it a new, random curve.

local MODE_LOOP = 4
local STEPS, DURATION = 32, 9

SampleGull = {}

local function MakeGull()
  local gull = CreateAutoRegisterEntity()
  gull:SetName("Gull")
  gull:SetLayer(6)
  local body = Scene.Shape(26, 7, "0xFFF8F8F8")
  body:AttachTo(gull)
  local leftWing = Scene.Shape(18, 4, "0xFFE0E0E0")
  leftWing:AttachTo(gull)
  leftWing:SetXY(-10, -5)
  leftWing:SetAngle(-0.5)
  local rightWing = Scene.Shape(18, 4, "0xFFE0E0E0")
  rightWing:AttachTo(gull)
  rightWing:SetXY(10, -5)
  rightWing:SetAngle(0.5)
  return gull
end

-- Start and end off screen; the two control points pull the curve up and down.
function SampleGull.Fly(startControl, endControl)
  if SampleGull.flight then SampleGull.flight:Destroy() end
  local flight = CreateAnimationEffector()
  flight:AttachTo(SampleGull.entity)
  MakePositionKeysBySpline(flight, Vector(-60, 140), startControl, Vector(SCR_W + 60, 110), endControl,
                           STEPS, DURATION, 0)
  flight:SetMode(MODE_LOOP)
  flight:Play()
  SampleGull.flight = flight
end

function SampleGull.FlyNewCurve()
  SampleGull.Fly(Vector(GetRandomFloat(150, 450), GetRandomFloat(-80, 80)),
                 Vector(GetRandomFloat(550, 900), GetRandomFloat(160, 330)))
end

local previousStart = StartApplication
function StartApplication()
  if previousStart then previousStart() end
  SampleGull.entity = MakeGull()
  SampleGull.Fly(Vector(320, -40), Vector(720, 300))
end
