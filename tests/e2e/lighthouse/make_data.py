#!/usr/bin/env python3
"""Makes the data of "The Lighthouse Keeper", the small game of tests/e2e/lighthouse:
pictures, a bitmap font, a sound and a particle file, written into a game folder at
test time (nothing here is copied from elsewhere). Python's standard library only.

  make_data.py GAME_FOLDER

  data/Texture/*.png      the title and room backdrops, the Play button's three
                          states, the three things to find, the key and its
                          inventory icon, the chest (closed and open), the spark,
                          the cursor and the window's icon
  data/Font/pixel.fnt     a 5 x 7 pixel font drawn three times as large, in the text
  data/Font/pixel_0.png   form of the bitmap-font format, and its page
  data/Sounds/click.wav   a short click (22.05 kHz mono, 16-bit)
  data/Sounds/chime.wav   a chime for the chest
  data/Particles/sparkle.psi  golden sparks over the opened chest
"""
import math
import os
import struct
import sys
import wave
import zlib


def png(width, height, pixel):
    """A PNG of RGBA pixels; pixel(x, y) gives (r, g, b, a)."""
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(bytes(rows), 6)) + chunk(b"IEND", b""))


def png_rows(width, height, row_colour):
    """A PNG whose rows are each of one colour (quick for the backdrops)."""
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    rows = b"".join(b"\x00" + bytes(row_colour(y)) * width for y in range(height))
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows, 6)) + chunk(b"IEND", b""))


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(len(a)))


CLEAR = (0, 0, 0, 0)


def disc(cx, cy, r, colour):
    def pixel(x, y):
        return colour if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r else None
    return pixel


def box(x0, y0, x1, y1, colour):
    def pixel(x, y):
        return colour if x0 <= x < x1 and y0 <= y < y1 else None
    return pixel


def layered(*layers):
    """Later layers paint over earlier ones; outside every layer is transparent."""
    def pixel(x, y):
        for layer in reversed(layers):
            c = layer(x, y)
            if c is not None:
                return c
        return CLEAR
    return pixel


# The 5 x 7 glyphs, one string of 7 rows of 5 per character ('#' ink).
GLYPHS = {
    "A": ".###.#...##...#######...##...##...#", "B": "####.#...##...#####.#...##...#####.",
    "C": ".###.#...##....#....#....#...#.###.", "D": "####.#...##...##...##...##...#####.",
    "E": "######....#....####.#....#....#####", "F": "######....#....####.#....#....#....",
    "G": ".###.#...##....#.####...##...#.####", "H": "#...##...##...#######...##...##...#",
    "I": ".###...#....#....#....#....#...###.", "J": "..###...#....#....#....#.#..#..##..",
    "K": "#...##..#.#.#..##...#.#..#..#.#...#", "L": "#....#....#....#....#....#....#####",
    "M": "#...###.###.#.##...##...##...##...#", "N": "#...###..##.#.##..###...##...##...#",
    "O": ".###.#...##...##...##...##...#.###.", "P": "####.#...##...#####.#....#....#....",
    "Q": ".###.#...##...##...##.#.##..#..##.#", "R": "####.#...##...#####.#.#..#..#.#...#",
    "S": ".#####....#.....###.....#....#####.",
    "T": "#####..#....#....#....#....#....#..", "U": "#...##...##...##...##...##...#.###.",
    "V": "#...##...##...##...##...#.#.#...#..", "W": "#...##...##...##.#.##.#.###.###...#",
    "X": "#...##...#.#.#...#...#.#.#...##...#", "Y": "#...##...#.#.#...#....#....#....#..",
    "Z": "#####....#...#...#...#...#....#####",
    "0": ".###.#...##..###.#.###..##...#.###.", "1": "..#...##....#....#....#....#...###.",
    "2": ".###.#...#....#...#...#...#...#####", "3": "#####...#...#.....#.....##...#.###.",
    "4": "...#...##..#.#.#..#.#####...#....#.", "5": "######....####.....#....##...#.###.",
    "6": "..##..#...#....####.#...##...#.###.", "7": "#####....#...#...#...#....#....#...",
    "8": ".###.#...##...#.###.#...##...#.###.", "9": ".###.#...##...#.####....#...#..##..",
    ".": "...............................##..", ",": "..........................##...#...",
    "!": "..#....#....#....#....#.........#..", "?": ".###.#...#....#...#...#.........#..",
    ":": ".....##...##.........##...##.......", "'": "..#....#...#.......................",
    "-": "................###................", "/": "....#....#...#...#...#...#....#....",
    "%": "##...##..#...#...#...#...#..##...##",
}
SCALE = 3
CELL_W, CELL_H = 5 * SCALE + 1, 7 * SCALE + 1
PAGE = 256


