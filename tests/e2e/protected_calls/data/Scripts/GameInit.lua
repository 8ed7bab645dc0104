-- Wrong arguments under a script's own pcall and xpcall: the error the script
-- gets names the call as scripts write it, after the line of the call, as the
-- engine's own report does.
function InitResources() end

local calls = {
  {"method", function() CreateAnimationEffector():SetKey(1, "a", 2) end},
  {"constructor", function() local v = Vector("a") end},
  {"global", function() GetRandomFloat("a", 1) end},
  {"property", function() local v = Vector(); v.x = "a" end},
}

function StartApplication()
  for _, c in ipairs(calls) do
    local ok, message = pcall(c[2])
    Log("pcall " .. c[1] .. " " .. tostring(ok) .. ": " .. message)
    local handled
    ok, handled = xpcall(c[2], function(m) return "handled: " .. m end)
    Log("xpcall " .. c[1] .. " " .. tostring(ok) .. ": " .. handled)
  end
  -- pcall passes the arguments and the results as Lua's own does.
  local ok, sum, product = pcall(function(a, b) return a + b, a * b end, 3, 4)
  Log("results " .. tostring(ok) .. " " .. sum .. " " .. product)
  -- Lua's traceback as the handler starts where the error was raised.
  local _, traced = xpcall(function() GetRandomFloat("a", 1) end, debug.traceback)
  Log("traceback starts at " .. (traced:match("stack traceback:\n\t([^\n]*)") or "nothing"))
end
