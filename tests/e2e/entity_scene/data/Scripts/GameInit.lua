-- Flat shapes of the sample game's scene helpers (sprite entities).
dofile("../../../data/Scripts/Sample/Scene.lua")
-- An entity tree built from script: layers and depths, a hidden branch, a paused
-- branch, a key-frame effector and a timer callback. Drawn on black.
RED, GREEN, BLUE, YELLOW, WHITE = "0xFFFF0000", "0xFF00FF00", "0xFF0000FF", "0xFFFFFF00", "0xFFFFFFFF"

function InitResources() end

local function Sprite(name, w, h, colour, parent, x, y)
  local s = Scene.Shape(w, h, colour)
  s:SetName(name)
  if parent then s:AttachTo(parent) end
  s:SetXY(x, y)
  return s
end

function StartApplication()
  -- Layer 2 parent with two children: B (depth 2) draws over A (depth 1).
  local parent = CreateAutoRegisterEntity()
  parent:SetName("Parent")
  parent:SetXY(300, 300)
  parent:SetLayer(2)
  local a = Sprite("A", 200, 200, RED, parent, 0, 0)
  a:SetZ(1)
  local b = Sprite("B", 100, 100, GREEN, parent, 50, 50)
  b:SetZ(2)
  -- A grandchild two levels down, offset through a scaled B.
  b:SetScale(2)
  local d = Sprite("D", 20, 20, WHITE, b, 50, 0)   -- screen (350 + 100, 350)
  -- Layer 1 draws under layer 2 whatever its depth.
  local c = Sprite("C", 100, 100, BLUE, nil, 300, 300)
  c:SetLayer(1)
  c:SetZ(100)

  -- A hidden branch: nothing of it is drawn.
  local hidden = CreateAutoRegisterEntity()
  hidden:SetName("Hidden")
  hidden:SetXY(700, 150)
  Sprite("H1", 80, 80, YELLOW, hidden, 0, 0)
  Sprite("H2", 80, 80, YELLOW, hidden, 100, 0)
  hidden:Hide()

  -- A paused branch: its child's effector does not run.
  local paused = CreateAutoRegisterEntity()
  paused:SetName("Paused")
  paused:SetXY(800, 400)
  local p1 = Sprite("P1", 40, 40, YELLOW, paused, 0, 0)
  local stuck = CreateAnimationEffector()
  stuck:AttachTo(p1)
  stuck:SetKey(2, 0, 0)
  stuck:SetKey(2, 1, 200)
  stuck:Play()
  paused:Stop()

  -- The mover: x from 100 to 500 in one second along y = 600.
  local mover = Sprite("Mover", 40, 40, WHITE, nil, 100, 600)
  local fx = CreateAnimationEffector()
  fx:AttachTo(mover)
  fx:SetKey(1, 0, 100)
  fx:SetKey(1, 1, 500)
  fx:Play()

  -- The timer callback runs once: each run adds a marker further right.
  TICKS = 0
  GTimerDoString("OnTick()", 0.5)
end

function OnTick()
  TICKS = TICKS + 1
  Sprite("Tick" .. TICKS, 30, 30, GREEN, nil, 60 * TICKS, 60)
end
