-- What scripts see of a few engine functions, in one scene: frames effectors on
-- a scripted screen's objects (Stage.lua), colour strings of fewer than eight
-- digits, the sprite point test with a Vector, tool folders whose icons' names
-- end with the keys, Vector:Rotate turning the vector itself, and a missing
-- video as the creating call's error. A failed check is an Error row; the
-- expectation file wants none but the one input.txt causes.
function InitResources() end

local function ColourStrings()
  local picture = CreateEmptyAnimation(4, 4)
  for _, case in ipairs({ { "0xFF", "0x000000FF" }, { "0xFF0000", "0x00FF0000" }, { "0x80FF0000", "0x80FF0000" },
                          { "255", "0x000000FF" }, { "0XFF", "0x00000000" } }) do
    SetSpriteColor(picture, case[1])
    assert(GetSpriteColorStr(picture) == case[2], case[1] .. " reads as " .. GetSpriteColorStr(picture))
  end
  SetSpriteColor(picture, "0xFF")
  Log("colour strings: 0xFF is " .. GetSpriteColorStr(picture))
  DeleteAnimation(picture)
end

local function SpritePoints()
  -- 16 x 16, opaque on its left half; the hot spot in its centre.
  local half = CreateAnimationByTextureName("data\\Texture\\half.png")
  assert(TestSpritePoint(half, -4, 0) and TestSpritePoint(half, Vector(-4, 0)), "the left half is hit")
  assert(not TestSpritePoint(half, 4, 0) and not TestSpritePoint(half, Vector(4, 0)), "the right half is not")
  DeleteAnimation(half)
  Log("sprite points: numbers and Vector agree")
end

local function Tools()
  -- Hammer: HammerInvIcon and HammerWndIcon; Rope: InvIcon and wndicon; Saw: no window icon.
  local tools = ParseToolsDirectory("data/Tools")
  local names = {}
  for i = 0, tools:size() - 1 do
    local tool = tools:get(i)
    names[#names + 1] = tool.toolName
    assert(string.find(tool.toolInvPath, "InvIcon.png", 1, true), tool.toolInvPath)
  end
  table.sort(names)
  -- A record from "get" is the script's own copy: changing it changes no list.
  local copy = tools:get(0)
  copy.toolName = "Changed"
  assert(tools:get(0).toolName ~= "Changed", "the list is not changed through a copy")
  Log("tools: " .. table.concat(names, ", "))
end

local function Rotation()
  local v = Vector(1, 0)
  local turned = v:Rotate(math.pi / 2)
  assert(rawequal(turned, v), "Rotate returns the vector itself")
  assert(math.abs(v.x) < 1e-6 and math.abs(v.y - 1) < 1e-6, "the vector itself is turned")
  Log("Vector:Rotate turns the vector itself")
end

local function MissingVideo()
  local ok, err = pcall(CreateVideoEntity, "data/Video/none.ogv", "", false)
  assert(not ok and string.find(err, "Can't open video file: data/Video/none.ogv", 1, true), tostring(err))
  Log("a missing video is the creating call's error")
end

function StartApplication()
  CreateScriptedScreen("data/Scripts/Stage.lua", "CStage")
  ColourStrings()
  SpritePoints()
  Tools()
  Rotation()
  MissingVideo()
end

function AppFocusLost() end
function AppFocusGain() end
