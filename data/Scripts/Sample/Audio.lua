-- Sound in the sample game: title music from the start, the sea as an ambient
-- loop under the boat scene, a click on every mouse click, a spoken welcome a
-- moment after the start, and the music volume (the options' music setting of
-- the current player) on a slider at the top right (drag its knob or click its
-- track) and on + and -. The sounds
-- are made by tools/gen/make_sounds.py.

local VK_ADD, VK_SUBTRACT, VK_OEM_PLUS, VK_OEM_MINUS = 107, 109, 187, 189
local LEFT_BUTTON = 1

SampleAudio = {}

function SampleAudio.Load()
  local ok = LoadMusic("Title", "data\\Sounds\\title_theme.ogg")
  ok = LoadAmbientSound("Sea", "data\\Sounds\\sea_ambient.ogg") and ok
  ok = LoadSound("Click", "data\\Sounds\\click.wav") and ok
  ok = LoadVoice("Welcome", "data\\Sounds\\voice_welcome.flac") and ok
  if not ok then Log("sample audio: a sound could not be loaded") end
  return ok
end

-- The spoken line, once; its entity goes away with it.
function SampleAudio.SayWelcome()
  local voice = CreateVoiceEntity("Welcome")
  voice:PlaySound(false)
  SampleAudio.voice = voice
end

function SampleAudio.SetMusicVolume(v)
  v = math.max(0, math.min(1, v))
  SampleOptions.SetMusicVolume(v)
  if SampleAudio.slider then SampleAudio.slider:SetValue(v) end
  Log(string.format("music volume %.1f", v))
end

function SampleAudio.ChangeMusicVolume(delta)
  SampleAudio.SetMusicVolume(GM:GetMusicVolume() + delta)
end

-- The slider's action: its value is the music volume.
function SampleAudioMusicSlider()
  SampleAudio.SetMusicVolume(SampleAudio.slider:GetValue())
end

-- A strip of waves with a bright dot for the knob.
function SampleAudio.ShowSlider()
  local slider = Scene.Slider(nil, 240, 24, 24, nil, "SampleAudioMusicSlider")
  slider:SetXY(SCR_W - 136, 64)
  slider:SetBackgroundTexture("data/Texture/Sample/waves.png")
  slider:SetKnobTexture("data/Texture/Sample/spark.png")
  slider:SetValue(GM:GetMusicVolume())
  slider:SetActionSound("Click")
  SampleAudio.slider = slider
end

function SampleAudioPoll()
  if Input_KeyDown(LEFT_BUTTON) then PlaySound("Click") end
  if Input_KeyDown(VK_ADD) or Input_KeyDown(VK_OEM_PLUS) then SampleAudio.ChangeMusicVolume(0.1) end
  if Input_KeyDown(VK_SUBTRACT) or Input_KeyDown(VK_OEM_MINUS) then SampleAudio.ChangeMusicVolume(-0.1) end
  GTimerDoString("SampleAudioPoll()", 0)
end

local previousStart = StartApplication
function StartApplication()
  if previousStart then previousStart() end
  SampleAudio.Load()
  PlayMusic("Title", true)
  PlayAmbientSound("Sea", true)
  GTimerDoString("SampleAudio.SayWelcome()", 1.5)
  GTimerDoString("SampleAudioPoll()", 0)
  SampleAudio.ShowSlider()
  Scene.Text("SystemFont", SCR_W - 16, 100, 1, "music volume (+ / -)")
  Log("sample audio: music " .. GetCurrentMusicTrackName() .. ", ambient " .. GetCurrentAmbientSoundTrackName())
end
