-- Rows that come again and again, which the logs write once with a count of
-- their repeats: the runner's counts take each such row as often as it came.
function InitResources()
end

function Tick()
end

function StartApplication()
  for i = 1, 3 do Log("same") end  -- "same", then "Last row repeated 2 more times"
  for i = 1, 3 do                    -- "ping", "pong", then "Last 2 rows repeated 2 more times"
    Log("ping")
    Log("pong")
  end
  Log("once")
  Log("same")  -- once more, on its own
  -- No screen yet: each call is a Warning row, in both logs, written once with a count.
  for i = 1, 4 do Timer("Tick", 0, nil) end
end
