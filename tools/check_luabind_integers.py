#!/usr/bin/env python3
"""Every source that includes luabind's headers sees the engine's integer
converters (script/ScriptIntegers.h) and its pointer converters
(script/CheckedPointer.h) before it can use them.

luabind converts a script's number to an integer argument by a plain cast (NaN
and huge numbers become undefined values); script/ScriptIntegers.h replaces the
converters of the integer types. A replacement must be declared in every source
that instantiates them, or one part of the program converts the old way. A
source passes when it includes ScriptIntegers.h itself, or a header that does
(script/CheckedPointer.h, script/ScriptLuabind.h, script/FastMethods.h), before
or right after its luabind includes.

script/CheckedPointer.h replaces the converters that hand scripts pointers and
references: to live objects as checked references, and to any other class only
where it lives for the run (it does not compile otherwise). A source passes
when it includes CheckedPointer.h, or a header that does (script/ScriptLuabind.h,
script/FastMethods.h, script/ScriptLoops.h, src/Game/ScriptObjectHolder.h);
a source that includes only luabind's error headers pushes no values and
needs it not.

Usage: check_luabind_integers.py ROOT   (exit 1 and one line per source lacking it)
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from source_files import source_files  # noqa: E402

CARRIERS = ('script/ScriptIntegers.h', 'script/CheckedPointer.h', 'script/ScriptLuabind.h', 'script/FastMethods.h',
            'src/Game/ScriptObjectHolder.h', 'script/ScriptLoops.h')
NO_VALUES = {'error', 'exception_handler', 'object_fwd', 'lua_include'}
POINTER_CARRIERS = ('script/CheckedPointer.h', 'script/ScriptLuabind.h', 'script/FastMethods.h', 'script/ScriptLoops.h',
                    'src/Game/ScriptObjectHolder.h')
FOLDERS = ('Orrery', 'framework', 'gui', 'media', 'platform', 'screens', 'script', 'src', 'tools', 'tests', 'bench',
           'app', 'fuzz')


def main(root):
    missing = []
    unchecked = []
    for path, rel in source_files(root, FOLDERS):
        if rel == 'script/ScriptIntegers.h':
            continue
        with open(path, encoding='utf-8', errors='replace') as f:
            text = f.read()
        # Only sources that can instantiate luabind's converters (its full headers).
        if not re.search(r'#include <luabind/(?!object_fwd)', text):
            continue
        if not any('#include "%s"' % c in text for c in CARRIERS):
            missing.append(rel)
        # Sources that only name luabind's errors push no values.
        pushes = set(re.findall(r'#include <luabind/([\w/]+)\.hpp>', text)) - NO_VALUES
        if (pushes and rel != 'script/CheckedPointer.h' and
                not any('#include "%s"' % c in text for c in POINTER_CARRIERS)):
            unchecked.append(rel)
    for rel in missing:
        print('%s includes luabind but not script/ScriptIntegers.h (integers from scripts unchecked)' % rel)
    for rel in unchecked:
        print('%s includes luabind but not script/CheckedPointer.h (pointers handed to scripts unchecked)' % rel)
    return 1 if missing or unchecked else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else '.'))
