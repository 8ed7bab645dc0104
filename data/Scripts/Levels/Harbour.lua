-- The sample game's hidden-object level: a harbour at dusk with ten things to
-- find for eight tasks. A click on a listed thing finds it: it flies to its
-- task on the panel. The key on the beach goes into the inventory; used on the
-- chest it opens it, and the pearl inside can be found. A crate falls onto the
-- pier and can be dragged about with the mouse. Finds are kept in the player's
-- game state, so a level left through "Menu" comes back as it was. When all is
-- found the level ends and the title comes back.
--
-- "load_level" runs this file; the level screen calls the global function
-- Harbour(name) for the level's script object, and calls it back by name.

local TEX = "data/Texture/Level/"
local LAYER = 50          -- the level screen and all on it
local FLIGHT = 1.0        -- seconds from the find to the panel
local TAG = "Harbour"     -- the level's tag in the player's game state
local LEFT_BUTTON = 1
local KEYS_SCREEN_POSITION = 1
local TRACK_X, TRACK_Y, TRACK_SCALE = 1, 2, 5

-- The things to find: name, picture (file, w, h), place (x, y, depth, angle in degrees).
local THINGS = {
  { "anchor", "anchor", 72, 88, 128, 452, 0.30, -12 },
  { "starfish", "starfish", 72, 72, 452, 606, 0.40, 15 },
  { "bottle", "bottle", 40, 96, 262, 418, 0.30, 70 },
  { "shell_1", "shell", 64, 56, 318, 618, 0.50, 0 },
  { "shell_2", "shell", 64, 56, 700, 612, 0.50, -20 },
  { "shell_3", "shell", 64, 56, 880, 444, 0.50, 10 },
  { "compass", "compass", 68, 68, 720, 438, 0.45, 0 },
  { "fish", "fish", 88, 48, 430, 370, 0.30, -8 },
  { "feather", "feather", 40, 96, 214, 140, 0.20, 40 },
  { "pearl", "pearl", 36, 36, 560, 576, 0.62, 0 },
}

-- The tasks: text key (data/Texts/strings.txt) and the things it lists.
local TASKS = {
  { "TASK_ANCHOR", { "anchor" } },
  { "TASK_STARFISH", { "starfish" } },
  { "TASK_BOTTLE", { "bottle" } },
  { "TASK_SHELLS", { "shell_1", "shell_2", "shell_3" } },
  { "TASK_COMPASS", { "compass" } },
  { "TASK_FISH", { "fish" } },
  { "TASK_FEATHER", { "feather" } },
  { "TASK_PEARL", { "pearl" } },
}

local CHEST_X, CHEST_Y = 560, 596
local KEY_X, KEY_Y = 904, 626
local CRATE_X, CRATE_Y = 800, 60
local DRAG_FORCE = 200000
local MENU_X, MENU_Y, MENU_Y_EDITING = SCR_W - 90, 34, 176

HarbourLevel = {}
HarbourLevel.__index = HarbourLevel

-- The additional logic of finds: the flight to the panel and the end of the level.
HarbourFinds = {}
HarbourFinds.__index = HarbourFinds

local function Trace(text)
  Log("level: " .. text)
end

-- The level's saved state, in the current player's game state (nil without a player).
local function State()
  local player = GM:GetCurrPlayer()
  return player and player.gameState
end

local function Saved(name)
  local state = State()
  local values = {}
  if state and state:HasState(name, TAG) then
    local record = state:GetState(name, TAG)
    for i = 0, record:GetSize() - 1 do values[record:Get(i)] = true end
  end
  return values
end

local function Save(name, value)
  local state = State()
  if state then state:AddState(name, value, TAG) end
end

-- The global function the level screen calls for its script object.
function Harbour(name)
  local level = setmetatable({ name = name, screen = play_field:GetLevelScreen(), found = Saved("Found") },
                             HarbourLevel)
  level.finds = setmetatable({ level = level }, HarbourFinds)
  level:Build()
  HarbourLevel.current = level
  LevelKit.current = level
  return level
end

