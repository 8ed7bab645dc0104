-- Sprite and animation entities made by script, drawn on black; the expectation
-- file probes their pixels. Step 0.05 s: the 10 fps animation shows a new frame
-- every second update.
WHITE = "data\\Texture\\white.png"
FRAMES = "data\\Texture\\frames.png"

function InitResources() end

local function SpriteAt(texture, x, y)
  local s = CreateSpriteEntity()
  s:SetSprite(texture)
  s:SetXY(x, y)
  return s
end

local function AnimAt(x, y)
  local a = CreateAnimationEntity()
  a:SetAnimRef("stripAnim")
  a:SetXY(x, y)
  a:Play()
  return a
end

function StartApplication()
  -- Draw colour 0x80FF0000 at opacity 0.5: red with alpha 64.
  local red = SpriteAt(WHITE, 100, 100)
  red:SetColor(2164195328)
  red:SetOpacity(0.5)
  -- A colour string changes the sprite's own colours, not how the entity draws it.
  local white = SpriteAt(WHITE, 200, 100)
  white:SetColor("0xFF0000FF")
  -- The parent's opacity fades the child.
  local group = CreateAutoRegisterEntity()
  group:SetOpacity(0.5)
  group:SetXY(300, 100)
  SpriteAt(WHITE, 0, 0):AttachTo(group)
  -- A sprite made by the constructor is not in the engine: never drawn.
  loose = Sprite()
  loose:SetSprite(WHITE)
  loose:SetXY(400, 100)
  -- The second frame of the sheet through the texture rectangle.
  local rect = SpriteAt(FRAMES, 500, 100)
  rect:SetTextureRect(Rect(32, 0, 32, 32))
  rect:SetHotSpot(0, 0)
  -- No such texture: a sprite of size 0 that draws nothing.
  SpriteAt("data\\Texture\\missing.png", 600, 100)
  -- An empty name: a 1 x 1 sprite without texture.
  SpriteAt("", 650, 100)

  -- One animation entity alone, two more on the same declared animation: all
  -- three show the same frame (each has its own copy).
  AnimAt(100, 300)
  AnimAt(200, 300)
  AnimAt(300, 300)
  -- Half transparent from the next frame on.
  AnimAt(400, 300):SetColor("0x80FFFFFF")
  -- Twice as wide, half as high around the hot spot (16, 16).
  local wide = AnimAt(500, 300)
  wide:SetHotSpot(16, 16)
  wide:SetScaleXY(2, 0.5)
  -- An undeclared name: no animation, nothing drawn.
  local none = CreateAnimationEntity()
  none:SetAnimRef("NoSuchAnimation")
  none:SetXY(600, 300)
  if none:GetAnimation() == nil then Marker(700, 300) end

  -- Particles: still green dots at the emitter, which follows its entity (moved
  -- after creation); a system silenced before its first update never fires;
  -- a particle file that cannot be read gives no system (a warning).
  local burst = CreateParticleSystemEntity("data\\Particles\\burst.psi", "dotSprite")
  burst:SetXY(800, 100)
  local silent = CreateParticleSystemEntity("data\\Particles\\burst.psi", "dotSprite")
  silent:SetXY(850, 100)
  silent:SetGeneration(false)
  local broken = CreateParticleSystemEntity("data\\Particles\\missing.psi", "dotSprite")
  broken:SetXY(900, 100)
  if broken:GetParticleSystem() == nil and burst:GetParticleSystem() ~= nil then Marker(700, 350) end

  -- Pictures: an oversized request is warned about once; the limit itself is not.
  CreateEmptyAnimation(4096, 16)
  CreateEmptyAnimation(2048, 2048)
end

-- A white square marking a script-side check that held.
function Marker(x, y)
  SpriteAt(WHITE, x, y):SetScale(0.25)
end
