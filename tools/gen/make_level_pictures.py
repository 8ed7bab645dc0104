#!/usr/bin/python3
"""Generates the pictures of the sample game's hidden-object level with Pillow,
into data/Texture/Level/:

  background.jpg        the harbour scene (1024 x 768): sky, sea, pier, beach
  anchor.png ... pearl.png
                        the findable objects, soft (anti-aliased) alpha edges
  chest_closed.png, chest_open.png
                        the chest the key opens (the pearl lies in it)
  key.png               the tool: lies on the beach, then sits in the inventory
  crate.png             a wooden crate that falls and can be dragged
  panel.png             the task panel along the bottom of the screen (1024 x 120)
  slot.png              an inventory slot
  tick.png              the mark of a finished task

Run from anywhere:  /usr/bin/python3 tools/gen/make_level_pictures.py
The output is deterministic for a given Pillow version.
"""
import math
import os

from PIL import Image, ImageDraw, ImageFilter

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BASE = os.path.join(ROOT, 'data', 'Texture', 'Level')
SS = 4  # objects are drawn this many times larger, then scaled down: soft edges


def save(img, name, **options):
    os.makedirs(BASE, exist_ok=True)
    img.save(os.path.join(BASE, name), **options)


def canvas(w, h):
    img = Image.new('RGBA', (w * SS, h * SS), (0, 0, 0, 0))
    return img, ImageDraw.Draw(img)


def finish(img, w, h):
    return img.resize((w, h), Image.LANCZOS)


def s(*values):
    """Scales picture coordinates to the supersampled canvas."""
    return tuple(v * SS for v in values)


def star_points(cx, cy, outer, inner, n=5, turn=-math.pi / 2):
    points = []
    for i in range(2 * n):
        r = outer if i % 2 == 0 else inner
        a = turn + i * math.pi / n
        points.append(((cx + r * math.cos(a)) * SS, (cy + r * math.sin(a)) * SS))
    return points


def anchor():
    img, d = canvas(72, 88)
    iron, dark = (70, 78, 90, 255), (40, 44, 52, 255)
    d.ellipse(s(26, 2, 46, 22), outline=iron, width=5 * SS)
    d.rectangle(s(32, 20, 40, 74), fill=iron)
    d.rectangle(s(16, 26, 56, 33), fill=iron)
    d.arc(s(6, 36, 66, 84), 20, 160, fill=iron, width=7 * SS)
    d.polygon([s(2, 56), s(14, 52), s(10, 66)], fill=dark)
    d.polygon([s(70, 56), s(58, 52), s(62, 66)], fill=dark)
    return finish(img, 72, 88)


def starfish():
    img, d = canvas(72, 72)
    d.polygon(star_points(36, 38, 34, 14), fill=(240, 120, 40, 255), outline=(190, 80, 20, 255))
    for i in range(5):
        a = -math.pi / 2 + i * 2 * math.pi / 5
        x, y = 36 + 18 * math.cos(a), 38 + 18 * math.sin(a)
        d.ellipse(s(x - 2, y - 2, x + 2, y + 2), fill=(255, 200, 140, 255))
    return finish(img, 72, 72)


def bottle():
    img, d = canvas(40, 96)
    glass = (40, 160, 90, 220)
    d.rounded_rectangle(s(4, 34, 36, 94), 8 * SS, fill=glass, outline=(20, 110, 60, 255), width=2 * SS)
    d.polygon([s(4, 40), s(14, 22), s(26, 22), s(36, 40)], fill=glass)
    d.rectangle(s(14, 8, 26, 24), fill=glass)
    d.rectangle(s(13, 0, 27, 10), fill=(170, 120, 70, 255))
    d.rectangle(s(12, 50, 28, 80), fill=(240, 230, 200, 255))  # the message
    return finish(img, 40, 96)


def shell():
    img, d = canvas(64, 56)
    pink, rib = (250, 170, 190, 255), (210, 110, 140, 255)
    d.pieslice(s(2, 2, 62, 90), 200, 340, fill=pink)
    d.polygon([s(24, 42), s(40, 42), s(36, 54), s(28, 54)], fill=pink)
    for i in range(7):
        a = math.radians(205 + i * 21.5)
        d.line([s(32, 46), ((32 + 29 * math.cos(a)) * SS, (46 + 44 * math.sin(a)) * SS)], fill=rib, width=2 * SS)
    return finish(img, 64, 56)


