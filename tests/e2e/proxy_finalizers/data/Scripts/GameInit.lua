-- Finalizers of proxies that raise and that destroy what the engine is
-- handing back, while every allocation steps a whole collection: before, a
-- finalizer ran inside the binding's allocation and its error unwound the
-- binding (its result lost); now each runs where scripts run, reported.
function InitResources() end
function StartApplication() GM:SetCurrentScreen(CreateScreen()) end

function Stress()
  collectgarbage("setpause", 0) collectgarbage("setstepmul", 1000000) collectgarbage()
  local made = 0
  for i = 1, 5 do
    local p = newproxy(true)
    getmetatable(p).__gc = function()
      finalized = (finalized or 0) + 1
      if last then last:Destroy() end
      error("finalizer " .. i)
    end
    p = nil
    local ok, e = pcall(CreateSpriteEntity)
    if ok and e then made = made + 1 last = e end
  end
  collectgarbage("setpause", 200) collectgarbage("setstepmul", 200)
  Log("made: " .. made)
end

function Check() Log("finalized: " .. tostring(finalized)) end
