-- A level whose class function fails: it makes no script object.
function Cove(name)
  local shells = nil
  return { count = shells.count }
end
