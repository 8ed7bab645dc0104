-- Frame 10 (input.txt) starts a memory bomb: a table that grows without end.
function InitResources() end

function StartApplication() end

function Bomb()
  local t = {}
  while true do
    t[#t + 1] = string.rep("x", 4096) .. #t
  end
end

-- After the bomb: a script call still works and has memory to use.
function AfterBomb()
  local t = {}
  for i = 1, 10000 do t[i] = string.rep("y", 100) .. i end
  error("after the bomb: " .. #t .. " strings made, " .. math.floor(collectgarbage("count") / 1024) .. " MB in use")
end