def compass():
    img, d = canvas(68, 68)
    d.ellipse(s(2, 2, 66, 66), fill=(190, 150, 60, 255))
    d.ellipse(s(8, 8, 60, 60), fill=(245, 240, 220, 255))
    d.polygon([s(34, 12), s(39, 34), s(29, 34)], fill=(210, 40, 40, 255))
    d.polygon([s(34, 56), s(39, 34), s(29, 34)], fill=(60, 60, 70, 255))
    d.ellipse(s(31, 31, 37, 37), fill=(190, 150, 60, 255))
    return finish(img, 68, 68)


def fish():
    img, d = canvas(88, 48)
    body = (70, 130, 220, 255)
    d.ellipse(s(2, 6, 66, 42), fill=body)
    d.polygon([s(60, 24), s(86, 4), s(86, 44)], fill=(40, 90, 180, 255))
    d.ellipse(s(12, 16, 20, 24), fill=(255, 255, 255, 255))
    d.ellipse(s(14, 18, 18, 22), fill=(0, 0, 0, 255))
    return finish(img, 88, 48)


def feather():
    img, d = canvas(40, 96)
    d.ellipse(s(6, 2, 34, 84), fill=(248, 248, 244, 255), outline=(200, 200, 205, 255), width=SS)
    d.line([s(20, 6), s(20, 94)], fill=(150, 150, 160, 255), width=2 * SS)
    for y in range(16, 78, 8):
        d.line([s(20, y), s(8, y - 6)], fill=(215, 215, 222, 255), width=SS)
        d.line([s(20, y), s(32, y - 6)], fill=(215, 215, 222, 255), width=SS)
    return finish(img, 40, 96)


def pearl():
    img, d = canvas(36, 36)
    d.ellipse(s(2, 2, 34, 34), fill=(236, 232, 245, 255), outline=(190, 180, 210, 255), width=SS)
    d.ellipse(s(9, 8, 17, 16), fill=(255, 255, 255, 255))
    return finish(img, 36, 36)


def chest(opened):
    img, d = canvas(112, 96)
    wood, band, dark = (140, 85, 40, 255), (90, 60, 30, 255), (60, 35, 15, 255)
    d.rectangle(s(6, 44, 106, 94), fill=wood, outline=band, width=3 * SS)
    if opened:
        d.polygon([s(6, 44), s(14, 4), s(98, 4), s(106, 44)], fill=dark)  # the lid stands up behind
        d.rectangle(s(12, 40, 100, 50), fill=(30, 18, 8, 255))          # the dark inside
    else:
        d.rounded_rectangle(s(4, 18, 108, 48), 12 * SS, fill=wood, outline=band, width=3 * SS)
        d.rectangle(s(50, 38, 62, 58), fill=(220, 190, 60, 255))         # the lock
        d.rectangle(s(55, 46, 57, 54), fill=dark)
    for x in (24, 88):
        d.rectangle(s(x - 3, 44, x + 3, 94), fill=band)
    return finish(img, 112, 96)


def key():
    img, d = canvas(80, 36)
    gold = (235, 190, 50, 255)
    d.ellipse(s(2, 4, 30, 32), outline=gold, width=6 * SS)
    d.rectangle(s(28, 15, 78, 21), fill=gold)
    d.rectangle(s(62, 21, 67, 31), fill=gold)
    d.rectangle(s(71, 21, 76, 28), fill=gold)
    return finish(img, 80, 36)


def crate():
    # Square and opaque to its edges: its body is a box of the picture's size.
    img = Image.new('RGBA', (64, 64), (150, 105, 55, 255))
    d = ImageDraw.Draw(img)
    d.rectangle((0, 0, 63, 63), outline=(90, 60, 30, 255), width=5)
    d.line((4, 4, 59, 59), fill=(110, 75, 38, 255), width=6)
    for y in (21, 42):
        d.line((5, y, 58, y), fill=(125, 85, 45, 255), width=1)
    return img


