#!/usr/bin/python3
"""Generates the pictures of the sample game and of the drawing end-to-end test
with Pillow, and the test's password-protected resource pack.

  data/Texture/Sample/      the sample game's pictures: a shell with alpha, a
                            lantern as a colour JPEG with a separate alpha
                            picture, a glow for additive drawing, a mask, and an
                            animation sheet of rolling waves (8 frames, 4 x 2)
  tests/e2e/drawing/data/   flat-coloured pictures whose pixels the test probes,
                            and Pack.zip / Locked.zip (traditional zip passwords)
  tests/e2e/visual_entities/data/   the same white, mask and frames pictures
  tests/e2e/masks/data/     the same white picture
  tests/e2e/level_play/data/   the same white picture
  tests/e2e/script_surface/data/   an 11-frame strip (frame i: red 25 i, green
                            255 - 25 i, blue 128), a picture opaque on its left
                            half, and tools' icons named the two ways
  tests/e2e/first_player/data/   the cursor: a red square of 16 x 16

Run from anywhere:  /usr/bin/python3 tools/gen/make_pictures.py
The output is deterministic for a given Pillow version.
"""
import io
import math
import os
import struct
import zlib

from PIL import Image, ImageDraw

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def save(img, *parts, **kw):
    path = os.path.join(ROOT, *parts)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    img.save(path, **kw)


# --- traditional (PKWARE) zip encryption -------------------------------------

def _crc_byte(crc, b):
    return (zlib.crc32(bytes([b]), crc ^ 0xFFFFFFFF) ^ 0xFFFFFFFF) & 0xFFFFFFFF


class _Keys:
    def __init__(self, password):
        self.k = [0x12345678, 0x23456789, 0x34567890]
        for c in password.encode():
            self.update(c)

    def update(self, p):
        k0, k1, k2 = self.k
        k0 = _crc_byte(k0, p)
        k1 = ((k1 + (k0 & 0xFF)) * 134775813 + 1) & 0xFFFFFFFF
        k2 = _crc_byte(k2, k1 >> 24)
        self.k = [k0, k1, k2]

    def encrypt(self, data):
        out = bytearray()
        for p in data:
            t = (self.k[2] | 2) & 0xFFFF
            out.append(p ^ (((t * (t ^ 1)) >> 8) & 0xFF))
            self.update(p)
        return bytes(out)


def make_zip(entries, password=None):
    """entries: [(name, bytes)]; stored (uncompressed); returns the zip file."""
    out = bytearray()
    central = bytearray()
    flags = 1 if password else 0
    for i, (name, data) in enumerate(entries):
        crc = zlib.crc32(data) & 0xFFFFFFFF
        body = data
        if password:
            keys = _Keys(password)
            header = bytes((0x5A + 7 * h + i) & 0xFF for h in range(11)) + bytes([crc >> 24])
            body = keys.encrypt(header) + keys.encrypt(data)
        raw = name.encode()
        offset = len(out)
        out += struct.pack('<IHHHHHIIIHH', 0x04034B50, 20, flags, 0, 0, 0x21, crc, len(body), len(data), len(raw), 0)
        out += raw + body
        central += struct.pack('<IHHHHHHIIIHHHHHII', 0x02014B50, 20, 20, flags, 0, 0, 0x21, crc, len(body),
                               len(data), len(raw), 0, 0, 0, 0, 0, offset)
        central += raw
    cd = len(out)
    out += central
    out += struct.pack('<IHHHHIIH', 0x06054B50, 0, 0, len(entries), len(entries), len(central), cd, 0)
    return bytes(out)


def png_bytes(img):
    buf = io.BytesIO()
    img.save(buf, format='PNG')
    return buf.getvalue()


# --- the sample game's pictures ----------------------------------------------

