#!/usr/bin/python3
"""Generates the logos of the sample's credits roll, and the game window's icon,
with Pillow:

  data/Texture/Logo/QVRLogoMini.png   the studio: a wave in a ring, "QVR"
  data/Texture/Logo/GameLogoMini.png  the game: "Lumaris" over a rising moon and sea
  data/Texture/Logo/CEMini.png        the Collector's Edition seal
  data/Texture/Icon.png               the window's icon: the moon over the sea, 64 x 64

The roll draws each logo at 0.7 of its size, centred where it stands, and moves
on by steps of its own (after the game logo only 0.7 of its height less 100,
after the seal 0.7 of its height and 20): the game logo has clear room at its
bottom and the seal at its top, so that neither runs into what follows or
precedes it. The seal is no more than 110 pixels high, clear rows included: its
step moves the closing text down, and a taller seal would leave that text inside
the roll's rectangle when the roll comes up again (docs/script-api.md, "The
credits roll"; e2e.sample_credits_roll_* check both editions).

Run from anywhere:  /usr/bin/python3 tools/gen/make_logos.py
"""
import math
import os

from PIL import Image, ImageDraw, ImageFont

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OUT = os.path.join(ROOT, "data", "Texture", "Logo")
BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"


def studio():
    img = Image.new("RGBA", (256, 160), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    d.ellipse([68, 8, 188, 128], outline=(120, 200, 230, 255), width=8)
    pts = [(80 + i, 72 + 14 * math.sin(i / 12.0)) for i in range(0, 97, 2)]
    d.line(pts, fill=(70, 160, 220, 255), width=7)
    d.text((128, 146), "QVR", font=ImageFont.truetype(BOLD, 28), fill=(235, 240, 245, 255), anchor="mm")
    return img


def game():
    img = Image.new("RGBA", (480, 280), (0, 0, 0, 0))  # the last 49 rows clear
    d = ImageDraw.Draw(img)
    d.ellipse([300, 30, 380, 110], fill=(245, 230, 170, 255))
    for k in range(6):
        y = 150 + k * 12
        d.line([(40 + k * 10, y), (440 - k * 10, y)], fill=(40, 110 - k * 8, 170 - k * 12, 220), width=6)
    d.text((240, 120), "Lumaris", font=ImageFont.truetype(BOLD, 64), fill=(255, 215, 120, 255), anchor="mm",
           stroke_width=3, stroke_fill=(60, 30, 10, 255))
    d.text((240, 215), "Tidesong", font=ImageFont.truetype(BOLD, 30), fill=(220, 235, 255, 255), anchor="mm")
    return img


def edition():
    img = Image.new("RGBA", (200, 100), (0, 0, 0, 0))  # the first 26 rows clear
    d = ImageDraw.Draw(img)
    d.rounded_rectangle([4, 26, 195, 97], radius=16, fill=(150, 30, 40, 255), outline=(240, 200, 90, 255), width=5)
    d.text((100, 48), "Collector's", font=ImageFont.truetype(BOLD, 20), fill=(250, 235, 200, 255), anchor="mm")
    d.text((100, 75), "Edition", font=ImageFont.truetype(BOLD, 22), fill=(250, 235, 200, 255), anchor="mm")
    return img


def icon():
    img = Image.new("RGBA", (64, 64), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    d.rounded_rectangle([0, 0, 63, 63], radius=12, fill=(20, 40, 90, 255))
    d.ellipse([34, 8, 54, 28], fill=(245, 230, 170, 255))
    for k in range(3):
        y = 38 + k * 8
        d.line([(8 + k * 3, y), (55 - k * 3, y)], fill=(70, 160 - k * 20, 220 - k * 25, 255), width=4)
    return img


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    studio().save(os.path.join(OUT, "QVRLogoMini.png"))
    game().save(os.path.join(OUT, "GameLogoMini.png"))
    edition().save(os.path.join(OUT, "CEMini.png"))
    icon().save(os.path.join(ROOT, "data", "Texture", "Icon.png"))