function HarbourLevel:Build()
  local screen = self.screen
  screen:SetLayer(LAYER)
  screen:CreateObject("Background", LevelKit.Picture(TEX .. "background.jpg", SCR_W, SCR_H), SCR_W / 2, SCR_H / 2,
                      -1, 0, 1, 1)
  for _, t in ipairs(THINGS) do
    local name, file, w, h, x, y, z, angle = unpack(t)
    if not self.found[name] then
      play_field:CreateObject(name, LevelKit.Picture(TEX .. file .. ".png", w, h), x, y, z, angle, 1, 1)
    end
  end
  for _, t in ipairs(TASKS) do
    local task = CTask(t[1])
    for _, name in ipairs(t[2]) do
      if not self.found[name] then task:AddObject(name) end
    end
    screen:AddTask(task)
  end
  self:BuildChestAndKey()
  self:BuildCrate()
  local menu = CreateButton("buttonUp", "buttonOver", "buttonDown", "Menu", screen)
  menu:SetRect(0, 0, 200, 48)
  menu:UseRectAndTextureTestpoint(true)
  menu:AttachTo(screen)
  menu:SetXY(MENU_X, MENU_Y)
  menu:SetScale(0.7)
  menu:SetZ(5)
  menu:GetCaption():SetFont(ScreenKit.FONT)
  menu:SetTitle("Menu")
  self.menu = menu
end

-- The level editor's panel takes the top right corner (x 765 to 995, y 15 to
-- 145): the "Menu" button waits below it while the editor is open.
function HarbourLevel:OnEditor(shown)
  self.menu:SetXY(MENU_X, shown and MENU_Y_EDITING or MENU_Y)
end

-- The chest opens with the key; the pearl in it can be found once it is open.
function HarbourLevel:BuildChestAndKey()
  local opened = Saved("Chest").open
  local file = opened and "chest_open.png" or "chest_closed.png"
  play_field:CreateObject("chest", LevelKit.Picture(TEX .. file, 112, 96), CHEST_X, CHEST_Y, 0.6, 0, 1, 1)
  if play_field:HasObject("pearl") and not opened then
    play_field:GetObject("pearl"):Hide()
    play_field:IgnoreOnTestPoint("pearl")
  end
  local key = Saved("Key")
  if key.taken and not opened then
    self:Inventory():Add("key", TEX .. "key.png", 80, 36)
  elseif not key.taken then
    play_field:CreateObject("key", LevelKit.Picture(TEX .. "key.png", 80, 36), KEY_X, KEY_Y, 0.55, -25, 1, 1)
        :AddParticleSystem("data\\Particles\\glint.psi", "sparkSprite", true)  -- glints wander over the key
  end
end

-- A crate that falls onto the pier; it stays on the beach, the pier and the screen.
-- The world's units are 20 pixels, so the crate falls at 800 pixels per second
-- squared and is not held back by the world's speed limit per step.
function HarbourLevel:BuildCrate()
  SetWorldScale(20)
  SetGravity(0, 40)
  local crate = play_field:CreateObject("crate", LevelKit.Picture(TEX .. "crate.png", 64, 64), CRATE_X, CRATE_Y,
                                        0.5, 0, 1, 1)
  crate:RegisterPhysicsObject()
  crate:SetAsBox()
  local body = crate:GetPhysicsObject()
  body:SetFriction(0.6)
  body:SetActive(true)
  CreateEdge(560, 470, SCR_W, 470)            -- the pier's top
  CreateEdge(0, 644, SCR_W, 644)              -- the beach, just above the panel
  CreateEdge(0, 0, 0, 644)
  CreateEdge(SCR_W, 0, SCR_W, 644)
end

function HarbourLevel:Panel()
  return self.screen:GetPanel():GetAssociatedLuaObject()
end

function HarbourLevel:Inventory()
  return self.screen:GetInventory():GetAssociatedLuaObject()
end

function HarbourLevel:AllFound()
  for task in self.screen:GetTasks() do
    if task:GetNumberOfObjects() > 0 then return false end
  end
  return true
end

-- Callbacks of the level screen.

function HarbourLevel:OnDefaultLoaded()
  Trace("loaded")
  if self:AllFound() then self:OnDefaultAllItemsFound() end
end

function HarbourLevel:GetAdditionalLogic()
  return self.finds
end

function HarbourLevel:OnDefaultObjectReachPanel(object)
  Trace("landed " .. object:GetName())
end

function HarbourLevel:OnDefaultAllItemsFound()
  if self.ending then return end
  self.ending = true
  Trace("all found")
  -- A finished level starts afresh next time; the player's state counts how often it was finished.
  local state = State()
  if state then
    for _, name in ipairs({ "Found", "Chest", "Key" }) do state:RemoveState(name, TAG) end
    local finished = state:HasState("Finished", TAG) and tonumber(state:GetState("Finished", TAG):Get(0)) or 0
    state:SetState("Finished", tostring(finished + 1), TAG)
  end
  local text = CreateTextEntityWOLocalization(ScreenKit.FONT, GetString("LEVEL_DONE"))
  text:AttachTo(self.screen)
  text:SetXY(SCR_W / 2, 260)
  text:SetZ(10)
  text:SetColor("0xFFFFE080")
  -- On the play field's timer: it goes with the level, so a level left before
  -- then is never closed twice.
  TimerDoString("HarbourLevel.Close()", 1.5, play_field:GetTimer())
