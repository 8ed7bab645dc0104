-- A screen whose script fills the scripts' memory to the last bytes at its
-- third frame and keeps it so for four frames, then lets it go.
class 'Holder'

function Holder:__init(name, screen) self.frames = 0 end

head = false
slots = {}
for i = 1, 4096 do slots[i] = false end
local used = 0
-- The last room goes in steps of a table, then of a short string (about 30
-- bytes: less than any value the engine pushes for a call).
local function node() head = {head} end
local function short()
  used = used + 1
  slots[used] = "s" .. used
end

function Holder:OnDefaultUpdate(dt)
  self.frames = self.frames + 1
  if self.frames == 3 then
    for round = 1, 3 do
      while pcall(node) do end
      collectgarbage("collect")
    end
    for round = 1, 3 do
      while used < 4096 and pcall(short) do end
      collectgarbage("collect")
    end
  elseif self.frames == 8 then
    head, slots = false, nil
    collectgarbage("collect")
    Log("let go after " .. self.frames - 3 .. " frames at the bound")
  end
end

function Holder:OnDefaultGainFocus() end
function Holder:OnDefaultLostFocus() end
function Holder:OnDefaultBeforeDestroy() end
function Holder:OnDefaultDestroy() end
