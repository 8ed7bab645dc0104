#!/usr/bin/env python3
"""The movie generator's command line (tools/gen/make_movie.cpp): its usage on
--help, and a mistake gives the usage on standard error, exit code 2 and no file.

    make_movie_test.py LUMARIS_MAKE_MOVIE
"""

import os
import subprocess
import sys
import tempfile

TOOL = sys.argv[1]

# (arguments, exit code, text expected on standard output, on standard error,
# the files the run leaves in its working folder)
CASES = [
    (['--help'], 0, 'usage: lumaris-make-movie OUT.ogv', '', []),
    (['-h'], 0, 'usage: lumaris-make-movie OUT.ogv', '', []),
    (['out.ogv', '--help'], 0, 'usage:', '', []),
    (['--bogus'], 2, '', 'unknown option --bogus', []),
    (['out.ogv', '--frames', '2', '--colour', 'red'], 2, '', 'unknown option --colour', []),
    (['out.ogv', '--frames'], 2, '', '--frames needs a value', []),
    (['out.ogv', '--format', '999'], 2, '', 'bad value for --format: 999', []),
    (['out.ogv', '--pattern', 'stripes'], 2, '', 'bad value for --pattern: stripes', []),
    (['out.ogv', '--size', '64'], 2, '', 'bad value for --size: 64', []),
    (['out.ogv', 'other.ogv'], 2, '', 'one movie at a time', []),
    ([], 2, '', 'no movie file named', []),
    (['out.ogv', '--frames', '2', '--size', '16x16'], 0, '', '', ['out.ogv']),
]


def main():
    failures = []
    for args, code, out, err, files in CASES:
        with tempfile.TemporaryDirectory(prefix='make-movie-') as work:
            run = subprocess.run([TOOL] + args, cwd=work, capture_output=True, text=True, timeout=60)
            what = ' '.join(args) or '(no arguments)'
            if run.returncode != code:
                failures.append(f'{what}: exit code {run.returncode}, expected {code}')
            if out not in run.stdout or (not out and run.stdout):
                failures.append(f'{what}: standard output {run.stdout!r}, expected {out!r}')
            if err not in run.stderr or (not err and run.stderr):
                failures.append(f'{what}: standard error {run.stderr!r}, expected {err!r}')
            if code == 2 and 'usage: lumaris-make-movie' not in run.stderr:
                failures.append(f'{what}: the usage is not on standard error')
            left = sorted(os.listdir(work))
            if left != files:
                failures.append(f'{what}: left {left}, expected {files}')
            for name in files:
                with open(os.path.join(work, name), 'rb') as f:
                    if f.read(4) != b'OggS':
                        failures.append(f'{what}: {name} is no Ogg file')
    for line in failures:
        print('FAILED: ' + line)
    print(f'{len(CASES)} cases, {len(failures)} failures')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
