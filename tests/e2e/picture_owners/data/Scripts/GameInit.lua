-- Pictures that an object owns, of every kind of owner a script can reach,
-- handed to each call that deletes a picture or gives it to another object:
-- "DeleteAnimation", a game screen's and a play field's "CreateObject" and a
-- game object's "ReplaceAnimation". Each is refused with a Warning row naming
-- the owner (or is a script error, for a picture no such call takes), the
-- owner goes on drawing its picture, and the game ends without deleting any
-- picture twice.
function InitResources() end
function GetLevelResourcePath(name) return "data\\Levels\\" .. name end

local shell = "data\\Texture\\shell.png"

-- What a call gives, in a word: "ok", "deleted" (the deleted-object error) or
-- "error" (any other script error: a picture of a kind the call does not take).
local function Outcome(f, ...)
  local ok, err = pcall(f, ...)
  if ok then return "ok" end
  if string.find(tostring(err), "attempt to use a deleted engine object", 1, true) then return "deleted" end
  return "error"
end

-- Each owner: its name, how it is made and how its picture is read.
local owners = {
  {"game object", function()
    local o = STAGE_SCREEN:CreateObject("crate", CreateEmptyAnimation(8, 8), 100, 100, 0, 0, 1, 1)
    return o, function() return o:GetAnimation() end
  end},
  {"play field object", function()
    local o = FIELD:CreateObject("shell", CreateEmptyAnimation(8, 8), 120, 100, 0, 0, 1, 1)
    return o, function() return o:GetAnimation() end
  end},
  {"screen's animation entity", function()
    local e = SCREEN:CreateAnimation(shell)
    e:SetName("anim")
    return e, function() return e:GetAnimation() end
  end},
  {"animation entity's own copy", function()
    local e = SCREEN:CreateAnimationByRef("shellAnim")
    return e, function() return e:GetAnimation() end
  end},
  {"slider", function()
    local s = CreateSlider()
    s:SetName("volume")
    s:SetNumbersTexture(shell, 8, 8)
    return s, function() return s:GetNumbersAnimation() end
  end},
  {"video", function()
    local v = CreateVideoEntity("../video/data/Video/frames.ogv", "", false)
    v:SetName("film")
    return v, function() return v:GetAnimation() end
  end},
  {"composition element", function()
    local seq = CreateCompositionSequence()
    SCREEN:AttachElement(seq)
    local e = CreateCompositionElement(shell)
    e:SetName("leaf")
    seq:AddElement(e)
    seq:Play()
    return e, function() return e:GetTexture() end
  end},
  {"button", function()
    local up = CreateEmptyAnimation(8, 8)
    local b = CButtonEntity(up, nil, nil, "button", nil)
    DeleteAnimation(up)  -- the button shows its own copy
    b:AttachTo(SCREEN)
    return b, function() return b:GetSpriteUp() end
  end},
}

-- The calls, each on a picture another object owns.
local taken = 0
local calls = {
  {"DeleteAnimation", function(p) DeleteAnimation(p) end},
  {"game screen's CreateObject", function(p)
    taken = taken + 1
    STAGE_SCREEN:CreateObject("taker" .. taken, p, 200, 200, 0, 0, 1, 1)
  end},
  {"play field's CreateObject", function(p)
    taken = taken + 1
    FIELD:CreateObject("taker" .. taken, p, 200, 200, 0, 0, 1, 1)
  end},
  {"ReplaceAnimation", function(p) OTHER:ReplaceAnimation(p) end},
}

local made = {}

function StartApplication()
  -- The three lines of the report: the entity keeps its picture.
  local s = CreateScreen(); GM:SetCurrentScreen(s)
  local e = s:CreateAnimation(shell)
  DeleteAnimation(e:GetAnimation())
  FIRST = e

  SCREEN = s
  CreateScriptedScreen("data/Scripts/Stage.lua", "CStage")
  FIELD = CPlayField(CLevelScreen("Lost", "data/Scripts/Lost.lua"))
  OTHER = STAGE_SCREEN:CreateObject("other", CreateEmptyAnimation(4, 4), 50, 50, 0, 0, 1, 1)
  for _, owner in ipairs(owners) do
    local object, picture = owner[2]()
    made[#made + 1] = {name = owner[1], object = object, picture = picture}
    for _, call in ipairs(calls) do
      Log(owner[1] .. ", " .. call[1] .. ": " .. Outcome(call[2], picture()))
    end
  end
end

-- A few frames later: every owner still holds (and has drawn) its picture.
function UseOwned()
  for _, m in ipairs(made) do
    Log(m.name .. " still shows its picture: " .. Outcome(function() return m.picture():GetWidth() end) ..
        " " .. m.picture():GetWidth())
  end
  Log("the first entity's picture: " .. FIRST:GetAnimation():GetWidth())
  Log("the other object's picture: " .. OTHER:GetAnimation():GetWidth())
end

-- The owners are deleted: each deletes its own picture, once.
function DeleteOwners()
  for _, m in ipairs(made) do
    if m.object.Destroy then m.object:Destroy() end
  end
  SCREEN:Destroy()
end
