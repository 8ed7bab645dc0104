-- Developer console commands of the sample game. The console opens and closes
-- with the key left of 1 (the settings file's "CheatsEnabled" in section "System"
-- must be 1); Tab completes the command names, Up and Down recall earlier lines.
--   help          the commands
--   time          seconds since the game started
--   tree          writes the entity tree into Log.html
--   fly           the gull flies a new curve
--   edit          opens the level editor on the current screen (the level's play
--                 field), or closes it
--   quit          ends the game
--   exit [code]   ends the game with that exit code (os.exit: the game ends in
--                 its own order, the players saved, and the program returns
--                 the code)

local commands = {}

commands.help = function()
  local names = {}
  for name in pairs(commands) do names[#names + 1] = name end
  table.sort(names)
  return "commands: " .. table.concat(names, ", ")
end

commands.time = function()
  return string.format("%.1f s since the start", APP:GetCurrentTime() - SAMPLE_START_TIME)
end

commands.tree = function()
  PrintEntityHierarchy()
  return "the entity tree is in Log.html"
end

commands.fly = function()
  if not SampleGull then return "no gull" end
  SampleGull.FlyNewCurve()
  return "the gull takes a new curve"
end

commands.edit = function()
  if IsLevelEditorOpen() then
    CloseLevelEditor()
    if LevelKit then LevelKit.EditorShown(false) end
    return "the editor is closed"
  end
  local result = OpenLevelEditor()
  if LevelKit and IsLevelEditorOpen() then LevelKit.EditorShown(true) end
  return result
end

commands.quit = function()
  APP:Exit()
  return "bye"
end

commands.exit = function(code)
  os.exit(tonumber(code) or 0)
end

local previousRegister = RegisterConsoleCommands
function RegisterConsoleCommands()
  if previousRegister then previousRegister() end
  for name in pairs(commands) do Console:RegisterCommand(name) end
end

local previousProcess = ProcessConsoleCommand
function ProcessConsoleCommand(console, line)
  local words = ExplodeString(" ", line)
  local command = commands[words:get(0)]
  if command then return command(words:size() > 1 and words:get(1) or nil) end
  if previousProcess then return previousProcess(console, line) end
  return "unknown command: " .. line .. " (try help)"
end
