-- The scene's level: four full-screen layers with alpha on the level screen, the
-- game objects of LAYOUT.objects on the play field (the play field tests which
-- one is under the mouse every frame, pixel-exactly, and the level enlarges it
-- a little while it is), particle systems on some of them, a movie playing behind the
-- foreground, and the tasks on the panel.

local LAYER = 50
local HOVER = 1.1

BenchLevel = {}
BenchLevel.__index = BenchLevel

function Bench(name)
  local level = setmetatable({ name = name, screen = play_field:GetLevelScreen(), hovered = 0 }, BenchLevel)
  level:Build()
  return level
end

function GetLevelResourcePath(name)
  return "data/Texture/Scene"
end

function BenchLevel:Build()
  local screen = self.screen
  screen:SetLayer(LAYER)
  for i, layer in ipairs(LAYOUT.layers) do
    screen:CreateObject("Layer" .. i, LevelKit.Picture(layer.file, SCR_W, SCR_H), SCR_W / 2, SCR_H / 2,
                        layer.z, 0, 1, 1)
  end
  for _, o in ipairs(LAYOUT.objects) do
    local object = play_field:CreateObject(o.name, LevelKit.Picture(o.file, o.w, o.h), o.x, o.y, o.z, o.angle, 1, 1)
    if o.particles then object:AddParticleSystem(o.particles, "sparkSprite", true) end
  end
  for _, t in ipairs(LAYOUT.tasks) do
    local task = CTask(t.id)
    for _, name in ipairs(t.objects) do task:AddObject(name) end
    screen:AddTask(task)
  end
  local v = LAYOUT.video
  local video = CreateVideoEntity(v.file, "", false)
  video:AttachTo(screen)
  video:SetXY(v.x, v.y)
  video:SetZ(v.z)
  video:SetLoop(true)
  video:PlayVideo()
  self.video = video
end

function BenchLevel:OnDefaultLoaded() end

-- The play field's callbacks: the thing under the mouse is enlarged.

function BenchLevel:OnDefaultObjectMouseEnter(object)
  object:SetScale(HOVER)
  self.hovered = self.hovered + 1
end

function BenchLevel:OnDefaultObjectMouseLeave(object)
  object:SetScale(1)
end

function BenchLevel:GetAdditionalLogic()
  return self
end

function BenchLevel:OnDefaultDestroy() end

LevelKit.Answer(BenchLevel, LevelKit.FIELD_CALLBACKS)
