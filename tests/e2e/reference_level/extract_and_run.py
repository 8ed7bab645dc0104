#!/usr/bin/env python3
"""The level to copy of the script reference, played through: every block of
docs/script-api.md marked "<!-- file: NAME -->" is written into a game folder
as that file, the two pictures the page asks for are made, and the runner plays
the level with this folder's input and expectation files.

  extract_and_run.py RUNNER DOCS WORK
"""

import os
import re
import shutil
import struct
import subprocess
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
# The files the page's game consists of; a missing one fails the test.
EXPECTED = {
    'data/Scripts/Constants.lua', 'data/Scripts/GameInit.lua', 'data/Resource/main.res',
    'data/Texts/strings.txt', 'data/Scripts/Screens/Panel.lua', 'data/Scripts/Screens/Inventory.lua',
    'data/Scripts/Levels/Beach.lua',
}


def blocks(text):
    """(name, content) of each code block that follows a file marker."""
    pattern = re.compile(r'<!-- file: (\S+) -->\n```[a-z]*\n(.*?)\n```', re.S)
    return [(m.group(1), m.group(2) + '\n') for m in pattern.finditer(text)]


def png(width, height, argb):
    """A picture of one colour, 8-bit RGBA."""
    a, r, g, b = (argb >> 24) & 255, (argb >> 16) & 255, (argb >> 8) & 255, argb & 255
    rows = b''.join(b'\0' + bytes([r, g, b, a]) * width for _ in range(height))

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 6, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b''))


def main():
    runner, docs, work = sys.argv[1:4]
    game = os.path.join(work, 'game')
    shutil.rmtree(game, ignore_errors=True)
    with open(docs, encoding='utf-8') as f:
        found = blocks(f.read())
    names = {name for name, _ in found}
    if names != EXPECTED:
        print('the page\'s files differ from those expected: missing %s, more %s' %
              (sorted(EXPECTED - names), sorted(names - EXPECTED)))
        return 1
    for name, content in found:
        path = os.path.join(game, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, 'w', encoding='utf-8') as f:
            f.write(content)
    texture = os.path.join(game, 'data', 'Texture')
    os.makedirs(texture, exist_ok=True)
    with open(os.path.join(texture, 'shell.png'), 'wb') as f:
        f.write(png(64, 64, 0xFFFFFFFF))
    with open(os.path.join(texture, 'cursor.png'), 'wb') as f:
        f.write(png(16, 16, 0xFF000000))
    return subprocess.call([runner, '--game', game, '--frames', '130', '--save-root', os.path.join(work, 'save'),
                            '--fresh', '--input', os.path.join(HERE, 'input.txt'), '--expect',
                            os.path.join(HERE, 'expect.txt'), '--shot', '5:start.bmp', '--shot', '129:end.bmp'],
                           cwd=work)


if __name__ == '__main__':
    sys.exit(main())
