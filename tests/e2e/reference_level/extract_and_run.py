#!/usr/bin/env python3
"""The games to copy of the script reference, played through: every block of
docs/script-api.md marked "<!-- file: NAME -->" is a file of the page's level,
and every block marked "<!-- GAME file: NAME -->" a file of the example GAME
(a composition sequence, the credits roll). The blocks of one game are written
into a game folder, the pictures and font the page asks for are made, and the
runner plays the game with that game's input and expectation files (the level's
beside this script, an example's in the folder of its name).

  extract_and_run.py RUNNER DOCS WORK [GAME]

GAME defaults to the level.
"""

import os
import re
import shutil
import struct
import subprocess
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(HERE)))
BLOCK_FONT = os.path.join(ROOT, 'tests', 'e2e', 'text_layout', 'data', 'Font')

# Each game: the files the page gives (a missing or an unexpected one fails the
# test), the one-coloured pictures it asks for (width, height, 0xAARRGGBB), files
# copied into the game (to, from), the frames, the time step and the screenshots.
GAMES = {
    'level': {
        'files': {'data/Scripts/Constants.lua', 'data/Scripts/GameInit.lua', 'data/Resource/main.res',
                  'data/Texts/strings.txt', 'data/Scripts/Screens/Panel.lua', 'data/Scripts/Screens/Inventory.lua',
                  'data/Scripts/Levels/Beach.lua'},
        'pictures': {'data/Texture/shell.png': (64, 64, 0xFFFFFFFF), 'data/Texture/cursor.png': (16, 16, 0xFF000000)},
        'frames': 130, 'shots': ['5:start.bmp', '129:end.bmp'],
    },
    'sequence': {
        'files': {'data/Scripts/Constants.lua', 'data/Scripts/GameInit.lua'},
        'pictures': {'data/Texture/hull.png': (128, 32, 0xFFA05A28), 'data/Texture/sail.png': (32, 64, 0xFFFFFFFF),
                     'data/Texture/sun.png': (64, 64, 0xFFFFDC00)},
        'frames': 181, 'shots': ['60:one.bmp', '180:three.bmp'],
    },
    'credits': {
        'files': {'data/Scripts/Constants.lua', 'data/Scripts/GameInit.lua', 'data/Texts/strings.txt'},
        # The logos at the sizes the page gives, each one colour; the roll's font
        # is the block font (solid 8 x 20 glyphs), so each text is a row of blocks.
        'pictures': {'data/Texture/Logo/QVRLogoMini.png': (256, 240, 0xFF50A0DC),
                     'data/Texture/Logo/GameLogoMini.png': (480, 400, 0xFFE6C85A),
                     'data/Texture/Logo/CEMini.png': (200, 80, 0xFFC8283C)},
        'copies': [('data/Font/comics_big.fnt', os.path.join(BLOCK_FONT, 'blocks.fnt')),
                   ('data/Font/blocks_0.png', os.path.join(BLOCK_FONT, 'blocks_0.png'))],
        'frames': 231, 'step': '0.1', 'shots': ['224:standard.bmp', '230:collectors.bmp'],
    },
}


def blocks(text):
    """(game, name, content) of each code block that follows a file marker."""
    pattern = re.compile(r'<!-- (?:(\w+) )?file: (\S+) -->\n```[a-z]*\n(.*?)\n```', re.S)
    return [(m.group(1) or 'level', m.group(2), m.group(3) + '\n') for m in pattern.finditer(text)]


def png(width, height, argb, box=None):
    """A picture of one colour, 8-bit RGBA; with a box (left, top, right, bottom,
    right and bottom excluded) only the box has the colour and the rest is clear."""
    a, r, g, b = (argb >> 24) & 255, (argb >> 16) & 255, (argb >> 8) & 255, argb & 255
    left, top, right, bottom = box or (0, 0, width, height)
    clear, solid = b'\0\0\0\0', bytes([r, g, b, a])
    inside = clear * left + solid * (right - left) + clear * (width - right)
    rows = b''.join(b'\0' + (inside if top <= y < bottom else clear * width) for y in range(height))

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 6, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b''))


def write_file(game, path, data):
    """Writes data (bytes) as the game's file path, making its folder."""
    target = os.path.join(game, path)
    os.makedirs(os.path.dirname(target), exist_ok=True)
    with open(target, 'wb') as f:
        f.write(data)


def play(runner, game, work, here, spec):
    """Runs the game with spec's expectation and input files in here (expect.txt
    and input.txt by default), frames, time step and screenshots; the runner's
    exit code."""
    command = [runner, '--game', game, '--frames', str(spec['frames']), '--save-root', os.path.join(work, 'save'),
               '--fresh', '--expect', os.path.join(here, spec.get('expect', 'expect.txt'))]
    if os.path.exists(os.path.join(here, spec.get('input', 'input.txt'))):
        command += ['--input', os.path.join(here, spec.get('input', 'input.txt'))]
    if 'step' in spec:
        command += ['--step', spec['step']]
    for shot in spec['shots']:
        command += ['--shot', shot]
    return subprocess.call(command, cwd=work)


def main():
    runner, docs, work = sys.argv[1:4]
    name = sys.argv[4] if len(sys.argv) > 4 else 'level'
    spec = GAMES[name]
    here = HERE if name == 'level' else os.path.join(HERE, name)
    game = os.path.join(work, 'game')
    shutil.rmtree(game, ignore_errors=True)
    with open(docs, encoding='utf-8') as f:
        found = [(path, content) for owner, path, content in blocks(f.read()) if owner == name]
    names = {path for path, _ in found}
    if names != spec['files']:
        print('the page\'s files of the %s differ from those expected: missing %s, more %s' %
              (name, sorted(spec['files'] - names), sorted(names - spec['files'])))
        return 1
    for path, content in found:
        write_file(game, path, content.encode('utf-8'))
    for path, (width, height, argb) in spec['pictures'].items():
        write_file(game, path, png(width, height, argb))
    for path, source in spec.get('copies', []):
        target = os.path.join(game, path)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copyfile(source, target)
    return play(runner, game, work, here, spec)


if __name__ == '__main__':
    sys.exit(main())