def make_font(folder):
    chars = sorted(GLYPHS)
    place = {c: ((i % (PAGE // CELL_W)) * CELL_W, (i // (PAGE // CELL_W)) * CELL_H) for i, c in enumerate(chars)}
    ink = {}
    for c, (px, py) in place.items():
        rows = GLYPHS[c].ljust(35, ".")[:35]
        for gy in range(7):
            for gx in range(5):
                if rows[gy * 5 + gx] == "#":
                    for sy in range(SCALE):
                        for sx in range(SCALE):
                            ink[(px + gx * SCALE + sx, py + gy * SCALE + sy)] = True
    with open(os.path.join(folder, "pixel_0.png"), "wb") as f:
        f.write(png(PAGE, PAGE, lambda x, y: (255, 255, 255, 255) if (x, y) in ink else (255, 255, 255, 0)))
    lines = ['info face="Pixel" size=21 bold=0 italic=0 charset="" unicode=1 stretchH=100 smooth=0 aa=1 '
             'padding=0,0,0,0 spacing=1,1 outline=0',
             "common lineHeight=27 base=21 scaleW=%d scaleH=%d pages=1 packed=0" % (PAGE, PAGE),
             'page id=0 file="pixel_0.png"']
    entries = ["char id=32 x=0 y=0 width=0 height=0 xoffset=0 yoffset=0 xadvance=12 page=0 chnl=15"]
    for c in chars:
        x, y = place[c]
        codes = [ord(c)] + ([ord(c.lower())] if c.isalpha() else [])
        for code in codes:
            entries.append("char id=%d x=%d y=%d width=%d height=%d xoffset=0 yoffset=0 xadvance=%d page=0 chnl=15"
                           % (code, x, y, 5 * SCALE, 7 * SCALE, 5 * SCALE + SCALE))
    lines.append("chars count=%d" % len(entries))
    with open(os.path.join(folder, "pixel.fnt"), "w", newline="\n") as f:
        f.write("\n".join(lines + entries) + "\n")


def make_pictures(folder):
    def write(name, data):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)

    # Backdrops: the title's night sky, the lighthouse room's wooden walls and floor.
    write("title.png", png_rows(1024, 768, lambda y: mix((10, 20, 60, 255), (40, 90, 140, 255), y / 767)))
    write("room.png", png_rows(1024, 768, lambda y: (mix((90, 60, 40, 255), (120, 85, 55, 255), y / 449)
                                                    if y < 450 else mix((70, 45, 30, 255), (50, 32, 20, 255), (y - 450) / 317))))
    # The Play button: 240 x 80, darker when pressed, lighter under the mouse.
    for name, colour in (("button_up.png", (200, 140, 40, 255)), ("button_over.png", (240, 190, 80, 255)),
                         ("button_down.png", (150, 100, 20, 255))):
        write(name, png(240, 80, layered(box(0, 0, 240, 80, (60, 30, 10, 255)), box(4, 4, 236, 76, colour))))
    # The three things to find, each on a transparent ground (the hit test reads alpha).
    write("lantern.png", png(64, 96, layered(box(26, 0, 38, 10, (60, 60, 60, 255)), box(12, 10, 52, 86, (40, 40, 40, 255)),
                                             box(18, 18, 46, 78, (255, 220, 90, 255)), box(8, 86, 56, 96, (40, 40, 40, 255)))))
    write("map.png", png(112, 80, layered(box(0, 0, 112, 80, (230, 210, 160, 255)), box(20, 30, 60, 34, (160, 40, 30, 255)),
                                          box(60, 30, 64, 60, (160, 40, 30, 255)), disc(80, 60, 8, (160, 40, 30, 255)))))
    write("compass.png", png(80, 80, layered(disc(40, 40, 38, (180, 150, 60, 255)), disc(40, 40, 32, (240, 240, 230, 255)),
                                             box(37, 12, 43, 40, (200, 30, 30, 255)), box(37, 40, 43, 68, (30, 30, 30, 255)))))
    # The key (in the room and, smaller, in the inventory) and the chest.
    key = layered(disc(14, 16, 12, (230, 190, 40, 255)), disc(14, 16, 6, CLEAR),
                  box(24, 13, 60, 19, (230, 190, 40, 255)), box(48, 19, 53, 28, (230, 190, 40, 255)),
                  box(55, 19, 60, 26, (230, 190, 40, 255)))
    write("key.png", png(64, 32, key))
    write("key_icon.png", png(64, 32, key))
    write("chest_closed.png", png(160, 120, layered(box(0, 20, 160, 120, (110, 60, 25, 255)), box(0, 0, 160, 40, (130, 75, 30, 255)),
                                                    box(70, 34, 90, 60, (220, 190, 60, 255)))))
    write("chest_open.png", png(160, 120, layered(box(0, 50, 160, 120, (110, 60, 25, 255)), box(0, 0, 160, 20, (130, 75, 30, 255)),
                                                  box(10, 40, 150, 56, (255, 215, 80, 255)))))
    write("spark.png", png(32, 32, lambda x, y: (255, 255, 255, max(0, int(255 * (1 - math.hypot(x - 15.5, y - 15.5) / 15.5))))))
    write("cursor.png", png(32, 32, lambda x, y: (255, 255, 255, 255) if x <= y // 1 and x < 16 and y < 24 and x + y < 36 else CLEAR))
    write("Icon.png", png(32, 32, layered(disc(16, 16, 15, (255, 220, 90, 255)), box(13, 6, 19, 28, (60, 60, 60, 255)))))


def make_sounds(folder):
    rate = 22050

    def write(name, seconds, tone):
        frames = int(rate * seconds)
        samples = bytearray()
        for i in range(frames):
            t = i / rate
            samples += struct.pack("<h", int(32767 * 0.5 * tone(t) * math.exp(-t * 6 / seconds)))
        with wave.open(os.path.join(folder, name), "wb") as w:
            w.setnchannels(1)
            w.setsampwidth(2)
            w.setframerate(rate)
            w.writeframes(bytes(samples))
    write("click.wav", 0.08, lambda t: math.sin(2 * math.pi * 900 * t))
    write("chime.wav", 0.6, lambda t: 0.6 * math.sin(2 * math.pi * 880 * t) + 0.4 * math.sin(2 * math.pi * 1320 * t))


def make_particles(folder):
    # The 128-byte particle record, little-endian: sprite slot (unused), emission per
    # second, system lifetime (-1 for ever), particle lifetime min/max, direction,
    # spread, relative flag, speed min/max, gravity min/max, radial and tangential
    # acceleration min/max, size start/end/variation, spin start/end/variation,
    # start and end colour (r, g, b, a), colour and alpha variation.
    data = struct.pack("<Iiffffff", 0, 120, -1.0, 0.8, 1.4, 0.0, 0.9, 0.0)
    data = data[:28] + bytes([0, 0, 0, 0])
    data += struct.pack("<8f", 120.0, 220.0, 30.0, 60.0, 0.0, 0.0, -20.0, 20.0)
    data += struct.pack("<6f", 1.0, 0.4, 0.3, 0.0, 3.0, 1.0)
    data += struct.pack("<8f", 1.0, 0.9, 0.4, 1.0, 1.0, 0.5, 0.1, 0.0)
    data += struct.pack("<2f", 0.2, 0.0)
    assert len(data) == 128
    with open(os.path.join(folder, "sparkle.psi"), "wb") as f:
        f.write(data)


def main():
    game = sys.argv[1]
    folders = {}
    for kind in ("Texture", "Font", "Sounds", "Particles"):
        folders[kind] = os.path.join(game, "data", kind)
        os.makedirs(folders[kind], exist_ok=True)
    make_pictures(folders["Texture"])
    make_font(folders["Font"])
    make_sounds(folders["Sounds"])
    make_particles(folders["Particles"])


if __name__ == "__main__":
    main()
