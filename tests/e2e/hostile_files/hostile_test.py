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
            binary font, a text font declaring 60000 pages, a 1 MB line in the
            text table
  repeats   a resource script that includes itself 290,000 times, each on a
            line of its own, after 50 times on its first line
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


def make_game(case, game):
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
        write(game, "data/Font/absurd.fnt", "info face=x size=12\ncommon lineHeight=30000 base=30000 "
                                            "scaleW=65535 scaleH=65535 pages=60000 packed=0\n")
        write(game, "data/Texts/strings.txt", '[LUXSTRINGTABLE]\nFIRST="one"\nLONG="' + "w" * (1 << 20) + '"\n')
        # The text table is read while the game starts (the check of its end follows).
        init.insert(0, 'SetStringTable("data\\\\Texts\\\\strings.txt")')
        init += ['  CreateTextEntityWOLocalization("data/Font/cut.fnt", "x"):SetXY(100, 100)',
                 '  CreateTextEntityWOLocalization("data/Font/absurd.fnt", "x"):SetXY(100, 100)',
                 # Display text that looks like a format, bytes that are not UTF-8, a cut tag.
                 '  CreateTextEntityWOLocalization("SystemFont", "%s%n%x%s%n \\255\\254 <color:zz"):SetXY(100, 100)']
    elif case == "repeats":
        # About 9 MB; before, each include was a row of app.log (29 MB in all).
        include = "Include data\\Resource\\main.res"
        res = (include + " ") * 50 + "\n" + (include + "\n") * 290000
    else:
        raise SystemExit("unknown case " + case)
    write(game, "data/Resource/main.res", res)
    write(game, "data/Scripts/Constants.lua", "IS_COLLECTORS_EDITION = false\n")
    write(game, "data/Scripts/GameInit.lua", "\n".join(init + ["end", ""]))


def main():
    case = sys.argv[1]
    runner, here, work = (os.path.abspath(p) for p in sys.argv[2:5])
    game = os.path.join(work, "game")
    shutil.rmtree(work, ignore_errors=True)
    make_game(case, game)
    save = os.path.join(work, "save")
    env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy")
    cmd = [runner, "--game", game, "--frames", "10", "--shot", "9:last.bmp", "--save-root", save, "--fresh",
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
    if peak_mb > MAX_RSS_MB:
        failures.append("the run used %d MB, more than %d MB" % (peak_mb, MAX_RSS_MB))
    for root, _, files in os.walk(save):
        for f in files:
            if f in ("app.log", "Log.html") and os.path.getsize(os.path.join(root, f)) > MAX_LOG_BYTES:
                failures.append("%s grew to %d bytes" % (f, os.path.getsize(os.path.join(root, f))))
    for f in failures:
        print("FAILED: " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
