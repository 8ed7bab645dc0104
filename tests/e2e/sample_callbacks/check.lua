-- Checks that the sample answers every callback that the script reference
-- (docs/script-api.md, the table "Callbacks the engine calls") says is
-- reported or raised as an error when a game lacks it: global functions, and
-- the methods of the level's script object, its additional logic, its panel and
-- the scripted screens (panel, inventory). Run once the level is loaded; a
-- script error names every callback missing.

local reference = assert(os.getenv("LUMARIS_SCRIPT_REFERENCE"), "LUMARIS_SCRIPT_REFERENCE is not set")
-- Who is called, as the table's "called" column says it (and the arguments
-- column, where scripted screens get other arguments than the level's object).
local level = { HarbourLevel = HarbourLevel }
local screens = { PanelScreen = PanelScreen, InventoryScreen = InventoryScreen }
local callees = {
  { "level object", level }, { "play field", level }, { "logic:", { HarbourFinds = HarbourFinds } },
  { "panel object", { PanelScreen = PanelScreen } }, { "scripted screen", screens },
}

local inTable, checked, missing = false, 0, {}
for line in io.lines(reference) do
  if line:find("BEGIN CHECKED callbacks", 1, true) then
    inTable = true
  elseif line:find("END CHECKED callbacks", 1, true) then
    inTable = false
  elseif inTable then
    local cells = {}
    for cell in line:gmatch("|([^|]*)") do cells[#cells + 1] = cell end
    local name = cells[1] and cells[1]:match("^%s*`([%w_]+)`%s*$")
    local called, whenMissing = cells[4], cells[5]
    if name and whenMissing and (whenMissing:find("reported") or whenMissing:find("raised"))
        and not whenMissing:find("not reported") then
      local owners = {}
      local function Add(tables)
        for className, class in pairs(tables) do owners[className] = class end
      end
      for _, callee in ipairs(callees) do
        if called:find(callee[1], 1, true) then Add(callee[2]) end
      end
      if cells[2]:find("scripted screens", 1, true) then
        Add(level)
        Add(screens)
      end
      local list = {}
      for className, class in pairs(owners) do list[#list + 1] = { className, class } end
      owners = list
      if #owners == 0 then owners[1] = { "the globals", _G } end
      for _, owner in ipairs(owners) do
        checked = checked + 1
        if type(owner[2][name]) ~= "function" then missing[#missing + 1] = name .. " (" .. owner[1] .. ")" end
      end
    end
  end
end
assert(checked > 0, "no callbacks found in " .. reference)
if #missing > 0 then error("callbacks missing: " .. table.concat(missing, ", ")) end
Log("callbacks checked: " .. checked .. ", none missing")
