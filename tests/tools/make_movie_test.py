#!/usr/bin/env python3
"""The movie generator's command line (tools/gen/make_movie.cpp): its usage on
--help, and a mistake gives the usage on standard error, exit code 2 and no file.

    make_movie_test.py LUMARIS_MAKE_MOVIE
"""

import os
import sys

sys.dont_write_bytecode = True  # nothing is written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import command_line  # noqa: E402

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
    (['out.ogv', '--fps', '25/0'], 2, '', 'bad value for --fps: 25/0', []),
    (['out.ogv', '--fps', '30000/'], 2, '', 'bad value for --fps: 30000/', []),
    (['out.ogv', 'other.ogv'], 2, '', 'one movie at a time', []),
    ([], 2, '', 'no movie file named', []),
    (['out.ogv', '--frames', '2', '--size', '16x16'], 0, '', '', ['out.ogv']),
    (['out.ogv', '--frames', '2', '--size', '16x16', '--fps', '30000/1001'], 0, '', '', ['out.ogv']),
]


def check_files(what, work, case, failures):
    files = case[4]
    left = sorted(os.listdir(work))
    if left != files:
        failures.append(f'{what}: left {left}, expected {files}')
    for name in files:
        with open(os.path.join(work, name), 'rb') as f:
            if f.read(4) != b'OggS':
                failures.append(f'{what}: {name} is no Ogg file')


if __name__ == '__main__':
    sys.exit(command_line.check_cases(TOOL, CASES, 2, 'usage: lumaris-make-movie', check_files))
