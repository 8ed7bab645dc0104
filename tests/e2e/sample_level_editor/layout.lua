-- The level editor's panel as a player sees it, from the play field's own hit
-- test (a button is hit where its picture is not transparent): no two buttons
-- share a pixel, no button covers a value label's plate or the level's "Menu"
-- button, and every button lies on the panel, inside the screen. A script error
-- names what overlaps.

local BUTTONS = { "ed_bttn_left", "ed_bttn_up", "ed_bttn_right", "ed_bttn_down", "ed_bttn_push", "ed_bttn_pop",
                  "ed_bttn_clock", "ed_bttn_counterclock", "ed_bttn_save", "ed_bttn_reset" }
local OTHERS = { "ed_control_base", "ed_sizer_0", "ed_sizer_1", "ed_sizer_2", "ed_sizer_3", "ed_mover", "ed_rotator" }
-- The value labels' plates: 50 x 18 around each label's place.
local LABELS = { "object_x", "object_y", "object_z", "object_a" }
local LABEL_W, LABEL_H = 50, 18
local LEFT, TOP, RIGHT, BOTTOM, STEP = 740, 0, 1023, 210, 2

local problems = {}
local function Problem(text)
  if #problems < 20 then problems[#problems + 1] = text end
end

-- Only `name` of the editor's controls takes part in the hit test while `scan` runs.
local function Alone(name, scan)
  local all = {}
  for _, n in ipairs(BUTTONS) do all[#all + 1] = n end
  for _, n in ipairs(OTHERS) do all[#all + 1] = n end
  for _, n in ipairs(all) do
    if n ~= name then play_field:IgnoreOnTestPoint(n) end
  end
  scan()
  for _, n in ipairs(all) do play_field:DoNotIgnoreOnTestPoint(n) end
end

local owner, area = {}, {}
local menu = HarbourLevel.current.menu
for _, name in ipairs(BUTTONS) do
  local hits = 0
  Alone(name, function()
    for y = TOP, BOTTOM, STEP do
      for x = LEFT, RIGHT, STEP do
        local object = play_field:FindObjectByPos(Vector(x, y))
        if object and object:GetName() == name then
          hits = hits + 1
          local key = x .. "," .. y
          if owner[key] then Problem(name .. " overlaps " .. owner[key] .. " at " .. key) end
          owner[key] = name
          if menu:TestPoint(x, y) then Problem(name .. " covers the Menu button at " .. key) end
          for _, label in ipairs(LABELS) do
            local l = play_field:GetObject(label)
            if math.abs(x - l:GetScrX()) <= LABEL_W / 2 and math.abs(y - l:GetScrY()) <= LABEL_H / 2 then
              Problem(name .. " covers the label " .. label .. " at " .. key)
            end
          end
        end
      end
    end
  end)
  if hits == 0 then Problem(name .. " is nowhere to be clicked") end
end
-- The panel's plate: every button on it.
Alone("ed_control_base", function()
  for key, name in pairs(owner) do
    local x, y = key:match("(%d+),(%d+)")
    local object = play_field:FindObjectByPos(Vector(tonumber(x), tonumber(y)))
    if not object or object:GetName() ~= "ed_control_base" then Problem(name .. " is off the panel at " .. key) end
  end
end)
if #problems > 0 then error("the editor's panel: " .. table.concat(problems, "; ")) end
Log("the editor's panel: " .. #BUTTONS .. " buttons apart")
