-- Objects declared in the resource script "data\Resource\main.res", shown on
-- the sample game's first screen as entities, with a caption from the text table:
-- the shell as a sprite entity over the declared texture, the declared wave
-- animation as an animation entity, both particle systems (the bubbles' emitter
-- circles its point) and the shell drawn through a rippling 9 x 8 mesh.

SetStringTable("data\\Texts\\strings.txt")

local TRACK_ANGLE = 3
local MODE_LOOP = 4
local ripple

-- Moves the mesh's vertex entities a few pixels around their grid places.
function SampleResourcesRipple()
  if ripple then
    local t = ripple.time + 1 / 60
    ripple.time = t
    for row = 0, 7 do
      for col = 0, 8 do
        local v = ripple.mesh:GetVertex(row * 9 + col)
        local home = ripple.home[row * 9 + col]
        v:SetXY(home.x + 3 * math.sin(t * 3 + row * 0.9), home.y + 2 * math.cos(t * 2 + col * 0.8))
      end
    end
  end
  GTimerDoString("SampleResourcesRipple()", 0)
end

local function ShowRipple(x, y)
  local mesh = CreateMeshByTextureName("data\\Texture\\Sample\\shell.png", 9, 8)
  local shape = CreateAnimationMesh("ShellRipple", mesh, x, y, 0, 0, 1, 1)
  ripple = { mesh = shape, home = {}, time = 0 }
  for i = 0, 71 do
    local v = shape:GetVertex(i)
    ripple.home[i] = Vector(v:GetX(), v:GetY())
  end
  GTimerDoString("SampleResourcesRipple()", 0)
end

function ShowSampleResources()
  -- The shell sprite of the resource script, smaller, turned and faded.
  local shell = CreateSpriteEntity()
  shell:SetSprite("texShell")
  shell:SetTextureRect(Rect(0, 0, 128, 112))
  shell:SetHotSpot(64, 56)
  shell:SetColor(tonumber("0xC0FFFFFF"))
  shell:SetXY(56, 380)
  shell:SetAngle(0.3)
  shell:SetScale(0.6)

  local waves = CreateAnimationEntity()
  waves:SetAnimRef("wavesAnim")
  waves:SetXY(944, 420)
  waves:Play()

  local sparkles = CreateParticleSystemEntity("data\\Particles\\sparkle.psi", "sparkSprite")
  sparkles:SetXY(56, 690)

  -- The bubbles' emitter sits 20 pixels out on a turning arm.
  local pivot = CreateAutoRegisterEntity()
  pivot:SetXY(190, 690)
  local bubbles = CreateParticleSystemEntity("data\\Particles\\bubbles.psi", "bubbleSprite")
  bubbles:AttachTo(pivot)
  bubbles:SetXY(20, 0)
  local turn = CreateAnimationEffector()
  turn:AttachTo(pivot)
  turn:SetKey(TRACK_ANGLE, 0, 0)
  turn:SetKey(TRACK_ANGLE, math.pi, 2 * math.pi)
  turn:SetMode(MODE_LOOP)
  turn:Play()

  ShowRipple(856, 636)
  Scene.Text("SystemFont", 256, 614, 0, GetString("SAMPLE_RESOURCES"))
end

local previousStart = StartApplication
function StartApplication()
  if previousStart then previousStart() end
  ShowSampleResources()
end
