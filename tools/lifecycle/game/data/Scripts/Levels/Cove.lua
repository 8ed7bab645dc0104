-- A level with two objects and a task; its callbacks are the program's (GameInit.lua).
ClassFunction("Cove", function(name)
  -- No ipairs: a program may have replaced it (GameInit.lua keeps the game's own).
  local names = { "shell", "star" }
  for i = 1, 2 do
    local n = names[i]
    play_field:CreateObject(n, CreateAnimation("data\\Texture\\lantern.png", 0, 0, 64, 96, 1, 0), 200 * i, 300, 0.5, 0, 1, 1)
  end
  local task = CTask("")
  task:AddObject("shell")
  play_field:GetLevelScreen():AddTask(task)
  return Dispatching()
end)