end

function HarbourLevel:OnDefaultButtonPress(name)
  Trace("button " .. name)
  if name == "Menu" then HarbourLevel.Close() end
end

function HarbourLevel:OnDefaultDestroy()
  Trace("destroyed")
  GetEngine():SetCursor("CursorDefault")
end

-- Leaves the current level for the title (once).
function HarbourLevel.Close()
  local level = HarbourLevel.current
  if not level then return end
  HarbourLevel.current = nil
  LevelKit.current = nil
  level.screen:DestroySelf()
  TitleScreen.Show()
end

-- Callbacks of the play field.

function HarbourLevel:OnObjectMouseDown(object, button)
  local name = object:GetName()
  if button ~= LEFT_BUTTON then return end
  if name == "crate" then
    self.dragging = object
    -- A firm hold: the crate keeps up with the mouse.
    local body = object:GetPhysicsObject()
    body:DragBody()
    body:SetDragForce(DRAG_FORCE)
    Trace("drag crate")
  elseif name == "key" then
    play_field:DeleteObject("key")
    self:Inventory():Add("key", TEX .. "key.png", 80, 36)
    Save("Key", "taken")
    Trace("picked key")
  elseif self.screen:IsTaskObject(name) and not self.found[name] then
    self.found[name] = true
    play_field:IgnoreOnTestPoint(name)
    Save("Found", name)
    Trace("found " .. name)
    play_field:OnObjectFound(object)
  else
    play_field:ShowWrongObjectEffect()
  end
end

function HarbourLevel:OnDefaultObjectMouseUp(object)
  if not self.dragging then return end
  self.dragging:GetPhysicsObject():DropBody()
  self.dragging = nil
  Trace("drop crate")
end

function HarbourLevel:OnDefaultToolApply(tool, object)
  if tool == "" or object == nil then
    self:Inventory():PutBack()
    return
  end
  Trace("tool " .. tool .. " on " .. object:GetName())
  if tool == "key" and object:GetName() == "chest" then
    object:ReplaceAnimation(LevelKit.Picture(TEX .. "chest_open.png", 112, 96))
    self:Inventory():Remove("key")
    Save("Chest", "open")
    if play_field:HasObject("pearl") then
      play_field:GetObject("pearl"):Show()
      play_field:DoNotIgnoreOnTestPoint("pearl")
    end
  end
end

function HarbourLevel:OnUpdateCursorOverObject(object)
  local active = object ~= nil and (self.screen:IsTaskObject(object:GetName()) or object:GetName() == "key" or
                                    object:GetName() == "crate")
  local cursor = active and "CursorActive" or "CursorDefault"
  if cursor ~= self.cursor then
    self.cursor = cursor
    GetEngine():SetCursor(cursor)
  end
end

function HarbourLevel:OnDefaultObjectFound(object)
  Trace("booked " .. object:GetName())
end

LevelKit.Answer(HarbourLevel, LevelKit.FIELD_CALLBACKS)

-- The additional logic.

-- The object flies in an arc to its task's entry on the panel, shrinking.
function HarbourFinds:CreateFlyAnim(object)
  local task = self.level.screen:GetTask(object:GetName())
  local x, y = self.level:Panel():EntryPosition(task:GetTextSingular())
  local sx, sy = object:GetScrX(), object:GetScrY()
  local flight = CreateAnimationEffector()
  flight:AttachTo(object)
  flight:SetKeysMode(KEYS_SCREEN_POSITION)
  flight:SetKey(TRACK_X, 0, sx)
  flight:SetKey(TRACK_X, FLIGHT, x)
  flight:SetKey(TRACK_Y, 0, sy)
  flight:SetKey(TRACK_Y, FLIGHT * 0.35, math.min(sy, y) - 80)
  flight:SetKey(TRACK_Y, FLIGHT, y)
  flight:SetKey(TRACK_SCALE, 0, 1)
  flight:SetKey(TRACK_SCALE, FLIGHT * 0.35, 1.3)
  flight:SetKey(TRACK_SCALE, FLIGHT, 0.3)
  flight:SetDestroysOnEnd(true)
  flight:Play()
  object:SetLayer(LAYER + 10)  -- above the panel while it flies
  Trace("fly " .. object:GetName())
  return FLIGHT
end

function HarbourFinds:IsAllTaskObjectsFound(object)
  return self.level:AllFound()
end

function HarbourFinds:OnLastItemFound(name)
  Trace("last item " .. name)
end

function HarbourFinds:OnObjectReachPanel(object)
  object:Hide()
  object:SetLayer(0)
  self.level:Panel():Refresh()
  Trace("reached panel " .. object:GetName())
end
