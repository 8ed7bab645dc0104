-- The level's panel: the task's text along the bottom of the screen.
Panel = setmetatable({}, ScreenBase)
Panel.__index = Panel

function CPanel(className, screen)
  return ScreenBase.New(Panel, screen)
end

function Panel:OnSceneStart()
  local level = play_field:GetLevelScreen()
  for task in level:GetTasks() do
    local text = CreateTextEntity(FONT, task:GetTextSingular())
    text:AttachTo(self.screen)
    text:SetXY(560, 740)
    text:SetZ(20)
  end
end
