-- Sets CRAFTED: a function dumped by string.dump, its local variable's name
-- left out of the chunk. Lua 5.1 loads such a chunk unchecked and, when the
-- call on that variable fails, reads the name through a null pointer: the
-- process ends, under pcall too. The sizes in a dump are the machine's
-- (little-endian on the machines the engine runs on).
local function SizeT(n, width)
  local s = ""
  for i = 1, width do s = s .. string.char(n % 256); n = math.floor(n / 256) end
  return s
end
local bytes = string.dump(function() local crafted; crafted() end)
local width = bytes:byte(9)
local name = "crafted\0"
local at = assert(bytes:find(SizeT(#name, width) .. name, 1, true))
CRAFTED = bytes:sub(1, at - 1) .. SizeT(0, width) .. bytes:sub(at + width + #name)
