-- What a script holds after the engine deleted it, whoever made it: objects of
-- every script constructor handed to the engine and deleted by it; pictures and
-- entities that another object owns, given to DeleteAnimation,
-- ReplaceAnimation and AttachElement; a script object dressed as another
-- class. Each misuse is a script error or a Warning row, and the frames go on.
function InitResources() end
function GetLevelResourcePath(name) return "data\\Levels\\" .. name end

-- What a call gives, in a word: "ok", "deleted" (the deleted-object error) or the error.
local function Outcome(f, ...)
  local ok, err = pcall(f, ...)
  if ok then return "ok" end
  if string.find(tostring(err), "deleted engine object", 1, true) then return "deleted" end
  return tostring(err)
end

-- Made by a script constructor; `own`: the script owns it until AttachElement,
-- else the engine took it in when it was made (it is hung under the screen).
local constructors = {
  {"Sprite", function() return Sprite() end, own = true},
  {"AnimEntity", function() return AnimEntity() end, own = true},
  {"CTextEntity", function() return CTextEntity("text") end, own = true},
  {"CParticleSystemEntity", function() return CParticleSystemEntity() end, own = true},
  {"AnimationEffector", function() return AnimationEffector() end, own = true},
  {"AutoRegAnimationEffector", function() return AutoRegAnimationEffector() end},
  {"CButtonEntity", function() return CButtonEntity("", "", "", "button", nil) end},
  {"CButtonEntity of sprites", function() return CButtonEntity(nil, nil, nil, "button", nil) end},
  {"CLevelScreen", function() return CLevelScreen("Lost", "data/Scripts/Lost.lua") end},
}

-- How the engine deletes it (at frame 2).
local deletions = {
  {"its Destroy", function(case) case.held:Destroy() end},
  {"its screen's Destroy", function(case) case.screen:Destroy() end},
  {"its screen's ScreenDestroy", function(case)
    case.screen:SetFadeSpeedMultiplier(1000)
    case.screen:ScreenDestroy()
  end},
}

local cases = {}
local other

function StartApplication()
  other = CreateScreen()
  GM:SetCurrentScreen(other)
  for _, made in ipairs(constructors) do
    for _, deletion in ipairs(deletions) do
      local case = {name = made[1] .. ", " .. deletion[1], delete = deletion[2]}
      case.screen = CreateScreen()
      case.held = made[2]()
      if made.own then
        case.screen:AttachElement(case.held)
      else
        case.held:AttachTo(case.screen)
      end
      cases[#cases + 1] = case
    end
  end
  -- A play field made by its constructor, for a level made by its constructor.
  local field = CPlayField(CLevelScreen("Lost", "data/Scripts/Lost.lua"))
  cases[#cases + 1] = {name = "CPlayField, its Destroy", held = field, delete = function() field:Destroy() end}
  KeptAfterLettingGo()
  OwnedParts()
  Dressed()
end

-- Handed to the engine, then let go by the script: the engine keeps it. Made
-- and let go without handing it over: the script's collector deletes it.
function KeptAfterLettingGo()
  local screen = CreateScreen()
  for _, made in ipairs(constructors) do
    if made.own then
      screen:AttachElement(made[2]())
      made[2]()
    end
  end
  collectgarbage()
  collectgarbage()
  KEPT_SCREEN = screen
  -- Still the script's when the game ends: deleted as the scripts close.
  KEPT_BY_SCRIPT = {}
  for _, made in ipairs(constructors) do
    if made.own then KEPT_BY_SCRIPT[#KEPT_BY_SCRIPT + 1] = made[2]() end
  end
end

function DeleteAll()
  for _, case in ipairs(cases) do case.delete(case) end
end

-- One row per case: a method call, a second AttachElement and tostring on
-- the deleted object.
function UseAll()
  for _, case in ipairs(cases) do
    local held = case.held
    Log(case.name .. ": Show " .. Outcome(held.Show, held) .. ", AttachElement " ..
        Outcome(other.AttachElement, other, held) .. ", " .. tostring(held))
  end
  Log("kept after the script let go: " .. tostring(KEPT_SCREEN:HasChilds()))
end

-- Pictures and entities that belong to another object.
function OwnedParts()
  CreateScriptedScreen("data/Scripts/Stage.lua", "CStage")
  local picture = CreateEmptyAnimation(8, 8)
  OBJECT = STAGE_SCREEN:CreateObject("crate", picture, 100, 100, 0, 0, 1, 1)
  DeleteAnimation(picture)

  VIDEO = CreateVideoEntity("../video/data/Video/frames.ogv", "", false)
  VIDEO:SetName("film")
  DeleteAnimation(VIDEO:GetAnimation())
  OBJECT:ReplaceAnimation(VIDEO:GetAnimation())

  SLIDER = CreateSlider()
  SLIDER:SetName("volume")
  SLIDER:SetNumbersTexture("../visual_entities/data/Texture/white.png", 8, 8)
  DeleteAnimation(SLIDER:GetNumbersAnimation())
  OBJECT:ReplaceAnimation(SLIDER:GetNumbersAnimation())

  local screen = CreateScreen()
  SEQUENCE = CreateCompositionSequence()
  SEQUENCE:SetName("seq")
  screen:AttachElement(SEQUENCE)
  ELEMENT = CreateCompositionElement("../visual_entities/data/Texture/white.png")
  ELEMENT:SetName("leaf")
  SEQUENCE:AddElement(ELEMENT)
  SEQUENCE:Play()
  DeleteAnimation(ELEMENT:GetTexture())
  OBJECT:ReplaceAnimation(ELEMENT:GetTexture())
  screen:AttachElement(ELEMENT)
  screen:AttachElement(ELEMENT:GetEffector())

  MESH = CreateAnimationMesh("mesh", CreateMesh(0, 0, 100, 50, 3, 2), 0, 0, 0, 0, 1, 1)
  screen:AttachElement(MESH:GetVertex(0))
end

-- The owners still draw and hold their parts.
function UseOwnedParts()
  Log("owned parts: " .. OBJECT:GetAnimation():GetWidth() .. " " .. VIDEO:GetAnimation():GetWidth() .. " " ..
      Outcome(SLIDER.GetNumbersAnimation, SLIDER) .. " " .. Outcome(ELEMENT.GetTexture, ELEMENT) .. " " ..
      Outcome(MESH.GetVertex, MESH, 0))
end

-- A script object given another class's metatable (the debug library's).
function Dressed()
  Log("debug.traceback " .. type(debug.traceback) .. ", debug.getinfo " .. type(debug.getinfo))
  local outcome = Outcome(function()
    local v = Vector(1, 2)
    debug.setmetatable(v, debug.getmetatable(CreateSpriteEntity()))
    return v:GetX()
  end)
  Log("dressed: " .. outcome:gsub("^[^:]*:%d+: ", ""))
end