def sample_pictures():
    base = ('data', 'Texture', 'Sample')

    # A scallop shell with a transparent background.
    shell = Image.new('RGBA', (128, 112), (0, 0, 0, 0))
    d = ImageDraw.Draw(shell)
    d.pieslice((4, 8, 124, 128), 200, 340, fill=(246, 196, 160, 255), outline=(150, 90, 60, 255), width=3)
    for k in range(-3, 4):
        a = math.radians(270 + k * 18)
        d.line((64, 96, 64 + 58 * math.cos(a), 68 + 58 * math.sin(a)), fill=(190, 120, 90, 255), width=3)
    d.rectangle((50, 92, 78, 108), fill=(220, 150, 120, 255), outline=(150, 90, 60, 255), width=2)
    save(shell, *base, 'shell.png')

    # A lantern: colour JPEG (no alpha) plus a grey alpha picture of the same size.
    colour = Image.new('RGB', (96, 128), (30, 30, 40))
    d = ImageDraw.Draw(colour)
    d.rectangle((28, 30, 68, 110), fill=(255, 210, 90))
    d.rectangle((22, 20, 74, 32), fill=(90, 60, 30))
    d.rectangle((22, 108, 74, 120), fill=(90, 60, 30))
    d.arc((34, 0, 62, 28), 180, 360, fill=(90, 60, 30), width=4)
    save(colour, *base, 'lantern.rgb.jpg', quality=92)
    alpha = Image.new('L', (96, 128), 0)
    d = ImageDraw.Draw(alpha)
    d.rectangle((22, 20, 74, 120), fill=255)
    d.rectangle((28, 32, 68, 106), fill=200)
    d.arc((34, 0, 62, 28), 180, 360, fill=255, width=4)
    save(alpha.convert('RGB'), *base, 'lantern.alpha.png')

    # A soft glow for additive drawing.
    glow = Image.new('RGBA', (128, 128), (0, 0, 0, 0))
    px = glow.load()
    for y in range(128):
        for x in range(128):
            r = math.hypot(x - 63.5, y - 63.5) / 64.0
            a = max(0.0, 1.0 - r) ** 2
            px[x, y] = (255, 200, 120, int(255 * a))
    save(glow, *base, 'glow.png')

    # Eight frames of a rolling wave, 64 x 64 each, four to a row.
    sheet = Image.new('RGBA', (256, 128), (0, 0, 0, 0))
    d = ImageDraw.Draw(sheet)
    for f in range(8):
        ox, oy = (f % 4) * 64, (f // 4) * 64
        phase = f / 8.0 * 2 * math.pi
        pts = [(ox, oy + 63)]
        for x in range(65):
            pts.append((ox + x, oy + 36 + 10 * math.sin(x / 64.0 * 2 * math.pi + phase)))
        pts.append((ox + 64, oy + 63))
        d.polygon(pts, fill=(40, 120, 200, 255))
        cx = ox + (f * 8) % 64
        d.ellipse((cx - 4, oy + 24, cx + 4, oy + 32), fill=(240, 250, 255, 255))
    save(sheet, *base, 'waves.png')

    # A round mask: opaque inside, transparent outside.
    mask = Image.new('RGBA', (128, 128), (255, 255, 255, 0))
    ImageDraw.Draw(mask).ellipse((8, 8, 120, 120), fill=(255, 255, 255, 255))
    save(mask, *base, 'round_mask.png')


# --- the drawing end-to-end test ---------------------------------------------

def e2e_pictures():
    base = ('tests', 'e2e', 'drawing', 'data', 'Texture')
    # Left half opaque red, right half transparent.
    half = Image.new('RGBA', (64, 64), (0, 0, 0, 0))
    ImageDraw.Draw(half).rectangle((0, 0, 31, 63), fill=(255, 0, 0, 255))
    save(half, *base, 'half.png')
    # Left half green, right half blue (for the flip and the rotation).
    arrow = Image.new('RGBA', (64, 32), (0, 0, 255, 255))
    ImageDraw.Draw(arrow).rectangle((0, 0, 31, 31), fill=(0, 255, 0, 255))
    save(arrow, *base, 'arrow.png')
    # Mid grey for additive drawing.
    save(Image.new('RGBA', (64, 64), (128, 128, 128, 255)), *base, 'grey.png')
    # White, and a mask whose left half is opaque.
    save(Image.new('RGBA', (64, 64), (255, 255, 255, 255)), *base, 'white.png')
    mask = Image.new('RGBA', (64, 64), (255, 255, 255, 0))
    ImageDraw.Draw(mask).rectangle((0, 0, 31, 63), fill=(255, 255, 255, 255))
    save(mask, *base, 'mask.png')
    # Four frames of 32 x 32 side by side: red, green, blue, yellow.
    frames = Image.new('RGBA', (128, 32))
    d = ImageDraw.Draw(frames)
    for i, c in enumerate([(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0)]):
        d.rectangle((i * 32, 0, i * 32 + 31, 31), fill=c + (255,))
    save(frames, *base, 'frames.png')
    visual = ('tests', 'e2e', 'visual_entities', 'data', 'Texture')
    save(Image.new('RGBA', (64, 64), (255, 255, 255, 255)), *visual, 'white.png')
    save(mask, *visual, 'mask.png')
    save(frames, *visual, 'frames.png')
    save(Image.new('RGBA', (64, 64), (255, 255, 255, 255)), 'tests', 'e2e', 'masks', 'data', 'Texture', 'white.png')
    save(Image.new('RGBA', (64, 64), (255, 255, 255, 255)), 'tests', 'e2e', 'level_play', 'data', 'Texture', 'white.png')
    save(Image.new('RGBA', (16, 16), (255, 0, 0, 255)), 'tests', 'e2e', 'first_player', 'data', 'Texture', 'cursor.png')
    # Past the permitted size (a warning) and exactly at it (none).
    save(Image.new('RGBA', (2049, 10), (255, 255, 255, 255)), *base, 'wide.png')
    save(Image.new('RGBA', (2048, 2048), (255, 255, 255, 255)), *base, 'square.png')
    # The loose files that the packs hide: red on the disk, cyan in the pack.
    save(Image.new('RGBA', (32, 32), (255, 0, 0, 255)), *base, 'packed.png')
    save(Image.new('RGBA', (32, 32), (255, 0, 0, 255)), *base, 'locked.png')
    pack = make_zip([('data\\Texture\\packed.png', png_bytes(Image.new('RGBA', (32, 32), (0, 255, 255, 255))))],
                    'tidesong')
    locked = make_zip([('data/Texture/locked.png', png_bytes(Image.new('RGBA', (32, 32), (0, 255, 0, 255))))],
                      'another')
    for name, data in (('Pack.zip', pack), ('Locked.zip', locked)):
        with open(os.path.join(ROOT, 'tests', 'e2e', 'drawing', 'data', name), 'wb') as f:
            f.write(data)


def script_surface_pictures():
    base = ('tests', 'e2e', 'script_surface', 'data')
    strip = Image.new('RGBA', (11 * 16, 16))
    d = ImageDraw.Draw(strip)
    for i in range(11):
        d.rectangle((i * 16, 0, i * 16 + 15, 15), fill=(25 * i, 255 - 25 * i, 128, 255))
    save(strip, *base, 'Texture', 'strip11.png')
    half = Image.new('RGBA', (16, 16), (0, 0, 0, 0))
    ImageDraw.Draw(half).rectangle((0, 0, 7, 15), fill=(255, 255, 255, 255))
    save(half, *base, 'Texture', 'half.png')
    icon = Image.new('RGBA', (8, 8), (200, 160, 60, 255))
    for name in ('Hammer/HammerInvIcon.png', 'Hammer/HammerWndIcon.png', 'Rope/InvIcon.png', 'Rope/wndicon.png',
                 'Saw/SawInvIcon.png'):
        save(icon, *base, 'Tools', *name.split('/'))


if __name__ == '__main__':
    sample_pictures()
    e2e_pictures()
    script_surface_pictures()
