-- A level whose file, which its constructor runs, asks the constructor to make
-- the level being made once more.
if MAKING and not AGAIN then
  AGAIN = "asked"
  local ok, err = pcall(CLevelScreen.__init, MAKING, "Again", "data/Scripts/Again.lua")
  AGAIN = ok and "made again" or Said(err)
end
function Again(name)
  return setmetatable({}, {__index = function() return function() end end})
end
