#!/usr/bin/env python3
"""The runner's command line (tools/runner/runner_main.cpp): its usage on --help
and -h on standard output with exit code 0, as the game and the movie tool do;
a mistake gives the reason and the usage on standard error and exit code 1.

    runner_options_test.py LUMARIS_RUNNER
"""

import os
import sys

sys.dont_write_bytecode = True  # nothing is written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import command_line  # noqa: E402

RUNNER = sys.argv[1]

# (arguments, exit code, text expected on standard output, on standard error)
CASES = [
    (['--help'], 0, 'usage: lumaris-runner --game DIR', ''),
    (['-h'], 0, 'usage: lumaris-runner --game DIR', ''),
    # The usage names where the input and expectation lines are listed.
    (['--help'], 0, 'docs/script-api.md, section "The runner"', ''),
    (['--frames', '3', '--help'], 0, 'Exit codes: 0 success', ''),
    (['--bogus'], 1, '', 'unknown or incomplete argument --bogus'),
    (['--game'], 1, '', 'unknown or incomplete argument --game'),
    ([], 1, '', '--game is required'),
    (['--game', '.', '--frames', '0'], 1, '', '--frames must be at least 1'),
]


if __name__ == '__main__':
    sys.exit(command_line.check_cases(RUNNER, CASES, 1, 'usage: lumaris-runner'))
