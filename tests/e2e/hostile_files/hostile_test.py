#!/usr/bin/env python3
"""Runs the real game (the runner, headless) on a game folder made of hostile
files, generated here at test time, and checks that the game logs one clear row
for each and keeps running, in bounded time and memory.

  hostile_test.py CASE RUNNER TEST_FOLDER WORK_FOLDER

Cases (each has its expectation file expect_<case>.txt beside this script):
  pack      a 260-byte resource pack whose entry declares 4 GB
  include   a resource script that starts a chain of includes 20,000 deep
  picture   a PNG whose header declares 60000 x 60000 pixels, named by 17
            sprites and asked for 17 times through the resource manager
  texts     a garbage app.ini, garbage bytes in the resource script, a cut-off
            binary font, the sample's text font cut to 150 bytes and to a third,
            a text font declaring 60000 pages, a 1 MB line in the text table
  sound     garbage named as a sound, the sample's music with bytes of its
            middle overwritten, loaded whole and streamed, and the sample's voice
            whose header declares 2^36 - 1 frames
  movie     a 48 KB movie of 2,700 tiny frames whose header declares 4096 x 4096
            pixels, played as a movie and as videos, and the same packets
            declared 2048 x 2048 (the largest frame allowed) played through
            both for 60 frames
  repeats   a resource script that includes itself 290,000 times, each on a
            line of its own, after 50 times on its first line
  scripts   a crafted binary Lua chunk (made by the game's own script) given
            to every way scripts load code, run as a screen's script file and
            as a timed chunk; source text (behind a first line '#', and the
            game's own GameInit.lua behind a byte order mark too) still loads
"""
import os
import resource
import shutil
import struct
import subprocess
import sys
import zlib

# Bounds for the whole run: a normal run of the sample game peaks near 150 MB.
MAX_RSS_MB = 1024
MAX_LOG_BYTES = 256 * 1024
HANG_SECONDS = 300  # only a hung game reaches this
FRAMES = {"movie": 60, "sound": 30}  # frames each case runs (10 unless named here)
# Tighter bounds for some cases: the 4096 x 4096 movie alone took 986 MB before
# it was refused from its header; the 2048 x 2048 one plays in about 300 MB.
CASE_MAX_RSS_MB = {"movie": 600}


def write(root, name, data):
    path = os.path.join(root, *name.split("/"))
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode())


def png_chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)


def huge_png():
    """About 300 bytes: the header says 60000 x 60000, the data holds one row."""
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", 60000, 60000, 8, 6, 0, 0, 0)) +
            png_chunk(b"IDAT", zlib.compress(b"\0" * (1 + 60000 * 4), 9)) + png_chunk(b"IEND", b""))


def lying_pack():
    """One deflated entry whose local and central headers declare 0xF0000000 bytes."""
    name = b"data/Texture/big.png"
    data = b"x" * 64
    comp = zlib.compressobj(9, zlib.DEFLATED, -15)
    packed = comp.compress(data) + comp.flush()
    crc = zlib.crc32(data) & 0xFFFFFFFF
    declared = 0xF0000000
    local = struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0, 8, 0, 0, crc, len(packed), declared, len(name), 0) + name
    central = struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, 0, 8, 0, 0, crc, len(packed), declared,
                          len(name), 0, 0, 0, 0, 0, 0) + name
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 1, 1, len(central), len(local) + len(packed), 0)
    return local + packed + central + end


def ogg_crc(data):
    """The Ogg page checksum (CRC-32, polynomial 0x04C11DB7, not reflected)."""
    crc = 0
    for b in data:
        crc ^= b << 24
        for _ in range(8):
            crc = ((crc << 1) ^ 0x04C11DB7) & 0xFFFFFFFF if crc & 0x80000000 else (crc << 1) & 0xFFFFFFFF
    return crc


