-- Presses whose control stops taking input before the button is let go: its
-- screen hidden or destroyed by the control's own callbacks or by a chunk, a
-- control deeper in the screen, a button that disables itself while hidden, a
-- slider's drag, a check box, a text and a list box, a control whose parent is
-- stopped or that is made inactive; beside them a control that goes on taking
-- input, disabled, hidden or detached by its own press. Each case is a screen
-- of its own (made by Begin) with one control at (300, 300); input.txt
-- presses, releases and gives the control its input back, and Report logs
-- what the case's control did.
function InitResources() end

-- What each case does, and from where: the screen's button callbacks
-- ("press", "depress", "enter") or a chunk of input.txt ("chunk").
CASES = {
  press_hide = { control = "button", on = "press", does = "ScreenHide" },
  press_hide_click = { control = "button", on = "press", does = "ScreenHide" },
  press_destroy = { control = "button", on = "press", does = "ScreenDestroy" },
  depress_hide = { control = "button", on = "depress", does = "ScreenHide" },
  enter_hide = { control = "button", on = "enter", does = "ScreenHide" },
  press_disable = { control = "button", on = "press", does = "Disable" },
  press_hide_button = { control = "button", on = "press", does = "HideControl" },
  press_hide_button_click = { control = "button", on = "press", does = "HideControl" },
  press_detach = { control = "button", on = "press", does = "Detach" },
  nested_hide = { control = "button", nested = true, on = "chunk", does = "ScreenHide" },
  hidden_disabled = { control = "button", hiddenDisabled = true, on = "chunk", does = "HideControl" },
  slider_hide = { control = "slider", on = "chunk", does = "ScreenHide" },
  checkbox_hide = { control = "checkbox", on = "chunk", does = "ScreenHide" },
  text_hide = { control = "text", on = "chunk", does = "ScreenHide" },
  listbox_hide = { control = "listbox", on = "chunk", does = "ScreenHide" },
  parent_stop = { control = "button", nested = true, on = "chunk", does = "StopParent" },
  inactive = { control = "button", on = "chunk", does = "Deactivate" },
  slider_parent_stop = { control = "slider", nested = true, on = "chunk", does = "StopParent" },
}

COUNTS = {}
local function Count(what) COUNTS[what] = (COUNTS[what] or 0) + 1 end
function CaseAction() Count("action") end

-- A new screen for the case, made current; the one before it goes, and so does
-- its control (a detached one is not the screen's any more).
function Begin(name)
  if CONTROL then CONTROL:Destroy() end
  if SCREEN then
    SCREEN:SetFadeSpeedMultiplier(1000)
    SCREEN:ScreenDestroy()
  end
  CASE = CASES[name]
  CASE.name = name
  CASE.done = false
  COUNTS = {}
  SCREEN = CreateScriptedScreen("data/Scripts/Screens/Case.lua", "CCase")
  GM:SetCurrentScreen(SCREEN)
end

-- The case's deed, once.
function Do()
  if CASE.done then return end
  CASE.done = true
  CASE.actionsBefore = COUNTS.action or 0
  local deed = CASE.does
  if deed == "ScreenHide" then SCREEN:ScreenHide()
  elseif deed == "ScreenDestroy" then SCREEN:ScreenDestroy()
  elseif deed == "Disable" then CONTROL:SetEnabled(false)
  elseif deed == "HideControl" then CONTROL:Hide()
  elseif deed == "Detach" then CONTROL:Detach()
  elseif deed == "StopParent" then PARENT:Stop()
  elseif deed == "Deactivate" then CONTROL:SetActive(false)
  end
end

-- The control may take input again: the screen shown (a hidden control shown).
function Again()
  if CASE.does == "HideControl" and CASE.on == "chunk" then CONTROL:Show()
  elseif CASE.does == "StopParent" then PARENT:Go()
  elseif CASE.does == "Deactivate" then CONTROL:SetActive(true)
  else SCREEN:ScreenShow() end
end

function Report()
  local c = COUNTS
  local line = CASE.name .. ": press " .. (c.press or 0) .. ", depress " .. (c.depress or 0) ..
      ", actions after the deed " .. (c.action or 0) - (CASE.actionsBefore or 0)
  if CASE.control == "slider" then
    line = line .. ", value " .. string.format("%.2f", CONTROL:GetValue()) .. ", dragging " ..
        tostring(CONTROL:IsDragging())
  elseif CASE.control == "checkbox" then
    line = line .. ", state " .. CONTROL:GetState()
  elseif CASE.control == "listbox" then
    line = line .. ", clicked " .. (c.clicked or 0)
  elseif CASE.control == "button" then
    line = line .. ", drawn down " .. tostring(CONTROL:IsPressed())
  end
  Log(line)
end

function CountEvent(what) Count(what) end

function StartApplication() end
