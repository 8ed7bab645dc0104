#!/usr/bin/python3
"""Generates the pictures of the sample game's next screen, which the game
preloads in the background while its first screen plays:

  data/Texture/Harbour/   sky.png, boat.png, lights.png (256 x 192, RGB)
  tests/e2e/preload/data/Texture/Next/   the same three, for the preloading test

Plain Python (zlib): no imaging library needed. Deterministic.
Run from anywhere:  /usr/bin/python3 tools/gen/make_preload_pictures.py
"""
import math
import os
import struct
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
W, H = 256, 192


def write_png(path, pixel):
    rows = bytearray()
    for y in range(H):
        rows.append(0)  # filter: none
        for x in range(W):
            rows.extend(pixel(x, y))

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF)

    data = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', W, H, 8, 2, 0, 0, 0))
    data += chunk(b'IDAT', zlib.compress(bytes(rows), 9)) + chunk(b'IEND', b'')
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'wb') as f:
        f.write(data)


def sky(x, y):
    t = y / H
    return (int(40 + 180 * t), int(60 + 120 * t), int(140 + 80 * (1 - t)))


def boat(x, y):
    sea = y > 120 + 6 * math.sin(x / 14.0)
    hull = 70 < x < 190 and 100 < y < 130 and (y - 100) < (x - 70) and (y - 100) < (190 - x)
    sail = 120 < x < 126 + (y - 30) // 2 and 30 < y < 100
    if hull:
        return (120, 70, 40)
    if sail:
        return (235, 230, 210)
    return (20, 70, 120) if sea else (250, 200, 140)


def lights(x, y):
    r, g, b = 10, 16, 40
    for i, (cx, cy) in enumerate(((50, 60), (128, 90), (200, 70), (90, 150), (180, 140))):
        d = math.hypot(x - cx, y - cy)
        glow = max(0.0, 1.0 - d / 40.0)
        r += int(240 * glow)
        g += int((180 - 20 * i) * glow)
        b += int(60 * glow)
    return (min(r, 255), min(g, 255), min(b, 255))


if __name__ == '__main__':
    for base in (os.path.join(ROOT, 'data', 'Texture', 'Harbour'),
                 os.path.join(ROOT, 'tests', 'e2e', 'preload', 'data', 'Texture', 'Next')):
        write_png(os.path.join(base, 'sky.png'), sky)
        write_png(os.path.join(base, 'boat.png'), boat)
        write_png(os.path.join(base, 'lights.png'), lights)
