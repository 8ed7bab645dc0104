-- The hidden-object scene of the speed table (bench/speed/rows_scene.py) drawn by
-- LÖVE as a game made with it would draw it: the scene file the table writes for
-- the floor (the format is in bench/floor/SceneFloor.cpp) read with plain Lua,
-- each item drawn into a canvas of the logical screen's size, the canvas scaled
-- into the full-screen window once; or (LUMARIS_LOVE_CANVAS=0) each item drawn
-- straight into the window through a scaling transform, at the desktop's size,
-- as the engine draws its desktop-scaled mode. Particles are LÖVE's particle systems set
-- from the same record, the movie LÖVE's video (decoded on its own thread, on
-- real time), the texts the font sheet's glyphs.
--
-- The environment says what to do: LUMARIS_LOVE_SCENE (the scene file),
-- LUMARIS_LOVE_FRAMES, LUMARIS_LOVE_WARMUP and LUMARIS_LOVE_CANVAS. Prints what the floor prints:
-- "frame-ms M" (the median time from one present to the next over the measured
-- frames), "frame-cpu-ms C" (the process's CPU time per measured frame) and
-- "frame-times T1 T2 ...".
local STEP = 1 / 60

local function readFile(path)
  local f = assert(io.open(path, "rb"), "cannot read " .. path)
  local data = f:read("*a")
  f:close()
  return data
end

local function words(line)
  local w = {}
  for word in line:gmatch("%S+") do w[#w + 1] = word end
  return w
end

local function argb(text)
  local v = tonumber(text)
  local a, r = math.floor(v / 16777216) % 256, math.floor(v / 65536) % 256
  local g, b = math.floor(v / 256) % 256, v % 256
  return { r / 255, g / 255, b / 255, a / 255 }
end

local function parseFont(path)
  local font = { glyphs = {}, lineHeight = 0 }
  for line in readFile(path):gmatch("[^\r\n]+") do
    local kind = line:match("^(%S+)")
    local v = {}
    for k, n in line:gmatch("(%w+)=(%-?%d+)") do v[k] = tonumber(n) end
    if kind == "common" then font.lineHeight = v.lineHeight end
    if kind == "char" then font.glyphs[v.id] = v end
  end
  return font
end

-- The particle record (128 bytes; the fields SceneFloor.cpp reads) as a LÖVE system.
local function particles(image, path, x, y)
  local r = readFile(path)
  local f = function(at) return (love.data.unpack("<f", r, at + 1)) end
  local emission = love.data.unpack("<i4", r, 5)
  local ps = love.graphics.newParticleSystem(image, 500)
  ps:setEmissionRate(emission)
  ps:setParticleLifetime(f(12), f(16))
  ps:setDirection(f(20) - math.pi / 2)
  ps:setSpread(f(24))
  ps:setSpeed(f(32), f(36))
  ps:setLinearAcceleration(0, f(40), 0, f(44))
  ps:setRadialAcceleration(f(48), f(52))
  ps:setTangentialAcceleration(f(56), f(60))
  ps:setSizes(f(64), f(68))
  local c = {}
  for i = 0, 7 do
    local v = f(88 + 4 * i)
    c[#c + 1] = v < 0 and 1 or v
  end
  ps:setColors(unpack(c))
  ps:setEmissionArea("uniform", 2, 2)
  ps:setPosition(x, y)
  ps:start()
  return ps
end

local items, images, systems, fonts = {}, {}, {}, {}
local screenW, screenH, video
local canvas

local function load(file)
  local folder = file:match("^(.*/)") or ""
  local path = function(name) return name:sub(1, 1) == "/" and name or folder .. name end
  for line in readFile(file):gmatch("[^\r\n]+") do
    local w = words(line)
    local kind = w[1]
    if kind == nil or kind:sub(1, 1) == "#" then
    elseif kind == "screen" then
      screenW, screenH = tonumber(w[2]), tonumber(w[3])
    elseif kind == "texture" then
      local data = love.filesystem.newFileData(readFile(path(w[3])), w[3])
      images[w[2]] = love.graphics.newImage(data)
    elseif kind == "quad" then
      local image = images[w[2]]
      items[#items + 1] = { kind = "quad", image = image, x = tonumber(w[3]), y = tonumber(w[4]),
        sx = tonumber(w[5]) / image:getWidth(), sy = tonumber(w[6]) / image:getHeight(),
        angle = math.rad(tonumber(w[7])), colour = argb(w[8]), blend = w[9] == "add" and "add" or "alpha" }
    elseif kind == "particles" then
      local ps = particles(images[w[2]], path(w[3]), tonumber(w[4]), tonumber(w[5]))
      systems[#systems + 1] = ps
      items[#items + 1] = { kind = "particles", system = ps }
    elseif kind == "video" then
      love.filesystem.write("scene.ogv", readFile(path(w[2])))
      video = love.graphics.newVideo("scene.ogv", { audio = false })
      video:play()
      items[#items + 1] = { kind = "video", x = tonumber(w[3]) - video:getWidth() / 2,
        y = tonumber(w[4]) - video:getHeight() / 2 }
    elseif kind == "text" then
      local page = images[w[2]]
      fonts[w[3]] = fonts[w[3]] or parseFont(path(w[3]))
      local font, x, y, scale = fonts[w[3]], tonumber(w[4]), tonumber(w[5]), tonumber(w[6])
      local text = line:match("^%s*text%s+%S+%s+%S+%s+%S+%s+%S+%s+%S+%s+%S+%s+(.*)$")
      local glyphs, pen, top = {}, 0, y - font.lineHeight * scale / 2
      for i = 1, #text do
        local g = font.glyphs[text:byte(i)]
        if g then
          if g.width > 0 and g.height > 0 then
            glyphs[#glyphs + 1] = { quad = love.graphics.newQuad(g.x, g.y, g.width, g.height, page:getDimensions()),
              x = x + (pen + g.xoffset) * scale, y = top + g.yoffset * scale }
          end
          pen = pen + g.xadvance
        end
      end
      items[#items + 1] = { kind = "text", image = page, glyphs = glyphs, scale = scale, colour = argb(w[7]) }
    else
      error("a line the scene file does not know: " .. line)
    end
  end
  if os.getenv("LUMARIS_LOVE_CANVAS") ~= "0" then canvas = love.graphics.newCanvas(screenW, screenH) end
end

local function update(dt)
  for _, ps in ipairs(systems) do ps:update(dt) end
  if video and not video:isPlaying() then
    video:rewind()
    video:play()
  end
end

local function drawItems()
  for _, item in ipairs(items) do
    if item.kind == "quad" then
      love.graphics.setBlendMode(item.blend)
      love.graphics.setColor(item.colour)
      love.graphics.draw(item.image, item.x, item.y, item.angle, item.sx, item.sy,
        item.image:getWidth() / 2, item.image:getHeight() / 2)
    elseif item.kind == "particles" then
      love.graphics.setBlendMode("add")
      love.graphics.setColor(1, 1, 1, 1)
      love.graphics.draw(item.system)
    elseif item.kind == "video" then
      love.graphics.setBlendMode("alpha")
      love.graphics.setColor(1, 1, 1, 1)
      love.graphics.draw(video, item.x, item.y)
    else
      love.graphics.setBlendMode("alpha")
      love.graphics.setColor(item.colour)
      for _, g in ipairs(item.glyphs) do
        love.graphics.draw(item.image, g.quad, g.x, g.y, 0, item.scale, item.scale)
      end
    end
  end
end

local function draw()
  local ww, wh = love.graphics.getDimensions()
  local scale = math.min(ww / screenW, wh / screenH)
  if not canvas then
    -- At the desktop's size: the logical screen scaled and centred by the
    -- transform, every item drawn into the window itself.
    love.graphics.clear(0, 0, 0, 1)
    love.graphics.push()
    love.graphics.translate((ww - screenW * scale) / 2, (wh - screenH * scale) / 2)
    love.graphics.scale(scale, scale)
    drawItems()
    love.graphics.pop()
    return
  end
  love.graphics.setCanvas(canvas)
  love.graphics.clear(0, 0, 0, 1)
  drawItems()
  love.graphics.setCanvas()
  love.graphics.clear(0, 0, 0, 1)
  love.graphics.setBlendMode("alpha", "premultiplied")
  love.graphics.setColor(1, 1, 1, 1)
  love.graphics.draw(canvas, (ww - screenW * scale) / 2, (wh - screenH * scale) / 2, 0, scale, scale)
end

function love.run()
  load(assert(os.getenv("LUMARIS_LOVE_SCENE"), "LUMARIS_LOVE_SCENE names no scene file"))
  local frames = tonumber(os.getenv("LUMARIS_LOVE_FRAMES") or "900")
  local warmup = tonumber(os.getenv("LUMARIS_LOVE_WARMUP") or "100")
  local times, last, cpuStart = {}, love.timer.getTime(), 0
  local f = 0
  return function()
    love.event.pump()
    for name in love.event.poll() do
      if name == "quit" then return 1 end
    end
    update(STEP)
    draw()
    love.graphics.present()
    local now = love.timer.getTime()
    if f >= warmup then times[#times + 1] = (now - last) * 1000 end
    if f == warmup - 1 then cpuStart = os.clock() end
    last = now
    f = f + 1
    if f < warmup + frames then return nil end
    local cpu = (os.clock() - cpuStart) * 1000 / #times
    local sorted = {}
    for i, t in ipairs(times) do sorted[i] = t end
    table.sort(sorted)
    local n = #sorted
    local median = n % 2 == 1 and sorted[(n + 1) / 2] or (sorted[n / 2] + sorted[n / 2 + 1]) / 2
    local out = { string.format("frame-ms %.4f", median), string.format("frame-cpu-ms %.4f", cpu) }
    local list = {}
    for i, t in ipairs(times) do list[i] = string.format("%.3f", t) end
    out[#out + 1] = "frame-times " .. table.concat(list, " ")
    io.stdout:write(table.concat(out, "\n") .. "\n")
    io.stdout:flush()
    return 0
  end
end
