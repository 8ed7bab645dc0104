#!/usr/bin/env python3
"""The sample's credits roll with each of its items drawn as the box it covers:
the sample game (data/ and app.ini) is copied, each logo of data/Texture/Logo is
replaced by a picture of its size that is one colour over the rows and columns
its content covers and clear elsewhere, and the page of the roll's font is made
solid white, so that every letter is drawn as its whole box. The pixel probes of
the expectation file then see where each item of the roll really reaches.

  roll_boxes.py RUNNER ROOT WORK EDITION

EDITION: standard, or collectors (the copy's Constants.lua says so).
"""

import os
import re
import shutil
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), 'reference_level'))
from extract_and_run import play, png, write_file  # noqa: E402

# The logos and their colours as boxes (0xAARRGGBB).
LOGOS = {'data/Texture/Logo/QVRLogoMini.png': 0xFF50A0DC, 'data/Texture/Logo/GameLogoMini.png': 0xFFE6C85A,
         'data/Texture/Logo/CEMini.png': 0xFFC8283C}
FONT = 'data/Font/comics_big.fnt'
# The same run for each edition, its expectations in standard.txt or collectors.txt.
SHOTS = ['79:layout.bmp', '440:closing.bmp', '474:last.bmp', '485:again.bmp']
EDITIONS = {edition: {'expect': edition + '.txt', 'frames': 486, 'step': '0.2', 'shots': SHOTS}
            for edition in ('standard', 'collectors')}


def png_chunks(path):
    """(kind, body) of each chunk of a PNG file."""
    with open(path, 'rb') as f:
        data = f.read()
    if data[:8] != b'\x89PNG\r\n\x1a\n':
        raise SystemExit('%s is no PNG picture' % path)
    pos = 8
    while pos + 8 <= len(data):
        length, kind = struct.unpack('>I4s', data[pos:pos + 8])
        yield kind, data[pos + 8:pos + 8 + length]
        pos += 12 + length


def png_size(path):
    """(width, height) of a PNG picture."""
    for kind, body in png_chunks(path):
        if kind == b'IHDR':
            return struct.unpack('>II', body[:8])
    raise SystemExit('%s has no header' % path)


def content_box(path):
    """(width, height, box) of an 8-bit RGBA picture; box: (left, top, right,
    bottom), right and bottom excluded, of its pixels that are not fully clear."""
    idat = b''
    for kind, body in png_chunks(path):
        if kind == b'IHDR':
            width, height, depth, colour, _, _, interlace = struct.unpack('>IIBBBBB', body)
        elif kind == b'IDAT':
            idat += body
    if (depth, colour, interlace) != (8, 6, 0):
        raise SystemExit('%s: only 8-bit RGBA pictures without interlacing are read here' % path)
    raw, stride = zlib.decompress(idat), width * 4
    prev, box = bytearray(stride), [width, height, 0, 0]
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = line[i - 4] if i >= 4 else 0
            up, corner = prev[i], prev[i - 4] if i >= 4 else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        seen = [x for x, alpha in enumerate(line[3::4]) if alpha]
        if seen:
            box = [min(box[0], seen[0]), min(box[1], y), max(box[2], seen[-1] + 1), y + 1]
        prev = line
    return width, height, tuple(box)


def main():
    runner, root, work, edition = sys.argv[1:5]
    spec = EDITIONS[edition]
    game = os.path.join(work, 'game')
    shutil.rmtree(game, ignore_errors=True)
    shutil.copytree(os.path.join(root, 'data'), os.path.join(game, 'data'))
    shutil.copyfile(os.path.join(root, 'app.ini'), os.path.join(game, 'app.ini'))
    for path, argb in LOGOS.items():
        width, height, box = content_box(os.path.join(game, path))
        print('%s: %d x %d, content %s' % (path, width, height, box))
        write_file(game, path, png(width, height, argb, box))
    with open(os.path.join(game, FONT), encoding='utf-8') as f:
        pages = re.findall(r'^page .*file="([^"]+)"', f.read(), re.M)
    for page in pages:
        path = os.path.join(os.path.dirname(FONT), page)
        write_file(game, path, png(*png_size(os.path.join(game, path)), 0xFFFFFFFF))
    if edition == 'collectors':
        constants = os.path.join(game, 'data', 'Scripts', 'Constants.lua')
        with open(constants, encoding='utf-8') as f:
            text, count = re.subn(r'^IS_COLLECTORS_EDITION = false$', 'IS_COLLECTORS_EDITION = true', f.read(),
                                  flags=re.M)
        if count != 1:
            raise SystemExit('%s does not set IS_COLLECTORS_EDITION = false' % constants)
        with open(constants, 'w', encoding='utf-8') as f:
            f.write(text)
    return play(runner, game, work, HERE, spec)


if __name__ == '__main__':
    sys.exit(main())