def declare_size(movie, width, height):
    """The movie with its Theora header declaring another frame and picture size
    (the packets stay those of the smaller frame), its page checksum set again."""
    d = bytearray(movie)
    at = 0
    while at + 27 <= len(d):
        header = 27 + d[at + 26]
        body = at + header
        size = sum(d[at + 27:body])
        if d[body:body + 7] == b"\x80theora":
            d[body + 10:body + 14] = struct.pack(">HH", (width + 15) // 16, (height + 15) // 16)
            d[body + 14:body + 20] = struct.pack(">I", width)[1:] + struct.pack(">I", height)[1:]
            d[body + 20:body + 22] = b"\0\0"
            d[at + 22:at + 26] = b"\0\0\0\0"
            d[at + 22:at + 26] = struct.pack("<I", ogg_crc(d[at:body + size]))
        at = body + size
    return bytes(d)


def make_game(case, game, tools, source):
    init = ["function InitResources() end", "function StartApplication()",
            '  local b = CreateSpriteEntity()', '  b:SetSprite("")', '  b:SetTextureRect(Rect(0, 0, SCR_W, SCR_H))',
            '  b:SetHotSpot(0, 0)', '  b:SetColor(tonumber("0xFF204060"))']
    res = ""
    if case == "pack":
        pack = lying_pack()
        write(game, "data/Hostile.zip", pack)
        res = "Texture big { filename = data\\Texture\\big.png }\nSprite bigsprite { texture = big }\n"
        init += ['  assert(RunnerAttachPack("data\\\\Hostile.zip"))', '  CreateSpriteEntity():SetSprite("big")']
    elif case == "include":
        depth = 20000
        res = "Include data\\Resource\\chain\\c1.res\n"
        for i in range(1, depth + 1):
            write(game, "data/Resource/chain/c%d.res" % i,
                  "Texture t%d { }\nInclude data\\Resource\\chain\\c%d.res\n" % (i, i + 1))
    elif case == "picture":
        write(game, "data/Texture/huge.png", huge_png())
        res = "Texture huge { filename = data\\Texture\\huge.png }\n"
        res += "".join("Sprite s%d { texture = huge }\n" % i for i in range(1, 18))
        init += ['  for i = 1, 17 do CreateSpriteEntity():SetSprite("huge") end',
                 '  local seq = CreateCompositionSequence()', '  seq:AttachTo(b)',
                 '  for i = 1, 17 do seq:AddElement(CreateCompositionElement("data/Texture/huge.png")) end']
    elif case == "texts":
        write(game, "app.ini", b"\x89\x00\xff garbage \x1b[2J\n" + bytes(range(256)) + b"\n[SYSTEM]\nWindowed=1\n")
        res = b"\x01\x7f\xfe\xff" + b"z" * 5000 + b"\nTexture t { }\n"
        # A binary font cut off inside its common block.
        write(game, "data/Font/cut.fnt", b"BMF\x03\x01\x04\x00\x00\x00abcd\x02\x0f\x00\x00\x00\x10\x00")
        # The sample's own text font, cut short.
        with open(os.path.join(source, "data", "Font", "comics.fnt"), "rb") as f:
            comics = f.read()
        write(game, "data/Font/cut150.fnt", comics[:150])
        write(game, "data/Font/third.fnt", comics[:len(comics) // 3])
        write(game, "data/Font/absurd.fnt", "info face=x size=12\ncommon lineHeight=30000 base=30000 "
                                            "scaleW=65535 scaleH=65535 pages=60000 packed=0\n")
        write(game, "data/Texts/strings.txt", '[LUXSTRINGTABLE]\nFIRST="one"\nLONG="' + "w" * (1 << 20) + '"\n')
        # The text table is read while the game starts (the check of its end follows).
        init.insert(0, 'SetStringTable("data\\\\Texts\\\\strings.txt")')
        init += ['  CreateTextEntityWOLocalization("data/Font/cut.fnt", "x"):SetXY(100, 100)',
                 '  CreateTextEntityWOLocalization("data/Font/cut150.fnt", "x"):SetXY(100, 100)',
                 '  CreateTextEntityWOLocalization("data/Font/third.fnt", "x"):SetXY(100, 100)',
                 '  CreateTextEntityWOLocalization("data/Font/absurd.fnt", "x"):SetXY(100, 100)',
                 # Display text that looks like a format, bytes that are not UTF-8, a cut tag.
                 '  CreateTextEntityWOLocalization("SystemFont", "%s%n%x%s%n \\255\\254 <color:zz"):SetXY(100, 100)']
    elif case == "sound":
        def sample(name):
            with open(os.path.join(source, "data", "Sounds", name), "rb") as f:
                return bytearray(f.read())
        theme = sample("title_theme.ogg")
        for i in range(len(theme) // 3, len(theme) // 2):
            theme[i] = (i * 131 + 7) & 0xFF
        voice = sample("voice_welcome.flac")
        voice[8 + 13] |= 0x0F  # the low 36 bits of STREAMINFO's bytes 13-17: the frame count
        voice[8 + 14:8 + 18] = b"\xff\xff\xff\xff"
        write(game, "data/Sounds/garbage.wav", b"RIFF" + bytes(range(256)) * 8)
        write(game, "data/Sounds/theme.ogg", bytes(theme))
        write(game, "data/Sounds/voice.flac", bytes(voice))
        init += ['  assert(not LoadSound("garbage", "data/Sounds/garbage.wav"))',
                 '  assert(LoadSound("theme", "data/Sounds/theme.ogg"))',
                 '  assert(LoadMusic("theme", "data/Sounds/theme.ogg"))',
                 '  assert(LoadVoice("voice", "data/Sounds/voice.flac"))',
                 '  PlaySound("theme")', '  PlayMusic("theme", false)']
    elif case == "movie":
        small = os.path.join(os.path.dirname(game), "small.ogv")
        os.makedirs(os.path.dirname(small), exist_ok=True)
        subprocess.run([os.path.join(tools, "lumaris-make-movie"), small, "--size", "64x48", "--frames", "2700"],
                       check=True)
        with open(small, "rb") as f:
            movie = f.read()
        write(game, "data/Video/huge.ogv", declare_size(movie, 4096, 4096))
        write(game, "data/Video/big.ogv", declare_size(movie, 2048, 2048))
        init += ['  assert(CreateMovieEntity():PlayMovie("data/Video/huge.ogv", "") == 0)',
                 # A video refused is the creating call's error, with the same reason.
                 '  for _, create in ipairs({ CreateVideoEntity, CreateStreamVideoEntity }) do',
                 '    local ok, err = pcall(create, "data/Video/huge.ogv", "", false)',
                 '    assert(not ok and string.find(err, "data/Video/huge.ogv: its frame of 4096 x 4096", 1, true), err)',
                 '  end',
                 '  local m = CreateMovieEntity()',
                 '  m:SetScale(0.1)',
                 '  assert(m:PlayMovie("data/Video/big.ogv", "") == 1)',
                 '  local v = CreateVideoEntity("data/Video/big.ogv", "", false)',
                 '  v:SetScale(0.1)',
                 '  v:PlayVideo()']
    elif case == "repeats":
        # About 9 MB; before, each include was a row of app.log (29 MB in all).
        include = "Include data\\Resource\\main.res"
        res = (include + " ") * 50 + "\n" + (include + "\n") * 290000
    elif case == "scripts":
        # The game's own script makes the crafted chunk (the file says how).
        with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "crafted_chunk.lua")) as f:
            init.insert(0, f.read())
        init += ['  local f = io.open("data/Scripts/Crafted.lua", "wb")', '  f:write(CRAFTED)', '  f:close()',
                 '  package.path = "data/Scripts/?.lua"',
                 '  local i = 0',
                 '  local loads = {',
                 '    {"loadstring", function() return loadstring(CRAFTED) end},',
                 '    {"load", function() return load(function() i = i + 1; return CRAFTED:sub(i, i) end) end},',
                 '    {"loadfile", function() return loadfile("data/Scripts/Crafted.lua") end},',
                 '    {"dofile", function() return pcall(dofile, "data/Scripts/Crafted.lua") end},',
                 '    {"require", function() return pcall(require, "Crafted") end},',
                 '    {"string.dump", function() return loadstring(string.dump(function() end)) end},',
                 # Lua's parser reads what follows an empty first piece: a syntax error.
                 '    {"load after an empty piece", function()',
                 '      local parts = {"", CRAFTED}; local n = 0',
                 '      return load(function() n = n + 1; return parts[n] end) end},',
                 '  }',
                 '  for _, l in ipairs(loads) do',
                 '    local chunk, err = l[2]()',
                 '    if type(chunk) == "function" then chunk() end',
                 '    Log(l[1] .. ": " .. tostring(err))',
                 '  end',
                 # What the engine runs: a screen's script file, a timed chunk.
                 '  CreateScriptedScreen("data/Scripts/Crafted.lua", "CCrafted")',
                 '  GTimerDoString(CRAFTED, 0)',
                 # Source text still loads on every way, after a first line '#'.
                 '  local parts, n = {"", "return ", "\'load\'"}, 0',
                 '  Log(table.concat({loadstring("return \'loadstring\'")(),',
                 '                    load(function() n = n + 1; return parts[n] end)(),',
                 '                    loadfile("data/Scripts/Text.lua")(), dofile("data/Scripts/Text.lua"),',
                 '                    require("Text")}, " "))',
                 '  Log("went on")']
        write(game, "data/Scripts/Text.lua", "#!/usr/bin/env lua\nreturn 'file'\n")
    else:
        raise SystemExit("unknown case " + case)
    write(game, "data/Resource/main.res", res)
    write(game, "data/Scripts/Constants.lua", "IS_COLLECTORS_EDITION = false\n")
    # The scripts case's own file starts as an editor on Windows may write it.
    head = "\ufeff#!/usr/bin/env lua\n" if case == "scripts" else ""
    write(game, "data/Scripts/GameInit.lua", head + "\n".join(init + ["end", ""]))


def main():
    case = sys.argv[1]
    runner, here, work = (os.path.abspath(p) for p in sys.argv[2:5])
    game = os.path.join(work, "game")
    shutil.rmtree(work, ignore_errors=True)
    make_game(case, game, os.path.dirname(runner), os.path.join(here, "..", "..", ".."))
    save = os.path.join(work, "save")
    env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy")
    frames = FRAMES.get(case, 10)
    cmd = [runner, "--game", game, "--frames", str(frames), "--shot", "%d:last.bmp" % (frames - 1), "--save-root", save,
           "--fresh",
           "--expect", os.path.join(here, "expect_%s.txt" % case)]
    try:
        rc = subprocess.run(cmd, cwd=work, env=env, timeout=HANG_SECONDS).returncode
    except subprocess.TimeoutExpired:
        print("FAILED: the game hung on the hostile files")
        return 1
    peak_mb = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss // 1024
    print("peak memory of the run: %d MB" % peak_mb)
    failures = []
    if rc != 0:
        failures.append("the runner ended with %d (3: an expectation failed)" % rc)
    max_mb = CASE_MAX_RSS_MB.get(case, MAX_RSS_MB)
    if peak_mb > max_mb:
        failures.append("the run used %d MB, more than %d MB" % (peak_mb, max_mb))
    for root, _, files in os.walk(save):
        for f in files:
            if f in ("app.log", "Log.html") and os.path.getsize(os.path.join(root, f)) > MAX_LOG_BYTES:
                failures.append("%s grew to %d bytes" % (f, os.path.getsize(os.path.join(root, f))))
    for f in failures:
        print("FAILED: " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
