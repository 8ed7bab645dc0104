#!/usr/bin/python3
"""Generates the sample game's animated cursor pictures with Pillow.

  data/Texture/Sample/cursor.png        "CursorDefault": a golden arrow whose
                                        rim glints, 6 frames of 32 x 32 in a row
  data/Texture/Sample/cursor_hand.png   "CursorActive": a shell-pink pointer that
                                        pulses over things that can be clicked
  tests/e2e/xvfb_window_modes/data/Texture/cursor.png
                                        a flat red 16 x 16 square whose pixels the
                                        window-modes test probes at the mouse

Run from anywhere:  /usr/bin/python3 tools/gen/make_cursors.py
The output is deterministic for a given Pillow version.
"""
import math
import os

from PIL import Image, ImageDraw

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
FRAMES = 6
SIZE = 32

ARROW = [(1, 1), (1, 24), (7, 18), (12, 29), (16, 27), (11, 17), (19, 17)]


def arrow_sheet(fill, rim, glint):
    sheet = Image.new('RGBA', (SIZE * FRAMES, SIZE), (0, 0, 0, 0))
    for f in range(FRAMES):
        frame = Image.new('RGBA', (SIZE, SIZE), (0, 0, 0, 0))
        d = ImageDraw.Draw(frame)
        phase = f / FRAMES
        grow = 1.0 + 0.08 * math.sin(2 * math.pi * phase)
        pts = [(1 + (x - 1) * grow, 1 + (y - 1) * grow) for x, y in ARROW]
        d.polygon(pts, fill=fill, outline=rim)
        # A glint that runs down the arrow's edge.
        t = phase
        gx, gy = 1 + 17 * t * grow, 1 + 22 * t * grow * 0.5
        d.ellipse([gx - 2, gy - 2, gx + 2, gy + 2], fill=glint)
        sheet.paste(frame, (f * SIZE, 0))
    return sheet


def save(img, *parts):
    path = os.path.join(ROOT, *parts)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    img.save(path)


if __name__ == '__main__':
    base = ('data', 'Texture', 'Sample')
    save(arrow_sheet((232, 176, 74, 255), (90, 50, 10, 255), (255, 250, 220, 255)), *base, 'cursor.png')
    save(arrow_sheet((240, 150, 170, 255), (110, 30, 60, 255), (255, 255, 255, 255)), *base, 'cursor_hand.png')
    save(Image.new('RGBA', (16, 16), (255, 0, 0, 255)),
         'tests', 'e2e', 'xvfb_window_modes', 'data', 'Texture', 'cursor.png')
