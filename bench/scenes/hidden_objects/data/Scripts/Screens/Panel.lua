-- The task panel: a strip along the bottom of the screen listing the level's
-- tasks (their texts from the text table, with the number of things still to
-- find), in two columns of four.

local FONT = "data/Font/comics.fnt"

PanelScreen = {}
PanelScreen.__index = PanelScreen

function CPanel(className, screen)
  local panel = setmetatable({ screen = screen, texts = {} }, PanelScreen)
  local p = LAYOUT.panel
  screen:SetZ(2)
  screen:CreateObject("PanelStrip", LevelKit.Picture(p.file, SCR_W, p.h), SCR_W / 2, SCR_H - p.h / 2, 0, 0, 1, 1)
  return panel
end

function PanelScreen:OnSceneStart()
  local level = play_field:GetLevelScreen()
  local n = 0
  for task in level:GetTasks() do
    local entry = LAYOUT.panel.entries[n + 1]
    if not entry then break end
    local text = CreateTextEntityWOLocalization(FONT, GetString(task:GetTextSingular()) .. " (" ..
                                                task:GetNumberOfObjects() .. ")")
    text:AttachTo(self.screen)
    text:SetTextAlignment(0)
    text:SetScale(LAYOUT.panel.scale)
    text:SetXY(entry.x, entry.y)
    text:SetZ(1)
    text:SetColor(LAYOUT.panel.colour)
    self.texts[#self.texts + 1] = text
    n = n + 1
  end
end

LevelKit.Answer(PanelScreen, LevelKit.SCREEN_CALLBACKS)
