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

  ShowCompositions()

  -- A mesh over the white picture (2 x 2 vertices, centred on its entity), its
  -- top-left vertex pulled 40 pixels to the left by its vertex entity.
  local mesh = CreateMeshByTextureName(WHITE, 2, 2)
  local shape = CreateAnimationMesh("shape", mesh, 850, 500, 0, 0, 1, 1)
  local corner = shape:GetVertex(0)
  corner:SetX(corner:GetX() - 40)

  -- Pictures: an oversized request is warned about once; the limit itself is not.
  CreateEmptyAnimation(4096, 16)
  CreateEmptyAnimation(2048, 2048)
end

-- A white square marking a script-side check that held.
function Marker(x, y)
  SpriteAt(WHITE, x, y):SetScale(0.25)
end

-- Compositions. A moving element with a child element hanging under it, on a
-- sequence clock; and a clipped sequence holding a clipped sequence, whose clip
-- must not leak into the outer sequence's later elements.
function ShowCompositions()
  local group = CreateAutoRegisterEntity()
  local seq = CreateCompositionSequence()
  seq:AttachTo(group)
  seq:SetDuration(10)
  local mover = CreateCompositionElement(WHITE)
  mover:SetName("mover")
  mover:SetHotSpot(32, 32)
  mover:SetBlendColor(4294967040)            -- 0xFFFFFF00: yellow
  local fx = mover:GetEffector()
  fx:SetKey(1, 0, 100)
  fx:SetKey(1, 1, 300)
  fx:SetKey(2, 0, 500)
  fx:SetKey(2, 1, 500)
  local rider = CreateCompositionElement(WHITE)
  rider:SetName("rider")
  rider:SetScale(0.5)
  rider:SetXY(16, 96)                        -- in the mover's picture pixels
  rider:SetBlendColor(4278255615)            -- 0xFF00FFFF: cyan
  seq:AddElement(mover)
  seq:AddElement(rider)
  seq:RegisterParentInfo("rider", "mover")
  seq:Play()

  local outer = CreateCompositionSequence()
  outer:AttachTo(group)
  outer:SetXY(600, 500)
  outer:SetVisibleRect(40, 40)               -- clips to 560..640 x 460..540
  local top = CreateCompositionElement(WHITE)  -- added first: drawn last, on top
  top:SetHotSpot(32, 32)
  top:SetXY(600, 500)
  top:SetScale(3)
  top:SetBlendColor(4278255360)              -- 0xFF00FF00: green
  outer:AddElement(top)
  local inner = CreateCompositionSequence()
  inner:SetXY(600, 600)
  inner:SetVisibleRect(5, 5)
  local red = CreateCompositionElement(WHITE)
  red:SetHotSpot(32, 32)
  red:SetXY(600, 600)
  red:SetBlendColor(4294901760)              -- 0xFFFF0000: red
  inner:AddElement(red)
  outer:AddElement(inner)
end
