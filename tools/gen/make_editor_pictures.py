#!/usr/bin/python3
"""Generates the level editor's pictures with Pillow:

  data/Texture/Editor/glass.png      the panel: a tinted glass plate
  data/Texture/Editor/rect.png       a corner handle (resize)
  data/Texture/Editor/move.png       the centre handle (move)
  data/Texture/Editor/rotator.png    the top handle (rotate)
  data/Texture/Editor/<button>.png   the panel's buttons, three frames stacked from
                                     the top: up, mouse over, pressed
  data/Texture/Common/area.png       the plate under a value label (drawn almost
                                     fully transparent)

Run from anywhere:  /usr/bin/python3 tools/gen/make_editor_pictures.py
"""
import os

from PIL import Image, ImageDraw, ImageFont

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
EDITOR = os.path.join(ROOT, "data", "Texture", "Editor")
COMMON = os.path.join(ROOT, "data", "Texture", "Common")
BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"

BUTTON = 22  # a frame is BUTTON x BUTTON
FRAMES = [  # plate and symbol colours of the up, over and down frames
    ((40, 60, 90, 235), (230, 235, 245, 255)),
    ((60, 100, 150, 245), (255, 255, 255, 255)),
    ((230, 190, 80, 255), (40, 30, 10, 255)),
]


def arrow(d, c, direction, colour):
    """A filled arrow in the frame centred at c pointing left/right/up/down."""
    x, y = c
    s = 6
    shapes = {
        "left": [(x - s, y), (x + s - 1, y - s), (x + s - 1, y + s)],
        "right": [(x + s, y), (x - s + 1, y - s), (x - s + 1, y + s)],
        "up": [(x, y - s), (x - s, y + s - 1), (x + s, y + s - 1)],
        "down": [(x, y + s), (x - s, y - s + 1), (x + s, y - s + 1)],
    }
    d.polygon(shapes[direction], fill=colour)


def turn(d, c, colour):
    """A three-quarter circle with an arrow head: a clockwise turn by one degree."""
    x, y = c
    r = 6
    d.arc([x - r, y - r, x + r, y + r], start=-60, end=210, fill=colour, width=2)
    d.polygon([(x + 2, y - r - 3), (x + 7, y - r + 1), (x + 1, y - r + 4)], fill=colour)


def label(d, c, text, colour):
    d.text(c, text, font=ImageFont.truetype(BOLD, 10), fill=colour, anchor="mm")


SYMBOLS = {
    "minus_x": lambda d, c, col: arrow(d, c, "left", col),
    "plus_x": lambda d, c, col: arrow(d, c, "right", col),
    "minus_y": lambda d, c, col: arrow(d, c, "up", col),
    "plus_y": lambda d, c, col: arrow(d, c, "down", col),
    "plus_z": lambda d, c, col: label(d, c, "Z+", col),
    "minus_z": lambda d, c, col: label(d, c, "Z-", col),
    "plus_a": lambda d, c, col: turn(d, c, col),
    "minus_a": lambda d, c, col: turn(d, c, col),  # mirrored below
    "save": lambda d, c, col: label(d, c, "S", col),
    "reset": lambda d, c, col: label(d, c, "R", col),
}


def button(symbol):
    img = Image.new("RGBA", (BUTTON, BUTTON * 3), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    for i, (plate, mark) in enumerate(FRAMES):
        top = i * BUTTON
        d.rounded_rectangle([0, top, BUTTON - 1, top + BUTTON - 1], radius=4, fill=plate,
                            outline=(200, 210, 230, 255))
        SYMBOLS[symbol](d, (BUTTON // 2, top + BUTTON // 2), mark)
    return img.transpose(Image.FLIP_LEFT_RIGHT) if symbol == "minus_a" else img


def glass():
    img = Image.new("RGBA", (290, 170), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    d.rounded_rectangle([0, 0, 289, 169], radius=12, fill=(20, 30, 50, 170), outline=(170, 200, 235, 220), width=2)
    d.line([(14, 8), (276, 8)], fill=(255, 255, 255, 70), width=2)
    return img


def sizer():
    img = Image.new("RGBA", (10, 10), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    d.rectangle([0, 0, 9, 9], fill=(255, 255, 255, 255), outline=(20, 20, 20, 255))
    return img


def mover():
    img = Image.new("RGBA", (17, 17), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    d.rectangle([7, 0, 9, 16], fill=(255, 210, 60, 255))
    d.rectangle([0, 7, 16, 9], fill=(255, 210, 60, 255))
    d.rectangle([5, 5, 11, 11], outline=(30, 30, 30, 255))
    return img


def rotator():
    img = Image.new("RGBA", (14, 14), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    d.ellipse([0, 0, 13, 13], fill=(90, 220, 120, 255), outline=(20, 60, 30, 255))
    return img


def area():
    return Image.new("RGBA", (60, 18), (255, 255, 255, 255))


if __name__ == "__main__":
    os.makedirs(EDITOR, exist_ok=True)
    os.makedirs(COMMON, exist_ok=True)
    glass().save(os.path.join(EDITOR, "glass.png"))
    sizer().save(os.path.join(EDITOR, "rect.png"))
    mover().save(os.path.join(EDITOR, "move.png"))
    rotator().save(os.path.join(EDITOR, "rotator.png"))
    for name in SYMBOLS:
        button(name).save(os.path.join(EDITOR, name + ".png"))
    area().save(os.path.join(COMMON, "area.png"))
