#!/usr/bin/env python3
"""Every load of Lua code goes through script/ChunkLoader.cpp, which refuses
precompiled (binary) chunks.

Lua 5.1 runs a binary chunk unchecked: a crafted one ends the process. The
engine's loaders (script::LoadChunk, LoadBuffer, LoadFile) read only source
text; a call of Lua's own loader anywhere else would let a binary chunk from a
script or a data file through again. The tests (tests/) and benchmarks
(bench/) load their own text and are not checked.

Usage: check_chunk_loading.py ROOT   (exit 1 and one line per call found)
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from source_files import source_files  # noqa: E402

FOLDERS = ('Orrery', 'framework', 'gui', 'media', 'platform', 'screens', 'script', 'src', 'tools', 'app', 'fuzz')
ALLOWED = {'script/ChunkLoader.cpp'}
LOADERS = re.compile(r'\b(lua_load|luaL_loadbuffer|luaL_loadstring|luaL_loadfile|luaL_dostring|luaL_dofile)\s*\(')


def main(root):
    found = []
    for path, rel in source_files(root, FOLDERS, ('.cpp', '.h', '.c')):
        if rel in ALLOWED:
            continue
        with open(path, encoding='utf-8', errors='replace') as f:
            for number, line in enumerate(f, 1):
                match = LOADERS.search(line)
                if match:
                    found.append('%s:%d: %s loads Lua code past script/ChunkLoader.h (binary chunks unchecked)'
                                 % (rel, number, match.group(1)))
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else '.'))
