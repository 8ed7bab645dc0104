-- Mask entities of types 0 to 4, each once with the stencil test off and once
-- with it on (a type 1 mask over the column's upper part first), on a grey
-- background that no mask may change. Each column: a mask M over y 200..300,
-- then a white picture over the whole column (y 100..400), then a type 0 mask.
-- A last type 1 mask is left open: the next frame must start unmasked.
WHITE = "data\\Texture\\white.png"

function InitResources() end

local layer = 0
local function NextLayer()
  layer = layer + 1
  return layer
end

local function Picture(x, y, w, h, colour)
  local s = CreateSpriteEntity()
  s:SetSprite(WHITE)
  s:SetHotSpot(0, 0)
  s:SetXY(x, y)
  s:SetScaleX(w / 64)
  s:SetScaleY(h / 64)
  s:SetColor(colour)
  s:SetLayer(NextLayer())
  return s
end

local function Mask(x, y, w, h, maskType)
  local m = CreateAnimationMask("mask" .. layer, CreateMask(w, h), x, y, 0, 0, 1, 1)
  m:SetType(maskType)
  m:SetLayer(NextLayer())
  return m
end

function StartApplication()
  Picture(0, 0, SCR_W, SCR_H, 4282400832)          -- 0xFF404040: grey
  for column = 0, 9 do
    local x = 10 + column * 100
    local maskType = column % 5
    if column >= 5 then Mask(x, 100, 90, 150, 1) end  -- R: y 100..250
    Mask(x, 200, 90, 100, maskType)                  -- M: y 200..300
    Picture(x, 100, 90, 300, 4294967295)             -- white
    Mask(0, 0, 10, 10, 0)                            -- test off again
  end
  -- A clipped mask clears the whole stencil, not only its clip: the 1s that an
  -- earlier mask left at x 10..310 must not show the picture outside the clip.
  Mask(10, 450, 300, 150, 1)
  Mask(0, 0, 10, 10, 0)
  local clipped = Mask(10, 450, 100, 150, 1)
  clipped:SetClippingRect(10, 450, 50, 150)         -- x 10..60
  Picture(10, 450, 300, 150, 4294967295)
  Mask(0, 0, 10, 10, 0)
  Mask(500, 700, 20, 20, 1)                           -- left open at the end of the frame
end
