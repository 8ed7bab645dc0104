-- The speed benchmark's sprite scene (bench/speed_table.py): COUNT sprite entities
-- ("CreateSpriteEntity") showing the top-left SIZE x SIZE pixels of
-- "data\Textures\sprite.png", made from script and,
-- when MOVE is true, moved from script every frame with the seeded motion of
-- bench/floor/SpriteMotion.h. The benchmark writes COUNT, SIZE and MOVE into
-- "data/Scripts/Workload.lua" before each run.
dofile("data/Scripts/Workload.lua")

local W, H, STEP = 1024, 768, 1 / 60
local sprites, xs, ys, vxs, vys = {}, {}, {}, {}, {}

function InitResources() end

function MoveSprites()
  local half = SIZE / 2
  local maxX, maxY = W - half, H - half
  for i = 1, COUNT do
    local x, y = xs[i] + vxs[i] * STEP, ys[i] + vys[i] * STEP
    if x < half or x > maxX then vxs[i] = -vxs[i] end
    if y < half or y > maxY then vys[i] = -vys[i] end
    xs[i], ys[i] = x, y
    sprites[i]:SetXY(x, y)
  end
  -- again next frame, on the global timer (the scene has no screen of its own)
  GTimerDoString("MoveSprites()", 0)
end

function StartApplication()
  local seed = 1
  local function rnd(m)
    seed = (seed * 214013 + 2531011) % 4294967296
    return math.floor(seed / 65536) % m
  end
  local half = math.floor(SIZE / 2)
  for i = 1, COUNT do
    local s = CreateSpriteEntity()
    s:SetSprite("data\\Textures\\sprite.png")
    s:SetTextureRect(Rect(0, 0, SIZE, SIZE))
    s:SetHotSpot(SIZE / 2, SIZE / 2)
    xs[i] = half + rnd(W - SIZE)
    ys[i] = half + rnd(H - SIZE)
    vxs[i] = rnd(201) - 100
    vys[i] = rnd(201) - 100
    s:SetXY(xs[i], ys[i])
    sprites[i] = s
  end
  if MOVE then MoveSprites() end
end
