#!/usr/bin/python3
"""Generates the level editor's pictures with Pillow:

  data/Texture/Editor/glass.png      the panel: a tinted glass plate
  data/Texture/Editor/rect.png       a corner handle (resize)
  data/Texture/Editor/move.png       the centre handle (move)
  data/Texture/Editor/rotator.png    the top handle (rotate)
  data/Texture/Editor/<button>.png   the panel's buttons, three frames stacked from
                                     the top: up, mouse over, pressed (each frame
                                     mostly transparent, see PLACES)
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

BUTTON = 22  # the plate of a button is BUTTON x BUTTON

# The engine places each button's picture by its centre at a fixed point of the
# panel (the first pair, relative to the panel's centre). A picture is made big
# enough to draw the button's plate where the panel's layout wants it (the
# second pair), its other pixels transparent (they take no clicks): three rows
# (z+, the up arrow and the clockwise turn; the left and right arrows beside the
# x and y values; z-, save, the down arrow, reset and the counter-clockwise
# turn) around the four value labels (x and y in the middle, the depth on the
# left, the angle on the right).
PLACES = {
    "minus_x": ((-62, -48), (-46, -2)),
    "plus_x": ((21, -47), (44, -2)),
    "minus_y": ((-50, -64), (-1, -44)),
    "plus_y": ((-50, 15), (-1, 42)),
    "plus_z": ((-121, -50), (-88, -44)),
    "minus_z": ((-121, 5), (-88, 42)),
    "plus_a": ((29, -50), (80, -44)),
    "minus_a": ((29, 5), (80, 42)),
    "save": ((-90, 32), (-44, 42)),
    "reset": ((-6, 32), (42, 42)),
}
GLASS = (230, 130)  # the panel, centred at (880, 80) on the screen: inside it
AREA = (50, 18)     # a value label's plate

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
    (cx, cy), (px, py) = PLACES[symbol]
    dx, dy = px - cx, py - cy
    w, h = 2 * (abs(dx) + BUTTON // 2), 2 * (abs(dy) + BUTTON // 2)
    left, top = w // 2 + dx - BUTTON // 2, h // 2 + dy - BUTTON // 2
    plate = Image.new("RGBA", (BUTTON, BUTTON * 3), (0, 0, 0, 0))
    d = ImageDraw.Draw(plate)
    for i, (fill, mark) in enumerate(FRAMES):
        y = i * BUTTON
        d.rounded_rectangle([0, y, BUTTON - 1, y + BUTTON - 1], radius=4, fill=fill, outline=(200, 210, 230, 255))
        SYMBOLS[symbol](d, (BUTTON // 2, y + BUTTON // 2), mark)
    if symbol == "minus_a":
        plate = plate.transpose(Image.FLIP_LEFT_RIGHT)
    img = Image.new("RGBA", (w, h * 3), (0, 0, 0, 0))
    for i in range(3):
        img.paste(plate.crop((0, i * BUTTON, BUTTON, (i + 1) * BUTTON)), (left, i * h + top))
    return img


def glass():
    w, h = GLASS
    img = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    d.rounded_rectangle([0, 0, w - 1, h - 1], radius=12, fill=(20, 30, 50, 170), outline=(170, 200, 235, 220), width=2)
    d.line([(14, 8), (w - 15, 8)], fill=(255, 255, 255, 70), width=2)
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
    return Image.new("RGBA", AREA, (255, 255, 255, 255))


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
