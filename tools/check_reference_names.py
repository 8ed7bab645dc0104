#!/usr/bin/env python3
"""Checks that the hand-written parts of docs/script-api.md name only script
functions, methods and classes that the engine really registers (or calls), so
that the reference never sends a game maker after a name that scripts do not
have (a C++ function's name, a method no class has).

    tools/check_reference_names.py SCRIPT_API_TOOL [REFERENCE]

SCRIPT_API_TOOL is the built lumaris-script-api: its --raw output lists every
registered name. REFERENCE defaults to docs/script-api.md beside this folder.

Looked at: the text in backquotes outside code blocks and outside the
generated lists. A name counts as a script name when it is called
(`Name(...)`), used as a method (`obj:Name`, `Class:Name`, `Class.Name`), or is
one word of several capitals (`IsDestroyed`). Such a name must be registered,
be a callback of the reference's checked list, a function of Lua's own library,
or one of the other names the reference explains (NOT_SCRIPT_NAMES).

Prints one line per unknown name, with the text it was found in, and exits 1
when there is any; 0 otherwise; 2 when a file or the tool cannot be read.
"""

import os
import re
import subprocess
import sys

GENERATED = re.compile(r'<!-- BEGIN GENERATED (\w+) -->.*?<!-- END GENERATED \1 -->', re.S)
CODE_BLOCK = re.compile(r'```.*?```', re.S)
CALLBACKS = re.compile(r'<!-- BEGIN CHECKED callbacks -->(.*?)<!-- END CHECKED callbacks -->', re.S)
IDENT = re.compile(r'[A-Za-z_]\w*')
# Lua's own functions and libraries, which examples use.
LUA = {'pcall', 'xpcall', 'error', 'print', 'tostring', 'tonumber', 'type', 'pairs', 'ipairs', 'setmetatable',
       'getmetatable', 'require', 'dofile', 'loadstring', 'load', 'select', 'next', 'rawget', 'rawset', 'assert',
       'collectgarbage', 'unpack', 'string', 'table', 'math', 'os', 'io', 'loadfile', 'package', 'loadlib', 'cpath',
       'dump'}
# The library functions the reference says a script may replace or call (os.exit, debug.traceback).
LUA |= {'debug', 'traceback', 'exit'}
# The rest of Lua 5.1's standard libraries, which the differences from them name.
LUA |= {'getfenv', 'setfenv', 'rawequal', 'newproxy', 'gcinfo', 'module',
        'coroutine', 'create', 'resume', 'running', 'status', 'wrap', 'yield',
        'gethook', 'getinfo', 'getlocal', 'getregistry', 'getupvalue', 'sethook', 'setlocal', 'setupvalue',
        'close', 'flush', 'input', 'lines', 'open', 'output', 'popen', 'read', 'tmpfile', 'write', 'stdin',
        'stdout', 'stderr', 'seek', 'setvbuf',
        'clock', 'date', 'difftime', 'execute', 'getenv', 'remove', 'rename', 'setlocale', 'time', 'tmpname',
        'loaded', 'loaders', 'path', 'preload', 'seeall',
        'byte', 'char', 'find', 'format', 'gmatch', 'gsub', 'len', 'lower', 'match', 'rep', 'reverse', 'sub',
        'upper', 'gfind', 'concat', 'insert', 'maxn', 'sort'}
# Names the reference explains that are not functions: resource-script kinds,
# app.ini keys, the built-in font, the keys of tool icons' file names (cursor
# names, CursorDefault and the like, are matched by CURSOR_NAME).
NOT_SCRIPT_NAMES = {'StringTable', 'SysCursor', 'SoundVolume', 'MusicVolume', 'CheatsEnabled',
                    'ScriptMemoryLimitMB', 'SystemFont', 'InvIcon', 'InvGrayIcon', 'InvShadowIcon', 'WndIcon',
                    'EmptyIcon',
                    # the class functions of the level's inventory and panel, which the game defines
                    'CInventory', 'CPanel'}
CURSOR_NAME = re.compile(r'^Cursor[A-Z]\w*$')
FILE_NAME = re.compile(r'^[\w*.-]+\.[A-Za-z]{2,4}$')


def script_names(text):
    """The names a piece of backquoted text uses as script names."""
    found = set()
    for m in re.finditer(r'([A-Za-z_]\w*)\s*\(', text):
        found.add(m.group(1))
    for m in re.finditer(r'[A-Za-z_]\w*[:.]([A-Za-z_]\w*)', text):
        found.add(m.group(1))
    word = text.strip()
    if re.fullmatch(r'[0-9A-F]{8}', word):
        return found  # a colour of the resource script
    if re.fullmatch(r'[A-Z][a-z0-9]+(?:[A-Z][A-Za-z0-9]*)+', word):
        found.add(word)
    return found


def unknown_names(reference, raw):
    known = set(IDENT.findall(raw)) | LUA | NOT_SCRIPT_NAMES
    for block in CALLBACKS.findall(reference):
        known |= set(IDENT.findall(block))
    # Names of the generated lists (their anchors and arguments) count as known.
    for m in GENERATED.finditer(reference):
        known |= set(IDENT.findall(m.group(0)))
    hand = CODE_BLOCK.sub('', GENERATED.sub('', reference))
    # Functions that the reference's own examples define (function Level:OnX()),
    # and names its examples give the engine to call (load_level("Harbour", ...)).
    for m in re.finditer(r'function\s+(?:[A-Za-z_]\w*[:.])?([A-Za-z_]\w*)', reference):
        known.add(m.group(1))
    for block in CODE_BLOCK.findall(reference):
        known |= set(re.findall(r'"([A-Za-z_]\w*)"', block))
    unknown = {}
    for m in re.finditer(r'`([^`\n]+)`', hand):
        text = m.group(1)
        if text.startswith('"') or '\\' in text or '/' in text.split('(')[0] or FILE_NAME.match(text):
            continue  # a quoted text, a file name
        for name in script_names(text):
            if name not in known and not CURSOR_NAME.match(name):
                unknown.setdefault(name, text)
    return unknown


def main(argv):
    if len(argv) < 2:
        print(__doc__.strip().splitlines()[0])
        return 2
    tool = argv[1]
    path = argv[2] if len(argv) > 2 else os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'docs',
                                                      'script-api.md')
    try:
        with open(path, encoding='utf-8') as f:
            reference = f.read()
        raw = subprocess.run([tool, '--raw'], capture_output=True, text=True, check=True).stdout
    except (OSError, subprocess.CalledProcessError) as e:
        print('cannot read the reference or the registered names: %s' % e)
        return 2
    unknown = unknown_names(reference, raw)
    for name, text in sorted(unknown.items()):
        print('%s: `%s` names "%s", which scripts do not have (not registered, not a callback)' %
              (os.path.basename(path), text, name))
    return 1 if unknown else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
