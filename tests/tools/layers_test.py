#!/usr/bin/env python3
"""The layer check (tools/check_layers.py) on small trees made here, laid out by
the repository's own cmake/Layers.cmake: each case writes a few files and says
whether the check must pass."""

import os
import sys

from check_tree import run_check

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.normpath(os.path.join(HERE, '..', '..'))
CHECK = os.path.join(SOURCE, 'tools', 'check_layers.py')

# (what, {file: text}, the breach's file or None when the tree is clean)
CASES = [
    ('the platform includes the game',
     {'platform/core/A.h': '#include "src/Game/B.h"\n', 'src/Game/B.h': ''},
     'platform/core/A.h'),
    ('the game includes the platform and the framework',
     {'src/Game/B.h': '#include "platform/core/A.h"\n#include <framework/E.h>\n',
      'platform/core/A.h': '', 'framework/E.h': ''},
     None),
    ('an include with angle brackets',
     {'platform/drawing/A.h': '#include <src/Game/B.h>\n', 'src/Game/B.h': ''},
     'platform/drawing/A.h'),
    ('a path relative to the including file',
     {'platform/drawing/A.cpp': '#include "../../Orrery/Core/L.h"\n', 'Orrery/Core/L.h': ''},
     'platform/drawing/A.cpp'),
    ('a lower folder claimed by its own layer (platform/os below platform)',
     {'platform/os/A.cpp': '  #  include "platform/core/LUX.h"\n', 'platform/core/LUX.h': ''},
     'platform/os/A.cpp'),
    ('a layer listed later, not a dependency (gpu and audio)',
     {'platform/gpu/A.cpp': '#include "platform/audio/M.h"\n', 'platform/audio/M.h': ''},
     'platform/gpu/A.cpp'),
    ('a layer listed earlier, not a dependency (audio and gpu)',
     {'platform/audio/M.cpp': '#include "platform/gpu/R.h"\n', 'platform/gpu/R.h': ''},
     'platform/audio/M.cpp'),
    ('a layer reached through another (media through screens and gui to framework)',
     {'media/audio/S.cpp': '#include "framework/E.h"\n#include "gui/G.h"\n',
      'framework/E.h': '', 'gui/G.h': ''},
     None),
    ('files outside the layers and system headers are not checked',
     {'tests/unit/x/t.cpp': '#include "src/Game/B.h"\n', 'src/Game/B.h': '',
      'platform/core/A.cpp': '#include <vector>\n#include "missing/X.h"\n// #include "src/Game/B.h"\n'},
     None),
]


def run_case(files):
    return run_check(CHECK, files, copies=[os.path.join('cmake', 'Layers.cmake')])


def main():
    failures = 0
    for what, files, breach in CASES:
        r = run_case(files)
        if breach is None:
            ok = r.returncode == 0 and not r.stdout
        else:
            ok = r.returncode == 1 and r.stdout.startswith(breach + ':')
        if not ok:
            failures += 1
            print(f'FAILED: {what}: exit {r.returncode}\n{r.stdout}{r.stderr}')
    # A table that cannot be read is an error of its own, not a clean tree.
    r = run_check(CHECK, {})
    if r.returncode != 2:
        failures += 1
        print(f'FAILED: a tree without cmake/Layers.cmake: exit {r.returncode}')
    print(f'{len(CASES) + 1 - failures} of {len(CASES) + 1} cases passed')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
