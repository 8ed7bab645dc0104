-- A level whose script object logs that it was made and, were it called, its
-- last callback.
function Bay(name)
  Log("made: level " .. name)
  return setmetatable({
    OnDefaultDestroy = function() Log("destroy: level") end,
  }, { __index = function() return function() end end })
end
