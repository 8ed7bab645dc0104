#!/usr/bin/env python3
"""Tests write only under the build folder: this guard notes the source tree's
state before a test run and fails the run when the tests left something in it.

    source_tree_guard.py before SOURCE_DIR STATE_FILE
    source_tree_guard.py after SOURCE_DIR STATE_FILE

The state is what git reports as changed or new, ignored files left out
(`git status --porcelain --untracked-files=all`): a test that writes a file
into a test's game folder, or rewrites a tracked file, adds an entry. Entries
that were there before the run (a developer's work in progress) are not the
tests' doing. Without git, or outside a git checkout, the tree is not watched:
the first step passes (the tests run as ever) and the second is skipped (exit
code 77).
"""

import os
import subprocess
import sys

SKIP = 77
UNWATCHED = '# not watched\n'


def tree_state(source):
    """The entries git reports as changed or new, or None without git."""
    try:
        run = subprocess.run(['git', '--no-optional-locks', '-C', source, 'status', '--porcelain=v1', '-z',
                              '--untracked-files=all'], capture_output=True, timeout=120)
    except (OSError, subprocess.TimeoutExpired):
        return None
    if run.returncode != 0:
        return None
    return sorted(e for e in run.stdout.decode('utf-8', 'replace').split('\0') if e)


def main(argv):
    if len(argv) != 4 or argv[1] not in ('before', 'after'):
        print(__doc__, file=sys.stderr)
        return 2
    step, source, state_file = argv[1:]
    state = tree_state(source)
    if step == 'before':
        os.makedirs(os.path.dirname(os.path.abspath(state_file)), exist_ok=True)
        with open(state_file, 'w', encoding='utf-8') as f:
            f.write(UNWATCHED if state is None else ''.join(entry + '\n' for entry in state))
        if state is None:
            print(f'{source} is no git checkout (or git is missing): the source tree is not watched')
        else:
            print(f'{len(state)} entries changed or new in the source tree before the tests')
        return 0
    try:
        with open(state_file, encoding='utf-8') as f:
            text = f.read()
    except OSError:
        print(f'no state from before the tests ({state_file}): nothing to compare')
        return SKIP
    if state is None or text == UNWATCHED:
        print(f'{source} is no git checkout (or git is missing): the source tree is not watched')
        return SKIP
    before = set(text.splitlines())
    left = [entry for entry in state if entry not in before]
    if left:
        print('The tests left these in the source tree (tests write only under the build folder or a '
              'temporary folder):')
        for entry in left:
            print('  ' + entry)
        return 1
    print('the tests left nothing in the source tree')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