def background():
    w, h = 1024, 768
    img = Image.new('RGB', (w, h))
    d = ImageDraw.Draw(img)
    horizon, shore = 300, 560
    for y in range(horizon):  # sky: dusk blue to warm light at the horizon
        t = y / horizon
        d.line((0, y, w, y), fill=(int(60 + 170 * t), int(110 + 90 * t), int(180 + 20 * t)))
    for y in range(horizon, shore):  # sea, darker towards the shore
        t = (y - horizon) / (shore - horizon)
        d.line((0, y, w, y), fill=(int(40 - 20 * t), int(110 - 30 * t), int(150 - 30 * t)))
    d.ellipse((760, 130, 880, 250), fill=(255, 225, 150))  # low sun
    d.polygon([(0, 300), (120, 250), (260, 300)], fill=(80, 110, 100))  # far hills
    d.polygon([(180, 300), (330, 262), (470, 300)], fill=(95, 125, 112))
    for x in range(0, w, 64):  # wave lines
        for y in range(330, shore, 36):
            d.arc((x + (y % 72), y, x + 40 + (y % 72), y + 12), 200, 340, fill=(120, 180, 210), width=2)
    d.rectangle((0, shore, w, h), fill=(222, 196, 140))  # the beach
    d.polygon([(0, shore), (w, shore), (w, shore + 14), (0, shore + 22)], fill=(200, 175, 120))
    # The pier: planks on posts, its top at y 470 from x 560 to the right edge.
    d.rectangle((560, 470, w, 490), fill=(120, 80, 45))
    for x in range(560, w, 32):
        d.line((x, 470, x, 490), fill=(90, 60, 30), width=2)
    for x in range(590, w, 110):
        d.rectangle((x, 490, x + 14, 600), fill=(100, 66, 36))
    # Rocks on the beach.
    for (x, y, r) in ((80, 620, 40), (150, 640, 26), (420, 600, 30), (960, 630, 34)):
        d.ellipse((x - r, y - r * 0.7, x + r, y + r * 0.7), fill=(130, 125, 120))
    return img


def panel():
    w, h = 1024, 120
    img = Image.new('RGBA', (w, h), (0, 0, 0, 255))
    d = ImageDraw.Draw(img)
    for y in range(h):
        t = y / (h - 1)
        d.line((0, y, w, y), fill=(int(70 - 30 * t), int(45 - 20 * t), int(25 - 10 * t), 255))
    d.rectangle((0, 0, w - 1, 3), fill=(200, 160, 80, 255))
    d.rectangle((8, 12, 700, 110), outline=(150, 115, 60, 255), width=2)   # the task list
    d.rectangle((712, 12, 1016, 110), outline=(150, 115, 60, 255), width=2)  # the inventory
    return img


def slot():
    img, d = canvas(88, 88)
    d.rounded_rectangle(s(2, 2, 86, 86), 12 * SS, fill=(30, 20, 10, 200), outline=(200, 160, 80, 255), width=3 * SS)
    return finish(img, 88, 88)


def tick():
    img, d = canvas(28, 28)
    d.rounded_rectangle(s(0, 0, 28, 28), 6 * SS, fill=(40, 170, 70, 255))
    d.line([s(6, 14), s(12, 21), s(23, 7)], fill=(255, 255, 255, 255), width=4 * SS, joint='curve')
    return finish(img, 28, 28)


def main():
    for name, make in (('anchor', anchor), ('starfish', starfish), ('bottle', bottle), ('shell', shell),
                       ('compass', compass), ('fish', fish), ('feather', feather), ('pearl', pearl),
                       ('key', key), ('crate', crate), ('slot', slot), ('tick', tick), ('panel', panel)):
        save(make(), name + '.png', optimize=True)
    save(chest(False), 'chest_closed.png', optimize=True)
    save(chest(True), 'chest_open.png', optimize=True)
    save(background().filter(ImageFilter.SMOOTH), 'background.jpg', quality=88)


if __name__ == '__main__':
    main()
