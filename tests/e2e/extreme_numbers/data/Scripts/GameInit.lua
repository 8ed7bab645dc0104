-- The setters whose numbers reach integer arithmetic, called with the extreme
-- numbers: each number in each numeric argument (the others ordinary), then
-- in all of them at once (65536 x 65536 and the like). Every call is made on
-- an object of its own, which stays and is drawn for the rest of the run:
-- each call works or is the script's error, and the frames go on.
function InitResources() end
function AppFocusLost() end
function AppFocusGain() end

local extremes = { 0/0, 1/0, -1/0, 2^31, -2^31 - 1, 2^64, 65536, 2^31 - 1, -2^31 }

local picture = "data/Texture/small.png"
local font = "data/Font/comics.fnt"
local video = "data/Video/frames.ogv"

local make = {}
function make.sequence()
  local s = CreateCompositionSequence()
  s:AddElement(CreateCompositionElement(picture))
  s:AttachTo(CreateAutoRegisterEntity())
  s:SetXY(300, 300)
  s:Play()
  return s
end
function make.text()
  local t = CreateTextEntityWOLocalization(font, "Extreme numbers")
  t:SetXY(512, 384)
  t:SetBorderSize(300, 100)
  return t
end
function make.credits() return CreateCreditsText() end
function make.mask() return CreateAnimationMask("mask", CreateMask(16, 16), 0, 0, 0, 0, 1, 1) end
function make.mesh()
  return CreateAnimationMesh("mesh", CreateMesh(0, 0, 100, 50, 3, 2), 0, 0, 0, 0, 1, 1)
end
function make.movie()
  local m = CreateMovieEntity()
  m:SetXY(200, 200)
  m:SetRepeat(true)
  m:SetSoftEdges(true)
  assert(m:PlayMovie(video, "") == 1, "PlayMovie")
  return m
end
function make.video()
  local v = CreateVideoEntity(video, "", false)
  v:SetNumWorkerThreads(0)
  v:SetXY(400, 200)
  v:SetLoop(true)
  v:PlayVideo()
  return v
end
function make.list()
  local l = CreateListBoxEntityEx("list", nil)
  l:SetFont(font)
  l:SetXY(700, 500)
  l:SetRectSize(200, 100)
  l:SetLineHeight(20)
  l:AddItem("one", 1)
  l:AddItem("two", 2)
  return l
end
function make.slider()
  local s = CreateSlider()
  s:SetRect(100, 600, 200, 20)
  s:SetBackgroundTexture(picture)
  s:SetFillTexture(picture)
  s:SetKnobTexture(picture)
  s:SetValue(0.5)
  return s
end

-- { object, setter, number of numeric arguments, an ordinary number }
local cases = {
  { "sequence", "SetClippingRect", 4, 100 }, { "sequence", "SetVisibleRect", 2, 50 },
  { "text", "EnableClipping", 4, 100 }, { "text", "SetClippingRect", 4, 100 },
  { "text", "SetBorderSize", 2, 100 }, { "text", "SetRect", 4, 100 },
  { "text", "SetScale", 1, 1 }, { "text", "SetTracking", 1, 1 }, { "text", "SetSpacing", 1, 1 },
  { "text", "SetXY", 2, 100 },
  { "credits", "SetRect", 4, 100 },
  { "mask", "SetClippingRect", 4, 100 }, { "mask", "SetVisibleRect", 2, 50 },
  { "mesh", "SetClippingRect", 4, 100 }, { "mesh", "SetVisibleRect", 2, 50 },
  { "movie", "SetSoftSizeXY", 2, 10 }, { "video", "SetSoftSizeXY", 2, 10 }, { "video", "Seek", 1, 0 },
  { "video", "SetPlaybackSpeed", 1, 1 }, { "video", "Update", 1, 0.04 }, { "video", "SetNumPrecachedFrames", 1, 8 },
  { "movie", "Update", 1, 0.04 },
  { "list", "SetRectSize", 2, 100 }, { "list", "SetLineHeight", 1, 20 }, { "list", "SetSelectedPos", 1, 0 },
  { "list", "SetTextOffsetY", 1, 0 }, { "list", "SetScale", 1, 1 },
  { "slider", "SetRect", 4, 100 }, { "slider", "SetKnobSize", 1, 5 },
}

local kept, calls, refused = {}, 0, 0

local function Call(case, extreme, positions)
  local object = make[case[1]]()
  kept[#kept + 1] = object
  local args = {}
  for i = 1, case[3] do args[i] = positions[i] and extreme or case[4] end
  local ok = pcall(object[case[2]], object, unpack(args, 1, case[3]))
  calls = calls + 1
  if not ok then refused = refused + 1 end
end

function StartApplication()
  for _, case in ipairs(cases) do
    for _, extreme in ipairs(extremes) do
      for i = 1, case[3] do Call(case, extreme, { [i] = true }) end
      if case[3] > 1 then Call(case, extreme, { true, true, true, true }) end
    end
  end
  Log("extreme numbers: " .. calls .. " calls, " .. refused .. " refused")
end
