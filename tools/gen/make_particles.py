#!/usr/bin/python3
"""Generates the sample game's particle-system files and the particle sprite.

  data/Particles/sparkle.psi   rising golden sparks (128-byte particle record)
  data/Particles/bubbles.psi   slow bubbles that keep the sprite's colour
  data/Particles/glint.psi     a few short, small pale-gold glints (a game object's shine)
  data/Texture/Sample/spark.png  a soft white dot (32 x 32) that draws them
  tests/e2e/visual_entities/data/Particles/burst.psi  still, opaque green
                               particles that live ten seconds (probed by the test)

A particle-system file is the 128-byte record, little-endian, no header:
  0 sprite slot (ignored), 4 emission (int), 8 system lifetime, 12/16 particle
  lifetime min/max, 20 direction, 24 spread, 28 relative (byte), 32/36 speed,
  40/44 gravity, 48/52 radial, 56/60 tangential, 64/68/72 size start/end/var,
  76/80/84 spin start/end/var, 88 start colour rgba, 104 end colour rgba,
  120 colour variation, 124 alpha variation.

Run from anywhere:  /usr/bin/python3 tools/gen/make_particles.py
"""
import math
import os
import struct

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def record(emission, lifetime, life, direction, spread, relative, speed, gravity, radial,
           tangential, size, spin, start, end, colour_var, alpha_var):
    data = struct.pack('<Iiffffff', 0, emission, lifetime, life[0], life[1], direction, spread, 0.0)
    data = data[:28] + bytes([1 if relative else 0, 0, 0, 0])
    data += struct.pack('<8f', speed[0], speed[1], gravity[0], gravity[1], radial[0], radial[1],
                        tangential[0], tangential[1])
    data += struct.pack('<6f', size[0], size[1], size[2], spin[0], spin[1], spin[2])
    data += struct.pack('<8f', *start, *end)
    data += struct.pack('<2f', colour_var, alpha_var)
    assert len(data) == 128
    return data


def write(path, data):
    full = os.path.join(ROOT, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, 'wb') as f:
        f.write(data)


write('data/Particles/sparkle.psi',
      record(emission=90, lifetime=-1.0, life=(0.8, 1.6), direction=0.0, spread=0.7, relative=False,
             speed=(60.0, 140.0), gravity=(-20.0, 10.0), radial=(0.0, 10.0), tangential=(-30.0, 30.0),
             size=(1.2, 0.2, 0.6), spin=(0.0, 4.0, 1.0),
             start=(1.0, 0.85, 0.3, 1.0), end=(1.0, 0.35, 0.05, 0.0), colour_var=0.3, alpha_var=0.0))
write('data/Particles/bubbles.psi',
      record(emission=12, lifetime=-1.0, life=(2.0, 3.0), direction=0.0, spread=0.5, relative=False,
             speed=(20.0, 40.0), gravity=(-5.0, 0.0), radial=(0.0, 0.0), tangential=(-8.0, 8.0),
             size=(0.4, 0.9, 0.5), spin=(0.0, 0.0, 0.0),
             start=(-1.0, 0.0, 0.0, 0.9), end=(-1.0, 0.0, 0.0, 0.0), colour_var=0.0, alpha_var=0.2))

write('data/Particles/glint.psi',
      record(emission=8, lifetime=-1.0, life=(0.4, 0.8), direction=0.0, spread=2 * math.pi, relative=False,
             speed=(4.0, 12.0), gravity=(0.0, 0.0), radial=(0.0, 0.0), tangential=(0.0, 0.0),
             size=(0.5, 0.1, 0.2), spin=(0.0, 2.0, 0.5),
             start=(1.0, 0.95, 0.7, 0.95), end=(1.0, 0.8, 0.4, 0.0), colour_var=0.0, alpha_var=0.2))
write('tests/e2e/visual_entities/data/Particles/burst.psi',
      record(emission=200, lifetime=-1.0, life=(10.0, 10.0), direction=0.0, spread=0.0, relative=False,
             speed=(0.0, 0.0), gravity=(0.0, 0.0), radial=(0.0, 0.0), tangential=(0.0, 0.0),
             size=(1.0, 1.0, 0.0), spin=(0.0, 0.0, 0.0),
             start=(0.0, 1.0, 0.0, 1.0), end=(0.0, 1.0, 0.0, 1.0), colour_var=0.0, alpha_var=0.0))

from PIL import Image  # noqa: E402 (only the sprite needs it)

img = Image.new('RGBA', (32, 32), (255, 255, 255, 0))
for y in range(32):
    for x in range(32):
        d = math.hypot(x - 15.5, y - 15.5) / 15.5
        a = max(0.0, 1.0 - d) ** 1.5
        img.putpixel((x, y), (255, 255, 255, int(round(a * 255))))
path = os.path.join(ROOT, 'data/Texture/Sample/spark.png')
img.save(path)
