-- The file functions' errors as a script sees them: each case calls one
-- function with one path under pcall and logs what came back.
function InitResources() end

local long = string.rep("a", 5000)
local cases = {
  {"ParseDirectory", "app.ini"},
  {"ParseToolsDirectory", "app.ini"},
  {"PreCacheDirectory", "app.ini"},
  {"ParseToolsDirectory", "no_such_folder"},
  {"PreCacheDirectory", "no_such_folder"},
  {"IsFileExists", long},
  {"IsDirectory", long},
  {"ParseDirectory", long},
  {"ParseToolsDirectory", long},
  {"PreCacheDirectory", long},
  {"IsFileExists", "app.ini/below"},
  {"IsDirectory", "app.ini"},
  {"IsFileExists", "no_such_file"},
  {"ParseDirectory", "no_such_folder"},
}

local function Shown(value)
  if type(value) == "string" and #value > 40 then return #value .. " letters" end
  if type(value) == "userdata" then return "a list of " .. value:size() end
  return tostring(value)
end

function StartApplication()
  for _, c in ipairs(cases) do
    local ok, result = pcall(_G[c[1]], c[2])
    if ok then
      Log(c[1] .. "(" .. Shown(c[2]) .. ") gives " .. Shown(result))
    else
      Log(c[1] .. "(" .. Shown(c[2]) .. ") raises " .. tostring(result))
    end
  end
end
