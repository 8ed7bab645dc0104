-- Building blocks of the sample game's scenes, made of engine entities:
--   Scene.Rect(x, y, w, h, colour [, layer])   a flat rectangle (top-left x, y)
--   Scene.Shape(w, h, colour [, texture])       a w x h sprite centred on its
--                                               position (the texture's top-left
--                                               w x h pixels, or a flat colour)
--   Scene.Picture(texture, x, y [, options])    a picture on the scene's composition:
--     options: w, h (frame size), frames, fps, mode, frame, play, hotX, hotY,
--     rotation, scale, vscale, flipX, flipY, blend, color, mask, maskX, maskY
--   Scene.Slider(parent, w, h, knob, owner, action)
--                                               a w x h slider (a child of parent, when
--                                               given) whose action runs when the knob is
--                                               let go: owner's method, or a global function
--   Scene.Text(font, x, y, align, text [, colour [, w, h]])
--                                               a text entity: align 0 left, 1 right,
--                                               2 centred on x; y is the middle of its
--                                               first line. With w, h it is laid out in
--                                               a w x h box whose left edge is x (its
--                                               centre with align 2) and whose top is
--                                               half a line above y (add 4 bottom,
--                                               8 middle, 128 justified)
-- Colours are numbers or "0xAARRGGBB" texts (texts: "0xAARRGGBB" only).

Scene = {}

local function Colour(c)
  if type(c) == "string" then return tonumber(c) end
  return c or 4294967295
end

function Scene.Rect(x, y, w, h, colour, layer)
  local s = CreateSpriteEntity()
  s:SetSprite("")
  s:SetTextureRect(Rect(0, 0, w, h))
  s:SetHotSpot(0, 0)
  s:SetXY(x, y)
  s:SetColor(Colour(colour))
  if layer then s:SetLayer(layer) end
  return s
end

function Scene.Shape(w, h, colour, texture)
  local s = CreateSpriteEntity()
  s:SetSprite(texture or "")
  s:SetTextureRect(Rect(0, 0, w, h))
  s:SetHotSpot(w / 2, h / 2)
  s:SetColor(Colour(colour))
  return s
end

-- Texts lie above the pictures and below the other entities.
function Scene.Text(font, x, y, align, text, colour, w, h)
  local t = CreateTextEntityWOLocalization(font, text)
  t:SetTextAlignment(align)
  if colour then t:SetColor(colour) end
  if w then t:SetBorderSize(w, h) end
  t:SetXY(x, y)
  t:SetLayer(-0.5)
  return t
end

-- All pictures hang on one composition sequence, drawn below the other entities.
local pictures
local function Pictures()
  if not pictures then
    local group = CreateAutoRegisterEntity()
    group:SetName("Pictures")
    group:SetLayer(-1)
    pictures = CreateCompositionSequence()
    pictures:SetName("PictureSequence")
    pictures:AttachTo(group)
    pictures:Play()
  end
  return pictures
end

-- Returns the element, or nil when the texture cannot be loaded.
function Scene.Picture(texture, x, y, o)
  o = o or {}
  local e = CreateCompositionElement(texture)
  Pictures():AddElement(e)
  local p = e:GetTexture()
  if p:GetWidth() == 0 then return nil end
  if o.w then p:SetTextureRect(0, 0, o.w, o.h or o.w) end
  if o.frames then p:SetFrames(o.frames) end
  if o.fps then p:SetSpeed(o.fps) end
  if o.mode then p:SetMode(o.mode) end
  if o.blend then p:SetBlendMode(o.blend) end
  if o.color then p:SetColor(o.color) end
  if o.flipX or o.flipY then p:SetFlip(o.flipX or false, o.flipY or false, true) end
  if o.mask then
    p:SetMask(o.mask)
    p:SetMaskOffset(o.maskX or 0, o.maskY or 0)
  end
  if o.play then p:Play() end
  if o.frame then p:SetFrame(o.frame) end
  e:SetHotSpot(o.hotX or 0, o.hotY or 0)
  e:SetXY(x, y)
  e:SetAngle(o.rotation or 0)
  e:SetScaleX(o.scale or 1)
  e:SetScaleY(o.vscale or o.scale or 1)
  return e
end

-- The value of a slider of width w with a knob of size knob at the mouse, or nil
-- when the mouse is not over it.
local function ValueAtMouse(slider, w, knob)
  local mouse = GetMousePos()
  if not slider:TestPoint(mouse.x, mouse.y) then return nil end
  local left = slider:GetScrX() - w / 2
  return math.max(0, math.min(1, (mouse.x - left - knob / 2) / (w - knob)))
end

-- Makes a slider of w x h with a knob of size knob (a child of parent when one
-- is given) whose action `action` (a method of owner, or a global function
-- when owner is nil) runs when the knob is let go. A slider's knob follows the
-- mouse from the frame after the press, so a click on the track that is pressed
-- and released within one frame would leave it where it was: when the button is
-- let go over the slider, the knob goes to the mouse, as after a drag.
function Scene.Slider(parent, w, h, knob, owner, action)
  local slider = CreateSlider()
  if parent then slider:AttachTo(parent) end
  slider:SetRect(0, 0, w, h)
  slider:SetKnobSize(knob)
  slider:SetContinuous(false)
  local handler = {}
  function handler.OnRelease()
    local value = ValueAtMouse(slider, w, knob)
    if value then slider:SetValue(value) end
    if owner then owner[action](owner) else _G[action]() end
  end
  slider:SetAction("OnRelease", handler)
  return slider
end
