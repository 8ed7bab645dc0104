-- A screen class whose file counts its runs in a global and the screens made
-- since its last run in a local of the file.
local made = 0
COUNTER_FILE_RUNS = (COUNTER_FILE_RUNS or 0) + 1

function CCounter(className, screen)
  made = made + 1
  Log("counter: file run " .. COUNTER_FILE_RUNS .. ", screens made since that run " .. made)
  return setmetatable({}, { __index = function() return function() end end })
end
