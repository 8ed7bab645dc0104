#!/usr/bin/env python3
"""The runner's command line (tools/runner/runner_main.cpp): its usage on --help
and -h on standard output with exit code 0, as the game and the movie tool do;
a mistake gives the reason and the usage on standard error and exit code 1.

    runner_options_test.py LUMARIS_RUNNER
"""

import subprocess
import sys
import tempfile

RUNNER = sys.argv[1]

# (arguments, exit code, text expected on standard output, on standard error)
CASES = [
    (['--help'], 0, 'usage: lumaris-runner --game DIR', ''),
    (['-h'], 0, 'usage: lumaris-runner --game DIR', ''),
    (['--frames', '3', '--help'], 0, 'Exit codes: 0 success', ''),
    (['--bogus'], 1, '', 'unknown or incomplete argument --bogus'),
    (['--game'], 1, '', 'unknown or incomplete argument --game'),
    ([], 1, '', '--game is required'),
    (['--game', '.', '--frames', '0'], 1, '', '--frames must be at least 1'),
]


def main():
    failures = []
    for args, code, out, err in CASES:
        with tempfile.TemporaryDirectory(prefix='runner-options-') as work:
            run = subprocess.run([RUNNER] + args, cwd=work, capture_output=True, text=True, timeout=60)
        what = ' '.join(args) or '(no arguments)'
        if run.returncode != code:
            failures.append(f'{what}: exit code {run.returncode}, expected {code}')
        if out not in run.stdout or (not out and run.stdout):
            failures.append(f'{what}: standard output {run.stdout!r}, expected {out!r}')
        if err not in run.stderr or (not err and run.stderr):
            failures.append(f'{what}: standard error {run.stderr!r}, expected {err!r}')
        if code == 1 and 'usage: lumaris-runner' not in run.stderr:
            failures.append(f'{what}: the usage is not on standard error')
    for line in failures:
        print('FAILED: ' + line)
    print(f'{len(CASES)} cases, {len(failures)} failures')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
