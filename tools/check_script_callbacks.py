#!/usr/bin/env python3
"""Checks that docs/script-api.md lists every script function the engine calls
by name, and no other: the callbacks a game's scripts answer.

    tools/check_script_callbacks.py [SOURCE_ROOT]

Reads the engine's sources (the layers' folders, the program and the runner)
and finds every call whose function's name contains "Call" (CallFunction,
CallMethod, CallScriptCallback, a screen's own Call, ...) or is "Callback", and
whose own arguments hold a string literal: the first such literal is the name
of the script function or method called (literals of calls nested in the
arguments, such as a description of the caller, and the message helpers named
"Callee..." are not). Comments are skipped. Names the scripts choose at run
time (a level's class function, a timer's function) are not literals and are
described in the reference's prose.

A call by name of a function of Lua's base library ("collectgarbage",
"tostring", ...) is an error of its own: the global is the scripts' to replace,
and the engine calls nothing a script can replace for its own steps (the
script host does them itself: CScriptHost::CollectGarbage, the library's own
traceback).

The reference's list lies between the lines
    <!-- BEGIN CHECKED callbacks -->   and   <!-- END CHECKED callbacks -->
and names one callback per table row, in backquotes in the row's first cell.

Prints one line per difference and exits 1 when there is any, 0 otherwise; 2
when the reference or its list cannot be read. Needs no build.
"""

import os
import re
import sys

SOURCE_DIRS = ('app', 'platform', 'Orrery', 'script', 'framework', 'gui', 'screens', 'media', 'src',
               os.path.join('tools', 'runner'))
SOURCE_SUFFIXES = ('.h', '.hpp', '.inl', '.cpp', '.cc')
REFERENCE = os.path.join('docs', 'script-api.md')
BEGIN = '<!-- BEGIN CHECKED callbacks -->'
END = '<!-- END CHECKED callbacks -->'
# The global functions of Lua 5.1's base library: the engine never calls them by name.
LUA_LIBRARY = {'assert', 'collectgarbage', 'dofile', 'error', 'gcinfo', 'getfenv', 'getmetatable', 'ipairs', 'load',
               'loadfile', 'loadstring', 'module', 'newproxy', 'next', 'pairs', 'pcall', 'print', 'rawequal',
               'rawget', 'rawset', 'require', 'select', 'setfenv', 'setmetatable', 'tonumber', 'tostring', 'type',
               'unpack', 'xpcall'}

CALL = re.compile(r'\b(\w*Call\w*|Callback)\s*(?:<[^;(){}"]*>)?\s*\(')
STRING = re.compile(r'"(?:[^"\\\n]|\\.)*"')
CHAR = re.compile(r"'(?:[^'\\\n]|\\.)*'")
IDENTIFIER = re.compile(r'[A-Za-z_]\w*$')
ROW_NAME = re.compile(r'^\|\s*`([^`]+)`')


def blank_comments(text):
    """The text with its comments turned into blanks (lines kept), literals kept."""
    out, i, n = [], 0, len(text)
    while i < n:
        if text.startswith('//', i):
            j = text.find('\n', i)
            j = n if j < 0 else j
            out.append(' ' * (j - i))
            i = j
        elif text.startswith('/*', i):
            j = text.find('*/', i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r'[^\n]', ' ', text[i:j]))
            i = j
        else:
            m = (STRING if text[i] == '"' else CHAR).match(text, i) if text[i] in '"\'' else None
            if m:
                out.append(m.group(0))
                i = m.end()
            else:
                out.append(text[i])
                i += 1
    return ''.join(out)


def arguments(text, start):
    """The text of a call's arguments, from just after its '(' to its ')'."""
    depth, i = 1, start
    while i < len(text) and depth:
        m = STRING.match(text, i) or CHAR.match(text, i)
        if m:
            i = m.end()
            continue
        if text[i] == '(':
            depth += 1
        elif text[i] == ')':
            depth -= 1
        i += 1
    return text[start:i - 1]


def top_level_literal(args):
    """The first string literal among a call's own arguments, not those of a
    call nested in them (a caller's description, for instance)."""
    depth, i = 0, 0
    while i < len(args):
        m = STRING.match(args, i) or CHAR.match(args, i)
        if m:
            if depth == 0 and m.group(0).startswith('"'):
                return m
            i = m.end()
            continue
        if args[i] in '([{':
            depth += 1
        elif args[i] in ')]}':
            depth -= 1
        i += 1
    return None


def called_names(root):
    """{name: [(file, line)]} of the script functions the sources call by name."""
    found = {}
    for folder in SOURCE_DIRS:
        for base, dirs, files in os.walk(os.path.join(root, folder)):
            dirs.sort()
            for f in sorted(files):
                if not f.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.join(base, f)
                with open(path, encoding='utf-8', errors='replace') as source:
                    text = blank_comments(source.read())
                for call in CALL.finditer(text):
                    if 'Callee' in call.group(1):
                        continue  # describes a callee for a message, calls nothing
                    literal = top_level_literal(arguments(text, call.end()))
                    if not literal:
                        continue
                    name = literal.group(0)[1:-1]
                    if not IDENTIFIER.match(name):
                        continue
                    line = text.count('\n', 0, call.start()) + 1
                    found.setdefault(name, []).append((os.path.relpath(path, root), line))
    return found


def listed_names(path):
    """The names the reference lists, or None when it has no such list."""
    try:
        with open(path, encoding='utf-8') as f:
            text = f.read()
    except OSError:
        return None
    b = text.find(BEGIN)
    e = text.find(END, b + 1) if b >= 0 else -1
    if b < 0 or e < 0:
        return None
    names = set()
    for row in text[b:e].splitlines():
        m = ROW_NAME.match(row.strip())
        if m and IDENTIFIER.match(m.group(1)):
            names.add(m.group(1))
    return names


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')
    listed = listed_names(os.path.join(root, REFERENCE))
    if listed is None:
        print(f'{REFERENCE}: no list of callbacks (the lines {BEGIN} and {END})')
        return 2
    called = called_names(root)
    differences = 0
    for name in sorted(set(called) & LUA_LIBRARY):
        for file, line in called[name]:
            print(f'{file}:{line}: the engine calls Lua\'s library function "{name}" by name, which a script '
                  f'may have replaced: do the step itself (the script host\'s own functions)')
            differences += 1
    for name in sorted(set(called) - listed - LUA_LIBRARY):
        file, line = called[name][0]
        print(f'{file}:{line}: the engine calls the script function "{name}", '
              f'which {REFERENCE} does not list among the callbacks')
        differences += 1
    for name in sorted(listed - set(called)):
        print(f'{REFERENCE}: lists the callback "{name}", which the engine never calls')
        differences += 1
    return 1 if differences else 0


if __name__ == '__main__':
    sys.exit(main())
