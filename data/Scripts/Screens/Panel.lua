-- The task panel of a level: a strip along the bottom of the screen that lists
-- the level's tasks (their texts from the text table, with the number of
-- objects still to find when more than one is left) and puts a tick beside each
-- finished one. Every level screen makes it (class "CPanel") and calls
-- "OnSceneStart" once its level script has added the tasks; the level calls
-- Refresh when a found object has landed on the panel.

local TEX = "data/Texture/Level/"
local FONT = "data/Font/comics.fnt"
local TOP = SCR_H - 120                 -- the strip's top edge
local COLUMNS, ROWS = 2, 4
local COLUMN_X = { 24, 364 }            -- a column's tick centre
local ROW_Y = { TOP + 28, TOP + 52, TOP + 76, TOP + 100 }
local TEXT_SCALE = 0.42
local TODO, DONE = "0xFFF4E4C0", "0xFF8FD08F"

PanelScreen = {}
PanelScreen.__index = PanelScreen

-- The class function the level screen calls: (class name, the panel screen).
function CPanel(className, screen)
  local panel = setmetatable({ screen = screen, entries = {}, order = {} }, PanelScreen)
  -- Pictures of the panel are objects of its screen, so the play field under
  -- the strip is never hit through it.
  screen:SetZ(2)
  screen:CreateObject("PanelStrip", LevelKit.Picture(TEX .. "panel.png", SCR_W, 120), SCR_W / 2, TOP + 60, 0, 0,
                      1, 1)
  return panel
end

-- The level whose tasks the panel shows.
local function Level()
  return play_field:GetLevelScreen()
end

function PanelScreen:OnSceneStart()
  local level = Level()
  local n = 0
  for task in level:GetTasks() do
    if n >= COLUMNS * ROWS then break end
    local column, row = math.floor(n / ROWS) + 1, n % ROWS + 1
    local id = task:GetTextSingular()
    local x, y = COLUMN_X[column], ROW_Y[row]
    local mark = self.screen:CreateObject("Tick_" .. id, LevelKit.Picture(TEX .. "tick.png", 28, 28), x, y, 1, 0,
                                          0.8, 0.8)
    local text = CreateTextEntityWOLocalization(FONT, "")
    text:AttachTo(self.screen)
    text:SetTextAlignment(0)
    text:SetScale(TEXT_SCALE)
    text:SetXY(x + 20, y)
    text:SetZ(1)
    self.entries[id] = { task = task, tick = mark, text = text, x = x, y = y }
    self.order[#self.order + 1] = id
    n = n + 1
  end
  self:Refresh()
end

-- Where an object of the task with this text id lands (screen pixels).
function PanelScreen:EntryPosition(id)
  local entry = self.entries[id]
  if not entry then return SCR_W / 2, TOP + 60 end
  return entry.x, entry.y
end

function PanelScreen:IsDone(id)
  local entry = self.entries[id]
  return entry ~= nil and entry.task:GetNumberOfObjects() == 0 and
         entry.task:GetNumberOfObjectsWithFindAnimationPlaying() == 0
end

function PanelScreen:Refresh()
  for _, id in ipairs(self.order) do
    local entry = self.entries[id]
    local left = entry.task:GetNumberOfObjects() + entry.task:GetNumberOfObjectsWithFindAnimationPlaying()
    local caption = GetString(id)
    if left > 1 then caption = caption .. " (" .. left .. ")" end
    entry.text:SetText(caption)
    local done = self:IsDone(id)
    entry.text:SetColor(done and DONE or TODO)
    if done then entry.tick:Show() else entry.tick:Hide() end
  end
end

LevelKit.Answer(PanelScreen, LevelKit.SCREEN_CALLBACKS)
