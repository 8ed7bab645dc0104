-- The hidden-object scene of the speed table drawn by LÖVE, for comparison only
-- (bench/speed/rows_scene.py runs it when `love` is on the PATH; nothing else
-- needs it). Full screen at the desktop's size, no vertical sync, no sound.
function love.conf(t)
  t.identity = "lumaris-speed-scene"
  t.window.title = "scene"
  t.window.fullscreen = true
  -- Exclusive, as the engine's and the floor's windows: the "desktop" kind
  -- leaves the window at its first size (800x600) on an X server without a
  -- window manager, while LÖVE draws for the whole screen.
  t.window.fullscreentype = "exclusive"
  t.window.width = 0
  t.window.height = 0
  t.window.vsync = 0
  t.modules.audio = false
  t.modules.sound = false
  t.modules.joystick = false
  t.modules.physics = false
end
