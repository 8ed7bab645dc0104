-- Objects of classes a script declared, with finalizers (__finalize), made and
-- dropped while the engine calls the scripts every frame: luabind ran each
-- finalizer inside Lua's collector, where an error ended the process ("Lua
-- error outside a protected call"). Now each runs at a safe point, in a
-- protected call, once, with the object's C++ part whole; those still alive
-- when the game ends run before the state closes.
function InitResources() end

class 'Boom'
function Boom:__init() end
function Boom:__finalize() error('boom') end

made, finalized = 0, 0
class 'Counted'
function Counted:__init() made = made + 1 end
function Counted:__finalize() finalized = finalized + 1 end

-- Based on an engine class: its C++ part is there while its finalizer runs.
movers, moversFinalized, moverX = 0, 0, nil
class 'Mover' (AnimationEffector)
function Mover:__init(x) AnimationEffector.__init(self) self:SetXY(x, 0) movers = movers + 1 end
function Mover:__finalize() moversFinalized = moversFinalized + 1 moverX = self:GetX() end

churning = true
class 'Churn'
function Churn:__init(name, screen) end
function Churn:OnDefaultUpdate(dt)
  if not churning then return end
  for i = 1, 20 do
    local b, c = Boom(), Counted()
  end
  local m = Mover(7)
end
function Churn:OnDefaultGainFocus() end
function Churn:OnDefaultLostFocus() end
function Churn:OnDefaultBeforeDestroy() heldToTheEnd = nil end
function Churn:OnDefaultDestroy() end

function StartApplication()
  -- Every allocation steps a whole collection: the engine's own steps find
  -- the objects due as often as the scripts do.
  collectgarbage("setpause", 0)
  collectgarbage("setstepmul", 1000000)
  GM:SetCurrentScreen(CreateScriptedScreen("data/Scripts/GameInit.lua", "Churn"))
end

function Stop()
  churning = false
  collectgarbage("setpause", 200)
  collectgarbage("setstepmul", 200)
  collectgarbage("collect")
  collectgarbage("collect")
end

function Report()
  Log("every Counted finalized once: " .. tostring(made > 0 and made == finalized))
  Log("every Mover finalized once, whole: " .. tostring(movers > 0 and movers == moversFinalized) .. " " .. tostring(moverX))
end

-- Alive when the game ends: its finalizer runs before the state closes, and
-- so does the finalizer of the object it makes.
class 'Kept'
function Kept:__init(what) self.what = what end
function Kept:__finalize()
  Log("finalized at the end: " .. self.what)
  if self.what == "kept" then local again = Kept("made by a finalizer") end
end
kept = Kept("kept")

-- Let go by the screen's last callback: the engine's collection after it
-- finds them due as the game ends, and the close runs them (the proxies' and
-- the objects' alike), each once. Before, the close took them again among the
-- values alive: each ran twice, an object's the second time on the destroyed
-- object.
runs = {}
class 'DueAtEnd'
function DueAtEnd:__init(name) self.name = name end
function DueAtEnd:__finalize()
  runs[self.name] = (runs[self.name] or 0) + 1
  Log("due at the end: " .. self.name .. " ran " .. runs[self.name])
end
function MakeDueAtEnd()
  heldToTheEnd = {}
  for i = 1, 2 do
    local p = newproxy(true)
    local name = "proxy " .. i
    getmetatable(p).__gc = function()
      runs[name] = (runs[name] or 0) + 1
      Log("due at the end: " .. name .. " ran " .. runs[name])
    end
    heldToTheEnd[#heldToTheEnd + 1] = p
    heldToTheEnd[#heldToTheEnd + 1] = DueAtEnd("object " .. i)
  end
end
