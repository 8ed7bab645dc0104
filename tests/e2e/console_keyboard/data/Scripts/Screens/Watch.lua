-- Logs, in every frame in which the game sees a key go down, the keys it saw;
-- and in every frame in which Input_GetKeyState reports keys held (the mouse
-- buttons aside), those keys.
local Watch = {}
local Object = { __index = function(self, key) return Watch[key] or function() end end }

function CWatch(className, screen) return setmetatable({}, Object) end

function Watch:OnDefaultUpdate(dt)
  local seen = {}
  for key = 3, 255 do
    if key ~= 4 and Input_KeyDown(key) then seen[#seen + 1] = tostring(key) end
  end
  local last = Input_GetKey()
  if #seen > 0 or (last ~= 0 and last ~= 1 and last ~= 2 and last ~= 4) then
    Log(STEP .. ": the game saw keys " .. table.concat(seen, " ") .. ", last key " .. last)
  end
  local held = {}
  for key = 3, 255 do
    if key ~= 4 and Input_GetKeyState(key) then held[#held + 1] = tostring(key) end
  end
  if #held > 0 then Log(STEP .. ", held: " .. table.concat(held, " ")) end
end
