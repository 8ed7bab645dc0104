#!/usr/bin/python3
"""Generates the pictures of the sample game's title, options and profile screens
with Pillow, into data/Texture/Screens/:

  backdrop.png                 a screen background (drawn scaled by 4)
  button_up/over/down.png      a push button's three states, round corners transparent
  slider_back/fill/knob.png    a slider's track, the filled part and the knob
  check_on.png, check_off.png  a check box's two states
  select.png                   the bar behind a list box's selected row
  field.png                    the frame of a text field (300 x 40)
  strip_left.png, strip_right.png
                               the side strips of the wide content area (187 x 768):
                               171 columns beside the 1024-pixel picture and 16 over
                               its edge, a shadow fading into it

and the flat button pictures of the end-to-end test tests/e2e/gui_buttons
(64 x 32: up red, over green, down white; the right 16 columns transparent).

Run from anywhere:  /usr/bin/python3 tools/gen/make_screen_pictures.py
The output is deterministic for a given Pillow version.
"""
import os

from PIL import Image, ImageDraw

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BASE = os.path.join(ROOT, 'data', 'Texture', 'Screens')


def save(img, name):
    os.makedirs(BASE, exist_ok=True)
    img.save(os.path.join(BASE, name), optimize=True)


def rounded(size, fill, outline, radius, width=3):
    img = Image.new('RGBA', size, (0, 0, 0, 0))
    ImageDraw.Draw(img).rounded_rectangle((0, 0, size[0] - 1, size[1] - 1), radius, fill=fill, outline=outline,
                                          width=width)
    return img


def gradient(draw, width, height, top, bottom):
    """Rows from the colour `top` down to `bottom`, `width` pixels from the left edge."""
    for y in range(height):
        t = y / (height - 1)
        draw.line((0, y, width - 1, y), fill=tuple(int(a + (b - a) * t) for a, b in zip(top, bottom)) + (255,))


def main():
    # Deep sea blue, lighter towards the bottom, with a thin gold frame.
    back = Image.new('RGBA', (256, 192), (0, 0, 0, 255))
    d = ImageDraw.Draw(back)
    gradient(d, 256, 192, (12, 28, 60), (32, 78, 130))
    d.rectangle((2, 2, 253, 189), outline=(200, 160, 80, 255), width=1)
    save(back, 'backdrop.png')

    save(rounded((200, 48), (40, 110, 140, 255), (230, 200, 120, 255), 14), 'button_up.png')
    save(rounded((200, 48), (70, 160, 190, 255), (255, 230, 150, 255), 14), 'button_over.png')
    save(rounded((200, 48), (20, 70, 90, 255), (180, 150, 90, 255), 14), 'button_down.png')

    save(rounded((240, 16), (20, 30, 50, 255), (200, 160, 80, 255), 7, 2), 'slider_back.png')
    save(rounded((240, 16), (230, 180, 60, 255), (200, 160, 80, 255), 7, 2), 'slider_fill.png')
    save(rounded((16, 32), (240, 240, 230, 255), (120, 90, 40, 255), 5, 2), 'slider_knob.png')

    off = rounded((32, 32), (20, 30, 50, 255), (230, 200, 120, 255), 6)
    save(off, 'check_off.png')
    on = off.copy()
    ImageDraw.Draw(on).line((8, 16, 14, 23, 25, 8), fill=(120, 230, 120, 255), width=4)
    save(on, 'check_on.png')

    save(rounded((220, 32), (255, 255, 255, 110), (255, 255, 255, 200), 8, 1), 'select.png')
    save(rounded((300, 40), (8, 16, 32, 255), (200, 160, 80, 255), 8, 2), 'field.png')

    # The side strips: the backdrop's deep blue in the 171 columns beside the
    # picture, a gold line along its edge, and a shadow over its outer 16 columns.
    strip = Image.new('RGBA', (187, 768), (0, 0, 0, 0))
    d = ImageDraw.Draw(strip)
    gradient(d, 171, 768, (10, 22, 48), (26, 62, 104))
    d.line((168, 0, 168, 767), fill=(200, 160, 80, 255), width=2)
    for x in range(171, 187):
        d.line((x, 0, x, 767), fill=(0, 0, 0, int(120 * (187 - x) / 16)))
    save(strip, 'strip_left.png')
    save(strip.transpose(Image.FLIP_LEFT_RIGHT), 'strip_right.png')

    test_base = os.path.join(ROOT, 'tests', 'e2e', 'gui_buttons', 'data', 'Texture')
    os.makedirs(test_base, exist_ok=True)
    for name, colour in (('up', (200, 40, 40)), ('over', (40, 200, 40)), ('down', (255, 255, 255))):
        img = Image.new('RGBA', (64, 32), (0, 0, 0, 0))
        ImageDraw.Draw(img).rectangle((0, 0, 47, 31), fill=colour + (255,))
        img.save(os.path.join(test_base, 'button_%s.png' % name), optimize=True)


if __name__ == '__main__':
    main()
